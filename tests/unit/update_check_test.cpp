/*
 * Tests the update check. It covers the clock used for notices, the seven-day gap after a notice,
 * version comparison, and how the reply line is accepted, first as pure functions. It then runs
 * check_for_update against a loopback HTTP server whose handler serves a reply and status that
 * each test sets, counting requests and recording the User-Agent sent. The results show how the
 * due check, HTTP status, cancellation and reply format map to each UpdateOutcome. The last tests
 * read and write link settings through an IniStore and check that the help-link commands are
 * enabled.
 */
#include "map/update_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/app_state.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "loopback_server.h"

namespace orv::map {
namespace {

TEST(UpdateCheck, ClockCountsSecondsFrom2001) {
    using namespace std::chrono;
    // The epoch itself maps to 0. The second check is seven days (604800 seconds) plus one second
    // later.
    EXPECT_EQ(notify_clock(system_clock::time_point(seconds(978307200))), 0);
    // 2001-01-08 00:00:01 UTC.
    EXPECT_EQ(notify_clock(system_clock::time_point(seconds(978307200 + 604801))), 604801);
}

// A check is due only when more than 604800 seconds have passed since last. A last of 0 counts as
// never noticed, and a last later than now is never due.
TEST(UpdateCheck, SevenDaysAfterANoticeTheCheckRunsAgain) {
    struct Case {
        long long now, last;
        bool due;
    };
    const Case cases[] = {
        {1000000, 1000000 - 604801, true},   // more than 7 days ago
        {1000000, 1000000 - 604800, false},  // exactly 7 days ago
        {1000000, 1000000 - 604799, false},
        {1000000, 1000000, false},           // just now
        {1000000, 0, true},                  // never
        {1000000, 2000000, false},           // a clock set back: no check before the noticed time
    };
    for (const Case& c : cases) EXPECT_EQ(check_due(c.now, c.last), c.due) << c.now << " " << c.last;
}

// Versions compare part by part as whole numbers; each result is -1, 0 or 1. Missing parts count
// as 0 and leading zeros are ignored. Parts longer than 64 bits still compare by value.
TEST(UpdateCheck, VersionsCompareAsDottedNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"v1.5", "v1.5", 0},
        {"v1.5", "v1.6", -1},
        {"v1.5", "v1.10", -1},  // 10 is newer than 5, although "1" sorts before "5"
        {"v1.10", "v1.9", 1},
        {"v2", "v1.99.99", 1},
        {"v1.2", "v1.2.0", 0},  // missing parts count as 0
        {"v1.2", "v1.2.1", -1},
        {"v1.02", "v1.2", 0},   // leading zeros do not count
        {"v0.1.0", "v0.1.1", -1},
        {"v1.99999999999999999999999", "v1.100000000000000000000000", -1},  // beyond 64 bits
        {"1.4", "v1.4", 0},     // the "v" is optional
    };
    for (const Case& c : cases) {
        const auto order = compare_versions(c.a, c.b);
        ASSERT_TRUE(order.has_value()) << c.a << " " << c.b;
        EXPECT_EQ(*order, c.order) << c.a << " " << c.b;
        // Swapping the arguments must negate the order.
        EXPECT_EQ(*compare_versions(c.b, c.a), -c.order) << c.b << " " << c.a;
    }
    // An empty part, a trailing or leading dot, a non-digit, a sign or a wrong prefix makes the
    // whole comparison give no value.
    for (const char* bad : {"v", "", "v1..2", "v1.", "v.1", "v1.2b", "vx", "v-1", "w1.2"}) {
        EXPECT_FALSE(compare_versions("v1.0", bad).has_value()) << bad;
    }
}

// The token runs from a lowercase "v" at the very start up to the first space. A reply with no
// space, or longer than 255 bytes, gives no token.
TEST(UpdateCheck, ReplyMustStartWithVAndHoldASpaceWithinTheLimit) {
    EXPECT_EQ(reply_version_token("v1.2.3 English"), "v1.2.3");
    EXPECT_EQ(reply_version_token("v1.2 "), "v1.2");
    EXPECT_EQ(reply_version_token("v1.2 3 4"), "v1.2");
    EXPECT_FALSE(reply_version_token("v1.2.3").has_value());  // no space
    EXPECT_FALSE(reply_version_token("").has_value());
    EXPECT_FALSE(reply_version_token("V1.2 x").has_value());
    EXPECT_FALSE(reply_version_token(" v1.2 x").has_value());
    EXPECT_FALSE(reply_version_token("<html> v1.2 x").has_value());
    // 5 bytes of "v1.2 " plus 250 x's give exactly 255 bytes, the largest accepted.
    const std::string longest = "v1.2 " + std::string(250, 'x');
    ASSERT_EQ(longest.size(), 255u);
    EXPECT_EQ(reply_version_token(longest), "v1.2");
    EXPECT_FALSE(reply_version_token(longest + "x").has_value());  // 256 bytes
}

