#include "formats/folder_convert.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/file_io.h"
#include "formats/convert.h"
#include "formats/format_registry.h"

namespace orv::formats {

namespace fs = std::filesystem;

Format conversion_target(int position) {
    static constexpr Format targets[] = {kKml,     kGpx,      kCsvAnsi,  kCsvUtf16, kCsvUtf8,
                                         kAscAnsi, kAscUtf16, kAscUtf8,  kPoiAnsi,  kPoiUtf16,
                                         kPoiUtf8, kTabAnsi,  kTabUtf16, kTabUtf8};
    return targets[std::clamp(position, 0, 13)];
}

int conversion_target_string(int position) { return str::kTargetKml + std::clamp(position, 0, 13); }

FolderConversionResult convert_folder(const fs::path& folder, const FolderConversion& how, base::FileUi& ui) {
    FolderConversionResult result;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        result.message = str::kMsgDiskStructure;
        return result;
    }
    ui.progress(str::kProgressConvertingFiles, -1);
    const Format target = how.to_ov2 ? kOv2 : conversion_target(how.target_position);
    const std::string target_ext(format_info(target).extension);
    bool yes_all = false, no_all = false;

    auto finish = [&](int message, std::string arg) {
        result.message = message;
        result.argument = std::move(arg);
        return result;
    };

    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) return finish(str::kMsgDiskStructure, {});
        if (ui.cancel_requested()) break;
        const fs::directory_entry& entry = *it;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || entry.is_directory(ec)) continue;
        const std::string ext = extension_of(name);
        Format input;
        if (how.to_ov2) {
            if (base::iequals(ext, "ov2")) continue;
            static const char* known[] = {"kml", "gpx", "gpi", "csv", "asc", "poi", "txt"};
            if (std::none_of(std::begin(known), std::end(known),
                             [&](const char* k) { return base::iequals(ext, k); })) {
                continue;
            }
            input = format_for_extension(ext);
        } else {
            if (!base::iequals(ext, "ov2")) continue;
            input = kOv2;
        }
        // The output name: the input's extension replaced.
        const std::string out_name = name.substr(0, name.size() - ext.size()) + target_ext;
        const fs::path out_path = folder / out_name;
        if (fs::exists(out_path, ec)) {
            if (no_all) continue;
            if (!yes_all) {
                const base::OverwriteChoice c = ui.ask_overwrite(out_path);
                if (c == base::OverwriteChoice::Cancel) break;
                if (c == base::OverwriteChoice::No) continue;
                if (c == base::OverwriteChoice::NoAll) {
                    no_all = true;
                    continue;
                }
                if (c == base::OverwriteChoice::YesAll) yes_all = true;
            }
            if (base::is_read_only_file(out_path)) base::clear_read_only(out_path);
        }
        ui.status(strings::format(str::kProgressConvertingFilesCount, {std::to_string(result.converted), name}));

        // Files without rows are left out; the rows are read in full before
        // the output is made, so that none is made for them.
        ConvertOptions options;
        options.format = how.options;
        options.skip_empty = true;
        const ConvertResult r = convert_file(entry.path(), input, out_path, target, options, ui);
        if (!r.message.ok()) return finish(r.message.message_id(), r.input_error ? name : out_name);
        if (!r.written) continue;
        result.left_out += r.left_out;
        result.replaced += r.replaced;
        result.nameless += r.nameless;
        ++result.converted;
    }
    return finish(str::kMsgFilesConverted, std::to_string(result.converted));
}

}  // namespace orv::formats
