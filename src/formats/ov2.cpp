#include "formats/ov2.h"
#include "formats/ov2_records.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>


#include "base/helper_thread.h"
#include "base/string_ids.h"
#include "base/text_scan.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "table/field_cleaner.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

namespace orv::formats {

namespace {

using namespace ov2;
namespace scan = base::scan;
using table::kNoCoord;
using table::TableKind;

// Grid of the skipper writer: cells of 0.05 degree, clusters of cells whose
// boxes come within 0.1 degree of each other.
constexpr std::int64_t kCellSize = 5000;
constexpr std::int64_t kClusterReach = 10000;

// ---------------------------------------------------------------------------
// Small text helpers

// Reads an integer the way a C "atoi" does: leading blanks, an optional
// sign, then digits; anything else ends the number; no digits give 0. The
// value saturates at the int32 range.
std::int64_t leading_integer(std::u16string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), std::int64_t{1} << 32);
    }
    v = negative ? -v : v;
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

// ---------------------------------------------------------------------------
// Record builders

enum class RecordKind { Simple, Coded, Camera };

// What a record is made of: a row's texts and coordinates.
struct RecordFields {
    std::u16string_view name, phone, memo;
    std::int32_t lon, lat;
};

RecordFields fields_of(const table::PoiFields& row) {
    return RecordFields{row.text.name(), row.text.phone(), row.text.memo(), row.lon, row.lat};
}

class RecordBuilder {
  public:
    explicit RecordBuilder(RecordKind kind) : kind_(kind) {
        if (kind_ == RecordKind::Camera) {
            for (int i = 0; i < table::kCameraKinds; ++i)
                camera_texts_[i] = table::camera_kind_text(i);
        }
    }

    // Builds the record of a row at out (room for kMaxRecord bytes) and
    // returns its length.
    std::size_t build(const table::PoiFields& row, char* out) { return build(fields_of(row), out); }
    std::size_t build(const RecordFields& row, char* out) {
        switch (kind_) {
            case RecordKind::Camera:
                return camera(row, out);
            case RecordKind::Coded:
                return coded(row, out);
            case RecordKind::Simple:
                break;
        }
        return simple(row, out);
    }

    // The length of the record build() makes for the row.
    std::size_t size(const table::PoiFields& row) { return size(fields_of(row)); }
    std::size_t size(const RecordFields& row) {
        if (kind_ != RecordKind::Simple) return build(row, scratch_.data());
        const std::u16string_view name = cut(row.name, table::kMaxNameChars);
        const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
        const std::u16string_view memo = cut(row.memo, table::kMaxMemoChars);
        const bool wide = scan::any_above_latin1(name);
        // Narrow: the bytes and '>' before a phone; wide: ">>", then two
        // bytes a character. Then the terminator and the 16-bit memo.
        const std::size_t unit = wide ? 2 : 1;
        std::size_t len = kSimpleHeader + (wide ? 2 : 0) + unit * name.size();
        if (!phone.empty()) len += unit * (1 + phone.size());
        return len + 1 + 2 * memo.size();
    }

    RecordKind kind() const { return kind_; }

  private:
    static std::u16string_view cut(std::u16string_view s, std::size_t n) {
        return s.substr(0, std::min(s.size(), n));
    }

    std::size_t simple(const RecordFields& row, char* out) const {
        const std::u16string_view name = cut(row.name, table::kMaxNameChars);
        const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
        const std::u16string_view memo = cut(row.memo, table::kMaxMemoChars);
        char* p = out + kSimpleHeader;
        const bool wide = scan::any_above_latin1(name);
        if (!wide) {
            p = scan::narrow_latin1(name, p);
            if (!phone.empty()) {
                *p++ = '>';
                p = scan::narrow_latin1(phone, p);
            }
        } else {
            *p++ = '>';
            *p++ = '>';
            auto put = [&p, this](char16_t c) {
                wr16(p, chars_.encode(c));
                p += 2;
            };
            for (char16_t c : name) put(c);
            if (!phone.empty()) {
                put(u'>');
                for (char16_t c : phone) put(c);
            }
        }
        *p++ = '\0';
        p = scan::store_utf16le(memo, p);
        const std::size_t len = static_cast<std::size_t>(p - out);
        out[0] = static_cast<char>(kSimple);
        wr32(out + 1, static_cast<std::uint32_t>(len));
        wr32(out + 5, static_cast<std::uint32_t>(row.lon));
        wr32(out + 9, static_cast<std::uint32_t>(row.lat));
        return len;
    }

    std::size_t coded(const RecordFields& row, char* out) const {
        const std::u16string_view name = cut(row.name, table::kMaxNameChars);
        const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
        const std::u16string_view memo = row.memo;
        out[0] = static_cast<char>(kCoded);
        wr32(out + 2, static_cast<std::uint32_t>(row.lon));
        wr32(out + 6, static_cast<std::uint32_t>(row.lat));
        char* p;
        std::size_t b;
        if (!memo.empty()) {
            out[10] = 6;
            const auto number = static_cast<std::uint32_t>(leading_integer(memo));
            out[11] = static_cast<char>(number & 0xFF);
            out[12] = static_cast<char>((number >> 8) & 0xFF);
            out[13] = static_cast<char>((number >> 16) & 0xFF);
            p = out + 14;
            b = 3;
        } else {
            out[10] = 5;
            out[11] = 1;
            p = out + 12;
            b = 1;
        }
        std::size_t n = 0;
        auto put = [&](char16_t c) {
            if (n == kMaxCodedChars) return;
            wr16(p, chars_.encode(c));
            p += 2;
            b += 2;
            ++n;
        };
        for (char16_t c : name) put(c);
        if (!phone.empty()) {
            put(u'>');
            for (char16_t c : phone) put(c);
        }
        // A coded record is at least 16 bytes long; a one-character name
        // without memo would make 14. A NUL character fills the gap (the
        // reader drops control characters from names).
        while (11 + b < kMinCoded) {
            wr16(p, chars_.encode(u'\0'));
            p += 2;
            b += 2;
        }
        out[1] = static_cast<char>(b);
        return 11 + b;
    }

