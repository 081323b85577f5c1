// orvane-cli: converts POI files and whole folders, describes a file and
// checks its POIs, with the same readers, writers and check as the desktop
// program.
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/ascii.h"
#include "base/file_io.h"
#include "base/ini_store.h"
#include "app/settings.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/convert.h"
#include "formats/folder_convert.h"
#include "formats/format_registry.h"
#include "base/text_codec.h"
#include "device_command.h"
#include "one_line.h"
#include "table/coord_text.h"
#include "tools/check_scan.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

// The program's own command lines; print_usage puts the device lines between this text and
// kUsageRest.
const char* kUsage =
    "  orvane-cli convert IN OUT [--to FORMAT] [--from FORMAT]\n"
    "  orvane-cli convert-folder DIR (--to-ov2 | --from-ov2 FORMAT) [--overwrite ask|yes|no]\n"
    "  orvane-cli info FILE [--from FORMAT]\n"
    "  orvane-cli check FILE [--empty] [--near METRES] [--similar] [--from FORMAT]\n";
const char* kUsageRest =
    "  orvane-cli --help | --version\n"
    "\n"
    "Formats: ov2, phonebook, kml, gpx, csv, asc, poi, txt; each text flavour also\n"
    "as -ansi, -utf16 or -utf8 (csv-utf16, txt-ansi, ...; plain csv writes UTF-8);\n"
    "gpi and favourites (MapSettings.cfg) as inputs. Without --to/--from the\n"
    "format follows the file extension.\n"
    "\n"
    "Options:\n"
    "  --optimise, --no-optimise  write OV2 skipper records (default: the setting,\n"
    "                             on unless changed)\n"
    "  --signal-mark              write the OV2 file stamp record\n"
    "  --code-page N              legacy 8-bit code page of ANSI text (default 1252,\n"
    "                             950 for a Traditional Chinese locale)\n"
    "  --overwrite ask|yes|no     existing outputs of convert-folder: ask (needs a\n"
    "                             terminal), replace or keep them (default: ask on a\n"
    "                             terminal, else keep)\n"
    "\n"
    "convert-folder reports every file it skipped or could not convert, goes on\n"
    "with the others and exits with 1 when any failed.\n"
    "\n"
    "check looks for rows with an empty coordinate (--empty), rows at most METRES\n"
    "apart (--near) and rows with similar names (--similar); all three, at 50 m,\n"
    "when none is given. Each group is a heading line and one line per row:\n"
    "position in the file (from 1), name, longitude, latitude and, for near rows,\n"
    "the distance in metres to the group's first row, separated by tabs; a blank\n"
    "line between groups. Speed-camera lists skip similar names, phonebooks the\n"
    "coordinates. Exits with 0 when nothing was found, 1 when groups were found,\n"
    "2 on errors.\n"
    "\n"
    "device talks to the navigation device's web interface at the [Device] Address\n"
    "setting (or --address HOST[:PORT]; orvane-devsim simulates a device):\n"
    "  list          one POI set a line: name, its files' extensions, the date\n"
    "                and size the device lists for its ov2 file (tab-separated)\n"
    "  get NAME OUT  the set's ov2 file to OUT, its icon (if any) beside it as\n"
    "                OUT with the extension bmp\n"
    "  put FILE      FILE.ov2 as the set named after the file, with the files of\n"
    "                the same name and the extensions bmp, ogg, rpf, vif beside it\n"
    "  rm NAME       deletes the set's files (not the device's Favorites)\n"
    "  screenshot OUT [NAME]\n"
    "                a screenshot (without NAME the current or latest one) saved\n"
    "                as the device sends it: BMP or PNG, OUT's extension set to fit\n"
    "Device errors print the message and exit with 1.\n";

// Both --help (to stdout) and a missing command (to stderr) print through here.
void print_usage(std::FILE* to) {
    std::fprintf(to, "Usage:\n%s%s%s", kUsage, cli::kDeviceUsage, kUsageRest);
}

