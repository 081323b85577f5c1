// The recent-file list of the File menu, the start-up choice of a file to
// open, the rule of automatic saving, and the friendly form in which paths
// are shown to the user (well-known folders by their localized names).
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commands.h"
#include "app/settings.h"
#include "formats/format.h"

namespace orv::app {

// ---- Paths ----

// `path` made absolute against the current folder, lexically: "." steps are
// dropped, ".." steps and symbolic links are kept as they are (a link
// followed by ".." need not lead to the link's folder). Paths enter the
// program through here (command line, dialogs, drops, the recent list), so
// that a document's path and the recent list never depend on the folder the
// program was started from. Empty stays empty.
std::string absolute_path(std::string_view path);

// ---- Recent list ----

// The list length in use: File Count when it lies in 1..9, else 7.
int recent_capacity(int file_count);

// Puts `path` at the top of the list. A path already listed (compared exactly:
// names that differ in letter case are different files) moves up, the entries
// above it shift down by one and the length stays; a new path pushes every
// entry down and the list is cut to `file_count` entries (the oldest go).
// Empty paths are ignored.
void add_recent(std::vector<std::string>& list, std::string_view path, int file_count);
// The same on the settings' list, with the path made absolute; does nothing
// while "Recent File" is off.
void add_recent(app::Settings& settings, std::string_view path);

// Whether a recent entry can be chosen: its path names an existing file that
// is not a folder. Entries for which this is false are shown greyed.
bool recent_entry_available(const std::filesystem::path& path);

// What to open at start-up: command 1200 when the command line names an
// existing file, else 1100 when "Open Last" is on and the most recent entry is
// an existing file, else 0.
int startup_open_command(const std::string& command_line_path, const app::Settings& settings);

// ---- Automatic saving ----

// Whether a tick of the auto-save timer saves the document now: no automatic
// save is running, the document is dirty, holds at least one row, has a file
// of its own, and that file is not a read-only format (GPI).
bool auto_save_due(bool auto_save_running, bool dirty, std::size_t row_count, bool has_path,
                   formats::Format format);
// The timer's period in milliseconds for a "Backup Interval" in minutes
// (1..99, anything else counts as 10).
int auto_save_period_ms(int interval_minutes);

// ---- Friendly path form ----

// The folders the friendly form knows; empty when unknown.
struct UserFolders {
    std::string home;       // $HOME, without a trailing '/'
    std::string desktop;    // XDG_DESKTOP_DIR, default $HOME/Desktop
    std::string documents;  // XDG_DOCUMENTS_DIR, default $HOME/Documents
};

// The process environment.
app::EnvLookup process_environment();

// Reads the user's folders from the environment: HOME, then the desktop and
// documents entries of $XDG_CONFIG_HOME/user-dirs.dirs (or
// $HOME/.config/user-dirs.dirs when that variable is unset or not absolute).
// A missing or unusable entry gives the default; an entry that names the home
// folder itself (the way to switch a folder off) or "/" leaves it empty.
UserFolders user_folders(const app::EnvLookup& env);

// Parses the text of a user-dirs.dirs file for one key ("XDG_DESKTOP_DIR"):
// the quoted value with "$HOME" expanded and backslash escapes removed.
std::optional<std::string> user_dirs_value(std::string_view text, std::string_view key,
                                           std::string_view home);

// The path as the user is shown it (UTF-8): a path inside the desktop or
// documents folder starts with the localized word of that folder (strings
// 14253 and 14255) followed by the rest of the path; another path inside the
// home folder starts with "~/"; device file names are shown decoded.
std::string friendly_path(std::string_view path, const UserFolders& folders);

// The text of recent menu entry `index` (0-based): '&', the digit, a blank and
// the friendly path, in which every '&' is doubled so that it shows as itself.
// `shorten`, when given, shortens the friendly path first (the window elides
// long paths in the middle).
std::string recent_menu_text(
    int index, std::string_view path, const UserFolders& folders,
    const std::function<std::string(const std::string&)>& shorten = nullptr);

}  // namespace orv::app