    std::size_t camera(const RecordFields& row, char* out) const {
        const std::u16string_view memo = row.memo;
        int kind = kOtherCameraKind;
        if (!memo.empty()) {
            int index = -1;
            for (int i = 0; i < table::kCameraKinds && index < 0; ++i) {
                if (camera_texts_[i] == memo) index = i;
            }
            if (index < 0) index = table::camera_kind_index(memo);  // the other language
            if (index >= 0) kind = kFirstCameraKind + index;
        }
        const std::u16string_view phone = row.phone;
        std::int64_t speed = 12;  // 60 km/h when no limit is given
        if (!phone.empty()) {
            const std::int64_t n = leading_integer(phone);
            speed = n == 0 ? 0 : std::clamp<std::int64_t>(n, 20, 140) / 5;
        }
        out[0] = static_cast<char>(kCamera);
        out[1] = static_cast<char>(kind);
        wr32(out + 2, static_cast<std::uint32_t>(row.lon));
        wr32(out + 6, static_cast<std::uint32_t>(row.lat));
        out[10] = static_cast<char>(speed);
        return kCameraSize;
    }

    std::array<char, kMaxRecord> scratch_;  // records measured by building them
    RecordKind kind_;
    std::array<std::u16string, table::kCameraKinds> camera_texts_;
    const DeviceCharTables& chars_ = device_chars();
};

// ---------------------------------------------------------------------------
// Writer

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

struct Box {
    std::int64_t east = -18000000, north = -9000000, west = 18000000, south = 9000000;
    void widen(const Box& o) {
        east = std::max(east, o.east);
        north = std::max(north, o.north);
        west = std::min(west, o.west);
        south = std::min(south, o.south);
    }
};

