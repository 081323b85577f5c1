/*
 * Turns paths into absolute form and keeps the File menu's recent list newest first, bounded by
 * File Count. It also picks the command that opens a file at start-up and decides whether an
 * auto-save tick saves and how often ticks come. For display, user_folders reads HOME and the
 * user-dirs.dirs file into a UserFolders value. friendly_path replaces a desktop, documents or
 * home prefix of a path using that value, and recent_menu_text turns the result into a menu label.
 * The Settings object supplies the flag, count and list that the recent-list functions read and
 * change.
 */
#include "app/recent_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "formats/format_registry.h"
#include "base/text_codec.h"

namespace orv::app {

namespace {

namespace fs = std::filesystem;

constexpr int kDefaultFileCount = 7;
constexpr int kDefaultBackupMinutes = 10;
// Upper bound on how much of user-dirs.dirs is read; anything past 64 KiB is ignored.
constexpr std::size_t kMaxUserDirsBytes = 64 * 1024;

// Keeps a lone "/" so the root is not turned into an empty string; "/a//" becomes "/a".
std::string without_trailing_slashes(std::string s) {
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// True when `path` is `dir` or lies inside it.
bool inside(std::string_view path, std::string_view dir) {
    // The check that follows the prefix keeps "/home/user2" from counting as inside "/home/user".
    // An empty dir never matches, so unknown folders match nothing.
    if (dir.empty() || path.size() < dir.size() || path.substr(0, dir.size()) != dir) return false;
    return path.size() == dir.size() || path[dir.size()] == '/';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    // A trailing '\r' is dropped too, so lines of a file with CRLF endings compare equal to their
    // keys.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// A missing or unreadable file gives an empty string, which later yields the default folders.
std::string read_small_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return {};
    std::string text;
    text.resize(kMaxUserDirsBytes);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // gcount gives the bytes actually read, so a short file shrinks the buffer to its real length.
    text.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}

// A folder from user-dirs.dirs: the default when missing, empty when the entry
// switches the folder off (it names the home folder) or names the root.
std::string user_folder(std::string_view text, std::string_view key, const std::string& home,
                        std::string_view default_name) {
    std::optional<std::string> value = user_dirs_value(text, key, home);
    // Without HOME there is no default to fall back on, so the folder stays unknown.
    if (!value) return home.empty() ? std::string() : home + "/" + std::string(default_name);
    std::string dir = without_trailing_slashes(*value);
    // Compared after trailing slashes are removed, so "/home/u/" and "/home/u" both switch the
    // folder off.
    if (dir == "/" || dir == home) return {};
    return dir;
}

}  // namespace

// ---- Paths ----

std::string absolute_path(std::string_view path) {
    // Absolute and empty paths are returned unchanged. If the current folder cannot be found, the
    // relative path is returned as given.
    if (path.empty() || path.front() == '/') return std::string(path);
    std::error_code ec;
    fs::path out = fs::current_path(ec);
    if (ec) return std::string(path);
    // Example: current folder "/home/u" and path "./x/../y/" give "/home/u/x/../y/". The "." step
    // and the empty last element are skipped, and ".." is kept.
    for (const fs::path& part : fs::path(path)) {
        if (part.empty() || part == ".") continue;
        out /= part;
    }
    // A trailing slash stays (it says the path names a folder).
    if (path.back() == '/') out /= "";
    return out.string();
}

// ---- Recent list ----

int recent_capacity(int file_count) {
    // Example: 0 or 12 gives 7, and 3 gives 3.
    return (file_count >= 1 && file_count <= app::kMaxRecentFiles) ? file_count : kDefaultFileCount;
}

void add_recent(std::vector<std::string>& list, std::string_view path, int file_count) {
    if (path.empty()) return;
    // Paths that differ only in letter case name two files here.
    const auto found = std::find(list.begin(), list.end(), path);
    if (found != list.end()) list.erase(found);
    list.insert(list.begin(), std::string(path));
    const auto capacity = static_cast<std::size_t>(recent_capacity(file_count));
    if (list.size() > capacity) list.resize(capacity);
}

void add_recent(app::Settings& settings, std::string_view path) {
    if (!settings.flag(app::Flag::RecentFile)) return;
    // Made absolute before the search, so a relative and an absolute spelling of one file share an
    // entry.
    add_recent(settings.recent, absolute_path(path), settings.file_count);
}

bool recent_entry_available(const fs::path& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // fs::status follows symbolic links, so a link to a file counts and a dangling link does not.
    // Errors count as unavailable.
    const fs::file_status st = fs::status(path, ec);
    return !ec && fs::exists(st) && !fs::is_directory(st);
}

int startup_open_command(const std::string& command_line_path, const app::Settings& settings) {
    // A usable command-line file takes priority over "Open Last"; only the first recent entry is
    // ever tried.
    if (!command_line_path.empty() && recent_entry_available(command_line_path)) {
        return cmd::kOpenCommandLine;
    }
    if (settings.flag(app::Flag::OpenLast) && !settings.recent.empty() &&
        recent_entry_available(settings.recent.front())) {
        return cmd::kOpenRecentFirst;
    }
    return 0;
}

// ---- Automatic saving ----

bool auto_save_due(bool auto_save_running, bool dirty, std::size_t row_count, bool has_path,
                   formats::Format format) {
    // GPI is read only: saving it would need a new file.
    return !auto_save_running && dirty && row_count > 0 && has_path && format != formats::kGpi;
}

int auto_save_period_ms(int interval_minutes) {
    // Example: 10 gives 600000 ms; 0 or 100 falls back to 10 minutes, also 600000 ms.
    const int minutes = (interval_minutes >= 1 && interval_minutes <= 99) ? interval_minutes
                                                                          : kDefaultBackupMinutes;
    return minutes * 60000;
}

// ---- Friendly path form ----

app::EnvLookup process_environment() {
    // The variable is read at each call of the returned function, not when the function is
    // created.
    return [](std::string_view name) -> std::optional<std::string> {
        const char* v = ::getenv(std::string(name).c_str());
        if (v == nullptr) return std::nullopt;
        return std::string(v);
    };
}

std::optional<std::string> user_dirs_value(std::string_view text, std::string_view key,
                                           std::string_view home) {
    std::optional<std::string> result;
    // Every line is examined and a later matching line replaces an earlier result.
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        std::string_view line = trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || trim(line.substr(0, eq)) != key) continue;
        std::string_view raw = trim(line.substr(eq + 1));
        // Only double-quoted values are accepted; a bare or single-character value is skipped.
        if (raw.size() < 2 || raw.front() != '"') continue;
        raw.remove_prefix(1);
        std::string value;
        bool closed = false;
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A backslash makes the next character literal, so \" does not end the value. A
            // backslash as the last character is kept as itself.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                value += raw[++i];
            } else if (raw[i] == '"') {
                closed = true;
                break;
            } else {
                value += raw[i];
            }
        }
        // A value with no closing quote is ignored and an earlier result is kept.
        if (!closed) continue;
        constexpr std::string_view kHomeVar = "$HOME";
        // Example: with home "/home/u", "$HOME/Desk top" gives "/home/u/Desk top". "$HOMEX" is not
        // expanded and, not starting with '/', is skipped.
        if (value.compare(0, kHomeVar.size(), kHomeVar) == 0 &&
            (value.size() == kHomeVar.size() || value[kHomeVar.size()] == '/')) {
            if (home.empty()) continue;
            value = std::string(home) + value.substr(kHomeVar.size());
        } else if (value.empty() || value.front() != '/') {
            continue;  // only absolute paths and paths under $HOME are allowed
        }
        result = std::move(value);  // the last assignment counts, as in the shell
    }
    return result;
}

