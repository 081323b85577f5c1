// orvane-cli: converts POI files and whole folders, and describes a file,
// with the same readers and writers as the desktop program.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ascii.h"
#include "base/ini_store.h"
#include "app/settings.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/file_io.h"
#include "formats/folder_convert.h"
#include "formats/format_registry.h"
#include "formats/ov2.h"
#include "table/coord_text.h"

namespace fs = std::filesystem;
using namespace orv;

namespace {

const char* kUsage =
    "Usage:\n"
    "  orvane-cli convert IN OUT [--to FORMAT] [--from FORMAT]\n"
    "  orvane-cli convert-folder DIR (--to-ov2 | --from-ov2 FORMAT) [--overwrite ask|yes|no]\n"
    "  orvane-cli info FILE [--from FORMAT]\n"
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
    "                             950 for a Traditional Chinese locale)\n";

struct Options {
    std::vector<std::string> args;
    std::optional<std::string> to, from, from_ov2;
    bool to_ov2 = false;
    std::string overwrite = "ask";
    formats::FormatOptions format;
};

// Message text of a string id, formatted with one argument.
std::string message_text(int id, const std::string& arg) {
    return strings::format(id, {arg});
}

[[noreturn]] void fail(const std::string& text, int code = 1) {
    std::fprintf(stderr, "orvane-cli: %s\n", text.c_str());
    std::exit(code);
}

// Progress and prompts on the terminal.
class CliUi : public base::FileUi {
  public:
    explicit CliUi(std::string overwrite = "no") : overwrite_(std::move(overwrite)) {
        tty_ = ::isatty(STDERR_FILENO) != 0;
    }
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
    void status(const std::string& text) override {
        if (tty_) std::fprintf(stderr, "%s\n", text.c_str());
    }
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
    void done() {
        if (shown_) std::fprintf(stderr, "\n");
        shown_ = false;
    }

  private:
    std::string overwrite_;
    bool tty_ = false;
    bool shown_ = false;
};

// A sink for the rows of one file (without an undo log or a view) that
// shows the progress of a long read and gives back the input pages read.
template <class Sink>
class Reading : public Sink {
  public:
    template <class... Args>
    explicit Reading(CliUi* ui, Args&&... args) : Sink(std::forward<Args>(args)...), ui_(ui) {}
    void progress(std::uint64_t done, std::uint64_t total) override {
        if (release) release(done);
        // Only long reads show a bar.
        if (ui_ && total >= (8u << 20)) {
            const int p = static_cast<int>(done * 100 / total);
            if (p != last_) ui_->progress(0, last_ = p);
        }
    }
    std::function<void(std::uint64_t)> release;  // gives back input pages read

  private:
    CliUi* ui_;
    int last_ = -1;
};
using RowCollector = Reading<formats::KeepAllSink>;

int pick_format(const std::optional<std::string>& name, const std::string& path, bool writing) {
    if (name) {
        const auto i = formats::index_for_name(*name, writing);
        if (!i)
            fail("unknown " + std::string(writing ? "output" : "input") + " format '" + *name + "'",
                 2);
        return *i;
    }
    const std::string ext = formats::extension_of(path);
    if (fs::path(path).filename() == "MapSettings.cfg") return formats::kFavourites;
    const int by_ext = formats::index_for_extension(ext);
    if (!writing) return by_ext;
    if (by_ext == formats::kGpi) fail("gpi files can only be read; write ov2 instead", 2);
    if (by_ext >= formats::kOv2 && by_ext <= formats::kGpx) return by_ext;
    static const char* text_exts[] = {"csv", "asc", "poi", "txt"};
    for (const char* t : text_exts) {
        // Text families write UTF-8 unless a flavour is named.
        if (base::iequals(ext, t)) return *formats::index_for_name(t, true);
    }
    fail("cannot tell the output format of '" + path + "' from its extension; use --to", 2);
}

// The input file mapped into memory. Pages the reader has passed are given
// back as it reports progress, so a large file does not stay resident; the
// mapping is private and read-only, so a page given back is simply read from
// the file again should the reader look back.
class MappedInput {
  public:
    int open(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd_ < 0) return str::kMsgCannotOpenFile;
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return str::kMsgCannotOpenFile;
        size_ = static_cast<std::size_t>(st.st_size);
        if (size_ == 0) return 0;
        void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd_, 0);
        if (p == MAP_FAILED) {
            // Not mappable (a pipe, a special file system): read it whole.
            return base::read_whole_file(path, copy_);
        }
        base_ = static_cast<const char*>(p);
        ::madvise(p, size_, MADV_SEQUENTIAL);
        return 0;
    }
    ~MappedInput() {
        if (base_) ::munmap(const_cast<char*>(base_), size_);
        if (fd_ >= 0) ::close(fd_);
    }
    std::string_view bytes() const {
        return base_ ? std::string_view(base_, size_) : std::string_view(copy_);
    }
    // Gives back the whole pages of [from, to); safe from any thread.
    void release_range(std::uint64_t from, std::uint64_t to) const {
        if (!base_) return;
        const std::size_t first = page_floor(static_cast<std::size_t>(from) + page_ - 1);
        const std::size_t last = page_floor(std::min<std::size_t>(static_cast<std::size_t>(to), size_));
        if (last > first) ::madvise(const_cast<char*>(base_) + first, last - first, MADV_DONTNEED);
    }
    // Gives back the pages before `offset` not given back yet, a few
    // megabytes at a time (the reading thread's progress).
    void release_before(std::uint64_t offset) {
        const std::size_t upto = page_floor(std::min<std::size_t>(static_cast<std::size_t>(offset), size_));
        if (upto > released_ + (4u << 20)) {
            release_range(released_, upto);
            released_ = upto;
        }
    }

  private:
    std::size_t page_floor(std::size_t at) const { return at / page_ * page_; }
    const std::size_t page_ = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    int fd_ = -1;
    const char* base_ = nullptr;
    std::size_t size_ = 0;
    std::size_t released_ = 0;
    std::string copy_;
};

