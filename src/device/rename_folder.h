// Renames the device files of one folder between ordinary names and device
// file names (characters at or above U+0100 written as '}' and three digits):
// POI sets (.ov2 and their .bmp, .ogg, .rpf, .vif files) and "*_Images" folders.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace orv::device {

enum class NameDirection {
    ToDevice,    // ordinary names to device file names
    ToOrdinary,  // device file names back to ordinary names
};

struct RenameResult {
    int count = 0;     // entries renamed
    int message = 0;   // 14442, 14443, 14444 or 14445
    std::string name;  // UTF-8: the new name (14443), the old name (14444), else empty
};

// Whether an entry of the folder takes part: names starting with '.' never do;
// files with the extension ov2, bmp, ogg, rpf or vif, and folders longer than
// 7 characters ending in "_Images" do (both ignoring case).
bool is_device_entry(std::u16string_view name, bool is_folder);

// The longest file name the rename writes, in bytes of UTF-8.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// Called before each entry; true stops the run (reported as a normal finish).
using CancelCheck = std::function<bool()>;
// Called before each rename with the count so far and the old name (UTF-8).
using RenameStatus = std::function<void(int count, const std::string& old_name)>;

// Converts the names of the folder's own entries (no subfolders) in name
// order. Names already in the wanted form (equal ignoring case) are left
// alone. The run stops at the first entry whose new name is taken (14443),
// or that cannot be renamed or whose new name would be too long (14444);
// renames done before stay. A folder that cannot be listed gives 14442 and
// no count; otherwise the result is 14445 with the count. A read-only entry
// (no owner write permission) is renamed and keeps its permissions.
RenameResult rename_folder_entries(const std::filesystem::path& folder, NameDirection direction,
                                   const CancelCheck& cancelled = {},
                                   const RenameStatus& status = {});

}  // namespace orv::device
