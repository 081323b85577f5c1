#include "formats/xml_elements.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/helper_thread.h"
#include "base/string_ids.h"
#include "formats/xml_scanner.h"
#include "formats/xml_text.h"

namespace orv::formats::xml {

namespace {

// What one run of elements needs to be parsed: a copy of its bytes (the
// parser works in place) and the tree.
struct RunParser {
    std::unique_ptr<char[]> buf;
    std::size_t buf_size = 0;
    pugi::xml_document doc;

    // Returned by parse when the run is not well-formed.
    static constexpr int kNotWellFormed = -3;

    // Parses the run and calls read(element) for each element in it;
    // returns read's first non-zero result, or kNotWellFormed (before any
    // element is read).
    template <class Read>
    int parse(std::string_view run, Read& read) {
        if (buf_size < run.size()) {
            buf_size = std::max<std::size_t>(run.size(), 64 * 1024);
            buf = std::make_unique_for_overwrite<char[]>(buf_size);
        }
        // Entity names never hold markup characters: the replacement leaves
        // the structure the scanner saw as it is.
        const std::size_t n = replace_html_entities(run, buf.get());
        const pugi::xml_parse_result r = doc.load_buffer_inplace(
            buf.get(), n, pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
        if (!r) return kNotWellFormed;
        for (pugi::xml_node e = doc.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            if (int rc = read(e)) return rc;
        }
        return 0;
    }
};

// Reading results besides 0 and message ids, inside for_each_element.
constexpr int kStopped = -1;     // a stop was asked for
constexpr int kSplitHere = -2;   // the first thread reached the split point

// One thread's reading: its scan of the text, its XML parser for runs of
// elements of any other shape, and its reader.
class Lane {
  public:
    Lane(std::string_view text, std::string_view want, std::unique_ptr<ElementReader> reader,
         bool shortcuts)
        : scan(text, want), text_(text), reader_(std::move(reader)) {
        scan.offer_starts(shortcuts && reader_->reads_plain_shapes());
    }

    // Reads every element from the scan's place to the end, a fault, a
    // reader's non-zero answer, the split point (kSplitHere) or a stop.
    // report(position) is called every so often and returns false to stop.
    // Elements the XML parser reads are taken a run of neighbours
    // (separated by nothing but white space) at a time, so memory holds a
    // few kilobytes of the text and their tree at once.
    template <class Report>
    int run(Report&& report) {
        for (;;) {
            switch (scan.next()) {
                case ElementScanner::Step::kOffer:
                    if (int rc = offered(report)) return rc;
                    break;
                case ElementScanner::Step::kElement: {
                    const bool joins = run_begin_ != run_end_ &&
                                       scan.end() - run_begin_ <= kRun &&
                                       only_space(run_end_, scan.begin());
                    if (!joins) {
                        if (int rc = flush(report)) return rc;
                        run_begin_ = scan.begin();
                        elements_.clear();
                    }
                    run_end_ = scan.end();
                    elements_.push_back(scan.begin());
                    break;
                }
                case ElementScanner::Step::kSplit:
                    if (int rc = flush(report)) return rc;
                    return kSplitHere;
                case ElementScanner::Step::kEnd:
                    return flush(report);
                case ElementScanner::Step::kFault:
                    if (int rc = flush(report)) return rc;
                    return str::kMsgFileCorrupt;
            }
        }
    }

    ElementScanner scan;

  private:
    static constexpr std::size_t kRun = 64 * 1024;
    static constexpr std::size_t kReportEvery = 64 * 1024;

    // An element offered at its start: read straight from the markup when
    // it has the plain shape (after the run waiting before it); otherwise
    // the scan goes on and finds it whole.
    template <class Report>
    int offered(Report& report) {
        std::size_t end = 0;
        if (!reader_->plain_shape(text_, scan.begin(), end)) return 0;
        if (int rc = flush(report)) return rc;
        scan.consumed(end);
        if (int rc = reader_->take_plain()) return rc;
        if (end - reported_ >= kReportEvery) {
            reported_ = end;
            if (!report(end)) return kStopped;
        }
        return 0;
    }

