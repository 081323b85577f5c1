// One HTTP request at a time over libcurl: the geocoding service, the
// device's web interface, the update host and the ephemeris download all go
// through perform(). It blocks the calling thread until the transfer ends,
// fails, times out or is cancelled through the progress callback; callers
// that must stay responsive run it on a worker or poll from the callback.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::net {

struct Request {
    std::string method = "GET";  // GET, POST, PUT, DELETE, HEAD
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // name, value
    std::string body;                                          // sent with POST and PUT
    std::string user_agent;                                    // empty: none sent
    long connect_timeout_ms = 0;  // 0: libcurl's default
    long timeout_ms = 0;          // the whole transfer; 0: no limit
    // At most this many body bytes are kept (0: no limit); the rest is read
    // and dropped, and Response::truncated is set.
    std::size_t max_body = 0;
    // Called now and then while the transfer runs, on the calling thread,
    // with the bytes received so far and the announced total (0: unknown).
    // Returning false cancels the transfer.
    std::function<bool(std::uint64_t received, std::uint64_t total)> progress;
    // When set, the body is handed over in pieces instead of being kept in
    // Response::body; returning false cancels the transfer.
    std::function<bool(std::string_view piece)> sink;
};

struct Response {
    bool completed = false;  // a whole HTTP answer arrived (whatever its status)
    bool cancelled = false;  // the progress callback or the sink stopped it
    bool timed_out = false;
    int status = 0;          // the HTTP status code; 0 when no answer came
    std::string body;
    bool truncated = false;  // the body was longer than Request::max_body
    std::string content_type;
    std::string error;  // libcurl's description when not completed
};

Response perform(const Request& request);

// Percent-encodes every byte but the unreserved characters of RFC 3986
// (letters, digits, "-", ".", "_", "~"): safe for a query value and for a
// single path segment alike.
std::string percent_encode(std::string_view text);

}  // namespace orv::net