TEST(UpdateCheck, VersionFileUrlJoinsTheHostAndThePath) {
    EXPECT_EQ(version_file_url("http://127.0.0.1:8080"), "http://127.0.0.1:8080/OrvaneApp/Version.inf");
    // A trailing slash on the host is not doubled when the path is joined.
    EXPECT_EQ(version_file_url("https://h.example/"), "https://h.example/OrvaneApp/Version.inf");
}

// The update host on loopback, answering the version file with a reply that
// each test sets.
class UpdateHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handler runs on the server's thread. hits_ is atomic because the test thread reads
        // it after the request.
        server_.http().Get("/OrvaneApp/Version.inf", [this](const httplib::Request& req,
                                                            httplib::Response& res) {
            ++hits_;
            agent_ = req.get_header_value("User-Agent");
            res.status = status_;
            res.set_content(reply_, "text/plain");
        });
        server_.start();
    }

    // With last_notify 0 and now far past it, the check is always due unless a test changes these
    // fields.
    UpdateCheckRequest request(std::string own = "v1.5.0") {
        UpdateCheckRequest r;
        r.url = version_file_url("http://" + server_.host());
        r.own_version = std::move(own);
        r.user_agent = "Orvane for TomTom";
        r.now = 800000000;
        r.last_notify = 0;
        return r;
    }

    std::string reply_;
    int status_ = 200;
    std::atomic<int> hits_{0};
    std::string agent_;
    // Last, so destroyed first: the server thread stops before the state its
    // handlers use goes.
    test::LoopbackServer server_;
};

TEST_F(UpdateHost, NewerVersionIsReportedWithTheWholeReply) {
    reply_ = "v1.6.0 English (United States)";
    // A Newer result returns the whole reply line, not just its version token.
    const UpdateCheckResult r = check_for_update(request());
    EXPECT_EQ(r.outcome, UpdateOutcome::Newer);
    EXPECT_EQ(r.text, reply_);
    EXPECT_EQ(hits_, 1);
    EXPECT_EQ(agent_, "Orvane for TomTom");
}

TEST_F(UpdateHost, RepliesThatAreNotNewerOrNotVersionLines) {
    struct Case {
        std::string own, reply;
        UpdateOutcome outcome;
    };
    const Case cases[] = {
        {"v1.5.0", "v1.5.0 English", UpdateOutcome::NotNewer},        // equal
        {"v1.5.0", "v1.4.9 English", UpdateOutcome::NotNewer},        // older
        {"v1.5.0", "v1.10.0 English", UpdateOutcome::Newer},          // 10 after 5
        {"v1.10.0", "v1.5.0 English", UpdateOutcome::NotNewer},
        {"v1.5.0", "v1.6.0", UpdateOutcome::Refused},                 // no space
        {"v1.5.0", "1.6.0 English", UpdateOutcome::Refused},          // not "v"
        {"v1.5.0", "<html>v9 </html>", UpdateOutcome::Refused},
        {"v1.5.0", "v1.6.0 " + std::string(249, 'x'), UpdateOutcome::Refused},   // 256 bytes
        {"v1.5.0", "v1.6.0 " + std::string(5000, 'x'), UpdateOutcome::Refused},  // far too long
        {"v1.5.0", "v1.6.0 " + std::string(248, 'x'), UpdateOutcome::Newer},     // 255 bytes
        {"v1.5.0", "v1.six English", UpdateOutcome::Refused},
        {"v1.5.0", "", UpdateOutcome::Refused},
    };
    for (const Case& c : cases) {
        reply_ = c.reply;
        EXPECT_EQ(check_for_update(request(c.own)).outcome, c.outcome) << c.own << " / " << c.reply.substr(0, 40);
    }
}

TEST_F(UpdateHost, ReplyInTheAnsiCodePageIsConverted) {
    // Byte 0xE7 is read in code page 1252 and comes back as the UTF-8 pair C3 A7.
    reply_ = "v2.0 Fran\xE7" "ais";
    UpdateCheckRequest r = request();
    r.ansi_code_page = 1252;
    const UpdateCheckResult res = check_for_update(r);
    EXPECT_EQ(res.outcome, UpdateOutcome::Newer);
    EXPECT_EQ(res.text, "v2.0 Fran\xC3\xA7" "ais");
}

