/*
 * Implements the new-version check. check_for_update first asks check_due whether the quiet period
 * has passed, then fetches the version file through net::perform with a byte cap and an optional
 * cancel hook. It takes the token before the first space with reply_version_token and orders the
 * program's own token against it with compare_versions. Version parts stay digit strings without
 * leading zeros, so numbers longer than any integer type still compare by value.
 */
#include "map/update_check.h"

#include <algorithm>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "net/http_client.h"

namespace orv::map {

namespace {

// 2001-01-01 00:00 UTC in seconds since 1970-01-01.
constexpr long long kClockEpoch = 978307200;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The dotted numbers of a version token, each without its leading zeros;
// nothing when the token is not "v"? digits ("." digits)*.
std::optional<std::vector<std::string_view>> version_parts(std::string_view token) {
    // The "v" is optional here, although reply_version_token only accepts replies that start with
    // it.
    if (!token.empty() && token.front() == 'v') token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    std::vector<std::string_view> parts;
    while (true) {
        const std::size_t dot = token.find('.');
        std::string_view part = token.substr(0, dot);
        // Empty parts reject tokens such as "1..2", "1." or ".1"; a lone "v" is already refused by
        // the empty check above.
        if (part.empty()) return std::nullopt;
        for (char c : part) {
            if (!is_digit(c)) return std::nullopt;
        }
        while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
        parts.push_back(part);
        if (dot == std::string_view::npos) break;
        token.remove_prefix(dot + 1);
    }
    return parts;
}

// Two numbers without leading zeros, by value: the longer is larger, equal
// lengths compare digit by digit.
int compare_numbers(std::string_view a, std::string_view b) {
    // For example, "10" against "9" has lengths 2 and 1, so 10 is larger without looking at the
    // digits.
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

long long notify_clock(std::chrono::system_clock::time_point when) {
    const auto unix_seconds =
        std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
    return static_cast<long long>(unix_seconds) - kClockEpoch;
}

long long notify_clock_now() {
    return notify_clock(std::chrono::system_clock::now());
}

bool check_due(long long now, long long last_notify) {
    // The test is strictly greater, so exactly 604800 seconds after a notice the check is still
    // skipped. With last_notify 0, any time more than 7 days after the clock's start checks.
    return now - last_notify > kNotifyQuietSeconds;
}

std::optional<std::string_view> reply_version_token(std::string_view reply) {
    // A 256-byte reply is refused as well, because a body that filled the max_body cap may have
    // been longer.
    if (reply.empty() || reply.size() >= kVersionReplyLimit || reply.front() != 'v')
        return std::nullopt;
    const std::size_t space = reply.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    return reply.substr(0, space);
}

std::optional<int> compare_versions(std::string_view a, std::string_view b) {
    const auto pa = version_parts(a);
    const auto pb = version_parts(b);
    if (!pa || !pb) return std::nullopt;
    const std::size_t n = std::max(pa->size(), pb->size());
    for (std::size_t i = 0; i < n; ++i) {
        // For example, v1.2 against 1.2.0 compares 1 with 1, 2 with 2, then the padded 0 with 0,
        // and returns 0.
        const std::string_view x = i < pa->size() ? (*pa)[i] : std::string_view("0");
        const std::string_view y = i < pb->size() ? (*pb)[i] : std::string_view("0");
        if (const int c = compare_numbers(x, y); c != 0) return c;
    }
    return 0;
}

UpdateCheckResult check_for_update(const UpdateCheckRequest& request) {
    UpdateCheckResult result;
    if (!check_due(request.now, request.last_notify)) {
        result.outcome = UpdateOutcome::NotDue;
        return result;
    }
    net::Request get;
    get.url = request.url;
    get.user_agent = request.user_agent;
    get.connect_timeout_ms = request.connect_timeout_ms;
    get.timeout_ms = request.timeout_ms;
    get.max_body = kVersionReplyLimit;
    get.headers.emplace_back("Cache-Control", "no-cache");
    // Without a cancel function no progress hook is installed, and the request ends only by
    // finishing, failing or timing out.
    if (request.cancelled) {
        get.progress = [&request](std::uint64_t, std::uint64_t) { return !request.cancelled(); };
    }
    const net::Response res = net::perform(get);
    // Any non-200 status counts as no answer, including a 3xx, because perform does not follow
    // redirects.
    if (!res.completed || res.cancelled || res.status != 200) {
        result.outcome = UpdateOutcome::NoAnswer;
        return result;
    }
    // A body cut at the limit was at least that long: refused below.
    const std::string_view body = res.body;
    const auto token = res.truncated ? std::nullopt : reply_version_token(body);
    const auto order = token ? compare_versions(request.own_version, *token) : std::nullopt;
    if (!order) {
        result.outcome = UpdateOutcome::Refused;
        return result;
    }
    if (*order >= 0) {
        result.outcome = UpdateOutcome::NotNewer;
        return result;
    }
    result.outcome = UpdateOutcome::Newer;
    // A plain ASCII line passes the UTF-8 test unchanged; other bytes are read in the given ANSI
    // code page and converted.
    result.text = base::is_valid_utf8(body)
                      ? std::string(body)
                      : base::utf16_to_utf8(base::decode_code_page(body, request.ansi_code_page));
    return result;
}

std::string version_file_url(std::string_view update_host) {
    while (!update_host.empty() && update_host.back() == '/') update_host.remove_suffix(1);
    return std::string(update_host) + strings::text(strings::Language::En, str::kUpdateFilePath);
}

}  // namespace orv::map