void write_skipper(char* p, std::size_t length, const Box& box) {
    p[0] = static_cast<char>(kSkipper);
    wr32(p + 1, static_cast<std::uint32_t>(length));
    wr32(p + 5, static_cast<std::uint32_t>(box.east));
    wr32(p + 9, static_cast<std::uint32_t>(box.north));
    wr32(p + 13, static_cast<std::uint32_t>(box.west));
    wr32(p + 17, static_cast<std::uint32_t>(box.south));
}

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Vectors of this allocator leave new elements of trivial types
// uninitialised: the layout's large arrays are filled completely before
// they are read, and clearing them first would be one more pass over
// memory, on one thread.
template <class T>
struct NoInit : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoInit<U>;
    };
    NoInit() = default;
    template <class U>
    NoInit(const NoInit<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using Array = std::vector<T, NoInit<T>>;

using base::run_both;

// Tables from this many rows are laid out on two threads where that helps.
constexpr std::size_t kTwoThreadRows = 1 << 16;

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

// The grid squares (0.05-degree cells) that rows cover.
struct CellExtent {
    std::int64_t min_gx = std::numeric_limits<std::int64_t>::max(), max_gx = -min_gx;
    std::int64_t min_gy = min_gx, max_gy = max_gx;
    void widen(std::int32_t lon, std::int32_t lat) {
        const std::int64_t gx = floor_div(lon, kCellSize), gy = floor_div(lat, kCellSize);
        min_gx = std::min(min_gx, gx);
        max_gx = std::max(max_gx, gx);
        min_gy = std::min(min_gy, gy);
        max_gy = std::max(max_gy, gy);
    }
    void widen(const CellExtent& o) {
        min_gx = std::min(min_gx, o.min_gx);
        max_gx = std::max(max_gx, o.max_gx);
        min_gy = std::min(min_gy, o.min_gy);
        max_gy = std::max(max_gy, o.max_gy);
    }
};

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
    // Record sizes and the cells' extent, when known beforehand.
    const std::uint16_t* record_sizes() const { return nullptr; }
    const CellExtent* cell_extent() const { return nullptr; }
    // Fetching ahead of rows met out of order: `far` rows ahead the row
    // pointer, `middle` the row, `near` its text.
    static constexpr std::size_t kFar = 24, kMiddle = 16, kNear = 8;
    void fetch_far(std::size_t i) const { __builtin_prefetch(&rows_[i]); }
    void fetch_middle(std::size_t i) const { __builtin_prefetch(rows_[i]); }
    void fetch_coordinates(std::size_t i) const { __builtin_prefetch(rows_[i]); }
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
    std::size_t size() const;
    std::int32_t lon(std::size_t i) const;
    std::int32_t lat(std::size_t i) const;
    std::size_t record_size(std::size_t i, RecordBuilder&) const;
    std::size_t put(std::size_t i, RecordBuilder&, char* out) const;
    const std::uint16_t* record_sizes() const;
    const CellExtent* cell_extent() const;
    static constexpr std::size_t kFar = 16, kMiddle = 8, kNear = 0;
    void fetch_far(std::size_t i) const;
    void fetch_middle(std::size_t i) const;
    void fetch_near(std::size_t) const {}
    void fetch_coordinates(std::size_t i) const { fetch_far(i); }

  private:
    const Ov2RecordSink::Impl& r_;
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
        return ctx_.options.optimise && all_coords ? with_skippers(stamp) : plain(stamp);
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

    struct Cell {
        // (No default values: cells are made whole, in an array left
        // uninitialised until then.)
        std::int32_t west, east, south, north;  // extents of the cell's rows
        std::uint32_t first;                    // into cell_rows_
        std::uint32_t count;
        std::int32_t cluster;  // the cluster the cell is written in, -1 when free
        // The box written for the cell: one unit of margin on every side.
        Box box() const {
            return Box{std::int64_t{east} + 1, std::int64_t{north} + 1, std::int64_t{west} - 1,
                       std::int64_t{south} - 1};
        }
        bool own_skipper() const { return count >= 3; }
    };
    struct Cluster {
        std::uint32_t first;  // into members_
        std::uint32_t count;
        Box box;
        std::uint64_t rows = 0;
        bool written() const { return count > 2 || rows > 2; }
    };

    // Stable least-significant-digit radix sort of items by key(item),
    // which is at most max_key. Large arrays are sorted on two threads:
    // each counts and then places its half of every pass (the first half's
    // items of a digit go before the second half's, which keeps the sort
    // stable).
    template <typename Item, typename Key>
    static void radix_sort(Array<Item>& items, std::uint64_t max_key, Key key) {
        const int bits = std::max(1, static_cast<int>(std::bit_width(max_key)));
        const int passes = (bits + 12) / 13;
        const int digit = (bits + passes - 1) / passes;
        const std::size_t radix = std::size_t{1} << digit;
        const std::uint64_t mask = radix - 1;
        const std::size_t n = items.size();
        const bool two = n >= kTwoThreadRows;
        const std::size_t half = two ? n / 2 : n;
        Array<Item> other(n);
        std::vector<std::size_t> first_count(radix), second_count(radix);
        for (int p = 0; p < passes; ++p) {
            const int shift = p * digit;
            auto count = [&](std::size_t from, std::size_t to, std::vector<std::size_t>& c) {
                std::fill(c.begin(), c.end(), 0);
                for (std::size_t i = from; i < to; ++i) ++c[(key(items[i]) >> shift) & mask];
            };
            if (two) {
                run_both([&] { count(0, half, first_count); },
                         [&] { count(half, n, second_count); });
            } else {
                count(0, n, first_count);
                std::fill(second_count.begin(), second_count.end(), 0);
            }
            // A digit that is the same for every item changes nothing.
            bool same = false;
            for (std::size_t d = 0; d < radix && !same; ++d)
                same = first_count[d] + second_count[d] == n;
            if (same) continue;
            std::size_t sum = 0;
            for (std::size_t d = 0; d < radix; ++d) {
                const std::size_t a = first_count[d], b = second_count[d];
                first_count[d] = sum;
                second_count[d] = sum + a;
                sum += a + b;
            }
            auto place = [&](std::size_t from, std::size_t to, std::vector<std::size_t>& at) {
                for (std::size_t i = from; i < to; ++i)
                    other[at[(key(items[i]) >> shift) & mask]++] = items[i];
            };
            if (two) {
                run_both([&] { place(0, half, first_count); },
                         [&] { place(half, n, second_count); });
            } else {
                place(0, n, first_count);
            }
            items.swap(other);
        }
    }

    // Files every row into its 0.05-degree cell. Cells are numbered in the
    // order their first row appears, and each keeps its rows in table
    // order. Rows are sorted by cell, and cells by their first row, with
    // stable radix sorts. The record sizes are taken here, in table order,
    // so that the cells' byte counts need no second visit to the rows.
    void make_cells() {
        const std::size_t n = rows_.size();
        struct Item {
            std::uint32_t key;  // the cell key, when every key fits 32 bits
            std::uint32_t row;
        };
        static_assert(kMaxRecord <= UINT16_MAX);
        // The rows' record sizes and the grid squares they cover: known
        // beforehand for records made while reading, else taken here.
        Array<std::uint16_t> own_sizes;
        const std::uint16_t* sizes = rows_.record_sizes();
        Array<Item> items(n);
        using Extent = CellExtent;
        // (The extent is kept in locals and stored at the end: two threads
        // updating neighbouring memory for every row would slow each other.)
        auto first_pass = [&](std::size_t from, std::size_t to, RecordBuilder& builder,
                              Extent& out) {
            Extent e;
            for (std::size_t i = from; i < to; ++i) {
                if (i + 8 < to) rows_.fetch_middle(i + 8);
                own_sizes[i] = static_cast<std::uint16_t>(rows_.record_size(i, builder));
                e.widen(rows_.lon(i), rows_.lat(i));
            }
            out = e;
        };
        Extent e, second;
        if (sizes != nullptr && rows_.cell_extent() != nullptr) {
            e = *rows_.cell_extent();
        } else {
            own_sizes.resize(n);
            sizes = own_sizes.data();
            if (n < kTwoThreadRows) {
                first_pass(0, n, builder_, e);
            } else {
                // Two halves at once, each with a builder of its own.
                RecordBuilder other = builder_;
                run_both([&] { first_pass(0, n / 2, builder_, e); },
                         [&] { first_pass(n / 2, n, other, second); });
                e.widen(second);
            }
        }
        const std::int64_t min_gx = e.min_gx, max_gx = e.max_gx;
        const std::int64_t min_gy = e.min_gy, max_gy = e.max_gy;
        // Cells numbered row by row over the area the rows cover.
        const std::uint64_t width = static_cast<std::uint64_t>(max_gx - min_gx + 1);
        const std::uint64_t max_key =
            static_cast<std::uint64_t>(max_gy - min_gy) * width + width - 1;
        auto cell_key = [&](std::int32_t x, std::int32_t y) {
            return static_cast<std::uint64_t>(floor_div(y, kCellSize) - min_gy) * width +
                   static_cast<std::uint64_t>(floor_div(x, kCellSize) - min_gx);
        };
        const bool stored = max_key <= UINT32_MAX;  // always so for valid coordinates
        auto fill = [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                items[i] = Item{stored ? static_cast<std::uint32_t>(cell_key(rows_.lon(i), rows_.lat(i))) : 0,
                                static_cast<std::uint32_t>(i)};
            }
        };
        if (n < kTwoThreadRows) {
            fill(0, n);
        } else {
            run_both([&] { fill(0, n / 2); }, [&] { fill(n / 2, n); });
        }
        auto key = [&](const Item& it) {
            return stored ? std::uint64_t{it.key} : cell_key(rows_.lon(it.row), rows_.lat(it.row));
        };
        radix_sort(items, max_key, key);
        // Runs of one key are the cells. A run's first item is its first
        // row (the sort is stable); the runs are put in the order of their
        // first rows by sorting small references to them, and the cells are
        // then made in that order.
        struct Run {
            std::uint32_t first_row;
            std::uint32_t start;  // into items
        };
        Array<Run> runs;
        runs.reserve(n);  // address space until used; growing would copy
        cell_rows_.resize(n);
        for (std::size_t k = 0; k < n; ++k) {
            if (k == 0 || key(items[k]) != key(items[k - 1]))
                runs.push_back(Run{items[k].row, static_cast<std::uint32_t>(k)});
            cell_rows_[k] = items[k].row;
        }
        radix_sort(runs, n, [](const Run& r) { return std::uint64_t{r.first_row}; });
        cells_.resize(runs.size());
        cell_bytes_.resize(runs.size());
        // Cells [from, to) from their runs; a large table in two halves at
        // once (each thread writes only its own cells).
        auto make = [&](std::size_t from, std::size_t to) {
            for (std::size_t r = from; r < to; ++r) {
                // The runs' items and their rows are met in no order: fetch
                // ahead, the items first.
                if (r + 24 < to) __builtin_prefetch(&items[runs[r + 24].start]);
                if (r + 12 < to) {
                    const std::uint32_t ahead = items[runs[r + 12].start].row;
                    rows_.fetch_coordinates(ahead);
                    __builtin_prefetch(&sizes[ahead]);
                }
                const std::size_t k = runs[r].start;
                const std::int32_t x = rows_.lon(items[k].row), y = rows_.lat(items[k].row);
                Cell c{x, x, y, y, static_cast<std::uint32_t>(k), 0, -1};
                const std::uint64_t run_key = key(items[k]);
                std::uint64_t bytes = 0;
                std::size_t e = k;
                for (; e < n && key(items[e]) == run_key; ++e) {
                    const std::uint32_t row = items[e].row;
                    c.west = std::min(c.west, rows_.lon(row));
                    c.east = std::max(c.east, rows_.lon(row));
                    c.south = std::min(c.south, rows_.lat(row));
                    c.north = std::max(c.north, rows_.lat(row));
                    bytes += sizes[row];
                }
                c.count = static_cast<std::uint32_t>(e - k);
                cells_[r] = c;
                cell_bytes_[r] = bytes + (c.own_skipper() ? kSkipperSize : 0);
            }
        };
        if (runs.size() < kTwoThreadRows) {
            make(0, runs.size());
        } else {
            run_both([&] { make(0, runs.size() / 2); },
                     [&] { make(runs.size() / 2, runs.size()); });
        }
    }

    // Cells whose boxes, each grown by 0.1 degree, overlap a cell's grown
    // box join that cell's cluster: cells are taken in creation order, and
    // a cell not yet in a cluster opens one with every later cell, not yet
    // in a cluster, that it overlaps.
    //
    // Cell boxes lie within their 0.05-degree square (plus the margin), so
    // two grown boxes can only overlap when the squares are at most five
    // apart on each axis. Cells are filed by blocks of 8 x 8 squares in one
    // array ordered by block; the candidates of a cell are three runs of
    // that array (the block rows above, at and below its own). Block numbers
    // are clamped to a fixed grid that covers the valid coordinate range;
    // cells beyond it only share edge blocks, which adds candidates but
    // never loses one. The overlapping pairs are found by sweeping that
    // array in block order (memory is then read in order), sorted by their
    // first cell, and the clusters formed in creation order from them. When
    // the pairs would take much memory, they are found for a range of first
    // cells at a time.
    void make_clusters() {
        const std::size_t nc = cells_.size();
        if (nc < 2) return;
        constexpr std::int64_t kBlock = 8;
        constexpr std::int64_t kHalfW = 460, kHalfH = 235;  // blocks either side of 0
        constexpr std::int64_t kW = 2 * kHalfW + 2, kH = 2 * kHalfH + 2;
        // Pairs listed at a time: about 32 bytes per cell (twice that while
        // they are sorted).
        const std::size_t max_listed = std::max<std::size_t>(std::size_t{1} << 16, 4 * nc);
        struct Entry {
            std::uint32_t cell;
            std::int32_t west, east, south, north;
        };
        auto block_of = [&](const Cell& c) {
            const std::int64_t bx =
                std::clamp(floor_div(floor_div(c.west, kCellSize), kBlock), -kHalfW, kHalfW - 1);
            const std::int64_t by =
                std::clamp(floor_div(floor_div(c.south, kCellSize), kBlock), -kHalfH, kHalfH - 1);
            return static_cast<std::uint32_t>((by + kHalfH + 1) * kW + (bx + kHalfW + 1));
        };
        // The entries in block order: counted by block, then placed, each
        // half of a large table on a thread of its own (the first half's
        // entries of a block before the second half's).
        constexpr std::size_t kBlocks = static_cast<std::size_t>(kW * kH);
        std::vector<std::uint32_t> start(kBlocks + 1, 0);
        Array<Entry> entries(nc);
        {
            const bool two = nc >= kTwoThreadRows;
            const std::size_t half = two ? nc / 2 : nc;
            Array<std::uint32_t> block(nc);
            std::vector<std::uint32_t> first_at(kBlocks, 0), second_at(two ? kBlocks : 0, 0);
            auto count = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& at) {
                for (std::size_t i = from; i < to; ++i) {
                    block[i] = block_of(cells_[i]);
                    ++at[block[i]];
                }
            };
            auto place = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& at) {
                for (std::size_t i = from; i < to; ++i) {
                    const Cell& c = cells_[i];
                    entries[at[block[i]]++] =
                        Entry{static_cast<std::uint32_t>(i), c.west, c.east, c.south, c.north};
                }
            };
            if (two) {
                run_both([&] { count(0, half, first_at); },
                         [&] { count(half, nc, second_at); });
            } else {
                count(0, nc, first_at);
            }
            std::uint32_t sum = 0;
            for (std::size_t b = 0; b < kBlocks; ++b) {
                start[b] = sum;
                const std::uint32_t a = first_at[b];
                first_at[b] = sum;
                sum += a;
                if (two) {
                    const std::uint32_t c = second_at[b];
                    second_at[b] = sum;
                    sum += c;
                }
            }
            start[kBlocks] = sum;
            if (two) {
                run_both([&] { place(0, half, first_at); },
                         [&] { place(half, nc, second_at); });
            } else {
                place(0, nc, first_at);
            }
        }
        // Two boxes grown by the reach (plus the one-unit margin) share an
        // area when their extents are less than twice that apart.
        constexpr std::int64_t kGap = 2 * (kClusterReach + 1);
        // (Evaluated without branches: most candidates do not overlap, and
        // which ones do is not predictable.)
        auto overlap = [](const Entry& a, const Entry& b) {
            return static_cast<unsigned>(
                (std::int64_t{std::max(a.west, b.west)} - std::min(a.east, b.east) < kGap) &
                (std::int64_t{std::max(a.south, b.south)} - std::min(a.north, b.north) < kGap));
        };
        // Calls visit(first, second) for every overlapping pair of cells,
        // first < second, whose first entry in block order lies in the
        // blocks [from_block, to_block), and stops early when visit returns
        // false. Each
        // pair is met once: from the one of its two entries that comes first
        // in block order, looking forward (the rest of its block, the next
        // block and the three blocks of the next block row).
        auto sweep = [&](std::size_t from_block, std::size_t to_block, auto&& visit) {
            for (std::size_t b = from_block; b < to_block; ++b) {
                // Only inner blocks hold cells, so their neighbours exist.
                if (start[b] == start[b + 1]) continue;
                const std::uint32_t below_from = start[b + kW - 1], below_to = start[b + kW + 2];
                for (std::uint32_t e = start[b]; e < start[b + 1]; ++e) {
                    const Entry v = entries[e];  // a copy: the stores below may not alias it
                    auto scan = [&](std::uint32_t from, std::uint32_t to) {
                        std::uint32_t hits[64];
                        while (from < to) {
                            const std::uint32_t end = std::min(to, from + 64);
                            unsigned n = 0;
                            for (; from < end; ++from) {
                                hits[n] = from;
                                n += overlap(v, entries[from]);
                            }
                            for (unsigned i = 0; i < n; ++i) {
                                const std::uint32_t u = entries[hits[i]].cell;
                                if (!visit(std::min(v.cell, u), std::max(v.cell, u))) return false;
                            }
                        }
                        return true;
                    };
                    if (!scan(e + 1, start[b + 2]) || !scan(below_from, below_to)) return;
                }
            }
        };
        // A pair as one number: its first cell above its second.
        auto pair_of = [](std::uint32_t first, std::uint32_t second) {
            return std::uint64_t{first} << 32 | second;
        };
        Array<std::uint64_t> pairs;
        // Reserved whole (only address space until used): growing would copy.
        pairs.reserve(max_listed);
        // The cluster of each cell, -1 while it has none.
        std::vector<std::int32_t> cluster_of;
        std::vector<std::uint32_t> joining;
        // Every cluster holds two cells or more. Room for the most there can
        // be is only address space until it is used (these arrays are large
        // enough to be mapped on their own), and growing them would copy.
        clusters_.reserve(nc / 2);
        members_.reserve(nc);
        // Forms the clusters opened by the first cells of `pairs`, which
        // are sorted by their first cell and are every pair of those cells.
        auto form = [&]() {
            radix_sort(pairs, nc, [](std::uint64_t p) { return p >> 32; });
            if (cluster_of.empty()) cluster_of.assign(nc, -1);
            for (std::size_t q = 0; q < pairs.size();) {
                const auto j = static_cast<std::uint32_t>(pairs[q] >> 32);
                std::size_t end = q;
                while (end < pairs.size() && (pairs[end] >> 32) == j) ++end;
                if (cluster_of[j] >= 0) {
                    q = end;
                    continue;
                }
                joining.clear();
                for (; q < end; ++q) {
                    // The second cells are met in no order: fetch ahead.
                    if (q + 16 < pairs.size())
                        __builtin_prefetch(&cluster_of[static_cast<std::uint32_t>(pairs[q + 16])]);
                    const auto c = static_cast<std::uint32_t>(pairs[q]);
                    if (cluster_of[c] < 0) joining.push_back(c);
                }
                if (joining.empty()) continue;
                std::sort(joining.begin(), joining.end());
                const auto id = static_cast<std::int32_t>(clusters_.size());
                // (The box is made once the clusters are formed.)
                clusters_.push_back(Cluster{static_cast<std::uint32_t>(members_.size()),
                                            static_cast<std::uint32_t>(joining.size() + 1), Box{}});
                // j opens the cluster and comes first.
                members_.push_back(j);
                members_.insert(members_.end(), joining.begin(), joining.end());
                cluster_of[j] = id;
                for (std::uint32_t c : joining) cluster_of[c] = id;
            }
        };
        // Usually every pair is listed in one sweep; a large table is swept
        // in two halves of the blocks at once, each listing its pairs.
        const std::size_t blocks = start.size() - 1;
        bool all_listed = true;
        if (nc < kTwoThreadRows) {
            sweep(0, blocks, [&](std::uint32_t first, std::uint32_t second) {
                if (pairs.size() == max_listed) return all_listed = false;
                pairs.push_back(pair_of(first, second));
                return true;
            });
        } else {
            const std::size_t middle = static_cast<std::size_t>(
                std::lower_bound(start.begin(), start.end(), static_cast<std::uint32_t>(nc / 2)) -
                start.begin());
            // Each half lists into a vector that only its own thread
            // touches until the end (two threads growing vectors whose ends
            // share memory would slow each other).
            Array<std::uint64_t> second_pairs;
            bool second_listed = true;
            auto list = [&](std::size_t from_block, std::size_t to_block,
                            Array<std::uint64_t>& out) {
                bool fits = true;
                sweep(from_block, to_block, [&](std::uint32_t first, std::uint32_t second) {
                    if (out.size() == max_listed / 2) return fits = false;
                    out.push_back(pair_of(first, second));
                    return true;
                });
                return fits;
            };
            run_both([&] { all_listed = list(0, middle, pairs); },
                     [&] {
                         Array<std::uint64_t> mine;
                         mine.reserve(max_listed / 2);
                         const bool fits = list(middle, blocks, mine);
                         second_pairs = std::move(mine);
                         second_listed = fits;
                     });
            all_listed = all_listed && second_listed;
            if (all_listed) pairs.insert(pairs.end(), second_pairs.begin(), second_pairs.end());
            else pairs.clear();
        }
        if (all_listed) {
            Array<Entry>().swap(entries);
            std::vector<std::uint32_t>().swap(start);
            form();
        } else {
            // Pairs counted by groups of first cells (a small array), then
            // listed for ranges of groups that fit, a sweep for each.
            const int shift = std::max(0, static_cast<int>(std::bit_width(nc)) - 12);
            std::vector<std::uint64_t> group_pairs((nc >> shift) + 1, 0);
            sweep(0, blocks, [&](std::uint32_t first, std::uint32_t) {
                ++group_pairs[first >> shift];
                return true;
            });
            for (std::size_t lo = 0; lo < group_pairs.size();) {
                std::size_t hi = lo + 1;
                std::uint64_t listed = group_pairs[lo];
                while (hi < group_pairs.size() && listed + group_pairs[hi] <= max_listed)
                    listed += group_pairs[hi++];
                const std::uint64_t from = lo << shift, to = hi << shift;
                pairs.clear();
                sweep(0, blocks, [&](std::uint32_t first, std::uint32_t second) {
                    if (first >= from && first < to) pairs.push_back(pair_of(first, second));
                    return true;
                });
                form();
                lo = hi;
            }
        }
        if (cluster_of.empty()) return;
        // Cluster boxes and row counts, and each member cell's cluster,
        // cluster by cluster (a large table's clusters in two halves at
        // once: each cell is a member of one cluster only).
        auto finish = [&](std::size_t from, std::size_t to) {
            for (std::size_t k = from; k < to; ++k) {
                Cluster& cl = clusters_[k];
                cl.box = cells_[members_[cl.first]].box();
                for (std::uint32_t m = 0; m < cl.count; ++m) {
                    if (m + 4 < cl.count) __builtin_prefetch(&cells_[members_[cl.first + m + 4]]);
                    Cell& c = cells_[members_[cl.first + m]];
                    c.cluster = static_cast<std::int32_t>(k);
                    cl.box.widen(c.box());
                    cl.rows += c.count;
                }
                // The next cluster's first cells.
                if (k + 1 < to) {
                    const Cluster& next = clusters_[k + 1];
                    __builtin_prefetch(&cells_[members_[next.first]]);
                    __builtin_prefetch(&cells_[members_[next.first + 1]]);
                }
            }
        };
        if (nc < kTwoThreadRows) {
            finish(0, clusters_.size());
        } else {
            const std::size_t half = clusters_.size() / 2;
            run_both([&] { finish(0, half); }, [&] { finish(half, clusters_.size()); });
        }
    }

    int with_skippers(const std::optional<FileStamp>& stamp) {
        make_cells();
        make_clusters();
        // Clusters too small to be worth a skipper give their cells back to
        // the free ones.
        for (const Cluster& cl : clusters_) {
            if (cl.written()) continue;
            for (std::uint32_t m = 0; m < cl.count; ++m)
                cells_[members_[cl.first + m]].cluster = -1;
        }
        // The bytes of every written cluster and of the root, so that each
        // skipper can be written with its length before what it holds: the
        // file is then written front to back without being held in memory.
        // The blocks under the root (written clusters, then free cells) are
        // built in jobs of about a mebibyte, listed here too. The clusters'
        // part and the free cells' part are made at once for a large table.
        std::vector<std::uint64_t> cluster_bytes(clusters_.size(), 0);
        struct Part {
            Box box;
            std::uint64_t length = 0;
            std::size_t blocks = 0;  // records and skippers directly in the root
            bool first_is_skipper = false;
            std::vector<Job> jobs;
            Job job;
            // Adds a block to the job being listed, which ends once large
            // enough; the next one starts at next_cluster and next_cell.
            void add(std::uint64_t bytes, std::uint64_t rows, std::size_t next_cluster,
                     std::size_t next_cell) {
                job.bytes += bytes;
                job.rows += rows;
                if (job.bytes >= kJobBytes) {
                    job.clusters_to = next_cluster;
                    job.cells_to = next_cell;
                    jobs.push_back(job);
                    job = Job{next_cluster, next_cluster, next_cell, next_cell, 0, 0};
                }
            }
            void finish(std::size_t clusters_to, std::size_t cells_to) {
                job.clusters_to = clusters_to;
                job.cells_to = cells_to;
                if (job.bytes > 0) jobs.push_back(job);
            }
        };
        const std::size_t nl = clusters_.size();
        Part in_clusters, in_cells;
        in_cells.job = Job{nl, nl, 0, 0, 0, 0};
        auto sum_clusters = [&] {
            Part& p = in_clusters;
            for (std::size_t k = 0; k < nl; ++k) {
                const Cluster& cl = clusters_[k];
                if (!cl.written()) continue;
                std::uint64_t bytes = kSkipperSize;
                for (std::uint32_t m = 0; m < cl.count; ++m) bytes += cell_bytes_[members_[cl.first + m]];
                cluster_bytes[k] = bytes;
                p.box.widen(cl.box);
                p.length += bytes;
                ++p.blocks;
                p.add(bytes, cl.rows, k + 1, 0);
            }
            p.first_is_skipper = p.blocks > 0;
            p.finish(nl, 0);
        };
        auto sum_cells = [&] {
            Part& p = in_cells;
            for (std::size_t k = 0; k < cells_.size(); ++k) {
                const Cell& c = cells_[k];
                if (c.cluster >= 0) continue;
                p.length += cell_bytes_[k];
                p.box.widen(c.box());
                if (p.blocks == 0) p.first_is_skipper = c.own_skipper();
                p.blocks += c.own_skipper() ? 1 : c.count;
                p.add(cell_bytes_[k], c.count, nl, k + 1);
            }
            p.finish(nl, cells_.size());
        };
        if (cells_.size() < kTwoThreadRows) {
            sum_clusters();
            sum_cells();
        } else {
            run_both(sum_clusters, sum_cells);
        }
        Box root = in_clusters.box;
        root.widen(in_cells.box);
        const std::uint64_t root_length = kSkipperSize + in_clusters.length + in_cells.length;
        const std::size_t blocks = in_clusters.blocks + in_cells.blocks;
        const bool first_is_skipper =
            in_clusters.blocks > 0 ? in_clusters.first_is_skipper : in_cells.first_is_skipper;

        // Then the stamp and the root skipper (left out when it would hold
        // exactly one block), written at once.
        {
            char head[kStampSize + kSkipperSize];
            std::size_t len = 0;
            if (stamp) {
                std::memcpy(head, stamp->data(), kStampSize);
                len = kStampSize;
            }
            if (!(blocks == 1 && first_is_skipper)) {
                write_skipper(head + len, root_length, root);
                len += kSkipperSize;
            }
            if (len > 0 && !out_.write(head, len)) return str::kMsgDiskError;
        }
        // Then the blocks under the root, job by job: a helper thread builds
        // jobs while this one builds others and writes them all in order.
        std::vector<Job> jobs = std::move(in_clusters.jobs);
        jobs.insert(jobs.end(), in_cells.jobs.begin(), in_cells.jobs.end());
        cluster_bytes_ = std::move(cluster_bytes);
        return write_jobs(jobs);
    }

    // A run of the blocks under the root: the written clusters among
    // clusters_[clusters_from, clusters_to), then the free cells among
    // cells_[cells_from, cells_to).
    struct Job {
        std::size_t clusters_from = 0, clusters_to = 0;
        std::size_t cells_from = 0, cells_to = 0;
        std::uint64_t bytes = 0, rows = 0;
    };
    static constexpr std::uint64_t kJobBytes = 1 << 20;

    // Builds the bytes of a job at `out` (room for job.bytes and one more
    // record); returns the end. `order` is room for the rows of the job.
    char* build_job(const Job& job, RecordBuilder& builder, std::vector<std::uint32_t>& order,
                    char* out) const {
        // The rows in the order they are written, first: cell order jumps
        // around the table, so rows are fetched a few ahead of their turn.
        order.clear();
        auto list_rows = [&](std::size_t k) {
            const Cell& c = cells_[k];
            order.insert(order.end(), cell_rows_.begin() + c.first,
                         cell_rows_.begin() + c.first + c.count);
        };
        for (std::size_t k = job.clusters_from; k < job.clusters_to; ++k) {
            const Cluster& cl = clusters_[k];
            if (!cl.written()) continue;
            for (std::uint32_t m = 0; m < cl.count; ++m) list_rows(members_[cl.first + m]);
        }
        for (std::size_t k = job.cells_from; k < job.cells_to; ++k) {
            if (cells_[k].cluster < 0) list_rows(k);
        }
        std::size_t pos = 0;
        const std::size_t n = order.size();
        auto cell = [&](std::size_t k) {
            const Cell& c = cells_[k];
            if (c.own_skipper()) {
                write_skipper(out, cell_bytes_[k], c.box());
                out += kSkipperSize;
            }
            for (std::uint32_t i = 0; i < c.count; ++i, ++pos) {
                // The row pointer, the row and its text, in stages. (Kept in
                // the loop: a helper holding only prefetches may be dropped
                // by the compiler as having no effect.)
                if (pos + Rows::kFar < n) rows_.fetch_far(order[pos + Rows::kFar]);
                if (pos + Rows::kMiddle < n) rows_.fetch_middle(order[pos + Rows::kMiddle]);
                if (Rows::kNear > 0 && pos + Rows::kNear < n) rows_.fetch_near(order[pos + Rows::kNear]);
                out += rows_.put(order[pos], builder, out);
            }
        };
        for (std::size_t k = job.clusters_from; k < job.clusters_to; ++k) {
            const Cluster& cl = clusters_[k];
            if (!cl.written()) continue;
            write_skipper(out, cluster_bytes_[k], cl.box);
            out += kSkipperSize;
            for (std::uint32_t m = 0; m < cl.count; ++m) cell(members_[cl.first + m]);
        }
        for (std::size_t k = job.cells_from; k < job.cells_to; ++k) {
            if (cells_[k].cluster < 0) cell(k);
        }
        return out;
    }

    // Builds the jobs on this thread and a helper, whichever is free taking
    // the next job, and writes them here in order. Job j is built in slot
    // j % kSlots, so it is taken only once job j - kSlots is written.
    int write_jobs(const std::vector<Job>& jobs) {
        constexpr std::size_t kSlots = 6;
        Array<char> slots[kSlots];
        // Under m:
        std::vector<char> built(jobs.size(), 0);
        std::size_t next = 0;     // the next job to take
        std::size_t written = 0;  // jobs written
        bool stop = false;
        std::mutex m;
        std::condition_variable cv;
        auto takeable = [&] { return next < jobs.size() && next < written + kSlots; };
        auto build = [&](std::size_t j, RecordBuilder& builder, std::vector<std::uint32_t>& order) {
            Array<char>& buf = slots[j % kSlots];
            buf.resize(jobs[j].bytes + kMaxRecord);
            build_job(jobs[j], builder, order, buf.data());
            {
                std::lock_guard lock(m);
                built[j] = 1;
            }
            cv.notify_all();
        };
        std::thread helper;
        RecordBuilder helper_builder = builder_;
        if (jobs.size() > 1) {
            try {
                helper = std::thread([&] {
                    std::vector<std::uint32_t> order;
                    for (;;) {
                        std::size_t j;
                        {
                            std::unique_lock lock(m);
                            cv.wait(lock, [&] { return stop || next >= jobs.size() || takeable(); });
                            if (stop || next >= jobs.size()) return;
                            j = next++;
                        }
                        build(j, helper_builder, order);
                    }
                });
            } catch (const std::system_error&) {
                // No thread to be had: this one builds every job.
            }
        }
        int rc = kOk;
        std::uint64_t done = 0;
        std::vector<std::uint32_t> order;
        for (std::size_t j = 0; j < jobs.size(); ++j) {
            // Until job j is built, build whatever can be taken, else wait.
            for (;;) {
                std::size_t mine;
                {
                    std::unique_lock lock(m);
                    if (built[j]) break;
                    if (!takeable()) {
                        cv.wait(lock, [&] { return built[j] || takeable(); });
                        continue;
                    }
                    mine = next++;
                }
                build(mine, builder_, order);
            }
            if (!out_.write(slots[j % kSlots].data(), jobs[j].bytes)) {
                rc = str::kMsgDiskError;
                break;
            }
            {
                std::lock_guard lock(m);
                written = j + 1;
            }
            cv.notify_all();
            done += jobs[j].rows;
            progress_.row_done(done);
        }
        if (helper.joinable()) {
            {
                std::lock_guard lock(m);
                stop = true;
            }
            cv.notify_all();
            helper.join();
        }
        return rc;
    }

    const Rows& rows_;
    WriteContext& ctx_;
    base::ByteSink& out_;
    DocumentFormatState local_state_;
    DocumentFormatState& state_;
    RecordBuilder builder_;
    WriteProgress progress_;
    Array<Cell> cells_;
    Array<std::uint32_t> cell_rows_;
    Array<std::uint64_t> cell_bytes_;  // of each cell: its records and own skipper
    std::vector<Cluster> clusters_;
    std::vector<std::uint32_t> members_;
    std::vector<std::uint64_t> cluster_bytes_;  // of each written cluster
};

}  // namespace