// Rows straight from the reader into the writer, a batch at a time, for
// formats whose rows are written independently of each other.
class StreamingSink : public formats::RowSink {
  public:
    // Rows are collected in batches on the reading thread; a second thread
    // formats and writes each full batch while the next one is read, so
    // reading and writing share the wall time. At most kInFlight batches
    // wait for the writer, which bounds the memory.
    StreamingSink(int index, formats::WriteContext& ctx, base::ByteSink& out, MappedInput& in)
        : index_(index), ctx_(ctx), out_(out), in_(in) {
        batch_.rows.reserve(kBatch);
        writer_ = std::thread([this] { write_loop(); });
    }
    ~StreamingSink() {
        if (writer_.joinable()) finish();
    }
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override {
        batch_.rows.push_back(std::move(f));
        if (batch_.rows.size() == kBatch) hand_over(false);
    }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        table::PoiFields f;
        f.text = batch_.text.keep(name, phone, memo);
        f.lon = lon;
        f.lat = lat;
        add(std::move(f));
    }
    void progress(std::uint64_t done, std::uint64_t) override { in_.release_before(done); }
    // Writes what is left, with the end of the file, and waits for the
    // writer; returns its message (0 when everything was written).
    int finish() {
        hand_over(true);
        writer_.join();
        return error_;
    }

  private:
    static constexpr std::size_t kBatch = 32768;
    static constexpr std::size_t kInFlight = 2;

    // Rows and the texts they point into; `last` ends the file.
    struct Batch {
        std::vector<table::PoiFields> rows;
        table::TextArena text;
        bool last = false;
    };

    void hand_over(bool last) {
        std::unique_lock lock(mutex_);
        space_.wait(lock, [this] { return ready_.size() < kInFlight; });
        if (failed_ && !last) {
            // Nothing more is written after a failure: drop the rows.
            lock.unlock();
            batch_.rows.clear();
            batch_.text.clear();
            return;
        }
        batch_.last = last;
        ready_.push_back(std::move(batch_));
        Batch reuse;
        if (!spare_.empty()) {
            reuse = std::move(spare_.back());
            spare_.pop_back();
        }
        lock.unlock();
        work_.notify_one();
        // A written batch is emptied here, on the thread that made its rows,
        // which keeps the allocator's per-thread caches warm.
        reuse.rows.clear();
        reuse.text.clear();
        if (reuse.rows.capacity() < kBatch) reuse.rows.reserve(kBatch);
        reuse.last = false;
        batch_ = std::move(reuse);
    }

    void write_loop() {
        formats::RowList list;
        list.reserve(kBatch);
        bool first = true;
        for (;;) {
            Batch b;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return !ready_.empty(); });
                b = std::move(ready_.front());
                ready_.pop_front();
            }
            space_.notify_one();
            if (error_ == 0) {
                list.clear();
                for (const auto& f : b.rows) list.push_back(&f);
                ctx_.write_head = first;
                ctx_.write_tail = b.last;
                first = false;
                error_ = formats::write_rows(index_, list, ctx_, out_);
            }
            const bool last = b.last;
            {
                std::lock_guard lock(mutex_);
                if (error_ != 0) failed_ = true;
                spare_.push_back(std::move(b));
            }
            if (last) return;
        }
    }

    int index_;
    formats::WriteContext& ctx_;  // used by the writer thread until finish()
    base::ByteSink& out_;      // likewise
    MappedInput& in_;
    Batch batch_;  // being filled by the reader
    std::mutex mutex_;
    std::condition_variable work_;   // a batch is ready
    std::condition_variable space_;  // a batch was taken
    std::deque<Batch> ready_;
    std::vector<Batch> spare_;  // written batches, for reuse
    bool failed_ = false;
    int error_ = 0;  // the writer's; read by the reader only after join
    std::thread writer_;
};

