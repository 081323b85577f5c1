#include "formats/folder_convert.h"

#include <errno.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>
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

namespace {

// The input format of a file the run takes up, or none for a file it leaves
// alone (other extensions; OV2 files when converting to OV2).
std::optional<Format> input_format(const std::string& name, bool to_ov2) {
    if (name.empty() || name[0] == '.') return std::nullopt;
    const std::string ext = extension_of(name);
    if (!to_ov2) return base::iequals(ext, "ov2") ? std::optional<Format>(kOv2) : std::nullopt;
    static const char* known[] = {"kml", "gpx", "gpi", "csv", "asc", "poi", "txt"};
    if (std::none_of(std::begin(known), std::end(known),
                     [&](const char* k) { return base::iequals(ext, k); })) {
        return std::nullopt;
    }
    return format_for_extension(ext);
}

// One run over a folder.
class FolderRun {
  public:
    FolderRun(const fs::path& folder, const FolderConversion& how, base::FileUi& ui)
        : folder_(folder),
          how_(how),
          ui_(ui),
          target_(how.to_ov2 ? kOv2 : conversion_target(how.target_position)),
          target_ext_(format_info(target_).extension) {}

    // Takes up one directory entry; false when the user stopped the run.
    bool take(const fs::directory_entry& entry);
    FolderConversionResult& result() { return result_; }

  private:
    // An output this run wrote: the file (a folder that ignores case gives
    // two names one file) and the input it was made from.
    struct Written {
        bool known;  // dev and ino were found
        dev_t dev;
        ino_t ino;
        std::string output, input;
    };
    const Written* written_as(const fs::path& out_path, const std::string& out_name) const;
    // The overwrite question for an existing output: true to write it,
    // false to skip it; sets stop_ on Cancel.
    bool may_overwrite(const fs::path& out_path);
    void convert(const fs::path& in_path, Format input, const fs::path& out_path,
                 FolderFileResult f);
    void record(FolderFileResult f, FileOutcome outcome, int message,
                std::vector<std::string> args);

