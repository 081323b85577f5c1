// The new-version check: once per start the program fetches a one-line
// version file from its update host and, when the version there is newer
// than its own, tells the user (the GUI shows a tray notice). After a
// notice the next seven days of starts skip the check; when nothing newer
// was found nothing is remembered, so the next start asks again.
//
// The version file holds fewer than 256 bytes of text in the system's ANSI
// code page: "v", the dotted version number, a space, then free text (the
// program's own version text has the same shape, "v0.1.0 English").
//
// Versions compare as dotted numbers, part by part and each part by its
// value, so 1.10 is newer than 1.9 (a comparison character by character
// would put "10" before "9").
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace orv::map {

// After a notice, starts within this many seconds (inclusive) skip the check.
inline constexpr long long kNotifyQuietSeconds = 604800;  // 7 days
// The reply is read up to this many bytes; a reply of this size or longer
// is refused.
inline constexpr std::size_t kVersionReplyLimit = 256;

// Whole seconds since 2001-01-01 00:00 UTC, the clock of [Profile] "Last Notify".
long long notify_clock(std::chrono::system_clock::time_point when);
long long notify_clock_now();

// Whether a start at `now` checks, given the time of the last notice
// (0: never): only when more than 7 days have passed since it.
bool check_due(long long now, long long last_notify);

// The version token of a reply: its text up to the first space, when the
// reply is 1..255 bytes long, starts with "v" and holds a space; otherwise
// nothing.
std::optional<std::string_view> reply_version_token(std::string_view reply);

// Compares two version tokens ("v" optional, then numbers separated by
// dots, "v1.2.10"): negative, 0 or positive as a is older, the same or
// newer than b. Missing trailing parts count as 0 (1.2 equals 1.2.0);
// numbers of any length compare by value. Nothing when either is not such
// a token.
std::optional<int> compare_versions(std::string_view a, std::string_view b);

struct UpdateCheckRequest {
    std::string url;          // the version file's address on the update host
    std::string own_version;  // the program's own version token, "v0.1.0"
    std::string user_agent;   // the program's title
    long long now = 0;        // notify_clock() of this start
    long long last_notify = 0;
    int ansi_code_page = 1252;  // the reply's text is in this code page
    long connect_timeout_ms = 15000;
    long timeout_ms = 30000;
    // Polled while the request runs; true stops it (the program is ending).
    std::function<bool()> cancelled;
};

enum class UpdateOutcome {
    NotDue,      // a notice was shown within the last 7 days
    NoAnswer,    // no connection, an HTTP error or a cancelled request
    Refused,     // an answer that is not a version line
    NotNewer,    // the same or an older version
    Newer,       // a newer version: tell the user, then remember `now`
};

struct UpdateCheckResult {
    UpdateOutcome outcome = UpdateOutcome::NoAnswer;
    std::string text;  // the whole reply as UTF-8 (for Newer)
};

// Runs the check on the calling thread (the program runs it on a worker).
// Every failure is silent: it only shows in the outcome.
UpdateCheckResult check_for_update(const UpdateCheckRequest& request);

// The version file's address on an update host given as scheme, host and
// optional port ("https://updates.example.org"); a trailing "/" is dropped.
std::string version_file_url(std::string_view update_host);

}  // namespace orv::map
