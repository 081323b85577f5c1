// The OV2 writer: builds the records of the rows and writes them, either
// one after the other or in the order of the skipper plan (formats/ov2_plan.h),
// the records being built on two threads while this one writes.
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include "base/helper_thread.h"
#include "base/string_ids.h"
#include "formats/ov2.h"
#include "formats/ov2_build.h"
#include "formats/ov2_plan.h"
#include "formats/ov2_records.h"

namespace orv::formats {

namespace {

using namespace ov2;
using table::kNoCoord;
using table::TableKind;

// A growable byte buffer written through raw pointers.
class ByteBuffer {
  public:
    char* room(std::size_t n) {
        if (len_ + n > data_.size()) data_.resize(std::max(data_.size() * 2, len_ + n));
        return data_.data() + len_;
    }
    void grow(std::size_t n) { len_ += n; }
    std::size_t size() const { return len_; }
    char* at(std::size_t pos) { return data_.data() + pos; }
    void clear() { len_ = 0; }
    void reserve(std::size_t n) { data_.resize(std::max(data_.size(), n)); }

  private:
    std::vector<char> data_;
    std::size_t len_ = 0;
};

// Calls the progress callback when the percentage of rows written changes.
class WriteProgress {
  public:
    WriteProgress(const WriteContext& ctx, std::uint64_t total)
        : ctx_(ctx), total_(total), next_(ctx.progress && total > 0 ? 1 : UINT64_MAX) {}
    void row_done(std::uint64_t done) {
        if (done < next_) return;
        const std::uint64_t pct = done * 100 / total_;
        ctx_.progress(done, total_);
        // The first row count with a higher percentage.
        next_ = ((pct + 1) * total_ + 99) / 100;
    }

  private:
    const WriteContext& ctx_;
    std::uint64_t total_;
    std::uint64_t next_;
};

// Bytes out in chunks of about 1 MiB; remembers the first failed write.
class ChunkWriter {
  public:
    static constexpr std::size_t kChunk = 1 << 20;
    explicit ChunkWriter(base::ByteSink& out) : out_(out) {}
    // Room for n bytes (at most kMaxRecord) at the end of the chunk.
    char* room(std::size_t n) {
        if (buf_.size() + n > kChunk) flush();
        return buf_.room(n);
    }
    void grow(std::size_t n) { buf_.grow(n); }
    void put(const char* data, std::size_t n) {
        while (n > 0) {
            const std::size_t part = std::min(n, kMaxRecord);
            std::memcpy(room(part), data, part);
            grow(part);
            data += part;
            n -= part;
        }
    }
    bool ok() const { return ok_; }
    // False when any write failed; nothing more is written after a failure.
    bool finish() {
        flush();
        return ok_;
    }

  private:
    void flush() {
        if (ok_ && buf_.size() > 0) ok_ = out_.write(buf_.at(0), buf_.size());
        buf_.clear();
    }
    base::ByteSink& out_;
    ByteBuffer buf_;
    bool ok_ = true;
};

void write_skipper(char* p, std::uint64_t length, const Box& box) {
    p[0] = static_cast<char>(kSkipper);
    wr32(p + 1, static_cast<std::uint32_t>(length));
    wr32(p + 5, static_cast<std::uint32_t>(box.east));
    wr32(p + 9, static_cast<std::uint32_t>(box.north));
    wr32(p + 13, static_cast<std::uint32_t>(box.west));
    wr32(p + 17, static_cast<std::uint32_t>(box.south));
}

// The rows an Ov2Writer writes, as table rows: each record is built when
// it is measured and when it is written.
class TableRows {
  public:
    explicit TableRows(const RowList& rows) : rows_(rows) {}
    std::size_t size() const { return rows_.size(); }
    std::int32_t lon(std::size_t i) const { return rows_[i]->lon; }
    std::int32_t lat(std::size_t i) const { return rows_[i]->lat; }
    std::size_t record_size(std::size_t i, RecordBuilder& builder) const {
        return builder.size(*rows_[i]);
    }
    std::size_t put(std::size_t i, RecordBuilder& builder, char* out) const {
        return builder.build(*rows_[i], out);
    }
    // What the skipper plan needs of the rows, when known beforehand.
    const Point* points() const { return nullptr; }
    const std::uint16_t* record_sizes() const { return nullptr; }
    const CellExtent* cell_extent() const { return nullptr; }
    // Fetching ahead of rows met out of order: `far` rows ahead the row
    // pointer, `middle` the row, `near` its text.
    static constexpr std::size_t kFar = 24, kMiddle = 16, kNear = 8;
    void fetch_far(std::size_t i) const { __builtin_prefetch(&rows_[i]); }
    void fetch_middle(std::size_t i) const { __builtin_prefetch(rows_[i]); }
    void fetch_near(std::size_t i) const {
        const table::RowText& text = rows_[i]->text;
        __builtin_prefetch(text.name().data());
        __builtin_prefetch(text.memo().data());
    }

