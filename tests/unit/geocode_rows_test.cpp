// Commands 1027 and 1028 over a document, against fake geocoding services on
// loopback: which rows are asked for, what is written, the statuses and
// their messages, the retries over the limit, Esc, and the undo step.
#include "map/geocode_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <vector>

#include "base/string_ids.h"
#include "base/text_codec.h"
#include "loopback_server.h"
#include "table/coord_text.h"

namespace orv::map {
namespace {

using table::Document;
using table::kColLatitude;
using table::kColLongitude;
using table::kColMemo;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;

// A row with no phone. Coordinates default to kNoCoord, which the commands treat as missing.
PoiFields poi(std::u16string name, std::int32_t lon = kNoCoord, std::int32_t lat = kNoCoord,
              std::u16string memo = {}) {
    return PoiFields{RowText(name, u"", memo), lon, lat};
}

// Replaces the document's rows by bulk append; finish_bulk closes the load after the last row.
void load(Document& d, std::vector<PoiFields> rows) {
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
}

// An OK reply with one result. lat and lng go in as given text, so "25.0339" must be stored as
// 2503390.
std::string google_place(std::string address, std::string lat, std::string lng) {
    return "<GeocodeResponse><status>OK</status><result><formatted_address>" + address +
           "</formatted_address><geometry><location><lat>" + lat + "</lat><lng>" + lng +
           "</lng></location></geometry></result></GeocodeResponse>";
}
// A reply carrying only a status, as the service sends for errors and empty results.
std::string google_status(std::string status) {
    return "<GeocodeResponse><status>" + status + "</status></GeocodeResponse>";
}

// The window as a script: Esc on a chosen poll, every text, wait and message
// recorded.
struct ScriptedUi : GeocodeUi {
    int esc_on_poll = 0;  // 1-based poll that answers Esc; 0: never
    int polls = 0;
    std::vector<std::string> texts;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<int> messages;
    void progress(const std::string& text) override { texts.push_back(text); }
    // True only on the poll equal to esc_on_poll; polls before and after it answer no.
    bool esc_pressed() override { return ++polls == esc_on_poll; }
    // Waits are recorded, not slept, so retries over the limit cost no time.
    void wait(std::chrono::milliseconds t) override { waits.push_back(t); }
    void message(int id) override { messages.push_back(id); }
};

// Records the map pane's notices.
struct PageListener : table::DocumentListener {
    std::vector<int> changing, shown;
    void page_row_changing(int row) override { changing.push_back(row); }
    void make_visible(int row) override { shown.push_back(row); }
};

// A fake service of either backend: answers by the query value (address,
// "lat,lng", q or lat/lon), from a queue per value; an unknown value has
// no result. Every query value asked and raw target is recorded.
class GeocodeRows : public ::testing::Test {
  protected:
    void SetUp() override {
        auto handler = [this](const httplib::Request& req, httplib::Response& res) {
            // The handler runs on the server's thread while tests queue answers from their own,
            // hence the lock.
            std::lock_guard lock(mutex_);
            // The key follows the backend. address and latlng are the Google parameters, q is the
            // Nominatim search, and lat and lon are the Nominatim reverse query, joined as
            // "lat,lon".
            std::string key = req.has_param("address") ? req.get_param_value("address")
                              : req.has_param("latlng") ? req.get_param_value("latlng")
                              : req.has_param("q")      ? req.get_param_value("q")
                                                        : req.get_param_value("lat") + "," +
                                                         req.get_param_value("lon");
            asked_.push_back(key);
            targets_.push_back(req.target);
            // operator[] makes an empty queue for a value that nothing was queued for.
            auto& queue = answers_[key];
            if (queue.empty()) {
                // An unanswered value gets the backend's own empty reply, chosen by path: an error
                // for reverse, empty searchresults for search, and ZERO_RESULTS otherwise.
                res.set_content(req.path.find("reverse") != std::string::npos
                                    ? "<reversegeocode><error>Unable to geocode</error></reversegeocode>"
                                : req.path.find("search") != std::string::npos
                                    ? "<searchresults></searchresults>"
                                    : google_status("ZERO_RESULTS"),
                                "text/xml");
                return;
            }
            // The queued status lets a case send 403, 429 or 500 as well as a body.
            res.status = queue.front().first;
            res.set_content(queue.front().second, "text/xml; charset=UTF-8");
            queue.pop_front();
        };
        // The pattern matches every path, so one handler serves both backends.
        server_.http().Get(".*", handler);
        server_.start();
        // Listening from the start lets page_ record each notice the runs send; TearDown removes
        // it again.
        doc_.table().add_listener(&page_);
    }
    void TearDown() override { doc_.table().remove_listener(&page_); }