// Holds all parsed command-line state; main fills it from the settings first, so the options given
// afterwards override them.
struct Options {
    std::vector<std::string> args;
    // check: the phases asked for (none: all three) and --near's metres.
    bool check_empty = false, check_similar = false;
    // The --near text is kept unparsed; near_metres validates it only when check runs.
    std::optional<std::string> check_near;
    std::optional<std::string> to, from, from_ov2;
    bool to_ov2 = false;
    // Used only by convert-folder; cmd_convert_folder resolves the empty value using whether stdin
    // is a terminal.
    std::string overwrite;  // ask, yes, no; empty: ask on a terminal, else no
    // Starts with the OV2 and code-page defaults from load_settings, which --optimise,
    // --signal-mark and --code-page then change.
    formats::FormatOptions format;
    std::string device_address;  // [Device] Address, or --address
};

// Message text of a string id, formatted with one argument.
std::string message_text(int id, const std::string& arg) {
    return strings::format(id, {arg});
}

// Never returns, so callers use it like a throw. The default code 1 means a failed run, and
// callers pass 2 for wrong use.
[[noreturn]] void fail(const std::string& text, int code = 1) {
    std::fprintf(stderr, "orvane-cli: %s\n", text.c_str());
    std::exit(code);
}

// Progress and prompts on the terminal.
class CliUi : public base::FileUi {
  public:
    // The default "no" means convert's CliUi never prompts; whether stderr is a terminal is
    // decided once here.
    explicit CliUi(std::string overwrite = "no") : overwrite_(std::move(overwrite)) {
        tty_ = ::isatty(STDERR_FILENO) != 0;
    }
    // Draws a 40-column bar on stderr, on a terminal only, rewriting the same line with \r. For
    // example, 45% fills 45 * 40 / 100 = 18 columns. Negative percents are ignored, and 100% ends
    // the line.
    void progress(int, int percent) override {
        if (!tty_ || percent < 0) return;
        const int width = 40;
        const int filled = percent * width / 100;
        std::fprintf(stderr, "\r[%s%s] %3d%%",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), ' ').c_str(), percent);
        shown_ = true;
        if (percent >= 100) done();
    }
    // Status lines go to stderr and are dropped when stderr is not a terminal.
    void status(const std::string& text) override {
        if (tty_) std::fprintf(stderr, "%s\n", text.c_str());
    }
    // "yes" answers YesAll. "no", or a stdin that is not a terminal, answers No without asking.
    // Otherwise the first letter of the typed line decides; end of input cancels, and any other
    // letter, 'n' or an empty line included, means No.
    base::OverwriteChoice ask_overwrite(const fs::path& path) override {
        if (overwrite_ == "yes") return base::OverwriteChoice::YesAll;
        if (overwrite_ == "no" || !::isatty(STDIN_FILENO)) return base::OverwriteChoice::No;
        std::fprintf(stderr, "%s exists. Overwrite? [y]es / [a]ll / [n]o / n[o]ne / [c]ancel: ",
                     path.string().c_str());
        char line[16] = {};
        if (!std::fgets(line, sizeof line, stdin)) return base::OverwriteChoice::Cancel;
        switch (line[0]) {
            case 'y':
                return base::OverwriteChoice::Yes;
            case 'a':
                return base::OverwriteChoice::YesAll;
            case 'o':
                return base::OverwriteChoice::NoAll;
            case 'c':
                return base::OverwriteChoice::Cancel;
            default:
                return base::OverwriteChoice::No;
        }
    }
    // Ends the bar's line so later messages start on a fresh line; shown_ makes a second call
    // print nothing.
    void done() {
        if (shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

  private:
    std::string overwrite_;
    bool tty_ = false;
    bool shown_ = false;
};

// An explicit format name wins, and an unknown one exits with 2; otherwise the file name and its
// extension decide.
formats::Format pick_format(const std::optional<std::string>& name, const std::string& path,
                            bool writing) {
    if (name) {
        const auto i = formats::format_for_name(*name, writing);
        if (!i)
            fail("unknown " + std::string(writing ? "output" : "input") + " format '" + *name + "'",
                 2);
        return *i;
    }
    const std::string ext = formats::extension_of(path);
    // A file named MapSettings.cfg is taken as favourites whatever its extension and whether it is
    // read or written.
    if (fs::path(path).filename() == "MapSettings.cfg") return formats::kFavourites;
    const formats::Format by_ext = formats::format_for_extension(ext);
    // For reading, the extension's format is used as it is, refined later by the reader.
    if (!writing) return by_ext;
    if (by_ext == formats::kGpi) fail("gpi files can only be read; write ov2 instead", 2);
    // Formats that are not delimited are written as the extension names them.
    if (!by_ext.delimited()) return by_ext;
    // A delimited extension is written only as one of these four families, as the plain family
    // name, which writes UTF-8; for example, out.TXT resolves through format_for_name("txt",
    // true).
    static const char* text_exts[] = {"csv", "asc", "poi", "txt"};
    for (const char* t : text_exts) {
        // Text families write UTF-8 unless a flavour is named.
        if (base::iequals(ext, t)) return *formats::format_for_name(t, true);
    }
    // Any other delimited extension cannot name an output format, so --to is required.
    fail("cannot tell the output format of '" + path + "' from its extension; use --to", 2);
}

// Messages name only the file's last path component, not its whole path.
std::string file_label(const std::string& path) {
    return fs::path(path).filename().string();
}

// A warning line on stderr: message `id` with a count and a file name, its
// line breaks made blanks.
void warn_count(int id, std::uint64_t count, const std::string& file) {
    // A zero count prints nothing, so callers can pass every counter without checking it first.
    if (count == 0) return;
    std::string text = strings::format(id, {std::to_string(count), file_label(file)});
    // The message box's blank line before the file name becomes ": ".
    for (std::size_t at; (at = text.find("\n\n")) != std::string::npos;) text.replace(at, 2, ": ");
    for (char& c : text) c = c == '\n' ? ' ' : c;
    std::fprintf(stderr, "orvane-cli: warning: %s\n", text.c_str());
}

// The rows a conversion skipped, left out or wrote with replaced characters.
void report_counts(const formats::ConvertResult& r, formats::Format out_format,
                   const std::string& in, const std::string& out) {
    warn_count(str::kMsgNamelessSkipped, r.nameless, in);
    // Rows left out are explained by the output format: for a phonebook they lacked a phone
    // number, otherwise coordinates.
    warn_count(out_format == formats::kPhonebook ? str::kMsgLeftOutNoPhone
                                                  : str::kMsgLeftOutNoCoordinates,
               r.left_out, out);
    warn_count(str::kMsgCharactersReplaced, r.replaced, out);
}

// Takes exactly IN and OUT; the formats come from --from/--to or from the extensions.
int cmd_convert(const Options& o) {
    if (o.args.size() != 2) fail("convert needs IN and OUT (see --help)", 2);
    const std::string& in = o.args[0];
    const std::string& out = o.args[1];
    const formats::Format in_format = pick_format(o.from, in, false);
    const formats::Format out_format = pick_format(o.to, out, true);
    // A file that may not be written is not replaced (the write would refuse
    // it too); say so plainly, as the shell does for "> file".
    std::error_code ec;
    // Both the file's own read-only flag and the process's write permission are checked, and
    // either one stops the run with exit 1 before anything is read.
    if (fs::exists(out, ec) && (base::is_read_only_file(out) || ::access(out.c_str(), W_OK) != 0)) {
        fail("cannot write '" + out + "': the file is read-only; it was not replaced");
    }
    CliUi ui;
    formats::ConvertOptions options;
    options.format = o.format;
    options.show_progress = true;
    // Once the output is complete and on disk, the process leaves at once:
    // freeing a million rows one by one would only make it end later.
    options.when_written = [&](const formats::ConvertResult& r) {
        ui.done();
        report_counts(r, out_format, in, out);
        // _Exit skips the stdio flush, so the warnings and progress must be flushed here.
        std::fflush(nullptr);
        std::_Exit(0);
    };
    const formats::ConvertResult r =
        formats::convert_file(in, in_format, out, out_format, options, ui);
    ui.done();
    // input_error decides whether the message names the input file or the output file.
    if (!r.message.ok())
        fail(message_text(r.message.message_id(), file_label(r.input_error ? in : out)));
    report_counts(r, out_format, in, out);
    return 0;
}

int cmd_convert_folder(const Options& o) {
    if (o.args.size() != 1) fail("convert-folder needs DIR (see --help)", 2);
    // Exactly one direction is allowed; both, or neither, is wrong use.
    if (o.to_ov2 == o.from_ov2.has_value()) fail("give one of --to-ov2 and --from-ov2 FORMAT", 2);
    formats::FolderConversion how;
    how.to_ov2 = o.to_ov2;
    how.options = o.format;
    if (o.from_ov2) {
        const auto target = formats::format_for_name(*o.from_ov2, true);
        int position = -1;
        // Finds the target's position among the 14 conversion targets; the last match wins, and an
        // unknown name leaves -1.
        for (int p = 0; p < 14 && target; ++p) {
            if (formats::conversion_target(p) == *target) position = p;
        }
        if (position < 0)
            fail("unknown target format '" + *o.from_ov2 +
                     "' (kml, gpx, csv/asc/poi/txt with -ansi, -utf16, -utf8)",
                 2);
        how.target_position = position;
    }
    const bool terminal = ::isatty(STDIN_FILENO) != 0;
    // Unlike CliUi's progress check, which looks at stderr, this default tests whether stdin is a
    // terminal, since answers are read there.
    std::string overwrite = o.overwrite.empty() ? (terminal ? "ask" : "no") : o.overwrite;
    if (overwrite != "ask" && overwrite != "yes" && overwrite != "no")
        fail("--overwrite takes ask, yes or no", 2);
    // Nobody could answer the questions: refuse before anything is done.
    if (overwrite == "ask" && !terminal)
        fail("--overwrite ask needs a terminal to answer on; give --overwrite yes|no", 2);
    CliUi ui(overwrite);
    const auto r = formats::convert_folder(o.args[0], how, ui);
    ui.done();
    // Any summary other than "files converted" means the folder as a whole failed, and the run
    // exits with 1.
    if (r.message != str::kMsgFilesConverted) fail(cli::one_line(message_text(r.message, r.argument)));
    // One line per file that was skipped or failed, then the summary.
    for (const formats::FolderFileResult& f : r.files) {
        if (f.outcome == formats::FileOutcome::Converted) continue;
        std::fprintf(stderr, "orvane-cli: %s: %s\n",
                     f.outcome == formats::FileOutcome::Failed ? "failed" : "skipped",
                     cli::one_line(strings::format(f.message, f.args)).c_str());
    }
    if (r.left_out > 0) {
        std::fprintf(stderr, "orvane-cli: warning: %llu rows without coordinates were left out\n",
                     static_cast<unsigned long long>(r.left_out));
    }
    if (r.replaced > 0) {
        std::fprintf(stderr,
                     "orvane-cli: warning: %llu rows held characters the target format cannot "
                     "carry; they were written as \"?\"\n",
                     static_cast<unsigned long long>(r.replaced));
    }
    if (r.nameless > 0) {
        std::fprintf(stderr, "orvane-cli: warning: %llu rows without a name were skipped\n",
                     static_cast<unsigned long long>(r.nameless));
    }
    std::printf("%s\n", message_text(r.message, r.argument).c_str());
    std::printf("converted %d, skipped %d, failed %d%s\n", r.converted, r.skipped, r.failed,
                r.stopped ? " (stopped)" : "");
    // Only failed files make the exit code 1; skipped files do not count.
    return r.failed > 0 ? 1 : 0;
}

const char* kind_name(table::TableKind k) {
    switch (k) {
        case table::TableKind::SpeedCamera:
            return "speed cameras";
        case table::TableKind::Phonebook:
            return "phonebook";
        default:
            return "ordinary";
    }
}

// Reads a whole input file into rows (the format from --from or the
// extension); a file that cannot be read ends the program with `code`.
// Returns the format the reader found it to be.
formats::Format read_input(const Options& o, const std::string& in, formats::DocumentFormatState& state,
                           formats::FileRows& rows, int code) {
    const formats::Format format = pick_format(o.from, in, false);
    // found starts as the picked format, and the reader may refine it; the refined format is what
    // this returns.
    formats::ReadOutcome found{format};
    if (const base::Status m = formats::read_file(in, format, o.format, state, rows, &found);
        !m.ok())
        fail(message_text(m.message_id(), file_label(in)), code);
    warn_count(str::kMsgNamelessSkipped, found.nameless, in);
    return found.format;
}

int cmd_info(const Options& o) {
    if (o.args.size() != 1) fail("info needs FILE (see --help)", 2);
    const std::string& in = o.args[0];
    formats::DocumentFormatState state;
    formats::FileRows rows(nullptr);
    const formats::Format refined = read_input(o, in, state, rows, 1);
    std::int64_t missing = 0;
    // The bounds start inverted so that the first complete coordinate sets all four; if no row has
    // both coordinates, west stays above east and "none" is printed.
    std::int32_t west = INT32_MAX, east = INT32_MIN, south = INT32_MAX, north = INT32_MIN;
    for (const auto& f : rows.rows) {
        // A row that lacks either coordinate is counted as missing and stays out of the box.
        if (f.lon == table::kNoCoord || f.lat == table::kNoCoord) {
            ++missing;
            continue;
        }
        west = std::min(west, f.lon), east = std::max(east, f.lon);
        south = std::min(south, f.lat), north = std::max(north, f.lat);
    }
    std::printf("file: %s\n", in.c_str());
    std::printf("format: %s\n", std::string(formats::format_info(refined).name).c_str());
    std::printf("kind: %s%s\n", kind_name(state.kind), state.favourites ? " (favourites)" : "");
    std::printf("pois: %zu\n", rows.rows.size());
    std::printf("without coordinates: %lld\n", static_cast<long long>(missing));
    if (west <= east) {
        std::printf("bounding box: west %s, south %s, east %s, north %s\n",
                    table::plain_decimal8(west).c_str(), table::plain_decimal8(south).c_str(),
                    table::plain_decimal8(east).c_str(), table::plain_decimal8(north).c_str());
    } else {
        std::printf("bounding box: none\n");
    }
    if (state.stamp) {
        std::printf("stamp:");
        // The stamp record's bytes print as two-digit hexadecimal, separated by blanks.
        for (std::uint8_t b : *state.stamp) std::printf(" %02X", b);
        std::printf("\n");
    } else {
        std::printf("stamp: none\n");
    }
    if (state.coded_records) std::printf("coded records: yes\n");
    return 0;
}

// The distance of --near: whole metres, digits only.
std::int32_t near_metres(const std::string& text) {
    // The text is widened one char at a time to reach the same parser the check dialog uses; a
    // value that does not parse is wrong use, exit 2.
    const std::optional<std::int64_t> v =
        tools::parse_check_distance(std::u16string(text.begin(), text.end()));
    if (!v) fail("--near takes a whole number of metres", 2);
    return tools::check_threshold(*v, false, true);
}

// One group as the check window lists it: the phase's name, then a line per
// row (position from 1, name, longitude, latitude, and the distance of a
// near row; the head's distance is empty).
void print_group(const table::PoiTable& t, const std::vector<int>& index_of_id,
                 const tools::CheckGroup& g) {
    // Indexed by the phase's enum value, so the order here must follow CheckPhase: similar names,
    // near distances, empty coordinates.
    static const int kPhaseNames[] = {str::kCheckSimilarNames, str::kCheckNearDistances,
                                      str::kCheckEmptyCoordinates};
    std::printf("%s\n", strings::text(strings::Language::En, kPhaseNames[static_cast<int>(g.phase)]).c_str());
    for (const tools::CheckItem& item : g.items) {
        // Check items name rows by id, and index_of_id maps each id back to the row's position.
        const int r = index_of_id[item.row_id];
        const table::PoiFields& f = t.row(r).fields;
        auto coord = [](std::int32_t units) {
            return units == table::kNoCoord ? std::string() : table::plain_decimal8(units);
        };
        std::string distance;
        // Only near rows show a number, and neither the group's head nor a row without a distance
        // does; the column is still printed empty for them, so every near line has five fields.
        if (g.phase == tools::CheckPhase::NearDistances && item.key != tools::kHeadKey &&
            item.key != tools::kNoDistanceKey) {
            distance = std::to_string(item.key);
        }
        // Positions print from 1, and a missing coordinate prints as an empty field.
        std::printf("%d\t%s\t%s\t%s", r + 1,
                    base::utf16_to_utf8(f.text.get(table::RowText::kName)).c_str(),
                    coord(f.lon).c_str(), coord(f.lat).c_str());
        if (g.phase == tools::CheckPhase::NearDistances) std::printf("\t%s", distance.c_str());
        std::printf("\n");
    }
}

int cmd_check(const Options& o) {
    if (o.args.size() != 1) fail("check needs FILE (see --help)", 2);
    tools::CheckOptions options;
    // When no phase option is given, all three phases run.
    const bool all = !o.check_empty && !o.check_near && !o.check_similar;
    options.empty_coordinates = all || o.check_empty;
    options.near_distances = all || o.check_near.has_value();
    options.similar_names = all || o.check_similar;
    // The threshold is set only for --near; otherwise CheckOptions keeps its own default.
    if (o.check_near) options.threshold_m = near_metres(*o.check_near);
    const std::string& in = o.args[0];
    formats::DocumentFormatState state;
    formats::FileRows rows(nullptr);
    // A read failure exits with 2, because exit code 1 here means groups were found.
    read_input(o, in, state, rows, 2);
    // The options the check dialog leaves open for this kind of list.
    auto skip = [](bool& phase, const char* what, const char* kind) {
        if (phase) std::fprintf(stderr, "orvane-cli: %s are not checked in a %s list\n", what, kind);
        phase = false;
    };
    if (state.kind == table::TableKind::SpeedCamera) skip(options.similar_names, "similar names", "speed-camera");
    if (state.kind == table::TableKind::Phonebook) {
        skip(options.near_distances, "near distances", "phonebook");
        skip(options.empty_coordinates, "empty coordinates", "phonebook");
    }
    table::PoiTable t;
    t.reserve(rows.rows.size());
    // The rows are moved into the table, leaving rows.rows holding moved-from entries that are not
    // read again.
    for (auto& f : rows.rows) t.append_bulk(std::move(f));
    t.finish_bulk();
    // The table is not changed: each row's index is found once.
    std::vector<int> index_of_id;
    for (int r = 0; r < t.size(); ++r) {
        const std::uint32_t id = t.row(r).id;
        // The vector grows to the highest id seen; ids without a row keep -1.
        if (id >= index_of_id.size()) index_of_id.resize(id + 1, -1);
        index_of_id[id] = r;
    }
    tools::CheckScan scan(t, options);
    int groups = 0;
    // Groups print as the scan yields them, with a blank line between consecutive groups.
    while (scan.next() == tools::CheckScan::Result::Group) {
        if (groups++ > 0) std::printf("\n");
        print_group(t, index_of_id, scan.group());
    }
    // Exit code 1 reports that something was found, not an error.
    return groups > 0 ? 1 : 0;
}

// Settings give the language, the code page and the OV2 writing defaults.
void load_settings(Options& o, const char* argv0) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec) exe = fs::absolute(argv0, ec);
    base::IniStore ini;
    ini.load_file(app::settings_path(exe.parent_path()));
    app::Settings s;
    const std::string locale = strings::environment_locale();
    s.read(ini, locale);
    // The language comes from the settings, resolved against the environment's locale.
    strings::set_language(strings::resolve_language(s.language, locale));
    o.format.optimise = s.flag(app::Flag::OptimisePoi);
    o.format.signal_mark = s.flag(app::Flag::SignalMark);
    o.format.ansi_code_page = s.ansi_code_page;
    o.format.lng_first = s.flag(app::Flag::LngFirst);
    // The device address from the settings is the default that --address overrides.
    o.device_address = app::read_device(ini).address;
}

}  // namespace

