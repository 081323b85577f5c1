#include "formats/convert.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

#include "base/file_io.h"
#include "base/helper_thread.h"
#include "formats/format_registry.h"
#include "formats/mapped_input.h"
#include "formats/ov2.h"

namespace orv::formats {

namespace fs = std::filesystem;

namespace {

// Rows straight from the reader into the writer, a batch at a time, for
// formats whose rows are written independently of each other.
class StreamingSink : public RowSink {
  public:
    // Rows are collected in batches on the reading thread; a second thread
    // formats and writes each full batch while the next one is read, so
    // reading and writing share the wall time. At most kInFlight batches
    // wait for the writer, which bounds the memory. Without a second thread
    // the reading thread writes each full batch itself.
    StreamingSink(Format format, WriteContext& ctx, base::ByteSink& out, MappedInput& in,
                  std::size_t batch_rows, bool writer_thread)
        : format_(format),
          ctx_(ctx),
          out_(out),
          in_(in),
          batch_rows_(std::max<std::size_t>(1, batch_rows)) {
        batch_.rows.reserve(batch_rows_);
        threaded_ = writer_thread && writer_.start([this] { write_loop(); });
        if (!threaded_) list_.reserve(batch_rows_);
    }
    ~StreamingSink() override {
        if (!finished_) finish();
    }
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override {
        ++rows_;
        batch_.rows.push_back(std::move(f));
        if (batch_.rows.size() == batch_rows_) hand_over(false);
    }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        table::PoiFields f;
        f.text = batch_.text.keep(name, phone, memo);
        f.lon = lon;
        f.lat = lat;
        add(std::move(f));
    }
    void progress(std::uint64_t done, std::uint64_t) override {
        in_.release_before(done);
        if (while_reading) while_reading(done);
    }
    // Writes what is left, with the end of the file, and waits for the
    // writer; returns what the writing ended with.
    Status finish() {
        hand_over(true);
        writer_.join();
        finished_ = true;
        return error_;
    }
    std::uint64_t rows() const { return rows_; }
    std::function<void(std::uint64_t)> while_reading;

  private:
    static constexpr std::size_t kInFlight = 2;

    // Rows and the texts they point into; `last` ends the file.
    struct Batch {
        std::vector<table::PoiFields> rows;
        table::TextArena text;
        bool last = false;
    };

    void hand_over(bool last) {
        if (!threaded_) {
            batch_.last = last;
            if (error_.ok()) write_batch(batch_, list_);
            batch_.rows.clear();
            batch_.text.clear();
            return;
        }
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
        if (reuse.rows.capacity() < batch_rows_) reuse.rows.reserve(batch_rows_);
        reuse.last = false;
        batch_ = std::move(reuse);
    }

    // Formats and writes one batch: the head of the file with the first, its
    // end with the last.
    void write_batch(const Batch& b, RowList& list) {
        list.clear();
        for (const auto& f : b.rows) list.push_back(&f);
        ctx_.write_head = first_;
        ctx_.write_tail = b.last;
        first_ = false;
        error_ = write_rows(format_, list, ctx_, out_);
    }

    // The writer thread.
    void write_loop() {
        RowList list;
        list.reserve(batch_rows_);
        for (;;) {
            Batch b;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [this] { return !ready_.empty(); });
                b = std::move(ready_.front());
                ready_.pop_front();
            }
            space_.notify_one();
            if (error_.ok()) write_batch(b, list);
            const bool last = b.last;
            {
                std::lock_guard lock(mutex_);
                if (!error_.ok()) failed_ = true;
                spare_.push_back(std::move(b));
            }
            if (last) return;
        }
    }

    Format format_;
    WriteContext& ctx_;    // used by the writer thread until finish()
    base::ByteSink& out_;  // likewise
    MappedInput& in_;
    const std::size_t batch_rows_;
    Batch batch_;  // being filled by the reader
    std::uint64_t rows_ = 0;
    std::mutex mutex_;
    std::condition_variable work_;   // a batch is ready
    std::condition_variable space_;  // a batch was taken
    std::deque<Batch> ready_;
    std::vector<Batch> spare_;  // written batches, for reuse
    bool failed_ = false;
    bool first_ = true;  // the writer's: the next batch starts the file
    Status error_;       // the writer's; read by the reader only after join
    RowList list_;       // the reading thread's, when it writes itself
    bool threaded_ = false;
    bool finished_ = false;
    base::HelperThread writer_;  // last: joined before the rest goes
};

ReadContext open_context(Format format, const FormatOptions& options, DocumentFormatState& state,
                         const MappedInput& input) {
    ReadContext ctx;
    ctx.mode = Mode::Open;
    ctx.format = format;
    ctx.state = &state;
    ctx.options = options;
    ctx.done_with = [&input](std::uint64_t from, std::uint64_t to) {
        input.release_range(from, to);
    };
    return ctx;
}

// A file that shrank while it was read was read to its end over zeros: its
// rows are not the file's, and the read error is reported instead.
Status read_error_if_damaged(const MappedInput& input, Status read) {
    return input.damaged() ? Status::message(str::kMsgCannotReadFile) : read;
}

template <class Sink>
Status read_into(const fs::path& path, Format format, const FormatOptions& options,
                 DocumentFormatState& state, FileReadSink<Sink>& sink, ReadOutcome* outcome,
                 const std::function<void(std::uint64_t)>& while_reading = nullptr) {
    MappedInput input;
    if (int m = input.open(path); m != 0) return Status::message(m);
    sink.release = [&input, &while_reading](std::uint64_t done) {
        input.release_before(done);
        if (while_reading) while_reading(done);
    };
    // Room for the rows a file of this size is likely to hold: only address
    // space until used, and growing the array would copy it.
    sink.expect_rows(std::min<std::size_t>(input.bytes().size() / 64, std::size_t{1} << 24));
    ReadContext ctx = open_context(format, options, state, input);
    const Status m = read_error_if_damaged(input, read_image(format, input.bytes(), ctx, sink));
    sink.release = nullptr;
    if (outcome) *outcome = ReadOutcome{ctx.format, ctx.nameless};
    return m;
}

