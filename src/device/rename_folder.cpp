#include "device/rename_folder.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <vector>

#include "base/string_ids.h"
#include "device/device_text.h"
#include "base/text_codec.h"

namespace orv::device {

namespace {

namespace fs = std::filesystem;

constexpr std::array<std::u16string_view, 5> kDeviceExtensions = {u"ov2", u"bmp", u"ogg", u"rpf",
                                                                  u"vif"};
constexpr std::u16string_view kImagesSuffix = u"_Images";

char16_t fold(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// The conversions only ever change characters at or above U+0100 and '}'
// sequences, so letter case only matters for ASCII here.
bool iequals(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}

bool iends_with(std::u16string_view s, std::u16string_view tail) {
    return s.size() >= tail.size() && iequals(s.substr(s.size() - tail.size()), tail);
}

struct Entry {
    std::string name;  // UTF-8, as listed
    bool folder = false;
};

enum class MoveOutcome { Done, Exists, Failed };

// Renames without replacing an entry that appeared since it was checked.
MoveOutcome move_entry(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return MoveOutcome::Done;
    }
    if (errno == EEXIST) return MoveOutcome::Exists;
    // File systems without the no-replace form fall back to a plain rename;
    // the caller has checked that the target is free.
    if (errno != EINVAL && errno != ENOSYS) return MoveOutcome::Failed;
#endif
    std::error_code ec;
    fs::rename(from, to, ec);
    return ec ? MoveOutcome::Failed : MoveOutcome::Done;
}

}  // namespace

bool is_device_entry(std::u16string_view name, bool is_folder) {
    if (name.empty() || name[0] == u'.') return false;
    if (is_folder) return name.size() > 7 && iends_with(name, kImagesSuffix);
    const std::size_t dot = name.rfind(u'.');
    if (dot == std::u16string_view::npos) return false;
    const std::u16string_view ext = name.substr(dot + 1);
    return std::any_of(kDeviceExtensions.begin(), kDeviceExtensions.end(),
                       [&](std::u16string_view e) { return iequals(ext, e); });
}

namespace {

// The folder's entries sorted by name, taken before anything is renamed so
// that renamed entries are not met again; nullopt when it cannot be listed.
std::optional<std::vector<Entry>> list_entries(const fs::path& folder) {
    std::vector<Entry> entries;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::error_code sec;
        const fs::file_status st = it->symlink_status(sec);
        entries.push_back({it->path().filename().string(), !sec && fs::is_directory(st)});
    }
    if (ec) return std::nullopt;
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

// Renames from to to. A read-only entry is made writable for the rename and
// gets its permissions back afterwards, under whichever name it then has.
MoveOutcome rename_keeping_mode(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(from, ec);
    const bool read_only = !ec && !fs::is_symlink(st) &&
                           (st.permissions() & fs::perms::owner_write) == fs::perms::none;
    if (read_only) fs::permissions(from, fs::perms::owner_write, fs::perm_options::add, ec);
    const MoveOutcome outcome = move_entry(from, to);
    if (read_only) {
        fs::permissions(outcome == MoveOutcome::Done ? to : from, st.permissions(), fs::perm_options::replace,
                        ec);
    }
    return outcome;
}

RenameResult stopped(int message, std::string name, int count) {
    RenameResult result;
    result.message = message;
    result.name = std::move(name);
    result.count = count;
    return result;
}

}  // namespace

RenameResult rename_folder_entries(const fs::path& folder, NameDirection direction,
                                   const CancelCheck& cancelled, const RenameStatus& status) {
    RenameResult result;
    const std::optional<std::vector<Entry>> listed = list_entries(folder);
    if (!listed) {
        result.message = str::kMsgDiskStructure;
        return result;
    }
    const std::vector<Entry>& entries = *listed;

    // Names in the folder as the run changes them, for the ignore-case check
    // of new names (device drives do not tell letter case apart).
    std::vector<std::u16string> present;
    present.reserve(entries.size());
    for (const Entry& e : entries) present.push_back(base::utf8_to_utf16(e.name));
    const auto taken = [&](std::u16string_view name) {
        return std::any_of(present.begin(), present.end(),
                           [&](const std::u16string& p) { return iequals(p, name); });
    };

    for (const Entry& entry : entries) {
        if (cancelled && cancelled()) break;
        // A name that is not UTF-8 cannot be converted without losing bytes.
        if (!base::is_valid_utf8(entry.name)) continue;
        const std::u16string old_name = base::utf8_to_utf16(entry.name);
        if (!is_device_entry(old_name, entry.folder)) continue;

        const std::u16string new_name = direction == NameDirection::ToDevice
                                            ? encode_device_name(old_name)
                                            : decode_device_name(old_name);
        if (iequals(new_name, old_name)) continue;
        const std::string new_utf8 = base::utf16_to_utf8(new_name);

        if (status) status(result.count, entry.name);

        const fs::path to = folder / new_utf8;
        std::error_code ec;
        if (taken(new_name) || fs::exists(fs::symlink_status(to, ec)))
            return stopped(str::kMsgNameConflict, new_utf8, result.count);
        if (new_utf8.size() > kMaxFileNameBytes) return stopped(str::kMsgCannotRename, entry.name, result.count);
        const MoveOutcome outcome = rename_keeping_mode(folder / entry.name, to);
        if (outcome == MoveOutcome::Exists) return stopped(str::kMsgNameConflict, new_utf8, result.count);
        if (outcome == MoveOutcome::Failed) return stopped(str::kMsgCannotRename, entry.name, result.count);
        *std::find(present.begin(), present.end(), old_name) = new_name;
        ++result.count;
    }
    result.message = str::kMsgNamesConverted;
    return result;
}

}  // namespace orv::device