template <class Sink>
int read_rows(const std::string& path, int index, const formats::FormatOptions& opts,
              formats::DocumentFormatState& state, Reading<Sink>& sink, int* refined = nullptr) {
    MappedInput input;
    if (int m = input.open(path); m != 0) return m;
    sink.release = [&input](std::uint64_t done) { input.release_before(done); };
    // Room for the rows a file of this size is likely to hold: only address
    // space until used, and growing the array would copy it.
    sink.expect_rows(std::min<std::size_t>(input.bytes().size() / 64, std::size_t{1} << 24));
    formats::ReadContext ctx;
    ctx.mode = formats::Mode::Open;
    ctx.format_index = index;
    ctx.state = &state;
    ctx.options = opts;
    ctx.done_with = [&input](std::uint64_t from, std::uint64_t to) { input.release_range(from, to); };
    const int m = formats::read_image(index, input.bytes(), ctx, sink);
    sink.release = nullptr;
    if (refined) *refined = ctx.format_index;
    return m;
}

std::string file_label(const std::string& path) {
    return fs::path(path).filename().string();
}

void report_left_out(const formats::WriteContext& ctx, int out_index, const std::string& out) {
    if (ctx.left_out == 0) return;
    const int id =
        out_index == formats::kPhonebook ? str::kMsgLeftOutNoPhone : str::kMsgLeftOutNoCoordinates;
    std::string text = strings::format(id, {std::to_string(ctx.left_out), file_label(out)});
    for (char& c : text) c = c == '\n' ? ' ' : c;
    std::fprintf(stderr, "orvane-cli: warning: %s\n", text.c_str());
}

int cmd_convert(const Options& o) {
    if (o.args.size() != 2) fail("convert needs IN and OUT (see --help)", 2);
    const std::string& in = o.args[0];
    const std::string& out = o.args[1];
    const int in_index = pick_format(o.from, in, false);
    const int out_index = pick_format(o.to, out, true);
    CliUi ui;
    formats::DocumentFormatState state;
    formats::WriteContext ctx;
    ctx.mode = formats::Mode::Save;
    ctx.format_index = out_index;
    ctx.state = &state;
    ctx.options = o.format;
    int read_error = 0;
    base::AtomicWriteResult w;
    // Once the output is complete and on disk, leaves at once, without
    // freeing a million rows one by one.
    auto leave_when_written = [&] {
        if (read_error != 0 || w.message != 0) return;
        report_left_out(ctx, out_index, out);
        std::fflush(nullptr);
        std::_Exit(0);
    };
    if (out_index != formats::kOv2) {
        // Every other format writes row by row: convert without holding the rows.
        MappedInput input;
        if (int m = input.open(in); m != 0) fail(message_text(m, file_label(in)));
        w = base::write_file_atomic(out, [&](base::ByteSink& sink) {
            StreamingSink stream(out_index, ctx, sink, input);
            formats::ReadContext rctx;
            rctx.mode = formats::Mode::Open;
            rctx.format_index = in_index;
            rctx.state = &state;
            rctx.options = o.format;
            rctx.done_with = [&input](std::uint64_t from, std::uint64_t to) {
                input.release_range(from, to);
            };
            read_error = formats::read_image(in_index, input.bytes(), rctx, stream);
            if (read_error != 0) return read_error;
            return stream.finish();
        });
    } else if (in_index != formats::kOv2) {
        // OV2 records are made as the rows are read (on both threads of a
        // large KML or GPX file) and are the only copy kept of them. Every
        // reader but the OV2 one leaves the table kind and coded-record flag
        // that choose the record type as they are, so the records are made
        // for the state as it is now.
        Reading<formats::Ov2RecordSink> records(&ui, state);
        read_error = read_rows(in, in_index, o.format, state, records);
        ui.done();
        if (read_error == 0) {
            w = base::write_file_atomic(out, [&](base::ByteSink& sink) {
                return formats::write_ov2_records(records, ctx, sink);
            });
        }
        leave_when_written();
    } else {
        RowCollector rows(&ui);
        read_error = read_rows(in, in_index, o.format, state, rows);
        ui.done();
        if (read_error == 0) {
            formats::RowList list;
            list.reserve(rows.rows.size());
            for (const auto& f : rows.rows) list.push_back(&f);
            w = base::write_file_atomic(out, [&](base::ByteSink& sink) {
                return formats::write_rows(out_index, list, ctx, sink);
            });
        }
        leave_when_written();
    }
    if (read_error != 0) fail(message_text(read_error, file_label(in)));
    if (w.message != 0) fail(message_text(w.message, file_label(out)));
    report_left_out(ctx, out_index, out);
    return 0;
}