int main(int argc, char** argv) {
    // Large working arrays (row lists, sort buffers) get pages of their own
    // that go back to the system when freed; without a fixed threshold the
    // allocator raises it after the first such free and keeps later ones in
    // the heap, where freed arrays still count as resident memory.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    // With no command at all, usage goes to stderr and the exit code is 2.
    if (argc < 2) {
        print_usage(stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("orvane-cli - %s command-line converter\n\n",
                    strings::text(strings::Language::En, str::kProgramTitle).c_str());
        print_usage(stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("orvane-cli 0.1.0\n");
        return 0;
    }
    Options o;
    // Settings load before the options are parsed, so any option given overrides the setting.
    load_settings(o, argv[0]);
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        // Consumes the next argument as this option's value; an option at the end of the line
        // exits with 2.
        auto value = [&](const char* what) -> std::string {
            if (i + 1 >= argc) fail(std::string(what) + " needs a value", 2);
            return argv[++i];
        };
        if (a == "--to") {
            o.to = value("--to");
        } else if (a == "--from") {
            o.from = value("--from");
        } else if (a == "--to-ov2") {
            o.to_ov2 = true;
        } else if (a == "--from-ov2") {
            o.from_ov2 = value("--from-ov2");
        } else if (a == "--address") {
            o.device_address = value("--address");
        } else if (a == "--overwrite") {
            o.overwrite = value("--overwrite");
        } else if (a == "--optimise" || a == "--optimize") {
            o.format.optimise = true;
        } else if (a == "--no-optimise" || a == "--no-optimize") {
            o.format.optimise = false;
        } else if (a == "--signal-mark") {
            o.format.signal_mark = true;
        } else if (a == "--empty") {
            o.check_empty = true;
        } else if (a == "--similar") {
            o.check_similar = true;
        } else if (a == "--near") {
            o.check_near = value("--near");
        } else if (a == "--code-page") {
            const std::string v = value("--code-page");
            char* end = nullptr;
            const long cp = std::strtol(v.c_str(), &end, 10);
            // Accepts only a whole decimal string from 1 to 65535; trailing characters, zero or a
            // negative value are refused.
            if (end == v.c_str() || *end != '\0' || cp <= 0 || cp > 65535)
                fail("--code-page takes a number", 2);
            o.format.ansi_code_page = static_cast<int>(cp);
        } else if (a.size() > 1 && a[0] == '-' && a != "-") {
            fail("unknown option '" + std::string(a) + "' (see --help)", 2);
        } else {
            o.args.emplace_back(a);
        }
    }
    if (command == "convert") return cmd_convert(o);
    if (command == "convert-folder") return cmd_convert_folder(o);
    if (command == "info") return cmd_info(o);
    if (command == "check") return cmd_check(o);
    // The device command gets only the positional words after "device" and the resolved address.
    if (command == "device") return cli::run_device_command(o.args, o.device_address);
    // fail never returns, so main needs no return statement after it.
    fail("unknown command '" + std::string(command) + "' (see --help)", 2);
}
