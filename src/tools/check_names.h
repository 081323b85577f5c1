// Names in the POI check: the two foldings that decide whether two names are
// similar, and the similar-name index.
//
// Two names are similar when the case-folded shorter one (by the names'
// lengths; with equal lengths the later one) occurs in the case-folded
// longer one, or when their loose keys are equal. The loose key ignores
// case, character width, kana type and non-spacing marks: compatibility
// decomposition (NFKD), full case folding, NFKD again, then every
// non-spacing mark (Mn) removed and hiragana shifted to katakana. The index
// and names_similar use these same two functions, so they agree by
// construction.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "table/poi_table.h"
#include "tools/check_poll.h"

namespace orv::tools {

// Full case folding (ICU's default folding); ASCII without a call to ICU.
void fold_name_case(std::u16string_view name, std::u16string& out);
// The loose key described above.
void loose_name_key(std::u16string_view name, std::u16string& out);

// The index over the names of the snapshot's rows: each distinct folded name
// once in a text, with the suffix array of that text; for every distinct name
// the range of suffixes it begins (the places it occurs) and the longest
// other name that is a prefix of it. Then the names a name contains are
// found by walking, from each of its places, the chain of names that begin
// there, and the names containing it are the names around its suffixes: the
// work is the answer's size, not the table's.
class NameIndex {
  public:
    // False when the poll said stop.
    bool build(const table::PoiTable& table, const std::vector<int>& rows, StopPoll& poll);
    // The positions after `anchor` whose names are similar to the anchor's,
    // in position order (rows[] and the table give the names of the changed
    // positions). False when the poll said stop.
    bool similar_after(const table::PoiTable& table, const std::vector<int>& rows, int anchor,
                       std::vector<int>& out, StopPoll& poll);

    // A position whose name the index no longer knows (renamed, or holding
    // another row after an exchange): its current name is compared against
    // the index instead. False when too many have changed: make it anew.
    bool mark_changed(int position);
    // After mark_changed: finds, for each changed position, the earlier
    // unchanged anchors its current name is similar to. False on stop.
    bool refresh(const table::PoiTable& table, const std::vector<int>& rows, StopPoll& poll);

  private:
    // Distinct strings: their units one after the other, found by a hash.
    class Interner {
      public:
        void reserve(std::size_t strings, std::size_t units);
        std::int32_t intern(std::u16string_view s);
        std::int32_t find(std::u16string_view s) const;  // -1: not there
        std::int32_t size() const { return static_cast<std::int32_t>(start_.size()); }
        std::u16string_view get(std::int32_t id) const {
            return std::u16string_view(units_).substr(start_[static_cast<std::size_t>(id)],
                                                      len_[static_cast<std::size_t>(id)]);
        }
        void clear();

      private:
        void grow();
        std::u16string units_;
        std::vector<std::uint32_t> start_, len_;
        std::vector<std::int32_t> table_;  // ids, -1 free; a power of two long
    };

    // Positions per distinct string, ascending: list[start[id]..start[id+1]).
    struct PositionLists {
        std::vector<std::int32_t> start, list;
        void build(const std::vector<std::int32_t>& id_of_position, std::int32_t ids);
        // Appends the positions of `id` after `anchor`, when keep(position).
        template <class Keep>
        void append_after(std::int32_t id, int anchor, std::vector<int>& out, Keep keep) const;
    };

    bool build_text_and_suffixes(StopPoll& poll);
    bool build_ranges(StopPoll& poll);
    bool build_prefix_forest(StopPoll& poll);
    std::int32_t name_at(std::int32_t text_pos) const;  // the fold id whose text holds text_pos
    bool indexed_after(int anchor, std::vector<int>& out, StopPoll& poll);
    // Every position whose indexed name is similar to `name`, taken as the
    // anchor's name (as_anchor) or as a later row's; unsorted, unfiltered.
    bool matching(std::u16string_view name, bool as_anchor, std::vector<int>& out, StopPoll& poll);
    // The suffix of rank k against the folded text f: <0, 0 (begins with f), >0.
    int compare_suffix(std::int32_t k, std::u16string_view f) const;

    Interner folds_, loose_;
    std::vector<std::int32_t> fold_of_, loose_of_, length_of_;  // per position; fold -1: row gone
    PositionLists fold_positions_, loose_positions_;
    std::int32_t empty_fold_ = -1;
    std::vector<std::int32_t> empty_after_;  // positions with an empty folded name
    // The text: fold f at text_start_[f] (ascending in f; -1 for the empty
    // fold), each followed by a separator.
    std::vector<std::int32_t> text_start_;
    std::vector<std::int32_t> sa_;
    std::vector<std::int32_t> range_begin_, range_end_;  // suffixes beginning with fold f
    std::vector<std::int32_t> prefix_parent_;            // longest other fold that is a prefix, or -1
    std::vector<std::int32_t> deepest_;  // per text position: the longest fold beginning there, or -1
    std::vector<std::int32_t> owner_starts_, owner_ids_;  // text starts ascending, and their folds
    std::vector<std::uint32_t> seen_;    // per fold: the query that met it last
    std::uint32_t query_ = 0;
    std::vector<char> changed_;       // per position
    std::vector<int> changed_list_;
    // (unchanged anchor, changed later position with a similar name), sorted.
    std::vector<std::pair<int, int>> extra_;
    bool extra_stale_ = false;
};

}  // namespace orv::tools
