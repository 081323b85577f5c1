#include "formats/folder_convert.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/file_io.h"
#include "formats/format_registry.h"

namespace orv::formats {

namespace fs = std::filesystem;

namespace {

// A scratch table: the rows of one file, without an undo log or a view.
class ScratchSink : public RowSink {
public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields fields) override { rows.push_back(std::move(fields)); }
    std::vector<table::PoiFields> rows;
};

}  // namespace

int conversion_target_index(int position) {
    position = std::clamp(position, 0, 13);
    return position < 2 ? kKml + position : kCsvAnsi + position - 2;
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
    const int target = how.to_ov2 ? kOv2 : conversion_target_index(how.target_position);
    const std::string target_ext(format_info(target).extension);
    bool yes_all = false, no_all = false;
    std::string image;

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
        int input;
        if (how.to_ov2) {
            if (base::iequals(ext, "ov2")) continue;
            static const char* known[] = {"kml", "gpx", "gpi", "csv", "asc", "poi", "txt"};
            if (std::none_of(std::begin(known), std::end(known),
                             [&](const char* k) { return base::iequals(ext, k); })) {
                continue;
            }
            input = index_for_extension(ext);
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

        if (int m = base::read_whole_file(entry.path(), image); m != 0) return finish(m, name);
        DocumentFormatState state;
        ReadContext rctx;
        rctx.mode = Mode::Open;
        rctx.format_index = input;
        rctx.state = &state;
        rctx.options = how.options;
        ScratchSink sink;
        if (int m = read_image(input, image, rctx, sink); m != 0) return finish(m, name);
        if (sink.rows.empty()) continue;

        RowList rows;
        rows.reserve(sink.rows.size());
        for (const table::PoiFields& f : sink.rows) rows.push_back(&f);
        WriteContext wctx;
        wctx.mode = Mode::Save;
        wctx.format_index = target;
        wctx.state = &state;
        wctx.options = how.options;
        const base::AtomicWriteResult w = base::write_file_atomic(out_path, [&](base::ByteSink& out) {
            return write_rows(target, rows, wctx, out);
        });
        if (w.message != 0) return finish(w.message, out_name);
        result.left_out += wctx.left_out;
        ++result.converted;
    }
    return finish(str::kMsgFilesConverted, std::to_string(result.converted));
}

}  // namespace orv::formats
