// Converting every POI file of one folder: all readable non-OV2 files to OV2,
// or all OV2 files to one chosen format. The open document is not touched.
#pragma once

#include <filesystem>

#include "formats/codec.h"
#include "base/file_ui.h"

namespace orv::formats {

struct FolderConversion {
    bool to_ov2 = true;
    int target_position = 0;  // 0..13 into the target list, when converting from OV2
    FormatOptions options;
};

// The target list: position 0..13 to a format (kml, gpx, then csv, asc, poi,
// txt each in ANSI, UTF-16, UTF-8), and its string id.
Format conversion_target(int position);
int conversion_target_string(int position);

struct FolderConversionResult {
    int converted = 0;
    int message = 0;       // the final message: 14557 with the count, or an error id
    std::string argument;  // the message's argument (file name or count)
    std::uint64_t left_out = 0;  // rows the target format could not carry
    std::uint64_t replaced = 0;  // rows written with characters replaced
    std::uint64_t nameless = 0;  // input rows skipped for want of a name
};

FolderConversionResult convert_folder(const std::filesystem::path& folder, const FolderConversion& how,
                                      base::FileUi& ui);

}  // namespace orv::formats