// ---------------------------------------------------------------------------
// Public pieces

namespace {

RecordKind record_kind(const DocumentFormatState& state) {
    return state.kind == TableKind::SpeedCamera ? RecordKind::Camera
           : state.coded_records                ? RecordKind::Coded
                                                : RecordKind::Simple;
}

}  // namespace

int write_ov2(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const DocumentFormatState state;
    const TableRows table_rows(rows);
    return Ov2Writer<TableRows>(table_rows, record_kind(ctx.state ? *ctx.state : state), ctx, out)
        .run();
}

// The records and where each row's is, in blocks that never move.
struct alignas(64) Ov2RecordSink::Impl {
    explicit Impl(RecordKind kind) : builder(kind) {}
    struct Row {
        const char* record;
        std::int32_t lon, lat;
    };
    void add(const RecordFields& f) {
        if (static_cast<std::size_t>(end - at) < kMaxRecord) {
            blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            at = blocks.back().get();
            end = at + kBlockBytes;
        }
        const std::size_t n = builder.build(f, at);
        rows.push_back(Row{at, f.lon, f.lat});
        sizes.push_back(static_cast<std::uint16_t>(n));
        extent.widen(f.lon, f.lat);
        at += n;
    }
    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    RecordBuilder builder;
    std::vector<std::unique_ptr<char[]>> blocks;
    char* at = nullptr;
    char* end = nullptr;
    std::vector<Row> rows;
    std::vector<std::uint16_t> sizes;  // of the rows' records
    CellExtent extent;                 // of the rows' cells
};

