#include "tools/find_replace.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "table/coord_text.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

namespace orv::tools {

using table::Document;
using table::PoiRow;
using table::PoiTable;

void FindState::set_texts(std::u16string_view find, std::u16string_view replace) {
    find_text.assign(find.substr(0, std::min(find.size(), kMaxFindUnits)));
    replace_text.assign(replace.substr(0, std::min(replace.size(), kMaxFindUnits)));
}

namespace {

// Simple case folding of every UTF-16 unit, made once: a search that ignores
// case looks each unit up instead of folding texts into copies. Surrogates
// and the few units whose simple fold lies outside the BMP stay themselves.
const char16_t* fold_table() {
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (UChar32 c = 0; c < 0x10000; ++c) {
            const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
            t[static_cast<std::size_t>(c)] = static_cast<char16_t>(f <= 0xFFFF ? f : c);
        }
        return t;
    }();
    return table.get();
}

// The find text, folded once when case does not count.
class Matcher {
  public:
    Matcher(std::u16string_view needle, bool case_sensitive)
        : fold_(case_sensitive ? nullptr : fold_table()),
          needle_(needle.substr(0, std::min(needle.size(), kMaxFindUnits))) {
        if (fold_ != nullptr) {
            for (char16_t& c : needle_) c = fold_[c];
        }
    }
    bool empty() const { return needle_.empty(); }
    std::size_t size() const { return needle_.size(); }

    // The first occurrence in `hay` at or after `from`; npos when none.
    std::size_t find(std::u16string_view hay, std::size_t from) const {
        if (fold_ == nullptr) return hay.find(needle_, from);
        const std::size_t n = needle_.size();
        if (hay.size() < n || from > hay.size() - n) return std::u16string_view::npos;
        const char16_t first = needle_[0];
        for (std::size_t i = from, last = hay.size() - n; i <= last; ++i) {
            if (fold_[hay[i]] != first) continue;
            std::size_t k = 1;
            while (k < n && fold_[hay[i + k]] == needle_[k]) ++k;
            if (k == n) return i;
        }
        return std::u16string_view::npos;
    }

  private:
    const char16_t* fold_;
    std::u16string needle_;
};

std::u16string_view first_units(std::u16string_view s) {
    return s.substr(0, std::min(s.size(), kMaxFindUnits));
}

// A searched cell's text as the table shows it, at most 255 units. A
// coordinate is written into `buf`, so reading a cell never allocates.
std::u16string_view cell_view(const PoiRow& row, int column, table::Notation n,
                              char16_t (&buf)[table::kMaxCoordTextUnits]) {
    switch (column) {
        case table::kColName:
            return first_units(row.name());
        case table::kColLongitude:
            return {buf, table::format_units_to(buf, row.fields.lon, table::kAxisLongitude, n)};
        case table::kColLatitude:
            return {buf, table::format_units_to(buf, row.fields.lat, table::kAxisLatitude, n)};
        case table::kColPhone:
            return first_units(row.phone());
        default:
            return first_units(row.memo());
    }
}

// Columns 0..4, or the name alone.
int searched_columns(const FindState& state) {
    return state.names_only ? 1 : table::kColMemo + 1;
}

bool row_matches(const PoiRow& row, const Matcher& m, int columns, table::Notation n) {
    char16_t buf[table::kMaxCoordTextUnits];
    for (int c = 0; c < columns; ++c) {
        if (m.find(cell_view(row, c, n, buf), 0) != std::u16string_view::npos) return true;
    }
    return false;
}

void clear_selection(PoiTable& t) {
    t.select_all(false);
    t.set_focus(-1);
}

// The names of the table by hash, for the duplicate-name check of a replace
// over every row: a name is compared only with the rows filed under its hash
// (open addressing, probed in order), so the check costs no scan of the
// table. A renamed row is filed again under its new name; an entry left
// under an old name does no harm, since every candidate is compared with the
// row's name as it is now.
class NameIndex {
  public:
    explicit NameIndex(const PoiTable& t) { rebuild(t); }

