/*
 * Runs one blocking HTTP transfer per call on a fresh libcurl easy handle, after a one-time global
 * initialisation. A Transfer ties the request and the response being filled to libcurl's body and
 * progress callbacks. These stream the body to the request's sink or append it to Response::body
 * up to max_body, and they mark the transfer stopped when a caller's callback asks to cancel.
 * Afterwards the outcome, status and content type are read from the handle, and the header list
 * and handle are freed before returning.
 */
#include "net/http_client.h"

#include <curl/curl.h>

#include <mutex>

namespace orv::net {
namespace {

void global_init() {
    static std::once_flag once;
    // call_once makes concurrent first calls from several threads initialise libcurl only once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
    const Request& request;
    Response& response;
    // Set only on the callbacks' cancel paths, so a failed transfer can be told apart as a caller
    // cancel rather than a network error.
    bool stopped = false;  // cancelled by a callback
};

size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    const std::string_view piece(data, n);
    if (t->request.sink) {
        if (!t->request.sink(piece)) {
            t->stopped = true;
            return 0;  // makes libcurl stop with a write error
        }
        return n;
    }
    std::string& body = t->response.body;
    const std::size_t limit = t->request.max_body;
    // For example, with a limit of 256, 200 bytes kept and a 100-byte piece, 56 bytes are appended
    // and truncated is set; later pieces append nothing. Returning n still tells libcurl the piece
    // was consumed, so the download runs to its end.
    if (limit != 0 && body.size() + n > limit) {
        body.append(piece.substr(0, limit - body.size()));
        t->response.truncated = true;
    } else {
        body.append(piece);
    }
    return n;
}

int on_progress(void* user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    if (t->request.progress &&
        !t->request.progress(static_cast<std::uint64_t>(received), static_cast<std::uint64_t>(total))) {
        t->stopped = true;
        // A non-zero return makes libcurl abort the transfer.
        return 1;
    }
    return 0;
}

}  // namespace

Response perform(const Request& request) {
    global_init();
    Response response;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        response.error = "cannot start an HTTP session";
        return response;
    }
    Transfer transfer{request, response};
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers) {
        // An empty value is written as "Name;", libcurl's form for sending a header with no value;
        // "Name:" would remove the header instead.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        headers = curl_slist_append(headers, line.c_str());
    }

    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // safe on worker threads
    // Only http and https addresses are accepted, and redirects are not followed, so a 3xx status
    // comes back as the answer.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    if (request.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST" || request.method == "PUT") {
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        // POSTFIELDS does not copy the data: request.body must stay alive and unchanged until
        // curl_easy_perform returns.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        // PUT reuses the POST body setup and only renames the method.
        if (request.method == "PUT") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "PUT");
    } else if (request.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (headers != nullptr) curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    if (!request.user_agent.empty()) curl_easy_setopt(curl, CURLOPT_USERAGENT, request.user_agent.c_str());
    if (request.connect_timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, request.connect_timeout_ms);
    if (request.timeout_ms > 0) curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, request.timeout_ms);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    // libcurl calls the progress function only when NOPROGRESS is off, so the cancel hook depends
    // on this line.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    const CURLcode rc = curl_easy_perform(curl);
    // A completed transfer keeps whatever status the server sent; a 404 or a 500 still counts as
    // completed.
    if (rc == CURLE_OK) {
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
        response.completed = true;
        const char* type = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type != nullptr) {
            response.content_type = type;
        }
    } else {
        response.cancelled = transfer.stopped;
        response.timed_out = rc == CURLE_OPERATION_TIMEDOUT;
        response.error = curl_easy_strerror(rc);
        long status = 0;
        // On failure the status can still be set if headers arrived before the error; otherwise it
        // stays 0.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        response.status = static_cast<int>(status);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return response;
}

std::string percent_encode(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        // For example, a space becomes "%20", and each byte of a multi-byte UTF-8 character is
        // encoded separately.
        const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                                b == '-' || b == '.' || b == '_' || b == '~';
        if (unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        }
    }
    return out;
}

}  // namespace orv::net
