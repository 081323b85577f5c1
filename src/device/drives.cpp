/*
 * Lists mounted volumes by reading /proc/self/mountinfo. parse_mountinfo turns each line into a
 * MountEntry holding the device numbers, mount point, file-system type and source. volumes_of then
 * keeps only mounts whose source is under /dev/ and whose type is not a pseudo file system, and
 * keeps only the first entry for each mount point. It marks each volume removable by consulting
 * the sysfs entry for its device numbers. "/" always comes first and is never marked removable.
 */
#include "device/drives.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace orv::device {

namespace fs = std::filesystem;

namespace {

// Runs of blanks and tabs act as one separator, so no empty fields are produced.
std::vector<std::string_view> split_blanks(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The kernel writes blank, tab, newline and backslash in paths as a
// backslash and three octal digits.
std::string unescape(std::string_view s) {
    const auto octal = [](char c) { return c >= '0' && c <= '7'; };
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by three octal digits is decoded. Any other backslash is kept.
        if (s[i] == '\\' && i + 3 < s.size() && octal(s[i + 1]) && octal(s[i + 2]) &&
            octal(s[i + 3])) {
            // Builds the byte from the three octal digits, so "\040" gives 32, a blank.
            out += static_cast<char>(((s[i + 1] - '0') << 6) | ((s[i + 2] - '0') << 3) |
                                     (s[i + 3] - '0'));
            i += 3;
            continue;
        }
        out += s[i];
    }
    return out;
}

bool parse_device_numbers(std::string_view s, int& major, int& minor) {
    const std::size_t colon = s.find(':');
    if (colon == std::string_view::npos) return false;
    const auto a = std::from_chars(s.data(), s.data() + colon, major);
    const auto b = std::from_chars(s.data() + colon + 1, s.data() + s.size(), minor);
    // Both numbers must fill their side of the colon exactly. "8:1" parses, but "8:" or "8:1x"
    // fails.
    return a.ec == std::errc() && a.ptr == s.data() + colon && b.ec == std::errc() &&
           b.ptr == s.data() + s.size();
}

bool file_says_one(const fs::path& file) {
    std::ifstream in(file);
    char c = 0;
    // >> skips leading whitespace, so this tests the first non-blank character. A missing file
    // counts as not one.
    return in && (in >> c) && c == '1';
}

bool below(std::string_view path, std::string_view folder) {
    // Requires a '/' right after the folder, so "/media" itself and "/mediax" are not below
    // "/media".
    return path.size() > folder.size() && path.substr(0, folder.size()) == folder &&
           path[folder.size()] == '/';
}

// File systems that never hold a device's files.
bool pseudo_fs(std::string_view type) {
    static constexpr std::string_view kPseudo[] = {
        "proc",   "sysfs",   "tmpfs",   "devtmpfs", "devpts",    "cgroup", "cgroup2",
        "mqueue", "overlay", "squashfs", "nfs",     "nfs4",      "cifs",   "smb3",
        "autofs", "binfmt_misc", "debugfs", "tracefs", "securityfs", "pstore", "bpf",
        "configfs", "fusectl", "hugetlbfs", "efivarfs", "ramfs", "nsfs"};
    return std::find(std::begin(kPseudo), std::end(kPseudo), type) != std::end(kPseudo);
}

}  // namespace

std::vector<MountEntry> parse_mountinfo(std::string_view text) {
    std::vector<MountEntry> out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::vector<std::string_view> f = split_blanks(text.substr(pos, end - pos));
        pos = end + 1;
        // id, parent, major:minor, root, mount point, options, optional
        // fields, "-", type, source, super options.
        const auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // std::find takes the first "-", which ends the variable-length optional fields. A line
        // needs six fields before it and type plus source after it, or it is skipped.
        if (f.size() < 6 || dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 3) continue;
        MountEntry e;
        // A line whose major:minor field does not parse is dropped.
        if (!parse_device_numbers(f[2], e.major, e.minor)) continue;
        e.mount_point = unescape(f[4]);
        e.fs_type = unescape(dash[1]);
        e.source = unescape(dash[2]);
        out.push_back(std::move(e));
    }
    return out;
}

bool is_removable(const MountEntry& entry, const fs::path& sys_root) {
    std::error_code ec;
    const fs::path link = sys_root / "dev" / "block" /
                          (std::to_string(entry.major) + ":" + std::to_string(entry.minor));
    // Resolves the /sys/dev/block/major:minor link to the device's own sysfs directory. On
    // failure, only the mount-point test at the end applies.
    const fs::path device = fs::canonical(link, ec);
    if (!ec) {
        if (file_says_one(device / "removable")) return true;
        // A partition's attributes are on the disk it belongs to.
        if (fs::exists(device / "partition", ec) && file_says_one(device.parent_path() / "removable"))
            return true;
        const std::string where = device.generic_string();
        // Any device whose resolved sysfs path contains "/usb" is taken as removable.
        if (where.find("/usb") != std::string::npos) return true;
    }
    const std::string& m = entry.mount_point;
    // Fallback: a /dev/ source mounted strictly below /media or /run/media counts as removable.
    return entry.source.rfind("/dev/", 0) == 0 && (below(m, "/media") || below(m, "/run/media"));
}

std::vector<Volume> volumes_of(const std::vector<MountEntry>& entries, const fs::path& sys_root) {
    std::vector<Volume> out;
    out.push_back(Volume{"/", false});
    for (const MountEntry& e : entries) {
        if (e.mount_point.empty() || e.mount_point == "/" || pseudo_fs(e.fs_type)) continue;
        if (e.source.rfind("/dev/", 0) != 0) continue;
        // The first entry for a mount point wins, and later ones at the same point are skipped.
        const bool seen = std::any_of(out.begin(), out.end(),
                                      [&](const Volume& v) { return v.root == e.mount_point; });
        if (seen) continue;
        out.push_back(Volume{e.mount_point, is_removable(e, sys_root)});
    }
    return out;
}

std::vector<Volume> mounted_volumes() {
    // If the file cannot be read, the text is empty and the result holds only "/".
    std::ifstream in("/proc/self/mountinfo");
    std::ostringstream text;
    text << in.rdbuf();
    return volumes_of(parse_mountinfo(text.str()), "/sys");
}

}  // namespace orv::device
