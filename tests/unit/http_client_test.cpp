/*
 * Tests the HTTP client's perform() against a loopback server whose routes are registered in the
 * fixture. The routes cover a plain GET, a 404, a large body, a POST echo, a DELETE, and a slow
 * answer. Each test fills a Request, calls perform(), and checks the Response flags (completed,
 * cancelled, timed_out, truncated) together with status, body and error. The routes must be
 * registered before server_.start(), which SetUp calls last. A separate table test checks that
 * percent_encode leaves only letters, digits and -._~ unescaped.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "loopback_server.h"

namespace orv::net {
namespace {

// Sets only url and method; every other Request field keeps its default. The method defaults to
// GET, so at(url, "DELETE") is the only way these tests change it through this helper.
Request at(std::string url, std::string method = "GET") {
    Request req;
    req.url = std::move(url);
    req.method = std::move(method);
    return req;
}

class HttpClient : public ::testing::Test {
  protected:
    void SetUp() override {
        auto& http = server_.http();
        // Echoes the User-Agent header and the decoded q parameter, so a single body shows both
        // what the client sent and how the query survived encoding.
        http.Get("/text", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content("agent=" + req.get_header_value("User-Agent") + " q=" + req.get_param_value("q"),
                            "text/plain; charset=utf-8");
        });
        http.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("not here", "text/plain");
        });
        // 100000 bytes is far above the 1000-byte max_body used below, and large enough for a sink
        // to receive it in several pieces.
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(100000, 'x'), "application/octet-stream");
        });
        // Returns the Content-Type header, a bar, then the raw body, so both the header and an
        // embedded NUL byte can be checked in one answer.
        http.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Content-Type") + "|" + req.body, "text/plain");
        });
        // Captures this so the handler, which runs on the server thread, can record that the
        // DELETE arrived.
        http.Delete("/file", [this](const httplib::Request&, httplib::Response& res) {
            deleted_ = true;
            res.status = 204;
        });
        // Sleeps 1500 ms, well beyond the 200 ms timeout of the timeout test, so the client has to
        // give up before any answer comes.
        http.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("late", "text/plain");
        });
        server_.start();
    }

    // Atomic because the DELETE handler writes it on the server thread while the test thread reads
    // it.
    std::atomic<bool> deleted_{false};
    // Last, so destroyed first: the server thread stops before the state its
    // handlers use goes.
    test::LoopbackServer server_;
};

TEST_F(HttpClient, GetsBodyStatusAndTypeAndSendsTheUserAgent) {
    Request req;
    // percent_encode turns "a&b c" into "a%26b%20c". Sent unencoded, the & would split the query
    // and q would arrive as just "a".
    req.url = server_.url("/text?q=" + percent_encode("a&b c"));
    req.user_agent = "Orvane test";
    const Response res = perform(req);
    // ASSERT stops this test when the transport failed and prints res.error, so the later checks
    // do not fail on an empty response.
    ASSERT_TRUE(res.completed) << res.error;
    EXPECT_EQ(res.status, 200);
    EXPECT_EQ(res.body, "agent=Orvane test q=a&b c");
    EXPECT_EQ(res.content_type, "text/plain; charset=utf-8");

    // A 404 still counts as completed: completed means an answer arrived, whatever its status.
    const Response missing = perform(at(server_.url("/missing")));
    EXPECT_TRUE(missing.completed);
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "not here");
}

TEST_F(HttpClient, PostsABodyAndSendsDelete) {
    Request req;
    req.method = "POST";
    req.url = server_.url("/echo");
    req.headers = {{"Content-Type", "application/x-test"}};
    // The explicit length 3 keeps the embedded NUL. The expected echo is 18 bytes of type, the bar
    // and the 3 body bytes, which gives 22.
    req.body = std::string("a\0b", 3);
    const Response res = perform(req);
    ASSERT_TRUE(res.completed) << res.error;
    EXPECT_EQ(res.body, std::string("application/x-test|a\0b", 22));

    const Response del = perform(at(server_.url("/file"), "DELETE"));
    EXPECT_TRUE(del.completed);
    EXPECT_EQ(del.status, 204);
    EXPECT_TRUE(deleted_);
}

TEST_F(HttpClient, KeepsAtMostMaxBodyAndSinksTakePieces) {
    Request req = at(server_.url("/big"));
    // Only the first 1000 of the 100000 bytes are kept. truncated is set while completed stays
    // true.
    req.max_body = 1000;
    const Response res = perform(req);
    ASSERT_TRUE(res.completed);
    EXPECT_TRUE(res.truncated);
    EXPECT_EQ(res.body.size(), 1000u);

    std::size_t seen = 0;
    Request sunk = at(server_.url("/big"));
    // With a sink, the pieces go to the sink instead of res.body, so the sizes add up to 100000
    // and the body stays empty.
    sunk.sink = [&](std::string_view piece) {
        seen += piece.size();
        return true;
    };
    const Response whole = perform(sunk);
    EXPECT_TRUE(whole.completed);
    EXPECT_EQ(seen, 100000u);
    EXPECT_TRUE(whole.body.empty());

    Request stopped = at(server_.url("/big"));
    // A sink that returns false ends the transfer; this is reported as cancelled rather than
    // completed.
    stopped.sink = [](std::string_view) { return false; };
    const Response cut = perform(stopped);
    EXPECT_FALSE(cut.completed);
    EXPECT_TRUE(cut.cancelled);
}

TEST_F(HttpClient, ProgressCanCancelAndTimeOutsAreReported) {
    Request req = at(server_.url("/slow"));
    // A progress callback that returns false cancels the request while the server is still
    // sleeping.
    req.progress = [](std::uint64_t, std::uint64_t) { return false; };
    const Response cancelled = perform(req);
    EXPECT_FALSE(cancelled.completed);
    EXPECT_TRUE(cancelled.cancelled);

    Request late = at(server_.url("/slow"));
    late.timeout_ms = 200;
    const Response timed = perform(late);
    EXPECT_FALSE(timed.completed);
    EXPECT_TRUE(timed.timed_out);
}

TEST_F(HttpClient, NoServerIsAnErrorNotAnAnswer) {
    // The port is read before stop(), so the URL names a port on which nothing listens any more.
    const int port = server_.port();
    server_.stop();
    const Response res = perform(at("http://127.0.0.1:" + std::to_string(port) + "/text"));
    EXPECT_FALSE(res.completed);
    // Status 0 with a non-empty error tells "no connection" apart from an HTTP error status.
    EXPECT_EQ(res.status, 0);
    EXPECT_FALSE(res.error.empty());
}

// Each case pairs an input with its expected output. Hex digits are uppercase, a multibyte
// sequence is escaped byte by byte, and empty input gives empty output.
TEST(PercentEncode, KeepsOnlyUnreservedCharacters) {
    const struct {
        std::string_view in, out;
    } cases[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b&c#d+e?f/g%h=i", "a%20b%26c%23d%2Be%3Ff%2Fg%25h%3Di"},
        {"\xE5\x8F\xB0", "%E5%8F%B0"},
        {"../x", "..%2Fx"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(percent_encode(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace orv::net