  private:
    const RowList& rows_;
};

// The rows an Ov2Writer writes, as records built beforehand.
class BuiltRows {
  public:
    explicit BuiltRows(const Ov2RecordSink::Impl& records) : r_(records) {}
    std::size_t size() const { return r_.records.size(); }
    std::int32_t lon(std::size_t i) const { return r_.points[i].lon; }
    std::int32_t lat(std::size_t i) const { return r_.points[i].lat; }
    std::size_t record_size(std::size_t i, RecordBuilder&) const { return r_.sizes[i]; }
    std::size_t put(std::size_t i, RecordBuilder&, char* out) const {
        const std::size_t n = r_.sizes[i];
        std::memcpy(out, r_.records[i], n);
        return n;
    }
    const Point* points() const { return r_.points.data(); }
    const std::uint16_t* record_sizes() const { return r_.sizes.data(); }
    const CellExtent* cell_extent() const { return &r_.extent; }
    static constexpr std::size_t kFar = 16, kMiddle = 8, kNear = 0;
    void fetch_far(std::size_t i) const { __builtin_prefetch(&r_.records[i]); }
    void fetch_middle(std::size_t i) const {
        const char* p = r_.records[i];
        __builtin_prefetch(p);
        __builtin_prefetch(p + 64);
    }
    void fetch_near(std::size_t) const {}

  private:
    const Ov2RecordSink::Impl& r_;
};

// A run of the blocks under the root, built and written as one piece.
struct Job {
    SkipperPlan::Range range;
    std::uint64_t bytes = 0, rows = 0;
};
constexpr std::uint64_t kJobBytes = 1 << 20;

// The jobs of one part of the blocks under the root (the written clusters,
// or the free cells), listed block by block. (Aligned apart: the two parts
// are listed on two threads at once.)
class alignas(64) JobList {
  public:
    JobList(std::size_t clusters_from, std::size_t cells_from)
        : job_{SkipperPlan::Range{clusters_from, clusters_from, cells_from, cells_from}} {}
    // Adds a block to the job being listed, which ends once large enough;
    // the next one starts at next_cluster and next_cell.
    void add(std::uint64_t bytes, std::uint64_t rows, std::size_t next_cluster,
             std::size_t next_cell) {
        job_.bytes += bytes;
        job_.rows += rows;
        if (job_.bytes >= kJobBytes) {
            job_.range.clusters_to = next_cluster;
            job_.range.cells_to = next_cell;
            jobs.push_back(job_);
            job_ = Job{SkipperPlan::Range{next_cluster, next_cluster, next_cell, next_cell}};
        }
    }
    void finish(std::size_t clusters_to, std::size_t cells_to) {
        job_.range.clusters_to = clusters_to;
        job_.range.cells_to = cells_to;
        if (job_.bytes > 0) jobs.push_back(job_);
    }
    std::vector<Job> jobs;