TEST_F(UpdateHost, HttpErrorIsNoAnswer) {
    reply_ = "v9.0 English";
    // Any non-success status gives NoAnswer, even when the body holds a newer version.
    status_ = 404;
    EXPECT_EQ(check_for_update(request()).outcome, UpdateOutcome::NoAnswer);
}

TEST_F(UpdateHost, NoRequestWithinSevenDaysOfANotice) {
    reply_ = "v9.0 English";
    UpdateCheckRequest r = request();
    // At exactly 604800 seconds the check is not due, and no request reaches the server. One
    // second more and the check runs.
    r.last_notify = r.now - 604800;
    EXPECT_EQ(check_for_update(r).outcome, UpdateOutcome::NotDue);
    EXPECT_EQ(hits_, 0);
    r.last_notify = r.now - 604801;
    EXPECT_EQ(check_for_update(r).outcome, UpdateOutcome::Newer);
    EXPECT_EQ(hits_, 1);
}

TEST_F(UpdateHost, CancelledRequestIsNoAnswer) {
    reply_ = "v9.0 English";
    UpdateCheckRequest r = request();
    // A cancel callback that returns true ends the check with NoAnswer.
    r.cancelled = [] { return true; };
    EXPECT_EQ(check_for_update(r).outcome, UpdateOutcome::NoAnswer);
}

TEST(UpdateCheck, DeadHostIsNoAnswer) {
    int port = 0;
    {
        test::LoopbackServer gone;
        gone.start();
        port = gone.port();
    }  // the port is closed again
    UpdateCheckRequest r;
    r.url = version_file_url("http://127.0.0.1:" + std::to_string(port));
    r.own_version = "v1.0";
    r.now = 800000000;
    EXPECT_EQ(check_for_update(r).outcome, UpdateOutcome::NoAnswer);
}

// An empty store yields the built-in defaults. Keys in the links section override them, but an
// empty value keeps the default. Writing the settings out and reading them back preserves them.
TEST(LinkSettings, DefaultsAreOurOwnAndKeysOverrideThem) {
    base::IniStore store;
    app::LinkSettings s = app::read_links(store);
    EXPECT_TRUE(s.check_updates);
    EXPECT_EQ(s.update_host, app::kDefaultUpdateHost);
    for (int id : {app::cmd::kLinkTomTomHome, app::cmd::kLinkForum, app::cmd::kLinkProgramHome,
                   app::cmd::kLinkContactAuthor}) {
        EXPECT_NE(s.address(id).find("orvane.example.org"), std::string::npos) << id;
    }
    EXPECT_EQ(s.address(app::cmd::kLinkContactAuthor).rfind("mailto:", 0), 0u);
    EXPECT_EQ(s.address(app::cmd::kAbout), "");

    // The value "0" turns update checks off.
    store.write_string(app::kSectionLinks, "Check Updates", "0");
    store.write_string(app::kSectionLinks, "Update Host", "http://127.0.0.1:9");
    store.write_string(app::kSectionLinks, "Forum", "https://forum.test/");
    store.write_string(app::kSectionLinks, "Home Page", "");  // empty keeps the default
    s = app::read_links(store);
    EXPECT_FALSE(s.check_updates);
    EXPECT_EQ(s.update_host, "http://127.0.0.1:9");
    EXPECT_EQ(s.address(app::cmd::kLinkForum), "https://forum.test/");
    EXPECT_EQ(s.address(app::cmd::kLinkProgramHome), app::kDefaultHomePageUrl);

    base::IniStore again;
    app::write_links(again, s);
    const app::LinkSettings back = app::read_links(again);
    EXPECT_FALSE(back.check_updates);
    EXPECT_EQ(back.forum, s.forum);
    EXPECT_EQ(back.maintainer_mail, s.maintainer_mail);
}

TEST(LinkSettings, HelpLinkCommandsAreAvailableAtAnyTime) {
    // A fresh AppState, with no document created, must still enable every help-link command.
    app::AppState app;
    for (int id : {app::cmd::kLinkTomTomHome, app::cmd::kLinkForum, app::cmd::kLinkProgramHome,
                   app::cmd::kLinkContactAuthor}) {
        EXPECT_TRUE(app::command_state(app, id).enabled) << id;
    }
}

}  // namespace
}  // namespace orv::map
