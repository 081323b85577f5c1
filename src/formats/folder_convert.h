// Converting every POI file of one folder: all readable non-OV2 files to OV2,
// or all OV2 files to one chosen format. The open document is not touched.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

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

// What became of one input file.
enum class FileOutcome { Converted, Skipped, Failed };

struct FolderFileResult {
    std::string name;    // the input file's name, without the folder
    std::string output;  // the output file's name, without the folder
    FileOutcome outcome = FileOutcome::Converted;
    // Why it was skipped or failed (0 when converted): a string id, shown
    // formatted with `args` (file names without the folder):
    //  - skipped: 14620 not a regular file (input), 14621 the output exists
    //    and was kept (output), 14622 no POIs in it (input);
    //  - failed: 14623 another input of this run was converted into the same
    //    output (this input, that input, output); a read error 14216, 14217,
    //    14218, 14219, 14224 or 14330 (input); a write error 14220 or 14221
    //    (output).
    int message = 0;
    std::vector<std::string> args;
    std::uint64_t left_out = 0;  // rows the target format could not carry
    std::uint64_t replaced = 0;  // rows written with characters replaced
    std::uint64_t nameless = 0;  // input rows skipped for want of a name
};

// The run's result: the final message (14557 with the converted count, or
// 14442 when the folder could not be listed), the counts, and one entry per
// input file the run took up, in the order they were met. A file that fails
// does not stop the run; Esc and Cancel do (stopped), and the files after
// that are not listed.
struct FolderConversionResult {
    int converted = 0;
    int skipped = 0;
    int failed = 0;
    bool stopped = false;  // Esc, or Cancel at an overwrite question
    int message = 0;       // the final message: 14557 with the count, or 14442
    std::string argument;  // the message's argument (the count)
    std::vector<FolderFileResult> files;
    std::uint64_t left_out = 0;  // sums of the files' counts
    std::uint64_t replaced = 0;
    std::uint64_t nameless = 0;
};

FolderConversionResult convert_folder(const std::filesystem::path& folder, const FolderConversion& how,
                                      base::FileUi& ui);

}  // namespace orv::formats