  private:
    Job job_;
};

// The blocks under the root in jobs of about a mebibyte: the written
// clusters' jobs, then the free cells'. The two parts are listed at once
// for a large table.
std::vector<Job> list_jobs(const SkipperPlan& plan) {
    const std::size_t nl = plan.clusters.size();
    JobList in_clusters(0, 0), in_cells(nl, 0);
    auto list_clusters = [&] {
        for (std::size_t k = 0; k < nl; ++k) {
            const SkipperPlan::Cluster& cl = plan.clusters[k];
            if (cl.written()) in_clusters.add(cl.bytes, cl.rows, k + 1, 0);
        }
        in_clusters.finish(nl, 0);
    };
    auto list_cells = [&] {
        for (std::size_t k = 0; k < plan.cells.size(); ++k) {
            const SkipperPlan::Cell& c = plan.cells[k];
            if (c.cluster < 0) in_cells.add(plan.cell_bytes[k], c.count, nl, k + 1);
        }
        in_cells.finish(nl, plan.cells.size());
    };
    if (plan.cells.size() < kTwoThreadRows) {
        list_clusters();
        list_cells();
    } else {
        base::run_both(list_clusters, list_cells);
    }
    std::vector<Job> jobs = std::move(in_clusters.jobs);
    jobs.insert(jobs.end(), in_cells.jobs.begin(), in_cells.jobs.end());
    return jobs;
}

// Which jobs are built, taken and written, for the two threads that build
// them and the one that writes them in order. Job j is built in slot
// j % kSlots, so it is taken only once job j - kSlots is written.
class JobSlots {
  public:
    static constexpr std::size_t kSlots = 6;
    explicit JobSlots(std::size_t jobs) : jobs_(jobs), built_(jobs, 0) {}

    // For the helper: the next job to build, once one can be taken; none
    // once every job is taken or on stop().
    std::optional<std::size_t> take() {
        std::unique_lock lock(m_);
        cv_.wait(lock, [&] { return stop_ || next_ >= jobs_ || takeable(); });
        if (stop_ || next_ >= jobs_) return std::nullopt;
        return next_++;
    }
    // For the writing thread: none once job j is built, else a job to build
    // meanwhile (waiting for either).
    std::optional<std::size_t> take_until_built(std::size_t j) {
        std::unique_lock lock(m_);
        for (;;) {
            if (built_[j]) return std::nullopt;
            if (takeable()) return next_++;
            cv_.wait(lock, [&] { return built_[j] || takeable(); });
        }
    }
    void built(std::size_t j) {
        set([&] { built_[j] = 1; });
    }
    void written(std::size_t count) {
        set([&] { written_ = count; });
    }
    void stop() {
        set([&] { stop_ = true; });
    }

  private:
    bool takeable() const { return next_ < jobs_ && next_ < written_ + kSlots; }
    template <class Change>
    void set(Change change) {
        {
            std::lock_guard lock(m_);
            change();
        }
        cv_.notify_all();
    }

    const std::size_t jobs_;
    std::mutex m_;
    std::condition_variable cv_;
    // Under m_:
    std::vector<char> built_;
    std::size_t next_ = 0;     // the next job to take
    std::size_t written_ = 0;  // jobs written
    bool stop_ = false;
};

template <class Rows>
class Ov2Writer {
  public:
    Ov2Writer(const Rows& rows, RecordKind kind, WriteContext& ctx, base::ByteSink& out)
        : rows_(rows),
          ctx_(ctx),
          out_(out),
          state_(ctx.state != nullptr ? *ctx.state : local_state_),
          builder_(kind),
          progress_(ctx, rows.size()) {}

    int run() {
        bool all_coords = rows_.size() > 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_.lon(i) == kNoCoord || rows_.lat(i) == kNoCoord) {
                all_coords = false;
                break;
            }
        }
        const std::optional<FileStamp> stamp = stamp_to_write();
        const int rc = ctx_.options.optimise && all_coords ? with_skippers(stamp) : plain(stamp);
        ctx_.replaced += builder_.replaced();
        return rc;
    }

