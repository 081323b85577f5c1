// One row of the POI table and its compact text storage.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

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
//
// A converter that streams rows from a reader to a writer may instead keep
// the texts of many rows in large blocks of its own and give each row a
// view into them (over()): such a row does not free its text, and every copy
// of it owns its text again.
class RowText {
  public:
    enum Field : int { kName = 0, kPhone = 1, kMemo = 2 };

    RowText() = default;
    RowText(std::u16string_view name, std::u16string_view phone, std::u16string_view memo);
    RowText(const RowText& other);
    RowText& operator=(const RowText& other);
    RowText(RowText&& other) noexcept
        : data_(std::exchange(other.data_, nullptr)),
          len_{other.len_[0], other.len_[1], other.len_[2]},
          borrowed_(std::exchange(other.borrowed_, false)) {
        other.len_[0] = other.len_[1] = other.len_[2] = 0;
    }
    RowText& operator=(RowText&& other) noexcept {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            for (int i = 0; i < 3; ++i) len_[i] = std::exchange(other.len_[i], 0);
            borrowed_ = std::exchange(other.borrowed_, false);
        }
        return *this;
    }
    ~RowText() { release(); }

    // A view of name, phone and memo stored one after the other from `text`
    // (each at most 65535 units), which must outlive the row and its moves.
    static RowText over(const char16_t* text, std::uint16_t name, std::uint16_t phone,
                        std::uint16_t memo) {
        RowText t;
        t.data_ = const_cast<char16_t*>(text);
        t.len_[0] = name;
        t.len_[1] = phone;
        t.len_[2] = memo;
        t.borrowed_ = true;
        return t;
    }

    std::u16string_view get(Field f) const {
        std::size_t off = 0;
        for (int i = 0; i < f; ++i) off += len_[i];
        return {data_ + off, len_[f]};
    }
    std::u16string_view name() const { return {data_, len_[0]}; }
    std::u16string_view phone() const { return get(kPhone); }
    std::u16string_view memo() const { return get(kMemo); }
    void set(Field f, std::u16string_view value);

    bool operator==(const RowText& o) const {
        return name() == o.name() && phone() == o.phone() && memo() == o.memo();
    }

  private:
    void assign(std::u16string_view a, std::u16string_view b, std::u16string_view c);
    void release() {
        if (!borrowed_) delete[] data_;
        data_ = nullptr;
    }
    char16_t* data_ = nullptr;
    std::uint16_t len_[3] = {0, 0, 0};
    bool borrowed_ = false;  // data_ belongs to someone else
};

// The texts of many rows in large blocks that never move, each row a view
// into them: no allocation per row, and no per-row allocator overhead. The
// rows may be read only while the arena lives and until clear(), which
// reuses the blocks from the start. Texts a field cannot hold (over 65535
// units) and empty rows get ordinary rows.
class TextArena {
  public:
    RowText keep(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
        const std::size_t n = a.size() + b.size() + c.size();
        if (n == 0 || a.size() > 0xFFFF || b.size() > 0xFFFF || c.size() > 0xFFFF) {
            return RowText(a, b, c);
        }
        if (used_ + n > size_of(current_)) next_block(n);
        char16_t* p = blocks_[current_].data.get() + used_;
        std::copy(c.begin(), c.end(), std::copy(b.begin(), b.end(), std::copy(a.begin(), a.end(), p)));
        used_ += n;
        return RowText::over(p, static_cast<std::uint16_t>(a.size()),
                                    static_cast<std::uint16_t>(b.size()),
                                    static_cast<std::uint16_t>(c.size()));
    }
    void clear() {
        current_ = 0;
        used_ = 0;
    }
    // Keeps the blocks of `other`, and with them the texts of its rows,
    // for as long as this arena lives; they are not used again.
    void adopt(TextArena&& other) {
        for (Block& b : other.blocks_) adopted_.push_back(std::move(b));
        for (Block& b : other.adopted_) adopted_.push_back(std::move(b));
        other.blocks_.clear();
        other.adopted_.clear();
        other.clear();
    }

  private:
    static constexpr std::size_t kBlockUnits = std::size_t{1} << 18;
    struct Block {
        std::unique_ptr<char16_t[]> data;
        std::size_t size;
    };
    std::size_t size_of(std::size_t k) const { return k < blocks_.size() ? blocks_[k].size : 0; }
    void next_block(std::size_t n) {
        if (!blocks_.empty()) ++current_;
        // A block kept from before is used again when the text fits.
        while (current_ < blocks_.size() && blocks_[current_].size < n) ++current_;
        if (current_ >= blocks_.size()) {
            const std::size_t size = std::max(kBlockUnits, n);
            blocks_.push_back(Block{std::make_unique_for_overwrite<char16_t[]>(size), size});
            current_ = blocks_.size() - 1;
        }
        used_ = 0;
    }
    std::vector<Block> blocks_;
    std::vector<Block> adopted_;  // blocks taken over from other arenas
    std::size_t current_ = 0;
    std::size_t used_ = 0;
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