    const fs::path& folder_;
    const FolderConversion& how_;
    base::FileUi& ui_;
    const Format target_;
    const std::string target_ext_;
    bool yes_all_ = false, no_all_ = false, stop_ = false;
    std::vector<Written> written_;
    FolderConversionResult result_;
};

void FolderRun::record(FolderFileResult f, FileOutcome outcome, int message,
                       std::vector<std::string> args) {
    f.outcome = outcome;
    f.message = message;
    f.args = std::move(args);
    (outcome == FileOutcome::Converted ? result_.converted
     : outcome == FileOutcome::Skipped ? result_.skipped
                                       : result_.failed)++;
    result_.files.push_back(std::move(f));
}

const FolderRun::Written* FolderRun::written_as(const fs::path& out_path,
                                                const std::string& out_name) const {
    struct stat st {};
    const bool exists = ::stat(out_path.c_str(), &st) == 0;
    for (const Written& w : written_) {
        if (w.output == out_name || (exists && w.known && w.dev == st.st_dev && w.ino == st.st_ino))
            return &w;
    }
    return nullptr;
}

bool FolderRun::may_overwrite(const fs::path& out_path) {
    if (no_all_) return false;
    if (!yes_all_) {
        switch (ui_.ask_overwrite(out_path)) {
            case base::OverwriteChoice::Cancel:
                stop_ = true;
                return false;
            case base::OverwriteChoice::No:
                return false;
            case base::OverwriteChoice::NoAll:
                no_all_ = true;
                return false;
            case base::OverwriteChoice::YesAll:
                yes_all_ = true;
                break;
            case base::OverwriteChoice::Yes:
                break;
        }
    }
    if (base::is_read_only_file(out_path)) base::clear_read_only(out_path);
    return true;
}

void FolderRun::convert(const fs::path& in_path, Format input, const fs::path& out_path,
                        FolderFileResult f) {
    ui_.status(strings::format(str::kProgressConvertingFilesCount,
                               {std::to_string(result_.converted), f.name}));
    // Files without rows are left out; the rows are read in full before the
    // output is made, so that none is made for them.
    ConvertOptions options;
    options.format = how_.options;
    options.skip_empty = true;
    const ConvertResult r = convert_file(in_path, input, out_path, target_, options, ui_);
    f.left_out = r.left_out;
    f.replaced = r.replaced;
    f.nameless = r.nameless;
    if (!r.message.ok()) {
        const std::string about = r.input_error ? f.name : f.output;
        return record(std::move(f), FileOutcome::Failed, r.message.message_id(), {about});
    }
    if (!r.written) {
        const std::string name = f.name;
        return record(std::move(f), FileOutcome::Skipped, str::kMsgNoPoisNothingMade, {name});
    }
    // Remembered by name and by file, for the conflict check.
    struct stat st {};
    const bool known = ::stat(out_path.c_str(), &st) == 0;
    written_.push_back({known, st.st_dev, st.st_ino, f.output, f.name});
    result_.left_out += r.left_out;
    result_.replaced += r.replaced;
    result_.nameless += r.nameless;
    record(std::move(f), FileOutcome::Converted, 0, {});
}

bool FolderRun::take(const fs::directory_entry& entry) {
    FolderFileResult f;
    f.name = entry.path().filename().string();
    const std::optional<Format> input = input_format(f.name, how_.to_ov2);
    if (!input) return true;
    // Only regular files are read (a link to one counts): reading a pipe or
    // a device could wait for ever. Folders are not candidates at all.
    struct stat st {};
    if (::stat(entry.path().c_str(), &st) != 0 && errno != ENOENT && errno != ELOOP) {
        const std::string name = f.name;
        record(std::move(f), FileOutcome::Failed, str::kMsgCannotOpenFile, {name});
        return true;
    }
    if (S_ISDIR(st.st_mode)) return true;
    // The output name: the input's extension replaced.
    const std::string ext = extension_of(f.name);
    f.output = f.name.substr(0, f.name.size() - ext.size()) + target_ext_;
    if (!S_ISREG(st.st_mode)) {
        const std::string name = f.name;
        record(std::move(f), FileOutcome::Skipped, str::kMsgNotRegularFile, {name});
        return true;
    }
    const fs::path out_path = folder_ / f.output;
    // An output this run made is never replaced by another input's.
    if (const Written* w = written_as(out_path, f.output)) {
        std::vector<std::string> args = {f.name, w->input, f.output};
        record(std::move(f), FileOutcome::Failed, str::kMsgOutputConflict, std::move(args));
        return true;
    }
    std::error_code ec;
    if (fs::exists(out_path, ec) && !may_overwrite(out_path)) {
        if (stop_) return false;
        const std::string output = f.output;
        record(std::move(f), FileOutcome::Skipped, str::kMsgOutputExists, {output});
        return true;
    }
    convert(entry.path(), *input, out_path, std::move(f));
    return true;
}

}  // namespace

FolderConversionResult convert_folder(const fs::path& folder, const FolderConversion& how,
                                      base::FileUi& ui) {
    FolderRun run(folder, how, ui);
    FolderConversionResult& result = run.result();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        result.message = str::kMsgDiskStructure;
        return result;
    }
    ui.progress(str::kProgressConvertingFiles, -1);
    result.message = str::kMsgFilesConverted;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            result.message = str::kMsgDiskStructure;
            break;
        }
        if (ui.cancel_requested() || !run.take(*it)) {
            result.stopped = true;
            break;
        }
    }
    // A failure to go on listing the folder also ends the loop above with
    // the end iterator and ec set.
    if (ec) result.message = str::kMsgDiskStructure;
    if (result.message == str::kMsgFilesConverted)
        result.argument = std::to_string(result.converted);
    return result;
}

}  // namespace orv::formats