int cmd_convert_folder(const Options& o) {
    if (o.args.size() != 1) fail("convert-folder needs DIR (see --help)", 2);
    if (o.to_ov2 == o.from_ov2.has_value()) fail("give one of --to-ov2 and --from-ov2 FORMAT", 2);
    formats::FolderConversion how;
    how.to_ov2 = o.to_ov2;
    how.options = o.format;
    if (o.from_ov2) {
        const auto idx = formats::index_for_name(*o.from_ov2, true);
        int position = -1;
        for (int p = 0; p < 14 && idx; ++p) {
            if (formats::conversion_target_index(p) == *idx) position = p;
        }
        if (position < 0)
            fail("unknown target format '" + *o.from_ov2 +
                     "' (kml, gpx, csv/asc/poi/txt with -ansi, -utf16, -utf8)",
                 2);
        how.target_position = position;
    }
    if (o.overwrite != "ask" && o.overwrite != "yes" && o.overwrite != "no")
        fail("--overwrite takes ask, yes or no", 2);
    CliUi ui(o.overwrite);
    const auto r = formats::convert_folder(o.args[0], how, ui);
    const std::string text = message_text(r.message, r.argument);
    if (r.message != str::kMsgFilesConverted) fail(text);
    std::printf("%s\n", text.c_str());
    if (r.left_out > 0) {
        std::fprintf(stderr, "orvane-cli: warning: %llu rows without coordinates were left out\n",
                     static_cast<unsigned long long>(r.left_out));
    }
    return 0;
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

int cmd_info(const Options& o) {
    if (o.args.size() != 1) fail("info needs FILE (see --help)", 2);
    const std::string& in = o.args[0];
    const int index = pick_format(o.from, in, false);
    formats::DocumentFormatState state;
    RowCollector rows(nullptr);
    int refined = index;
    if (int m = read_rows(in, index, o.format, state, rows, &refined); m != 0)
        fail(message_text(m, file_label(in)));
    std::int64_t missing = 0;
    std::int32_t west = INT32_MAX, east = INT32_MIN, south = INT32_MAX, north = INT32_MIN;
    for (const auto& f : rows.rows) {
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
        for (std::uint8_t b : *state.stamp) std::printf(" %02X", b);
        std::printf("\n");
    } else {
        std::printf("stamp: none\n");
    }
    if (state.coded_records) std::printf("coded records: yes\n");
    return 0;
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
    strings::set_language(strings::resolve_language(s.language, locale));
    o.format.optimise = s.flag(app::Flag::OptimisePoi);
    o.format.signal_mark = s.flag(app::Flag::SignalMark);
    o.format.ansi_code_page = s.ansi_code_page;
    o.format.lng_first = s.flag(app::Flag::LngFirst);
}

}  // namespace

int main(int argc, char** argv) {
    // Large working arrays (row lists, sort buffers) get pages of their own
    // that go back to the system when freed; without a fixed threshold the
    // allocator raises it after the first such free and keeps later ones in
    // the heap, where freed arrays still count as resident memory.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    if (argc < 2) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        std::printf("orvane-cli - %s command-line converter\n\n%s",
                    strings::text(strings::Language::En, str::kProgramTitle).c_str(), kUsage);
        return 0;
    }
    if (command == "--version") {
        std::printf("orvane-cli 0.1.0\n");
        return 0;
    }
    Options o;
    load_settings(o, argv[0]);
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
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
        } else if (a == "--overwrite") {
            o.overwrite = value("--overwrite");
        } else if (a == "--optimise" || a == "--optimize") {
            o.format.optimise = true;
        } else if (a == "--no-optimise" || a == "--no-optimize") {
            o.format.optimise = false;
        } else if (a == "--signal-mark") {
            o.format.signal_mark = true;
        } else if (a == "--code-page") {
            const std::string v = value("--code-page");
            char* end = nullptr;
            const long cp = std::strtol(v.c_str(), &end, 10);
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
    fail("unknown command '" + std::string(command) + "' (see --help)", 2);
}