std::size_t BuiltRows::size() const { return r_.rows.size(); }
std::int32_t BuiltRows::lon(std::size_t i) const { return r_.rows[i].lon; }
std::int32_t BuiltRows::lat(std::size_t i) const { return r_.rows[i].lat; }
std::size_t BuiltRows::record_size(std::size_t i, RecordBuilder&) const { return r_.sizes[i]; }
const std::uint16_t* BuiltRows::record_sizes() const { return r_.sizes.data(); }
const CellExtent* BuiltRows::cell_extent() const { return &r_.extent; }
std::size_t BuiltRows::put(std::size_t i, RecordBuilder&, char* out) const {
    const std::size_t n = r_.sizes[i];
    std::memcpy(out, r_.rows[i].record, n);
    return n;
}
void BuiltRows::fetch_far(std::size_t i) const { __builtin_prefetch(&r_.rows[i]); }
void BuiltRows::fetch_middle(std::size_t i) const {
    const char* p = r_.rows[i].record;
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
}

Ov2RecordSink::Ov2RecordSink(const DocumentFormatState& state)
    : impl_(std::make_unique<Impl>(record_kind(state))) {}
Ov2RecordSink::~Ov2RecordSink() = default;

void Ov2RecordSink::add(table::PoiFields f) {
    impl_->add(fields_of(f));
}