    bool only_space(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k) {
            if (!is_xml_space(text_[k])) return false;
        }
        return true;
    }
    // Parses and reads the run of elements waiting, if any. When the run
    // is not well-formed, its elements are parsed one by one, so that those
    // before the damaged one are read.
    template <class Report>
    int flush(Report& report) {
        if (run_begin_ == run_end_) return 0;
        const std::size_t begin = run_begin_, end = run_end_;
        run_begin_ = run_end_ = 0;
        auto read = [this](pugi::xml_node e) { return reader_->element(e); };
        int rc = parser_.parse(text_.substr(begin, end - begin), read);
        if (rc == RunParser::kNotWellFormed && elements_.size() > 1) {
            rc = 0;
            for (std::size_t i = 0; i < elements_.size() && rc == 0; ++i) {
                // An element ends where the white space before the next begins.
                std::size_t to = i + 1 < elements_.size() ? elements_[i + 1] : end;
                while (to > elements_[i] && is_xml_space(text_[to - 1])) --to;
                rc = parser_.parse(text_.substr(elements_[i], to - elements_[i]), read);
            }
        }
        if (rc == RunParser::kNotWellFormed) return str::kMsgFileCorrupt;
        if (rc != 0) return rc;
        reported_ = end;
        return report(end) ? 0 : kStopped;
    }

    std::string_view text_;
    std::unique_ptr<ElementReader> reader_;
    RunParser parser_;
    std::size_t run_begin_ = 0;
    std::size_t run_end_ = 0;  // run_begin_ == run_end_: no elements waiting
    std::vector<std::size_t> elements_;  // where the run's elements start
    std::size_t reported_ = 0;
};

// At most this many parts of a text are read apart.
constexpr std::size_t kMaxParts = 64;

constexpr ReadTuning kDefaultTuning;

// Reads every element of a text, on two threads when it is large. The text
// is then cut into parts of about tuning.part_bytes at element starts, which
// this thread and a helper read, each taking the next part not yet taken.
// The first part is read from the start of the text; every other one from
// its element start, taken to lie directly inside the root, into a helper
// sink of its own. A part's start is confirmed when the reading of the part
// before it meets that element start directly inside the root; a reading
// that passes it otherwise reads on to the end by itself, and the parts
// after it are not used. The rows of confirmed parts are passed on in order;
// a part whose scan meets the root's end tag must see the name the first
// part opened the root with, and if it does not, the part before it reads on
// instead, knowing the name. Either way the sink sees what a reading on one
// thread gives.
class PartsReader {
  public:
    PartsReader(std::string_view text, std::string_view want, const ReadTuning& tuning,
                const ReadContext& ctx, bool gives_back, RowSink& sink, const MakeReader& make)
        : text_(text),
          want_(want),
          tuning_(tuning),
          ctx_(ctx),
          gives_back_(gives_back),
          sink_(sink),
          make_(make),
          first_(text, want, make(sink), tuning.markup_shortcuts) {}

    // The readers' first non-zero result, kStopped after a stop, 14224 for
    // damaged markup, else 0.
    int read();

  private:
    // Parts 1..m. What each works on lies apart from other threads' data.
    struct alignas(128) Part {
        std::unique_ptr<HelperSink> keep;  // its rows until they are passed on
        Lane lane;
        std::atomic<std::size_t> at;  // how far it is read
        std::atomic<bool> done{false};
        int rc = 0;  // once done
        // Once done at the next part's start: the name of the element then
        // open (no name while that is still the root it took to be open).
        std::string_view open_at_end;
        Part(std::unique_ptr<HelperSink> sink, std::string_view text, std::string_view want,
             const MakeReader& make, bool shortcuts, std::size_t from)
            : keep(std::move(sink)), lane(text, want, make(*keep), shortcuts), at(from) {}
    };

    // The hand-over of a part's rows to the sink: a sink for them, and
    // passing them on once every row before them has been.
    std::unique_ptr<HelperSink> part_sink() { return sink_.helper_sink(); }
    void pass_rows(Part& p) { p.keep->pass_on(); }

    // Where the parts after the first start; false when the text is read in
    // one go.
    bool split();
    void make_parts();
    Part& part(std::size_t i) { return *parts_[i - 1]; }
    std::size_t part_count() const { return starts_.size(); }
    std::size_t end_of(std::size_t i) const { return i < part_count() ? starts_[i] : text_.size(); }

    // Progress; false when a stop is asked for.
    bool report(std::size_t at);
    // How far the text is read without a gap (progress, and the pages
    // before it can be given back).
    std::size_t read_up_to() const;
    // Takes parts until none is left; parts no longer needed count as done.
    void take_parts(bool here);
    // Reads part i; on this thread, progress is reported and Esc heard.
    void read_part(std::size_t i, bool here);
    int run_part(Part& p, std::size_t i, bool here);
    void mark_done(Part& p, int rc);
    // Parts after i are not used.
    void not_needed_after(std::size_t i);

