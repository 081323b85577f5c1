// The requests to the device's web interface and how their answers become
// message ids:
//
//   14519 cannot connect        no answer to a probe, listing or download;
//                               an address that is none
//   14520 cannot read the list  listing empty, shorter than 5 bytes, "Error",
//                               an HTTP error status, cut off or too large
//   14521 cannot read the file  download empty, shorter than 5 bytes, "Error",
//                               an HTTP error status, cut off
//   14523 cannot delete         DELETE not answered, or answered with an HTTP
//                               error status or "Error"
//   14524 cannot save           upload not answered or cut off; an HTTP error
//                               status or "Error" (207 and 507 aside)
//   14528 file-system error     a local file cannot be read whole, created or
//                               replaced
//   14529 out of space          upload answered 507 (status or body)
//   14530 unknown error         upload answered 207 (status or body)
#include "device/nav3_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>

#include "base/file_io.h"
#include "base/string_ids.h"
#include "base/text_codec.h"
#include "device/nav3_multipart.h"
#include "net/http_client.h"

namespace orv::device {
namespace {

constexpr std::string_view kPoiFolder = "/personal/pois";
constexpr std::string_view kDumpsFolder = "/dumps";
constexpr std::string_view kScreendumpFolder = "/personal/screendump";

// Compares ASCII only, ignoring case: "ERROR 3" matches, while "Err" is too short to.
bool starts_with_error(std::string_view body) {
    constexpr std::string_view kError = "error";
    if (body.size() < kError.size()) return false;
    for (std::size_t i = 0; i < kError.size(); ++i) {
        const char c = body[i];
        // Adding 32 lowers an ASCII capital letter.
        if (((c >= 'A' && c <= 'Z') ? c + 32 : c) != kError[i]) return false;
    }
    return true;
}

// The device's way of saying no to a GET: a body shorter than 5 bytes, or one
// that begins with "Error".
bool refused(std::string_view body) {
    // For example "OK" (2 bytes) is refused, and so is "Errors found".
    return body.size() < 5 || starts_with_error(body);
}

// Status 0 counts as an error here too; callers that treat 0 as no answer test for it first.
bool http_error(int status) {
    return status < 200 || status >= 300;
}

// The URL is base_url() plus the path, so paths start with '/'. Callers check base_url() for
// emptiness before relying on it.
net::Request request(const Nav3Connection& c, std::string method, std::string_view path) {
    net::Request r;
    r.method = std::move(method);
    r.url = c.base_url() + std::string(path);
    r.user_agent = c.user_agent;
    r.connect_timeout_ms = c.connect_timeout_ms;
    return r;
}

// An empty progress function leaves the request as it is.
void attach(net::Request& r, const Nav3Progress& progress) {
    if (progress) r.progress = progress;
}

// A GET of a whole body (a listing or a file). `none` is the message when
// nothing answered, `bad` when the answer is no good.
Nav3Result get_body(const Nav3Connection& c, std::string_view path, std::string& body, int bad,
                    std::size_t max_body, const Nav3Progress& progress) {
    // An empty base URL means the address failed validation, so the call fails without any network
    // access.
    if (c.base_url().empty()) return {str::kMsgDeviceCannotConnect};
    net::Request r = request(c, "GET", path);
    r.max_body = max_body;
    attach(r, progress);
    net::Response answer = net::perform(r);
    // A cancel gives no message id, only the cancelled flag.
    if (answer.cancelled) return {0, true};
    if (answer.status == 0) return {str::kMsgDeviceCannotConnect};
    // Anything cut off, over max_body, answered with an error status or refused becomes `bad`. The
    // body is moved out only when none of these holds.
    if (!answer.completed || answer.truncated || http_error(answer.status) || refused(answer.body))
        return {bad};
    body = std::move(answer.body);
    return {};
}

// Writes downloaded bytes to `target`, replacing it only as a whole.
Nav3Result save_to(const std::filesystem::path& target, const std::string& bytes) {
    const base::AtomicWriteResult w = base::write_file_atomic(
        target, [&](base::ByteSink& sink) { return sink.write(bytes) ? 0 : str::kMsgDiskError; });
    if (w.message == 0) return {};
    // A write failure inside the sink maps to cannot-read; any other failure of the atomic write
    // maps to a file-system error.
    return {w.message == str::kMsgDiskError ? str::kMsgDeviceCannotRead : str::kMsgFileSystemError};
}

// Anything other than Dumps, None included, maps to the screendump folder and "png"; callers
// exclude None beforehand.
std::string_view screenshot_folder(ScreenshotKind kind) {
    return kind == ScreenshotKind::Dumps ? kDumpsFolder : kScreendumpFolder;
}

std::string_view screenshot_extension(ScreenshotKind kind) {
    return kind == ScreenshotKind::Dumps ? "bmp" : "png";
}

// Waits up to `ms`, looking at `stop` every 50 ms; false when stopped.
bool pause(long ms, const std::function<bool()>& stop) {
    // Sleeps in 50 ms slices up to the deadline. With ms at 0 or below the loop never runs and
    // only stop is asked.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (stop && stop()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // A last look, so a stop during the final slice still returns false.
    return !(stop && stop());
}

// The number after the first blank of an upload answer ("Status 507 ..."), or -1.
int answer_code(std::string_view body) {
    // Only the first 31 bytes count. In "Status 507 Insufficient" the blank is at 6 and the digits
    // read 507. A non-digit right after the blank leaves -1, and so does a number above 99999.
    body = body.substr(0, 31);
    const std::size_t blank = body.find(' ');
    if (blank == std::string_view::npos) return -1;
    int value = -1;
    for (std::size_t i = blank + 1; i < body.size() && body[i] >= '0' && body[i] <= '9'; ++i) {
        value = (value < 0 ? 0 : value) * 10 + (body[i] - '0');
        if (value > 99999) return -1;
    }
    return value;
}

}  // namespace

std::string Nav3Connection::base_url() const {
    // Leading blanks and tabs are trimmed; at the end, trailing slashes are trimmed too.
    std::string_view a = address;
    while (!a.empty() && (a.front() == ' ' || a.front() == '\t')) a.remove_prefix(1);
    while (!a.empty() && (a.back() == ' ' || a.back() == '\t' || a.back() == '/')) a.remove_suffix(1);
    constexpr std::string_view kScheme = "http://";
    if (a.size() >= kScheme.size() &&
        std::equal(kScheme.begin(), kScheme.end(), a.begin(),
                   [](char x, char y) { return x == std::tolower(static_cast<unsigned char>(y)); })) {
        a.remove_prefix(kScheme.size());
    }
    if (a.empty()) return {};
    // host: letters, digits, '.', '-', '_' or a bracketed IPv6 literal; then :port.
    std::size_t host_end = 0;
    // A bracketed literal may hold only hex digits, ':' and '.', and needs at least one of them,
    // so "[]" is rejected.
    if (a.front() == '[') {
        host_end = a.find(']');
        if (host_end == std::string_view::npos || host_end < 2) return {};
        for (std::size_t i = 1; i < host_end; ++i) {
            const char ch = a[i];
            if (!(std::isxdigit(static_cast<unsigned char>(ch)) || ch == ':' || ch == '.')) return {};
        }
        ++host_end;
    } else {
        while (host_end < a.size() && a[host_end] != ':') {
            const char ch = a[host_end];
            if (!(std::isalnum(static_cast<unsigned char>(ch)) || ch == '.' || ch == '-' || ch == '_'))
                return {};
            ++host_end;
        }
        if (host_end == 0) return {};
    }
    // Whatever follows the host must be ":port" with 1 to 5 digits in 1..65535, so "h:0" and
    // "h:70000" are rejected.
    if (host_end < a.size()) {
        if (a[host_end] != ':') return {};
        const std::string_view port = a.substr(host_end + 1);
        if (port.empty() || port.size() > 5) return {};
        long value = 0;
        for (char ch : port) {
            if (ch < '0' || ch > '9') return {};
            value = value * 10 + (ch - '0');
        }
        if (value < 1 || value > 65535) return {};
    }
    return std::string(kScheme) + std::string(a);
}

// Only the name is converted to UTF-8 and percent-encoded; the folder and extension are used as
// given, so "Home" with "ext" gives "/personal/pois/Home.ext".
std::string file_path(std::string_view folder, std::u16string_view name, std::string_view extension) {
    std::string path(folder);
    path += '/';
    path += net::percent_encode(base::utf16_to_utf8(name));
    path += '.';
    path += extension;
    return path;
}

// ---- Presence ----

bool probe_presence(const Nav3Connection& c, long patience_ms, const std::function<bool()>& stop) {
    if (c.base_url().empty()) return false;
    // A patience of 0 means one attempt only.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience_ms);
    for (;;) {
        net::Request r = request(c, "GET", kPoiFolder);
        r.timeout_ms = c.short_timeout_ms;
        // The first piece stops the transfer, since any answer shows the device is there.
        r.sink = [](std::string_view) { return false; };  // the answer's head is enough
        if (stop) r.progress = [&](std::uint64_t, std::uint64_t) { return !stop(); };
        const net::Response answer = net::perform(r);
        // Any status, an error status included, counts as present.
        if (answer.completed || answer.status != 0) return true;
        if (stop && stop()) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        // Waits at most 1 s or what is left of the patience before trying again.
        if (!pause(std::min<long>(1000, left.count()), stop)) return false;
    }
}

bool offers_screenshots(const Nav3Connection& c, ScreenshotKind kind) {
    if (kind == ScreenshotKind::None || c.base_url().empty()) return false;
    // Sixteen bytes are enough for refused(), which needs 5 bytes or an "error" prefix.
    constexpr std::size_t kHead = 16;
    std::string head;
    net::Request r = request(c, "GET", screenshot_folder(kind));
    r.timeout_ms = c.short_timeout_ms;
    r.sink = [&](std::string_view piece) {
        // The sink stops at 16 bytes, so head never grows past kHead.
        head.append(piece.substr(0, kHead - head.size()));
        return head.size() < kHead;
    };
    const net::Response answer = net::perform(r);
    if (answer.status == 0 || http_error(answer.status)) return false;
    return !refused(head);
}

ScreenshotKind probe_screenshot_kind(const Nav3Connection& c) {
    // Dumps is tried first and wins when both folders answer.
    if (offers_screenshots(c, ScreenshotKind::Dumps)) return ScreenshotKind::Dumps;
    if (offers_screenshots(c, ScreenshotKind::ScreenDump)) return ScreenshotKind::ScreenDump;
    return ScreenshotKind::None;
}

DeviceState probe_device(const Nav3Connection& c, bool was_connected,
                         const std::function<bool()>& stop) {
    DeviceState state;
    // A device that was connected gets one attempt; one that was not is waited for up to
    // kProbePatienceMs.
    state.connected = probe_presence(c, was_connected ? 0 : kProbePatienceMs, stop);
    // The kind is probed only once the device has answered; otherwise it keeps its default.
    if (state.connected) state.kind = probe_screenshot_kind(c);
    return state;
}

// ---- Listings ----

Nav3Result fetch_poi_listing(const Nav3Connection& c, PoiListing& out, const Nav3Progress& progress) {
    std::string page;
    const std::string path = std::string(kPoiFolder) + "/?dd";
    const Nav3Result r = get_body(c, path, page, str::kMsgDeviceCannotList, kMaxListingBytes, progress);
    if (!r.ok()) return r;
    out = parse_poi_listing(page);
    return {};
}

Nav3Result fetch_screenshot_listing(const Nav3Connection& c, ScreenshotKind kind,
                                    ScreenshotListing& out, const Nav3Progress& progress) {
    // With no screenshot folder there is nothing to ask, so it fails without a request.
    if (kind == ScreenshotKind::None) return {str::kMsgDeviceCannotConnect};
    std::string page;
    const Nav3Result r = get_body(c, screenshot_folder(kind), page, str::kMsgDeviceCannotList,
                                  kMaxListingBytes, progress);
    if (!r.ok()) return r;
    out = parse_screenshot_listing(page, kind);
    return {};
}

// ---- Files ----

Nav3Result download_poi_file(const Nav3Connection& c, std::u16string_view name, RelatedFile which,
                             std::string& bytes, const Nav3Progress& progress) {
    const std::string path = file_path(kPoiFolder, name, kRelatedExtensions[static_cast<int>(which)]);
    return get_body(c, path, bytes, str::kMsgDeviceCannotRead, 0, progress);
}

Nav3Result download_poi_file(const Nav3Connection& c, std::u16string_view name, RelatedFile which,
                             const std::filesystem::path& target, const Nav3Progress& progress) {
    std::string bytes;
    const Nav3Result r = download_poi_file(c, name, which, bytes, progress);
    // The file is written only after a good download; otherwise the download's result passes
    // through.
    return r.ok() ? save_to(target, bytes) : r;
}

Nav3Result download_screenshot(const Nav3Connection& c, ScreenshotKind kind,
                               std::u16string_view name, std::string& bytes,
                               const Nav3Progress& progress) {
    if (kind == ScreenshotKind::None) return {str::kMsgDeviceCannotConnect};
    const std::string path = file_path(screenshot_folder(kind), name, screenshot_extension(kind));
    return get_body(c, path, bytes, str::kMsgDeviceCannotRead, 0, progress);
}

Nav3Result download_screenshot(const Nav3Connection& c, ScreenshotKind kind,
                               std::u16string_view name, const std::filesystem::path& target,
                               const Nav3Progress& progress) {
    std::string bytes;
    const Nav3Result r = download_screenshot(c, kind, name, bytes, progress);
    return r.ok() ? save_to(target, bytes) : r;
}

// Deletes the present files one at a time and stops at the first failure, leaving the ones already
// deleted gone.
Nav3Result delete_poi_set(const Nav3Connection& c, const PoiSet& set) {
    if (c.base_url().empty()) return {str::kMsgDeviceCannotConnect};
    for (int i = 0; i < kRelatedFileCount; ++i) {
        if (!set.files[i].present) continue;
        net::Request r = request(c, "DELETE", file_path(kPoiFolder, set.name, kRelatedExtensions[i]));
        r.timeout_ms = c.short_timeout_ms;
        r.max_body = 64;
        const net::Response answer = net::perform(r);
        // Unlike get_body, no answer is not told apart: it also gives cannot-delete.
        if (!answer.completed || http_error(answer.status) || starts_with_error(answer.body))
            return {str::kMsgDeviceCannotDelete};
    }
    return {};
}

Nav3Result delete_all_screenshots(const Nav3Connection& c) {
    if (c.base_url().empty()) return {str::kMsgDeviceCannotConnect};
    // Any answer, even an error status, counts as success; only silence fails.
    net::Request r = request(c, "GET", std::string(kDumpsFolder) + "/delete");
    r.timeout_ms = c.short_timeout_ms;
    r.max_body = 64;
    const net::Response answer = net::perform(r);
    if (answer.status == 0) return {str::kMsgDeviceCannotConnect};
    // Waits the settle time without a stop check, and the pause result is not used.
    pause(c.delete_all_settle_ms, {});
    return {};
}

Nav3Result upload_poi_set(const Nav3Connection& c, std::u16string_view name,
                          const std::filesystem::path& main_file, unsigned mask,
                          const Nav3Progress& progress) {
    if (c.base_url().empty()) return {str::kMsgDeviceCannotConnect};
    const std::string base_name = base::utf16_to_utf8(name);
    std::vector<std::string> contents;
    std::vector<MultipartFile> parts;
    contents.reserve(kRelatedFileCount);
    for (int i = 0; i < kRelatedFileCount; ++i) {
        // Bit i selects related file i, so mask 0b101 uploads files 0 and 2. Bits at or above
        // kRelatedFileCount are never looked at.
        if ((mask & (1u << i)) == 0) continue;
        // The main file keeps its own spelling of the extension ("X.OV2").
        std::filesystem::path local = main_file;
        const std::string own_extension = main_file.extension().string();  // ".OV2" or empty
        const std::optional<RelatedFile> own =
            own_extension.empty() ? std::nullopt : related_file_of(own_extension.substr(1));
        // Only the file whose kind matches main_file's own extension keeps that spelling; the
        // others take the table's extension.
        if (!own || static_cast<int>(*own) != i) {
            local.replace_extension(std::string(".") + std::string(kRelatedExtensions[i]));
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(local, ec)) return {str::kMsgFileSystemError};
        // reserve() above covers every pass of the loop, so contents does not reallocate and
        // anything parts refers to in it stays where it is.
        contents.emplace_back();
        if (base::read_whole_file(local, contents.back()) != 0) return {str::kMsgFileSystemError};
        parts.push_back({base_name + "." + std::string(kRelatedExtensions[i]), contents.back()});
    }
    // A mask that selects nothing is reported as a file-system error.
    if (parts.empty()) return {str::kMsgFileSystemError};
    MultipartBody body = build_multipart_body(parts);
    net::Request r = request(c, "POST", kPoiFolder);
    r.headers.emplace_back("Content-Type", body.content_type);
    r.body = std::move(body.body);
    r.max_body = 256;
    attach(r, progress);
    const net::Response answer = net::perform(r);
    if (answer.cancelled) return {0, true};
    if (!answer.completed) return {str::kMsgDeviceCannotSave};
    const int code = answer_code(answer.body);
    // The body's code is checked alongside the status, so a 200 whose body starts "Status 507" is
    // out of space. 507 is tested before 207.
    if (answer.status == 507 || code == 507) return {str::kMsgDeviceOutOfSpace};
    if (answer.status == 207 || code == 207) return {str::kMsgUnknownError};
    if (http_error(answer.status) || starts_with_error(answer.body)) return {str::kMsgDeviceCannotSave};
    return {};
}

}  // namespace orv::device