void Ov2RecordSink::add(std::u16string_view name, std::u16string_view phone,
                        std::u16string_view memo, std::int32_t lon, std::int32_t lat) {
    impl_->add(RecordFields{name, phone, memo, lon, lat});
}

void Ov2RecordSink::expect_rows(std::size_t n) {
    impl_->rows.reserve(n);
    impl_->sizes.reserve(n);
}

std::size_t Ov2RecordSink::size() const { return impl_->rows.size(); }

Ov2RecordSink::Ov2RecordSink(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<RowSink> Ov2RecordSink::helper_sink() {
    // Records of the same kind as this sink's.
    return std::unique_ptr<RowSink>(
        new Ov2RecordSink(std::make_unique<Impl>(impl_->builder.kind())));
}

void Ov2RecordSink::take_helper_rows(RowSink& helper) {
    Impl& h = *static_cast<Ov2RecordSink&>(helper).impl_;
    Impl& r = *impl_;
    for (auto& b : h.blocks) r.blocks.push_back(std::move(b));
    r.rows.insert(r.rows.end(), h.rows.begin(), h.rows.end());
    r.sizes.insert(r.sizes.end(), h.sizes.begin(), h.sizes.end());
    r.extent.widen(h.extent);
    h.blocks.clear();
    std::vector<Impl::Row>().swap(h.rows);
    std::vector<std::uint16_t>().swap(h.sizes);
    h.at = h.end = nullptr;
    // This sink's own block may still have room; records go on there.
}

int write_ov2_records(const Ov2RecordSink& records, WriteContext& ctx, base::ByteSink& out) {
    const BuiltRows rows(*records.impl_);
    return Ov2Writer<BuiltRows>(rows, records.impl_->builder.kind(), ctx, out).run();
}

}  // namespace orv::formats