    // Whether part i, if its scan met the end tag of the element it took to
    // be open (whose name it does not know), met that element's name.
    bool closes_as_opened(std::size_t i) const;
    // Whether part i is read whole: done at the next part's start, which it
    // thereby confirms, with the element it took to be open closed by its
    // name.
    bool confirms_next(std::size_t i) const;
    // On this thread, once the first part is read: passes on the rows of
    // the parts read whole, in order, as far as they follow one another (so
    // that they need not all wait for the end).
    void pass_on();
    // Waiting for the helper, rows are passed on, progress goes on and Esc
    // is heard.
    void wait_for_helper();
    // Once every part is done and the confirmed ones passed on: the rows of
    // the first part not read whole, or the part before it reading on.
    int finish_last();

    const std::string_view text_;
    const std::string_view want_;
    const ReadTuning& tuning_;
    const ReadContext& ctx_;
    const bool gives_back_;
    RowSink& sink_;
    const MakeReader& make_;
    Lane first_;
    std::vector<std::size_t> starts_;
    std::vector<std::unique_ptr<Part>> parts_;
    // opened_[i]: the name of the element that part i took to be open at
    // its start, known once the part before it is read to that start (the
    // root, or a later top-level element when the root closed before).
    std::vector<std::string_view> opened_;
    int rc0_ = kStopped;     // the first part's result
    std::size_t passed_ = 0;  // parts whose rows were passed on