  private:
    std::optional<FileStamp> stamp_to_write() {
        if (state_.kind == TableKind::SpeedCamera) {
            if (state_.stamp && stamp_valid(*state_.stamp, kStampCheckCamera)) return state_.stamp;
            return kDefaultCameraStamp;
        }
        if (!ctx_.options.signal_mark) return std::nullopt;
        if (state_.stamp && stamp_valid(*state_.stamp, kStampCheckOrdinary)) return state_.stamp;
        state_.stamp = make_fresh_stamp(ctx_.random_byte);
        return state_.stamp;
    }

    int plain(const std::optional<FileStamp>& stamp) {
        ChunkWriter out(out_);
        if (stamp) out.put(reinterpret_cast<const char*>(stamp->data()), kStampSize);
        std::uint64_t done = 0;
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            out.grow(rows_.put(i, builder_, out.room(kMaxRecord)));
            if (!out.ok()) return str::kMsgDiskError;  // stop at the first failed write
            progress_.row_done(++done);
        }
        return out.finish() ? kOk : str::kMsgDiskError;
    }

    // ---- writing with skippers ----

    // The skippers' lengths are known before what they hold, so the file is
    // written front to back without being held in memory: the stamp and the
    // root skipper first, then the blocks under the root, job by job.
    int with_skippers(const std::optional<FileStamp>& stamp) {
        const SkipperPlan plan = make_plan();
        char head[kStampSize + kSkipperSize];
        std::size_t len = 0;
        if (stamp) {
            std::memcpy(head, stamp->data(), kStampSize);
            len = kStampSize;
        }
        if (plan.root) {
            write_skipper(head + len, plan.root_bytes, plan.root_box);
            len += kSkipperSize;
        }
        if (len > 0 && !out_.write(head, len)) return str::kMsgDiskError;
        return write_jobs(plan, list_jobs(plan));
    }

    // The plan from the rows' points and record sizes: known beforehand for
    // records made while reading, else taken here.
    SkipperPlan make_plan() {
        if (rows_.points() != nullptr) {
            return plan_skippers(std::span<const Point>(rows_.points(), rows_.size()),
                                 rows_.record_sizes(), rows_.cell_extent());
        }
        SkipperPlan plan = measured_cells();
        finish_plan(plan);
        return plan;
    }

    // The rows' points and record sizes, taken in table order (a large table
    // in two halves at once, each with a builder of its own), filed into the
    // plan's cells; they are given back before the rest of the plan is made.
    SkipperPlan measured_cells() {
        const std::size_t n = rows_.size();
        Array<Point> points(n);
        Array<std::uint16_t> sizes(n);
        static_assert(kMaxRecord <= UINT16_MAX);
        // (The extent is kept in locals and stored at the end: two threads
        // updating neighbouring memory for every row would slow each other.)
        auto measure = [&](std::size_t from, std::size_t to, RecordBuilder& builder,
                           CellExtent& out) {
            CellExtent e;
            for (std::size_t i = from; i < to; ++i) {
                if (i + 8 < to) rows_.fetch_middle(i + 8);
                sizes[i] = static_cast<std::uint16_t>(rows_.record_size(i, builder));
                points[i] = Point{rows_.lon(i), rows_.lat(i)};
                e.widen(points[i].lon, points[i].lat);
            }
            out = e;
        };
        CellExtent e, second;
        if (n < kTwoThreadRows) {
            measure(0, n, builder_, e);
        } else {
            RecordBuilder other = builder_;
            base::run_both([&] { measure(0, n / 2, builder_, e); },
                           [&] { measure(n / 2, n, other, second); });
            e.widen(second);
        }
        return plan_cells(points, sizes.data(), &e);
    }

    // Builds the bytes of a job at `out` (room for job.bytes and one more
    // record); returns the end. `order` is room for the rows of the job.
    char* build_job(const SkipperPlan& plan, const Job& job, RecordBuilder& builder,
                    std::vector<std::uint32_t>& order, char* out) const {
        // The rows in the order they are written, first: cell order jumps
        // around the table, so rows are fetched a few ahead of their turn.
        order.clear();
        plan.walk(
            job.range, [](std::uint64_t, const Box&) {},
            [&](const std::uint32_t* rows, std::uint32_t count) {
                order.insert(order.end(), rows, rows + count);
            });
        std::size_t pos = 0;
        const std::size_t n = order.size();
        auto skipper = [&](std::uint64_t bytes, const Box& box) {
            write_skipper(out, bytes, box);
            out += kSkipperSize;
        };
        auto records = [&](const std::uint32_t*, std::uint32_t count) {
            for (std::uint32_t i = 0; i < count; ++i, ++pos) {
                // The row pointer, the row and its text, in stages. (Kept in
                // the loop: a helper holding only prefetches may be dropped
                // by the compiler as having no effect.)
                if (pos + Rows::kFar < n) rows_.fetch_far(order[pos + Rows::kFar]);
                if (pos + Rows::kMiddle < n) rows_.fetch_middle(order[pos + Rows::kMiddle]);
                if (Rows::kNear > 0 && pos + Rows::kNear < n)
                    rows_.fetch_near(order[pos + Rows::kNear]);
                out += rows_.put(order[pos], builder, out);
            }
        };
        plan.walk(job.range, skipper, records);
        return out;
    }

    // Builds the jobs on this thread and a helper, whichever is free taking
    // the next job, and writes them here in order.
    int write_jobs(const SkipperPlan& plan, const std::vector<Job>& jobs) {
        JobSlots slots(jobs.size());
        Array<char> bufs[JobSlots::kSlots];
        auto build = [&](std::size_t j, RecordBuilder& builder, std::vector<std::uint32_t>& order) {
            Array<char>& buf = bufs[j % JobSlots::kSlots];
            buf.resize(jobs[j].bytes + kMaxRecord);
            build_job(plan, jobs[j], builder, order, buf.data());
            slots.built(j);
        };
        RecordBuilder helper_builder = builder_;
        helper_builder.clear_replaced();
        base::HelperThread helper;
        if (jobs.size() > 1) {
            // Without a thread to be had, this one builds every job.
            helper.start([&] {
                std::vector<std::uint32_t> order;
                while (const std::optional<std::size_t> j = slots.take())
                    build(*j, helper_builder, order);
            });
        }
        int rc = kOk;
        std::uint64_t done = 0;
        std::vector<std::uint32_t> order;
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            // Until job j is built, build whatever can be taken, else wait.
            while (const std::optional<std::size_t> mine = slots.take_until_built(j))
                build(*mine, builder_, order);
            if (!out_.write(bufs[j % JobSlots::kSlots].data(), jobs[j].bytes)) {
                rc = str::kMsgDiskError;
                break;
            }
            slots.written(j + 1);
            done += jobs[j].rows;
            progress_.row_done(done);
        }
        if (helper.started()) {
            slots.stop();
            helper.join();
        }
        ctx_.replaced += helper_builder.replaced();
        return rc;
    }

    const Rows& rows_;
    WriteContext& ctx_;
    base::ByteSink& out_;
    DocumentFormatState local_state_;
    DocumentFormatState& state_;
    RecordBuilder builder_;
    WriteProgress progress_;
};

}  // namespace

Status write_ov2(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const DocumentFormatState state;
    const TableRows table_rows(rows);
    return Status::message(
        Ov2Writer<TableRows>(table_rows, record_kind(ctx.state ? *ctx.state : state), ctx, out)
            .run());
}

Status write_ov2_records(const Ov2RecordSink& records, WriteContext& ctx, base::ByteSink& out) {
    const BuiltRows rows(*records.impl_);
    const int rc = Ov2Writer<BuiltRows>(rows, records.impl_->builder.kind(), ctx, out).run();
    // The records were built (and their characters replaced) as rows came.
    ctx.replaced += records.impl_->replaced();
    return Status::message(rc);
}

}  // namespace orv::formats
