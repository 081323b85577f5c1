// Building OV2 POI records from rows: simple records, coded records or
// speed-camera records, as the table kind and the coded-record flag choose;
// and the store of records that Ov2RecordSink makes while a reader reads.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_scan.h"
#include "device/device_text.h"
#include "formats/codec.h"
#include "formats/ov2.h"
#include "formats/ov2_plan.h"
#include "formats/ov2_records.h"
#include "table/field_setters.h"
#include "table/poi_row.h"

namespace orv::formats::ov2 {

enum class RecordKind { Simple, Coded, Camera };

// The record kind written for a document in this state.
RecordKind record_kind(const DocumentFormatState& state);

// What a record is made of: a row's texts and coordinates.
struct RecordFields {
    std::u16string_view name, phone, memo;
    std::int32_t lon, lat;
};

inline RecordFields fields_of(const table::PoiFields& row) {
    return RecordFields{row.text.name(), row.text.phone(), row.text.memo(), row.lon, row.lat};
}

// Whether a name that holds characters above U+00FF needs the 16-bit form:
// it does unless each of them is one that 8-bit names hold in bytes
// 0x80..0x9F (Windows-1252).
inline bool beyond_8bit(std::u16string_view name) {
    for (char16_t c : name) {
        if (c < 0x100) continue;
        // Those characters lie in U+0152..U+0192, U+02C6, U+02DC and
        // U+2013..U+2122: Greek, Cyrillic, CJK and the rest need no look-up.
        if (c > 0x2122 || (c > 0x0192 && c < 0x2013 && c != 0x02C6 && c != 0x02DC)) return true;
        if (windows_1252_byte(c) < 0) return true;
    }
    return false;
}

// Builds records of one kind. A builder has scratch room of its own: each
// thread builds with a builder (or a copy) of its own.
class RecordBuilder {
  public:
    explicit RecordBuilder(RecordKind kind);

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
        if (kind_ != RecordKind::Simple) return measured(row);
        const std::u16string_view name = cut(row.name, table::kMaxNameChars);
        const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
        const std::u16string_view memo = cut(row.memo, table::kMaxMemoChars);
        const bool wide = base::scan::any_above_latin1(name) && beyond_8bit(name);
        if (wide && device::any_uncarried(name)) return measured(row);
        // Narrow: the bytes and '>' before a phone; wide: ">>", then two
        // bytes a character. Then the terminator and the 16-bit memo.
        const std::size_t unit = wide ? 2 : 1;
        std::size_t len = kSimpleHeader + (wide ? 2 : 0) + unit * name.size();
        if (!phone.empty()) len += unit * (1 + phone.size());
        return len + 1 + 2 * memo.size();
    }

    RecordKind kind() const { return kind_; }

    // Records built (not measured) whose name held characters that the
    // device code cannot carry, written as '?'.
    std::uint64_t replaced() const { return replaced_; }
    void clear_replaced() { replaced_ = 0; }

  private:
    static std::u16string_view cut(std::u16string_view s, std::size_t n) {
        return s.substr(0, std::min(s.size(), n));
    }
    // The length of the record, built in scratch room without being counted.
    std::size_t measured(const RecordFields& row) {
        const std::uint64_t before = replaced_;
        const std::size_t n = build(row, scratch_.data());
        replaced_ = before;
        return n;
    }
    // The name to write: the row's, or (rarely) a copy with the characters
    // that the device code cannot carry as '?'.
    std::u16string_view carried_name(std::u16string_view name) {
        if (!device::any_uncarried(name)) return name;
        ++replaced_;
        carried_ = device::carried_text(name);
        return carried_;
    }
    std::size_t simple(const RecordFields& row, char* out);
    std::size_t coded(const RecordFields& row, char* out);
    std::size_t camera(const RecordFields& row, char* out) const;

    std::array<char, kMaxRecord> scratch_;  // records measured by building them
    RecordKind kind_;
    std::uint64_t replaced_ = 0;
    std::u16string carried_;
    std::array<std::u16string, table::kCameraKinds> camera_texts_;
    const DeviceCharTables& chars_ = device_chars();
};

}  // namespace orv::formats::ov2

namespace orv::formats {

// The records of rows made while reading, in blocks that never move, and
// what the skipper plan needs of each row: its position and its record's
// size.
struct alignas(64) Ov2RecordSink::Impl {
    explicit Impl(ov2::RecordKind kind) : builder(kind) {}
    void add(const ov2::RecordFields& f) {
        if (static_cast<std::size_t>(end - at) < ov2::kMaxRecord) {
            blocks.push_back(std::make_unique_for_overwrite<char[]>(kBlockBytes));
            at = blocks.back().get();
            end = at + kBlockBytes;
        }
        const std::size_t n = builder.build(f, at);
        records.push_back(at);
        points.push_back(ov2::Point{f.lon, f.lat});
        sizes.push_back(static_cast<std::uint16_t>(n));
        extent.widen(f.lon, f.lat);
        at += n;
    }
    void reserve(std::size_t n) {
        records.reserve(n);
        points.reserve(n);
        sizes.reserve(n);
    }
    // Takes the records of `other` over, after this one's, with the blocks
    // that hold them; `other` then holds none, and makes its next records
    // in a new block.
    void take(Impl& other);

    // Rows whose name lost characters the device code cannot carry.
    std::uint64_t replaced() const { return builder.replaced() + replaced_taken; }

    static constexpr std::size_t kBlockBytes = std::size_t{4} << 20;
    ov2::RecordBuilder builder;
    std::uint64_t replaced_taken = 0;  // of the records taken over from others
    std::vector<std::unique_ptr<char[]>> blocks;
    char* at = nullptr;
    char* end = nullptr;
    std::vector<const char*> records;  // each row's record
    std::vector<ov2::Point> points;    // each row's position
    std::vector<std::uint16_t> sizes;  // of the rows' records
    ov2::CellExtent extent;            // of the rows' cells
};

}  // namespace orv::formats