    // Shared by the threads.
    struct alignas(128) Shared {
        std::atomic<std::size_t> next{1};         // the next part not yet taken
        std::atomic<std::size_t> last_needed{0};  // parts after it are not used
        std::atomic<bool> stop{false};            // a stop was asked for
        std::mutex mutex;
        std::condition_variable cv;
        std::size_t finished = 0;  // parts done, under mutex
    } shared_;
};

int PartsReader::read() {
    if (!split()) return first_.run([this](std::size_t at) { return report(at); });
    make_parts();
    base::HelperThread helper;
    if (!helper.start([this] { take_parts(false); })) {
        return first_.run([this](std::size_t at) { return report(at); });  // no thread to be had
    }
    first_.scan.split_at(starts_[0]);
    rc0_ = first_.run([this](std::size_t at) { return report(at); });
    if (rc0_ != kSplitHere) shared_.last_needed = 0;
    opened_[1] = first_.scan.open_root();
    take_parts(true);
    wait_for_helper();
    helper.join();
    if (rc0_ != kSplitHere) return rc0_;  // read on by itself
    pass_on();
    return finish_last();
}

bool PartsReader::split() {
    if (text_.size() < tuning_.two_threads_from || std::thread::hardware_concurrency() < 2) {
        return false;
    }
    const std::size_t parts = std::clamp<std::size_t>(
        text_.size() / std::max<std::size_t>(tuning_.part_bytes, 1), 2, kMaxParts);
    for (std::size_t k = 1; k < parts; ++k) {
        std::size_t from = text_.size() / parts * k;
        if (!starts_.empty()) from = std::max(from, starts_.back() + 1);
        const std::size_t at = element_start_from(text_, want_, from);
        if (at == std::string_view::npos) break;
        starts_.push_back(at);
    }
    return !starts_.empty();
}

void PartsReader::make_parts() {
    const std::size_t m = part_count();
    for (std::size_t i = 1; i <= m; ++i) {
        const std::size_t from = starts_[i - 1];
        parts_.push_back(std::make_unique<Part>(part_sink(), text_, want_, make_,
                                                tuning_.markup_shortcuts, from));
        Part& p = *parts_.back();
        p.lane.scan.start_inside_root(from);
        if (i < m) p.lane.scan.split_at(end_of(i));
    }
    opened_.resize(m + 2);
    shared_.last_needed = m;
}

bool PartsReader::report(std::size_t at) {
    sink_.progress(at, text_.size());
    return !sink_.stop_requested();
}

std::size_t PartsReader::read_up_to() const {
    for (const std::unique_ptr<Part>& p : parts_) {
        if (!p->done.load(std::memory_order_acquire)) return p->at.load(std::memory_order_relaxed);
    }
    return text_.size();
}

void PartsReader::take_parts(bool here) {
    for (;;) {
        const std::size_t i = shared_.next.fetch_add(1);
        if (i > part_count()) return;
        if (i > shared_.last_needed.load() || shared_.stop.load()) {
            mark_done(part(i), kStopped);
            continue;
        }
        read_part(i, here);
        if (here) pass_on();
    }
}

void PartsReader::read_part(std::size_t i, bool here) {
    Part& p = part(i);
    // Room for the rows the part is likely to hold (taken only now, so that
    // parts waiting to be read or already passed on hold none).
    p.keep->expect_rows(
        std::min<std::size_t>((end_of(i) - starts_[i - 1]) / 64, std::size_t{1} << 24));
    const int rc = run_part(p, i, here);
    if (rc == kSplitHere) p.open_at_end = p.lane.scan.open_root();
    // Read on past its end, or stopped: later parts are not used.
    if (rc != kSplitHere) not_needed_after(i);
    mark_done(p, rc);
}

int PartsReader::run_part(Part& p, std::size_t i, bool here) {
    std::size_t given_back = starts_[i - 1];
    const int rc = p.lane.run([&](std::size_t pos) {
        p.at.store(pos, std::memory_order_relaxed);
        if (gives_back_ && pos - given_back >= (std::size_t{4} << 20)) {
            ctx_.done_with(given_back, pos);
            given_back = pos;
        }
        if (here && !report(read_up_to())) shared_.stop = true;
        return !shared_.stop.load(std::memory_order_relaxed) &&
               i <= shared_.last_needed.load(std::memory_order_relaxed);
    });
    if (gives_back_ && rc == kSplitHere) ctx_.done_with(given_back, end_of(i));
    return rc;
}

void PartsReader::mark_done(Part& p, int rc) {
    p.rc = rc;
    p.done.store(true, std::memory_order_release);
    std::lock_guard lock(shared_.mutex);
    ++shared_.finished;
    shared_.cv.notify_all();
}

void PartsReader::not_needed_after(std::size_t i) {
    std::size_t need = shared_.last_needed.load();
    while (i < need && !shared_.last_needed.compare_exchange_weak(need, i)) {
    }
}

bool PartsReader::closes_as_opened(std::size_t i) const {
    const std::optional<std::string_view>& closed = parts_[i - 1]->lane.scan.closed_root();
    return !closed || *closed == opened_[i];
}

bool PartsReader::confirms_next(std::size_t i) const {
    const Part& p = *parts_[i - 1];
    return p.done.load(std::memory_order_acquire) && p.rc == kSplitHere && closes_as_opened(i);
}

void PartsReader::pass_on() {
    if (rc0_ != kSplitHere) return;
    while (passed_ < part_count()) {
        const std::size_t i = passed_ + 1;
        if (!confirms_next(i)) break;
        Part& p = part(i);
        pass_rows(p);
        opened_[i + 1] = p.open_at_end.data() != nullptr ? p.open_at_end : opened_[i];
        ++passed_;
    }
}

void PartsReader::wait_for_helper() {
    const std::size_t m = part_count();
    std::unique_lock lock(shared_.mutex);
    while (shared_.finished < m) {
        shared_.cv.wait_for(lock, std::chrono::milliseconds(20));
        if (shared_.finished == m || rc0_ != kSplitHere) continue;
        lock.unlock();
        pass_on();
        if (!report(read_up_to())) shared_.stop = true;
        lock.lock();
    }
}

int PartsReader::finish_last() {
    // Every part up to the first that did not end at the next one's start
    // was read whole and confirmed the next; that part read on to the end
    // of the text (or met a fault, or was stopped), or it closed the root by
    // another name than it was opened with.
    const std::size_t last = passed_ + 1;  // passed_ < m: the last part has no split point
    Part& p = part(last);
    if (p.rc != kStopped && !closes_as_opened(last)) {
        // The element closes by another name: the part's rows are not what
        // the part before it reads from here. That one reads on, knowing the
        // name of the element it took to be open.
        Lane& before = last == 1 ? first_ : part(last - 1).lane;
        if (last > 1) before.scan.root_is(opened_[last - 1]);
        const int rc = before.run([this](std::size_t at) { return report(at); });
        if (last > 1) pass_rows(part(last - 1));
        return rc;
    }
    pass_rows(p);
    if (p.rc == 0) report(text_.size());
    return p.rc;
}

}  // namespace

Status for_each_element(std::string_view image, std::string_view want, const ReadContext& ctx,
                        RowSink& sink, const MakeReader& make) {
    std::string converted;
    to_utf8(image, converted);
    const std::string_view text = converted.empty() ? image : std::string_view(converted);
    const ReadTuning& tuning = ctx.tuning != nullptr ? *ctx.tuning : kDefaultTuning;
    const bool gives_back = converted.empty() && ctx.done_with;
    const int rc = PartsReader(text, want, tuning, ctx, gives_back, sink, make).read();
    return rc == kStopped ? Status() : Status::message(rc);
}

}  // namespace orv::formats::xml
