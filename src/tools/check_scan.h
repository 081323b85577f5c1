// The POI check: rows with an empty coordinate, groups of rows closer to each
// other than a threshold, and groups of rows with similar names. The check
// takes a snapshot of the rows' stable ids when it starts and then finds one
// group at a time, scanning on from where the last group was found; the
// table may be edited between groups (the window reports each change here).
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "table/poi_table.h"

namespace orv::tools {

// The phases, numbered as the check runs them: empty coordinates (2) first,
// then near distances (1), then similar names (0).
enum class CheckPhase : int { SimilarNames = 0, NearDistances = 1, EmptyCoordinates = 2 };

struct CheckOptions {
    bool similar_names = true;
    bool near_distances = true;
    bool empty_coordinates = true;
    // Near distances: rows at most this many whole metres apart.
    std::int32_t threshold_m = 50;
};

// The options dialog's distance: the typed text (normalised: blanks trimmed)
// must be digits only; nullopt when it is not (message 14299).
std::optional<std::int64_t> parse_check_distance(std::u16string_view text);
// The threshold in whole metres of a typed value in the large unit (km, mi)
// or the small one (m, ft), metric or imperial; truncated, and kept below
// kNoDistanceKey so that a row without coordinates is never near.
std::int32_t check_threshold(std::int64_t value, bool large_unit, bool metric);

// A result item's key: the head of a near-distance group, the distance in
// metres to the head, or not computable.
inline constexpr std::int32_t kHeadKey = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kNoDistanceKey = std::numeric_limits<std::int32_t>::max();

struct CheckItem {
    std::uint32_t row_id = 0;
    std::int32_t key = 0;  // near distances only; 0 in the other phases
    bool operator==(const CheckItem&) const = default;
};

// One group: in the near and similar phases the anchor row first, then the
// later rows that are near it or named like it, in snapshot order; in the
// empty-coordinates phase every row with an empty coordinate.
struct CheckGroup {
    CheckPhase phase = CheckPhase::EmptyCoordinates;
    std::vector<CheckItem> items;
    bool operator==(const CheckGroup&) const = default;
};

// Two names are similar when the shorter occurs in the longer ignoring case
// (with equal lengths, b in a), or when they are equal ignoring case,
// character width, kana type and non-spacing marks (the foldings are in
// check_names.h).
bool names_similar(std::u16string_view a, std::u16string_view b);

// Asked while a phase scans, once at its start and then about every 10 ms of
// work (inside a long anchor row too); false stops the scan (Esc).
using KeepGoing = std::function<bool()>;

// How the near and similar phases find an anchor's partners: through an
// index built when the phase starts (kept across deletions, exchanges and
// edited cells, made again after table_changed), or by comparing the anchor
// with every later row, the reference the index is tested against.
enum class CheckMethod { Indexed, AllPairs };

class NearIndex;
class NameIndex;
class StopPoll;

class CheckScan {
  public:
    // Takes the snapshot: the ids of all rows, in table order.
    CheckScan(const table::PoiTable& table, CheckOptions options,
              CheckMethod method = CheckMethod::Indexed);
    ~CheckScan();
    CheckScan(const CheckScan&) = delete;
    CheckScan& operator=(const CheckScan&) = delete;

    enum class Result { Group, Finished, Stopped };
    // Scans on to the next group: the first call starts with the first ticked
    // phase; each later call continues after the group last found (the empty
    // coordinates go on with near distances at the first row, the other
    // phases with the row after the anchor). Group: group() holds it.
    // Finished: every ticked phase has run to its end. Stopped: keep_going
    // answered false; the check is over.
    Result next(const KeepGoing& keep_going = {});
    const CheckGroup& group() const { return group_; }

    CheckPhase phase() const { return phase_; }
    // The anchor's place in snapshot().
    int position() const;
    const std::vector<std::uint32_t>& snapshot() const { return snapshot_; }
    const CheckOptions& options() const { return options_; }

    // Table changes while the check is open, each reported once (before or
    // after the table itself changes; the row indexes are fixed at the next
    // scan). A deleted row leaves the snapshot (an anchor at or before the
    // position steps the position back, so that the next scan starts at the
    // row after it); the indexes keep it as a tombstone and never return it.
    // Exchanged rows exchange their places in the snapshot. A changed cell
    // (column 0 name, 1 longitude, 2 latitude, 3 phone, 4 memo): a name or a
    // point is compared directly until enough of them pile up to make the
    // index again; phone and memo do not matter. table_changed(): anything
    // may have changed (rows inserted, reordered, many cells); the indexes
    // are made again before the next scan.
    void row_deleted(std::uint32_t row_id);
    void rows_exchanged(std::uint32_t id_a, std::uint32_t id_b);
    void cell_changed(std::uint32_t row_id, int column);
    void table_changed();

  private:
    bool scan_empty(StopPoll& poll);
    bool scan_near(StopPoll& poll);
    bool scan_similar(StopPoll& poll);
    // The direct scans: every later row against the anchor.
    bool near_all_pairs(int anchor, std::vector<std::pair<int, std::int32_t>>& out, StopPoll& poll);
    bool similar_all_pairs(int anchor, std::vector<int>& out, StopPoll& poll);
    // The rows of the internal positions as table indexes (-1: gone), made
    // up to date when a change was reported.
    const std::vector<int>& rows();
    void rebuild_rows();
    // The internal position of an id, -1 when it is not (or no longer) there.
    int position_of(std::uint32_t row_id) const;
    bool gone(int position) const { return gone_[static_cast<std::size_t>(position)] != 0; }
    // A position whose name or point the indexes no longer know.
    void name_dirty(int position);
    void point_dirty(int position);
    void drop_indexes();

    const table::PoiTable& table_;
    CheckOptions options_;
    // Internal positions are stable: ids_ keeps every id of the start, gone_
    // marks the deleted ones (kept ascending in gone_sorted_ for counting);
    // snapshot_ is the public list without them.
    std::vector<std::uint32_t> ids_;
    std::vector<char> gone_;
    std::vector<int> gone_sorted_;
    std::vector<std::uint32_t> snapshot_;
    CheckPhase phase_ = CheckPhase::EmptyCoordinates;
    int cursor_ = 0;  // internal position of the anchor
    bool started_ = false;
    bool done_ = false;
    CheckGroup group_;
    std::vector<int> rows_;
    bool rows_stale_ = true;  // rebuilt from the ids
    bool rows_check_ = false;  // fixed for the deletions and checked against the table
    std::vector<int> removed_rows_;  // table indexes the deleted rows had
    CheckMethod method_;
    std::unique_ptr<NearIndex> near_index_;  // null: not built or dropped
    std::unique_ptr<NameIndex> name_index_;
    std::vector<int> moved_;    // positions to file again in the near index
};

// The check over a whole table without the window: every group in order.
// Used by the command line.
std::vector<CheckGroup> check_all(const table::PoiTable& table, CheckOptions options);
// The same with the direct all-pairs scans: the reference for the tests.
std::vector<CheckGroup> check_all_pairs(const table::PoiTable& table, CheckOptions options);

}  // namespace orv::tools