ConvertResult failed(ConvertResult r, Status message, bool input) {
    r.message = message;
    r.input_error = input;
    return r;
}

// A conversion whose output is complete and on disk: the result, given to
// the caller's hook before what the conversion holds is freed.
ConvertResult written(ConvertResult r, const ConvertOptions& options) {
    r.rows_written = r.rows_read - r.left_out;
    r.written = true;
    if (options.when_written) options.when_written(r);
    return r;
}

// The end of a conversion whose rows were all read: the output written by
// `produce`.
ConvertResult write_out(ConvertResult r, const fs::path& out, const ConvertOptions& options,
                        const WriteContext& ctx,
                        const std::function<int(base::ByteSink&)>& produce) {
    if (options.skip_empty && r.rows_read == 0) return r;
    const base::AtomicWriteResult w = base::write_file_atomic(out, produce);
    r.left_out = ctx.left_out;
    r.replaced = ctx.replaced;
    if (w.message != 0) return failed(r, Status::message(w.message), false);
    return written(r, options);
}

ConvertResult convert_streamed(const fs::path& in, Format in_format, const fs::path& out,
                               Format out_format, const ConvertOptions& options,
                               DocumentFormatState& state, WriteContext& ctx) {
    ConvertResult r;
    r.strategy = Strategy::Stream;
    MappedInput input;
    if (int m = input.open(in); m != 0) return failed(r, Status::message(m), true);
    Status read_error;
    const base::AtomicWriteResult w = base::write_file_atomic(out, [&](base::ByteSink& sink) {
        StreamingSink stream(out_format, ctx, sink, input, options.batch_rows,
                             options.writer_thread);
        stream.while_reading = options.while_reading;
        ReadContext rctx = open_context(in_format, options.format, state, input);
        read_error =
            read_error_if_damaged(input, read_image(in_format, input.bytes(), rctx, stream));
        r.rows_read = stream.rows();
        r.nameless = rctx.nameless;
        if (!read_error.ok()) return read_error.message_id();
        return stream.finish().message_id();
    });
    r.left_out = ctx.left_out;
    r.replaced = ctx.replaced;
    if (!read_error.ok()) return failed(r, read_error, true);
    if (w.message != 0) return failed(r, Status::message(w.message), false);
    return written(r, options);
}

ConvertResult convert_to_ov2_records(const fs::path& in, Format in_format, const fs::path& out,
                                     const ConvertOptions& options, DocumentFormatState& state,
                                     WriteContext& ctx, base::FileUi& ui) {
    ConvertResult r;
    r.strategy = Strategy::Ov2Records;
    // Every reader but the OV2 one leaves the table kind and coded-record
    // flag that choose the record type as they are, so the records are made
    // for the state as it is now.
    FileReadSink<Ov2RecordSink> records(options.show_progress ? &ui : nullptr, state);
    ReadOutcome found;
    if (Status m =
            read_into(in, in_format, options.format, state, records, &found, options.while_reading);
        !m.ok())
        return failed(r, m, true);
    r.rows_read = records.size();
    r.nameless = found.nameless;
    return write_out(r, out, options, ctx, [&](base::ByteSink& sink) {
        return write_ov2_records(records, ctx, sink).message_id();
    });
}

ConvertResult convert_kept(const fs::path& in, Format in_format, const fs::path& out,
                           Format out_format, const ConvertOptions& options,
                           DocumentFormatState& state, WriteContext& ctx, base::FileUi& ui) {
    ConvertResult r;
    r.strategy = Strategy::KeepAll;
    FileRows rows(options.show_progress ? &ui : nullptr);
    ReadOutcome found;
    if (Status m =
            read_into(in, in_format, options.format, state, rows, &found, options.while_reading);
        !m.ok())
        return failed(r, m, true);
    r.rows_read = rows.rows.size();
    r.nameless = found.nameless;
    RowList list;
    list.reserve(rows.rows.size());
    for (const auto& f : rows.rows) list.push_back(&f);
    return write_out(r, out, options, ctx, [&](base::ByteSink& sink) {
        return write_rows(out_format, list, ctx, sink).message_id();
    });
}

}  // namespace

ConvertResult convert_file(const fs::path& in, Format in_format, const fs::path& out,
                           Format out_format, const ConvertOptions& options, base::FileUi& ui) {
    DocumentFormatState state;
    WriteContext ctx;
    ctx.mode = Mode::Save;
    ctx.format = out_format;
    ctx.state = &state;
    ctx.options = options.format;
    if (out_format != kOv2 && !options.skip_empty)
        return convert_streamed(in, in_format, out, out_format, options, state, ctx);
    // OV2 records are made as the rows are read (on both threads of a large
    // KML or GPX file) and are the only copy kept of them.
    if (out_format == kOv2 && in_format != kOv2)
        return convert_to_ov2_records(in, in_format, out, options, state, ctx, ui);
    return convert_kept(in, in_format, out, out_format, options, state, ctx, ui);
}

Status read_file(const fs::path& path, Format format, const FormatOptions& options,
                 DocumentFormatState& state, FileRows& rows, ReadOutcome* outcome) {
    return read_into(path, format, options, state, rows, outcome);
}

}  // namespace orv::formats