UserFolders user_folders(const app::EnvLookup& env) {
    UserFolders f;
    if (std::optional<std::string> home = env("HOME"); home && !home->empty()) {
        f.home = without_trailing_slashes(*home);
        // A home of "/" is treated as unknown, so no "~" form and no home-based defaults are used.
        if (f.home == "/") f.home.clear();
    }
    fs::path config;
    // A relative XDG_CONFIG_HOME is ignored in favour of $HOME/.config.
    if (std::optional<std::string> xdg = env("XDG_CONFIG_HOME");
        xdg && fs::path(*xdg).is_absolute()) {
        config = *xdg;
    } else if (!f.home.empty()) {
        config = fs::path(f.home) / ".config";
    }
    const std::string text =
        config.empty() ? std::string() : read_small_file(config / "user-dirs.dirs");
    f.desktop = user_folder(text, "XDG_DESKTOP_DIR", f.home, "Desktop");
    f.documents = user_folder(text, "XDG_DOCUMENTS_DIR", f.home, "Documents");
    return f;
}

std::string friendly_path(std::string_view path, const UserFolders& folders) {
    struct Known {
        std::string_view dir;
        int word;
    };
    const Known known[] = {{folders.desktop, str::kPathDesktop},
                           {folders.documents, str::kPathMyDocuments}};
    // The most specific folder wins when one lies inside the other.
    std::string_view best_dir;
    int best_word = 0;
    for (const Known& k : known) {
        std::string_view dir = k.dir;
        // A trailing slash is dropped so the prefix test and the later substr cut at the right
        // place.
        if (dir.size() > 1 && dir.back() == '/') dir.remove_suffix(1);
        // The longer match wins: with documents "/h/Docs" and desktop "/h/Docs/Desk", a path under
        // Desk shows the desktop word.
        if (inside(path, dir) && dir.size() > best_dir.size()) {
            best_dir = dir;
            best_word = k.word;
        }
    }

    std::string shown;
    const std::string_view home = folders.home;
    if (best_word != 0) {
        shown = strings::text(best_word);
        // Example: documents "/h/Docs" and path "/h/Docs/a.gpx" give the localized word followed
        // by "/a.gpx".
        shown.append(path.substr(best_dir.size()));
    } else if (!home.empty() && inside(path, home) && path.size() > home.size() + 1) {
        shown = "~";
        shown.append(path.substr(home.size()));
    } else {
        shown = std::string(path);
    }
    // Converting through UTF-16 is needed because decode_device_name works on UTF-16 text.
    return base::utf16_to_utf8(device::decode_device_name(base::utf8_to_utf16(shown)));
}

std::string recent_menu_text(int index, std::string_view path, const UserFolders& folders,
                             const std::function<std::string(const std::string&)>& shorten) {
    // Example: index 0 gives the prefix "&1 ".
    std::string text = "&" + std::to_string(index + 1) + " ";
    std::string shown = friendly_path(path, folders);
    // Shortening runs before the escaping so it measures the visible text, not doubled ampersands.
    if (shorten) shown = shorten(shown);
    for (char c : shown) {
        // Example: "a&b" becomes "a&&b".
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

}  // namespace orv::app