    // Whether a row other than `skip` is named `name` now.
    bool taken(const PoiTable& t, std::u16string_view name, int skip) const {
        const std::uint64_t h = hash(name);
        for (std::size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.row < 0) return false;
            if (s.tag == tag(h) && s.row != skip && t.row(s.row).name() == name) return true;
        }
    }

    // Row `row` now holds the name `name`.
    void renamed(const PoiTable& t, int row, std::u16string_view name) {
        if (4 * (used_ + 1) > 2 * slots_.size()) {
            rebuild(t);  // files every row under its name as it is now
            return;
        }
        put(hash(name), row);
    }

  private:
    struct Slot {
        std::uint32_t tag = 0;
        std::int32_t row = -1;  // -1: empty
    };
    static std::uint64_t hash(std::u16string_view s) { return std::hash<std::u16string_view>{}(s); }
    static std::uint32_t tag(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32); }

    // A quarter full at most, so that the renames of a whole run fit
    // before the next rebuild.
    void rebuild(const PoiTable& t) {
        std::size_t size = 16;
        while (size < 4 * static_cast<std::size_t>(t.size())) size *= 2;
        slots_.assign(size, Slot{});
        mask_ = size - 1;
        used_ = 0;
        for (int r = 0; r < t.size(); ++r) put(hash(t.row(r).name()), r);
    }
    void put(std::uint64_t h, int row) {
        std::size_t i = h & mask_;
        while (slots_[i].row >= 0) i = (i + 1) & mask_;
        slots_[i] = Slot{tag(h), row};
        ++used_;
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    std::size_t used_ = 0;
};

// Replaces in the searched cells of one row at a time.
class Replacer {
  public:
    Replacer(Document& doc, const FindState& state, const table::EditOptions& options,
             const Matcher& matcher, bool bulk)
        : doc_(doc),
          options_(options),
          matcher_(matcher),
          with_(first_units(state.replace_text)),
          columns_(searched_columns(state)),
          bulk_(bulk) {
        out_.reserve(2 * kMaxFindUnits + 2);
    }

    struct RowResult {
        bool differed = false;  // some cell's new text differed from the old
        bool changed = false;   // some cell changed
    };

    RowResult row(int r) {
        RowResult result;
        for (int c = 0; c < columns_; ++c) {
            char16_t buf[table::kMaxCoordTextUnits];
            const std::u16string_view old = cell_view(doc_.table().row(r), c, options_.notation, buf);
            if (!build(old)) continue;
            table::normalize_in_place(out_);
            if (std::u16string_view(out_) == old) continue;
            result.differed = true;
            if (set_cell(r, c)) result.changed = true;
        }
        return result;
    }

  private:
    // The cell's text with every occurrence replaced, into out_; false when
    // there is none or the text would grow beyond 255 units.
    bool build(std::u16string_view old) {
        std::size_t at = matcher_.find(old, 0);
        if (at == std::u16string_view::npos) return false;
        out_.clear();
        std::size_t copied = 0;
        while (at != std::u16string_view::npos) {
            out_.append(old.substr(copied, at - copied)).append(with_);
            if (out_.size() > kMaxFindUnits) return false;
            copied = at + matcher_.size();
            at = matcher_.find(old, copied);
        }
        out_.append(old.substr(copied));
        return out_.size() <= kMaxFindUnits;
    }

    bool set_cell(int r, int column) {
        const PoiTable& t = doc_.table();
        switch (column) {
            case table::kColName:
                return set_name(r);
            case table::kColLongitude:
            case table::kColLatitude:
                return set_coordinate(r, column);
            case table::kColPhone:
                return doc_.set_text(r, column, table::phone_value(out_, t.kind()));
            default:
                if (t.favourites()) return false;  // a favourites list has no memo
                return doc_.set_text(r, column, table::memo_value(out_, t.kind()));
        }
    }

    bool set_name(int r) {
        if (out_.empty() || out_.find_first_of(u">|") != std::u16string::npos) return false;
        if (options_.check_name && name_taken(r)) return false;
        if (!doc_.set_text(r, table::kColName, out_)) return false;
        if (names_) names_->renamed(doc_.table(), r, out_);
        return true;
    }