    // Answers queued for one value are used one per request, in order.
    void on(const std::string& key, std::string body, int status = 200) {
        std::lock_guard lock(mutex_);
        answers_[key].emplace_back(status, std::move(body));
    }
    Geocoder google() {
        GeocoderConfig c;
        c.backend = GeocodeBackend::Google;
        c.base_url = "http://" + server_.host();
        return Geocoder(c);
    }
    Geocoder nominatim() {
        GeocoderConfig c;
        c.backend = GeocodeBackend::Nominatim;
        c.base_url = "http://" + server_.host();
        // No pause between Nominatim requests, so the tests do not wait.
        c.min_interval = std::chrono::milliseconds(0);
        return Geocoder(c);
    }
    std::u16string memo(int r) const { return std::u16string(doc_.table().row(r).memo()); }
    std::int32_t lon(int r) const { return doc_.table().row(r).fields.lon; }
    std::int32_t lat(int r) const { return doc_.table().row(r).fields.lat; }

    std::mutex mutex_;
    std::map<std::string, std::deque<std::pair<int, std::string>>> answers_;
    // asked_ holds each query value in order; targets_ holds the raw target with its encoded query
    // string.
    std::vector<std::string> asked_, targets_;
    Document doc_;
    PageListener page_;
    ScriptedUi ui_;
    // Last, so destroyed first: the server thread stops before the state its
    // handlers use goes.
    test::LoopbackServer server_;
};

// The query is the memo cut before its first bracket, ASCII or full-width, with surrounding spaces
// trimmed and inner ones kept. A memo that starts with a bracket gives an empty query.
TEST(GeocodeMemo, QueryIsTheMemoCutAtItsFirstBracket) {
    EXPECT_EQ(memo_query(u"台北101 (觀景台)"), u"台北101");
    EXPECT_EQ(memo_query(u" 台北101（觀景台）(x)"), u"台北101");
    EXPECT_EQ(memo_query(u"(all in brackets)"), u"");
    EXPECT_EQ(memo_query(u"plain  text "), u"plain  text");
}

// The memo is kept when its characters, lower-cased, occur in the address in order and the memo's
// last one meets the address's last. 信義路五段 runs out before 7號, so it fails.
TEST(GeocodeMemo, MemoIsKeptOnlyWhenItsCharactersEndTheAddressInOrder) {
    struct Case {
        const char16_t* memo;
        const char16_t* address;
        bool kept;
    };
    const Case cases[] = {
        {u"Taipei 101", u"TAIPEI 101", true},                      // equal without case
        {u"信義路五段7號", u"110台灣台北市信義區信義路五段7號", true},  // in order, ends together
        {u"信義區7號", u"台北市信義區信義路五段7號", true},            // gaps are fine
        {u"信義路五段", u"台北市信義區信義路五段7號", false},           // address characters left over
        {u"101 taipei", u"Taipei 101", false},                     // not in order
        {u"ab", u"xAxB", true},                                    // lower-cased both
        {u"abc", u"ab", false},                                    // memo not used up
    };
    for (const Case& c : cases)
        EXPECT_EQ(memo_fits_address(c.memo, c.address), c.kept)
            << base::utf16_to_utf8(c.memo) << " / " << base::utf16_to_utf8(c.address);
}

// As the cases show, the text through the first country name goes when more follows it, and an
// address that ends with the country stays whole.
TEST(GeocodeMemo, CountryNameIsDroppedFromTheFront) {
    EXPECT_EQ(address_without_country(u"台灣台北市信義區"), u"台北市信義區");
    EXPECT_EQ(address_without_country(u"110台灣台北市信義區台灣路"), u"台北市信義區台灣路");
    EXPECT_EQ(address_without_country(u"No. 7, Xinyi Rd, Taiwan"), u"No. 7, Xinyi Rd, Taiwan");
    EXPECT_EQ(address_without_country(u"TAIWAN Taipei"), u"Taipei");
    EXPECT_EQ(address_without_country(u"no. 7, Taiwan Taipei"), u"Taipei");  // "No. " has case
    EXPECT_EQ(address_without_country(u"Taipei, 台灣"), u"Taipei, 台灣");   // nothing follows
}

// Rows 0, 1 and 3 are selected. Selected rows are asked even when they have coordinates, and row 2
// is left alone.
TEST_F(GeocodeRows, CoordinatesOfTheSelectedRowsAndTheMemoRule) {
    load(doc_, {poi(u"A", kNoCoord, kNoCoord, u"台北101 (觀景台)"),
                poi(u"B", 100, 200, u"信義路五段7號"), poi(u"C", 1, 2, u"skipped, not selected"),
                poi(u"D", 5, 6, u"A & B")});
    for (int r : {0, 1, 3}) doc_.table().select(r, true);
    // Row 0 is asked for 台北101, its memo cut at the bracket.
    on("台北101", google_place("110台灣台北市信義區信義路五段7號", "25.0339", "121.5645"));
    on("信義路五段7號", google_place("110台灣台北市信義區信義路五段7號", "25.03", "121.56"));
    Geocoder g = google();
    const GeocodeRun run = query_coordinates(doc_, g, ui_);

    EXPECT_EQ(asked_, (std::vector<std::string>{"台北101", "信義路五段7號", "A & B"}));
    // A space and an ampersand travel percent-encoded.
    EXPECT_NE(targets_.back().find("address=A%20%26%20B&sensor=false"), std::string::npos)
        << targets_.back();
    // Coordinates are kept as degrees times 100000: 121.5645 becomes 12156450 and 25.0339 becomes
    // 2503390.
    EXPECT_EQ(lon(0), 12156450);
    EXPECT_EQ(lat(0), 2503390);
    // 台北101 does not end the address, so the address is added after " => " to the whole memo.
    EXPECT_EQ(memo(0), u"台北101 (觀景台) => 110台灣台北市信義區信義路五段7號");
    EXPECT_EQ(memo(1), u"信義路五段7號");  // all of it, in order, to the address's end
    EXPECT_EQ(lon(1), 12156000);
    EXPECT_EQ(lon(2), 1);  // not selected
    // No result: the row's coordinates are cleared, the memo stays.
    EXPECT_EQ(lon(3), kNoCoord);
    EXPECT_EQ(lat(3), kNoCoord);
    EXPECT_EQ(memo(3), u"A & B");
    // rows counts the three selected rows. changed counts row 3 too, since clearing its
    // coordinates is a change.
    EXPECT_EQ(run.rows, 3);
    EXPECT_EQ(run.changed, 3);
    EXPECT_TRUE(ui_.messages.empty());
    // The count is of rows done when the text is shown: 0 before any query, and 2 when the last
    // one starts.
    EXPECT_EQ(ui_.texts.front(), "Queried 0 / 3 records, press Esc to stop...");
    EXPECT_EQ(ui_.texts.back(), "Queried 2 / 3 records, press Esc to stop...");
    // The map pane hears of every row before it changes; each is shown.
    EXPECT_EQ(page_.shown, (std::vector<int>{0, 1, 3}));
    for (int r : {0, 1, 3}) EXPECT_NE(std::find(page_.changing.begin(), page_.changing.end(), r),
                                      page_.changing.end()) << r;
    EXPECT_TRUE(doc_.modified());

    // One undo step restores every changed row.
    ASSERT_TRUE(doc_.undo());
    EXPECT_EQ(memo(0), u"台北101 (觀景台)");
    EXPECT_EQ(lon(0), kNoCoord);
    EXPECT_EQ(lon(1), 100);
    EXPECT_EQ(lat(3), 6);
    // After the undo the document is unmodified and no step remains, so the whole run was one
    // step.
    EXPECT_FALSE(doc_.modified());
    EXPECT_FALSE(doc_.can_undo());
}

// Without a selection every row is counted, but only rows missing a coordinate and holding a memo
// are asked. Row 0 has both coordinates, and row 2 has no memo.
TEST_F(GeocodeRows, WithoutSelectionOnlyRowsLackingCoordinatesAreAsked) {
    load(doc_, {poi(u"A", 1, 2, u"has both"), poi(u"B", 1, kNoCoord, u"half"),
                poi(u"C", kNoCoord, kNoCoord, u""), poi(u"D", kNoCoord, kNoCoord, u"new")});
    on("half", google_place("half", "10", "20"));
    on("new", google_place("New", "-10", "-20"));
    Geocoder g = google();
    const GeocodeRun run = query_coordinates(doc_, g, ui_);
    EXPECT_EQ(asked_, (std::vector<std::string>{"half", "new"}));
    EXPECT_EQ(run.rows, 4);
    EXPECT_EQ(run.handled, 4);
    EXPECT_EQ(lon(0), 1);
    // The lng 20 becomes 2000000 and the lat 10 becomes 1000000.
    EXPECT_EQ(lon(1), 2000000);
    EXPECT_EQ(lat(1), 1000000);
    EXPECT_EQ(lon(3), -2000000);
    EXPECT_EQ(memo(3), u"new");  // equal without case
    EXPECT_EQ(memo(2), u"");
}

TEST_F(GeocodeRows, SelectedRowWithoutMemoLosesItsCoordinatesWithoutAQuery) {
    // Row 1's memo is all brackets, so its query is empty, like row 0's missing memo.
    load(doc_, {poi(u"A", 1, 2, u""), poi(u"B", 3, 4, u"(only a note)")});
    doc_.table().select_all();
    Geocoder g = google();
    query_coordinates(doc_, g, ui_);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(lon(0), kNoCoord);
    EXPECT_EQ(lat(1), kNoCoord);
    EXPECT_EQ(memo(1), u"(only a note)");
}

TEST_F(GeocodeRows, OverTheLimitWaitsAndAsksTheSameRowAgain) {
    load(doc_, {poi(u"A", kNoCoord, kNoCoord, u"a"), poi(u"B", kNoCoord, kNoCoord, u"b")});
    // Each OVER_QUERY_LIMIT costs one wait and a repeat of the same value; the third answer for a
    // is a result.
    on("a", google_status("OVER_QUERY_LIMIT"));
    on("a", google_status("OVER_QUERY_LIMIT"));
    on("a", google_place("a", "1", "2"));
    on("b", "", 429);  // Nominatim's way of saying it; read the same for both
    on("b", google_place("b", "3", "4"));
    Geocoder g = google();
    const GeocodeRun run = query_coordinates(doc_, g, ui_);
    EXPECT_EQ(asked_, (std::vector<std::string>{"a", "a", "a", "b", "b"}));
    // Three waits, two for a and one for b's 429, each of kOverLimitPause.
    EXPECT_EQ(ui_.waits, std::vector<std::chrono::milliseconds>(3, kOverLimitPause));
    // The lat values 1 and 3 are scaled by 100000.
    EXPECT_EQ(lat(0), 100000);
    EXPECT_EQ(lat(1), 300000);
    EXPECT_EQ(run.changed, 2);
    EXPECT_FALSE(run.stopped);
}

TEST_F(GeocodeRows, EscEndsTheLoopBeforeTheNextAttempt) {
    load(doc_, {poi(u"A", kNoCoord, kNoCoord, u"a"), poi(u"B", kNoCoord, kNoCoord, u"b")});
    on("a", google_place("a", "1", "2"));
    // Polls come before each row: the first passes, and the second, before row B, answers Esc.
    ui_.esc_on_poll = 2;  // after the first row
    Geocoder g = google();
    GeocodeRun run = query_coordinates(doc_, g, ui_);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(asked_, std::vector<std::string>{"a"});
    EXPECT_EQ(lat(0), 100000);
    EXPECT_EQ(lat(1), kNoCoord);
    // Esc ends the run without a message.
    EXPECT_TRUE(ui_.messages.empty());

    // Esc during the retries of a row over the limit ends them.
    load(doc_, {poi(u"C", kNoCoord, kNoCoord, u"c")});
    asked_.clear();
    // More limit answers than the run will use, so every attempt would be over the limit.
    for (int i = 0; i < 5; ++i) on("c", google_status("OVER_QUERY_LIMIT"));
    // A fresh script, so the poll count starts from zero.
    ui_ = ScriptedUi{};
    ui_.esc_on_poll = 3;  // before the row, before the first retry, before the second
    run = query_coordinates(doc_, g, ui_);
    EXPECT_TRUE(run.stopped);
    EXPECT_EQ(asked_.size(), 2u);
    EXPECT_EQ(run.changed, 0);
}

TEST_F(GeocodeRows, StatusesThatEndTheLoopKeepTheRowsDone) {
    struct Case {
        std::string body;
        int http;
        int message_1027;
        int message_1028;
    };
    // REQUEST_DENIED and HTTP 403 give the denial message for both commands; every other case
    // gives the command's own cannot-query message.
    const Case cases[] = {
        {google_status("REQUEST_DENIED"), 200, str::kMsgQueryServiceDenied, str::kMsgQueryServiceDenied},
        {"", 403, str::kMsgQueryServiceDenied, str::kMsgQueryServiceDenied},
        {google_status("INVALID_REQUEST"), 200, str::kMsgCannotQueryCoordinates, str::kMsgCannotQueryAddress},
        {"<GeocodeResponse/>", 200, str::kMsgCannotQueryCoordinates, str::kMsgCannotQueryAddress},
        {"", 200, str::kMsgCannotQueryCoordinates, str::kMsgCannotQueryAddress},
        {"oops", 500, str::kMsgCannotQueryCoordinates, str::kMsgCannotQueryAddress},
    };
    for (const Case& c : cases) {
        // All three rows have coordinates and are selected, so both commands ask for each in
        // order.
        load(doc_, {poi(u"A", 100000, 200000, u"a"), poi(u"B", 300000, 400000, u"b"),
                    poi(u"C", 500000, 600000, u"c")});
        doc_.table().select_all();
        on("a", google_place("a", "7", "8"));
        on("b", c.body, c.http);
        // Row B's reverse query value: lat 400000 and lon 300000 as degrees with five decimals,
        // latitude first.
        on("4.00000,3.00000", c.body, c.http);
        Geocoder g = google();
        ui_ = ScriptedUi{};
        GeocodeRun run = query_coordinates(doc_, g, ui_);
        EXPECT_EQ(ui_.messages, std::vector<int>{c.message_1027}) << c.body << c.http;
        // Only row A is counted before row B's reply ends the loop.
        EXPECT_EQ(run.handled, 1);
        EXPECT_EQ(lat(0), 700000);         // done before
        EXPECT_EQ(lat(1), 400000);         // untouched
        EXPECT_EQ(memo(2), u"c");

        ui_ = ScriptedUi{};
        run = query_addresses(doc_, g, ui_);
        // The address run meets the same failing reply at row B's reverse value.
        EXPECT_EQ(ui_.messages, std::vector<int>{c.message_1028}) << c.body << c.http;
        EXPECT_EQ(memo(0), u"");  // 7,8 has no address in the fake service
        EXPECT_EQ(memo(1), u"b");
    }
}

TEST_F(GeocodeRows, NoServiceIsCannotConnect) {
    load(doc_, {poi(u"A", kNoCoord, kNoCoord, u"a")});
    Geocoder g = google();
    // With the server stopped, the request cannot connect.
    server_.stop();
    const GeocodeRun run = query_coordinates(doc_, g, ui_);
    EXPECT_EQ(ui_.messages, std::vector<int>{str::kMsgCannotConnectMaps});
    EXPECT_EQ(run.changed, 0);
    // A run that changed nothing leaves the document unmodified.
    EXPECT_FALSE(doc_.modified());
}

TEST_F(GeocodeRows, AddressesWithoutTheCountryIntoTheMemo) {
    load(doc_, {poi(u"A", 12156450, 2503360, u""), poi(u"B", 100000, 200000, u"kept"),
                poi(u"C", kNoCoord, 5, u""), poi(u"D", 300000, 400000, u"")});
    // Row A's value: lat 2503360 and lon 12156450 give 25.03360,121.56450.
    on("25.03360,121.56450", google_place("台灣台北市信義區", "0", "0"));
    on("4.00000,3.00000", google_place("No. 7, Somewhere, Taiwan", "0", "0"));
    Geocoder g = google();
    const GeocodeRun run = query_addresses(doc_, g, ui_);
    // Without a selection, rows with a memo are left; the row without both
    // coordinates is not asked (its memo is empty already).
    EXPECT_EQ(asked_, (std::vector<std::string>{"25.03360,121.56450", "4.00000,3.00000"}));
    // The leading 台灣 is dropped; the second address keeps Taiwan because the name ends it.
    EXPECT_EQ(memo(0), u"台北市信義區");
    EXPECT_EQ(memo(1), u"kept");
    EXPECT_EQ(memo(3), u"No. 7, Somewhere, Taiwan");
    EXPECT_EQ(run.changed, 2);

    // A selected row without coordinates loses its memo.
    load(doc_, {poi(u"E", kNoCoord, 5, u"old memo")});
    doc_.table().select_all();
    asked_.clear();
    query_addresses(doc_, g, ui_);
    EXPECT_TRUE(asked_.empty());
    EXPECT_EQ(memo(0), u"");
}

TEST_F(GeocodeRows, NominatimServesBothCommands) {
    // Row A has no coordinates and a memo, so 1027 asks for it. Row B has coordinates and no memo,
    // so 1028 asks for it.
    load(doc_, {poi(u"A", kNoCoord, kNoCoord, u"Main St & 5th"), poi(u"B", 100000, 200000, u"")});
    on("Main St & 5th",
       "<searchresults><place lat=\"40.5\" lon=\"-73.25\" display_name=\"Main Street, Town\"/>"
       "</searchresults>");
    on("2.00000,1.00000", "<reversegeocode><result lat=\"2\" lon=\"1\">Taiwan 台北市</result>"
                          "</reversegeocode>");
    Geocoder g = nominatim();
    query_coordinates(doc_, g, ui_);
    // Nominatim's lat 40.5 and lon -73.25 are scaled the same way. The memo does not fit Main
    // Street, Town, so the name is appended.
    EXPECT_EQ(lat(0), 4050000);
    EXPECT_EQ(lon(0), -7325000);
    EXPECT_EQ(memo(0), u"Main St & 5th => Main Street, Town");
    EXPECT_NE(targets_[0].find("q=Main%20St%20%26%205th"), std::string::npos) << targets_[0];
    query_addresses(doc_, g, ui_);
    // The reverse result's text loses its leading Taiwan.
    EXPECT_EQ(memo(1), u"台北市");
}

TEST_F(GeocodeRows, PinnedBasePointRowChangesWithoutMarkingTheDocument) {
    load(doc_, {poi(u"X", 300000, 400000, u"")});
    // The distance column is on, so the base point's effect on other rows shows.
    doc_.table().set_show_distance(true);
    // Logging off keeps the pinned row's insertion out of the undo steps; NewStep resumes logging
    // for the command.
    doc_.undo_log().set_mode(table::UndoLog::Mode::Off);
    doc_.insert_pinned_row(poi(u"Home", 100000, 200000, u""));
    doc_.undo_log().set_mode(table::UndoLog::Mode::NewStep);
    // Row 0, the pinned Home row, is the base point and the only selection.
    doc_.table().set_base_point(0);
    doc_.table().select_only(0);
    // Its value comes from lat 200000 and lon 100000. The country prefix goes, leaving Home
    // Street.
    on("2.00000,1.00000", google_place("台灣Home Street", "0", "0"));
    Geocoder g = google();
    query_addresses(doc_, g, ui_);
    EXPECT_EQ(memo(0), u"Home Street");
    EXPECT_FALSE(doc_.modified());

    // Coordinates found for the base point move the distances with it.
    doc_.set_text(0, kColMemo, u"home");
    // The result at lat 4, lng 3 puts the base point on row X's 400000, 300000.
    on("home", google_place("home", "4", "3"));
    query_coordinates(doc_, g, ui_);
    EXPECT_EQ(lat(0), 400000);
    EXPECT_EQ(doc_.table().row(1).shown, 0);  // the other row now stands on it
}

}  // namespace
}  // namespace orv::map
