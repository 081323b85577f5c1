// One row of the POI table and its compact text storage.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "table/coord_text.h"

namespace orv::table {

// Column indexes; they never change, only the display order does.
enum Column : int {
    kColName = 0,
    kColLongitude = 1,
    kColLatitude = 2,
    kColPhone = 3,  // speed limit in a speed-camera list
    kColMemo = 4,   // camera kind / phone type in the special lists
    kColDistance = 5,
    kColumnCount = 6,
};

// Distance key values besides real distances in metres.
constexpr std::int32_t kBasePointKey = INT32_MIN;  // 0x80000000: the base-point row
constexpr std::int32_t kNoDistance = INT32_MAX;    // 0x7FFFFFFF: cannot be computed

// The three free texts of a row (name, phone, memo) in one heap block, so a
// row of a million-row table costs one small allocation. Each field holds at
// most 65535 UTF-16 units (the field setters cut far below that).
class RowText {
  public:
    enum Field : int { kName = 0, kPhone = 1, kMemo = 2 };

    RowText() = default;
    RowText(std::u16string_view name, std::u16string_view phone, std::u16string_view memo);
    RowText(const RowText& other);
    RowText& operator=(const RowText& other);
    RowText(RowText&& other) noexcept = default;
    RowText& operator=(RowText&& other) noexcept = default;

    std::u16string_view get(Field f) const {
        std::size_t off = 0;
        for (int i = 0; i < f; ++i) off += len_[i];
        return {data_.get() + off, len_[f]};
    }
    std::u16string_view name() const { return {data_.get(), len_[0]}; }
    std::u16string_view phone() const { return get(kPhone); }
    std::u16string_view memo() const { return get(kMemo); }
    void set(Field f, std::u16string_view value);

    bool operator==(const RowText& o) const {
        return name() == o.name() && phone() == o.phone() && memo() == o.memo();
    }

  private:
    void assign(std::u16string_view a, std::u16string_view b, std::u16string_view c);
    std::unique_ptr<char16_t[]> data_;
    std::uint16_t len_[3] = {0, 0, 0};
};

// The five stored values of a POI: what the undo log and the clipboard keep.
struct PoiFields {
    RowText text;
    std::int32_t lon = kNoCoord;
    std::int32_t lat = kNoCoord;
    bool operator==(const PoiFields&) const = default;
};

struct PoiRow {
    PoiFields fields;
    std::int32_t key = kNoDistance;    // distance to the base point (the sort key)
    std::int32_t shown = kNoDistance;  // metres shown in the distance column
    std::uint32_t id = 0;              // stable item id, survives reordering
    bool selected = false;
    bool focused = false;

    std::u16string_view name() const { return fields.text.name(); }
    std::u16string_view phone() const { return fields.text.phone(); }
    std::u16string_view memo() const { return fields.text.memo(); }
    bool has_coords() const { return fields.lon != kNoCoord && fields.lat != kNoCoord; }
};

}  // namespace orv::table