    bool name_taken(int r) {
        const PoiTable& t = doc_.table();
        if (!bulk_) return t.find_name(out_, r) >= 0;
        if (!names_) names_ = std::make_unique<NameIndex>(t);
        return names_->taken(t, out_, r);
    }

    // Only a text that reads as a coordinate of the axis is taken: a replace
    // that breaks the number leaves the cell as it was instead of emptying it.
    bool set_coordinate(int r, int column) {
        if (!table::parse_user_units(out_, column)) return false;
        const std::int32_t units =
            table::coord_value(table::to_plain_decimal(out_, options_.notation), column);
        if (units == table::kNoCoord) return false;
        return doc_.set_coord(r, column, units);
    }

    Document& doc_;
    const table::EditOptions options_;
    const Matcher& matcher_;
    const std::u16string_view with_;
    const int columns_;
    const bool bulk_;
    std::u16string out_;
    std::unique_ptr<NameIndex> names_;  // made at the first name checked in bulk
};

int next_row(int r, int n) {
    return r + 1 == n ? 0 : r + 1;
}

}  // namespace

int find(Document& doc, const FindState& state, table::Notation notation, int start,
         bool select_all) {
    PoiTable& t = doc.table();
    clear_selection(t);
    const Matcher m(state.find_text, state.case_sensitive);
    const int n = t.size();
    if (m.empty() || start < 0 || start >= n) return -1;
    const int columns = searched_columns(state);
    if (select_all) {
        int first = -1;
        for (int r = start; r < n; ++r) {
            if (!row_matches(t.row(r), m, columns, notation)) continue;
            t.select(r, true);
            if (first < 0) first = r;
        }
        if (first >= 0) t.set_focus(first);
        return first;
    }
    int r = start;
    do {
        if (row_matches(t.row(r), m, columns, notation)) {
            t.select(r, true);
            t.set_focus(r);
            return r;
        }
        r = next_row(r, n);
    } while (r != start);
    return -1;
}

bool replace(Document& doc, const FindState& state, const table::EditOptions& options, int start,
             bool replace_all) {
    doc.begin_command();
    PoiTable& t = doc.table();
    clear_selection(t);
    const Matcher m(state.find_text, state.case_sensitive);
    const int n = t.size();
    if (m.empty() || start < 0 || start >= n) return false;
    Replacer replacer(doc, state, options, m, replace_all);
    bool changed = false;
    if (replace_all) {
        for (int r = start; r < n; ++r) {
            if (!replacer.row(r).changed) continue;
            t.select(r, true);
            changed = true;
        }
        return changed;
    }
    int r = start;
    do {
        const Replacer::RowResult result = replacer.row(r);
        if (result.differed) return result.changed;
        r = next_row(r, n);
    } while (r != start);
    return false;
}

int find_first(Document& doc, const FindState& state, table::Notation notation) {
    return find(doc, state, notation, 0, state.all);
}

int find_next(Document& doc, const FindState& state, table::Notation notation) {
    const PoiTable& t = doc.table();
    if (t.empty()) return -1;
    return find(doc, state, notation, next_row(t.first_selected(), t.size()), false);
}

bool replace_all(Document& doc, const FindState& state, const table::EditOptions& options) {
    const bool changed = replace(doc, state, options, 0, true);
    PoiTable& t = doc.table();
    if (changed && !state.names_only && t.show_distance() && t.base_index() >= 0) {
        t.set_base_point(t.base_index());
    }
    return changed;
}

int replace_match(Document& doc, const FindState& state, const table::EditOptions& options,
                  bool* changed) {
    if (changed != nullptr) *changed = false;
    PoiTable& t = doc.table();
    const int r = t.first_selected();
    if (r < 0) return find_next(doc, state, options.notation);
    const int found = find(doc, state, options.notation, r, false);
    if (found != r) return found;
    const bool did = replace(doc, state, options, r, false);
    if (did && !state.names_only && t.show_distance() && t.base_index() >= 0) t.recompute_row(r);
    if (changed != nullptr) *changed = did;
    return find(doc, state, options.notation, next_row(r, t.size()), false);
}

}  // namespace orv::tools
