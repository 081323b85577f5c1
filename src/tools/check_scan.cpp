/*
 * Runs the POI check as a resumable scan over row ids snapshotted at construction. Each next()
 * returns one group: first the rows lacking coordinates, then, anchor by anchor, the later rows
 * within the distance threshold, then the later rows with similar names. Positions index ids_;
 * rows() maps each position to its current table index, patched after reported deletions and
 * exchanges or rebuilt from the ids otherwise. The near and name indexes are built lazily, updated
 * for changed positions, and dropped when a change cannot be applied or the scan ends.
 */
#include "tools/check_scan.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <unordered_map>

#include "table/text_norm.h"
#include "tools/check_names.h"
#include "tools/check_near.h"
#include "tools/check_poll.h"

namespace orv::tools {

namespace {

bool has_coords(const table::PoiFields& f) {
    return f.lon != table::kNoCoord && f.lat != table::kNoCoord;
}

std::u16string_view name_of(const table::PoiTable& t, int r) {
    return t.row(r).fields.text.get(table::RowText::kName);
}

}  // namespace

// Accepts only normalized text of one to nine ASCII digits, so the value stays below 10^9 and the
// accumulation cannot overflow; signs, separators or any other character give nullopt.
std::optional<std::int64_t> parse_check_distance(std::u16string_view text) {
    const std::u16string s = table::normalize(text);
    if (s.empty() || s.size() > 9) return std::nullopt;
    std::int64_t v = 0;
    for (char16_t c : s) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// Truncates to whole metres: 3 miles are 4828.032 m, giving 4828; 10 feet are 3.048 m, giving 3.
// The result is clamped below kNoDistanceKey, so a threshold made here never takes in rows lacking
// a distance.
std::int32_t check_threshold(std::int64_t value, bool large_unit, bool metric) {
    double metres = 0;
    if (metric) {
        metres = large_unit ? static_cast<double>(value) * 1000.0 : static_cast<double>(value);
    } else {
        metres = large_unit ? static_cast<double>(value) * 1609.344 : static_cast<double>(value) * 0.3048;
    }
    metres = std::trunc(metres);
    if (metres < 0) return 0;
    if (metres >= static_cast<double>(kNoDistanceKey - 1)) return kNoDistanceKey - 1;
    return static_cast<std::int32_t>(metres);
}

// Similar when the case-folded shorter name (lengths taken on the unfolded texts) occurs inside
// the longer one, or else when both loose keys are equal; fa and fb are reused as the loose keys'
// buffers.
bool names_similar(std::u16string_view a, std::u16string_view b) {
    std::u16string fa, fb;
    fold_name_case(a, fa);
    fold_name_case(b, fb);
    if (a.size() >= b.size()) {
        if (fa.find(fb) != std::u16string::npos) return true;
    } else if (fb.find(fa) != std::u16string::npos) {
        return true;
    }
    loose_name_key(a, fa);
    loose_name_key(b, fb);
    return fa == fb;
}

// ---- the scan ----

CheckScan::CheckScan(const table::PoiTable& table, CheckOptions options, CheckMethod method)
    : table_(table), options_(options), method_(method) {
    // Position i starts as table row i, so ids_ and snapshot_ hold the ids in row order and rows_
    // is the identity.
    snapshot_.reserve(static_cast<std::size_t>(table.size()));
    for (const table::PoiRow& row : table.rows()) snapshot_.push_back(row.id);
    ids_ = snapshot_;
    gone_.assign(ids_.size(), 0);
    rows_.resize(ids_.size());
    std::iota(rows_.begin(), rows_.end(), 0);
    rows_stale_ = false;
}

CheckScan::~CheckScan() = default;

int CheckScan::position() const {
    // Deleted positions before the cursor do not count; a deleted anchor
    // leaves the position at the row before it.
    const auto before = std::lower_bound(gone_sorted_.begin(), gone_sorted_.end(), cursor_);
    // With gone_sorted_ {1, 4} and cursor_ 4, one deleted position lies before the cursor, so
    // live_before is 3; the anchor itself is gone, so the position is 2.
    const int live_before = cursor_ - static_cast<int>(before - gone_sorted_.begin());
    const bool anchor_gone = cursor_ < static_cast<int>(gone_.size()) && gone(cursor_);
    return phase_ == CheckPhase::EmptyCoordinates ? 0 : live_before - (anchor_gone ? 1 : 0);
}

// Linear search; a deleted position still holds its id, so it is reported as -1 like an id the
// check never knew.
int CheckScan::position_of(std::uint32_t row_id) const {
    const auto it = std::find(ids_.begin(), ids_.end(), row_id);
    if (it == ids_.end()) return -1;
    const int p = static_cast<int>(it - ids_.begin());
    return gone(p) ? -1 : p;
}

// Maps each id to its current table index; positions that are deleted or whose id has left the
// table get -1.
void CheckScan::rebuild_rows() {
    std::unordered_map<std::uint32_t, int> index;
    index.reserve(static_cast<std::size_t>(table_.size()));
    for (int r = 0; r < table_.size(); ++r) index.emplace(table_.row(r).id, r);
    rows_.assign(ids_.size(), -1);
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (gone_[i]) continue;
        const auto it = index.find(ids_[i]);
        if (it != index.end()) rows_[i] = it->second;
    }
}

const std::vector<int>& CheckScan::rows() {
    if (rows_stale_) {
        rebuild_rows();
        rows_stale_ = rows_check_ = false;
        removed_rows_.clear();
        return rows_;
    }
    if (!rows_check_) return rows_;
    // The deleted rows' table indexes move the later rows up; any other
    // difference (a change not reported as a deletion or exchange) makes the
    // rows again from the ids.
    std::sort(removed_rows_.begin(), removed_rows_.end());
    const int size = table_.size();
    bool same = true;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        int& r = rows_[i];
        if (r < 0) continue;
        if (!removed_rows_.empty()) {
            // Each surviving index drops by the number of removed indexes below it: with removed
            // {2, 5}, index 7 becomes 5 and index 3 becomes 2.
            r -= static_cast<int>(std::lower_bound(removed_rows_.begin(), removed_rows_.end(), r) -
                                  removed_rows_.begin());
        }
        if (r >= size || table_.row(r).id != ids_[i]) same = false;
    }
    if (!same) rebuild_rows();
    removed_rows_.clear();
    rows_check_ = false;
    return rows_;
}

// The position is marked gone rather than erased, so every position and the indexes filed by
// position stay valid. Its old table index is queued so the next rows() can shift later indexes
// up; when rows_ is already stale the rebuild covers it.
void CheckScan::row_deleted(std::uint32_t row_id) {
    const int p = position_of(row_id);
    if (p < 0) {
        // A row the check does not know (inserted since it started) still
        // moves the later rows up.
        rows_check_ = true;
        return;
    }
    snapshot_.erase(std::find(snapshot_.begin(), snapshot_.end(), row_id));
    gone_[static_cast<std::size_t>(p)] = 1;
    // gone_sorted_ stays ascending so position() can count the deleted positions before the cursor
    // with a binary search.
    gone_sorted_.insert(std::upper_bound(gone_sorted_.begin(), gone_sorted_.end(), p), p);
    std::erase_if(group_.items, [row_id](const CheckItem& i) { return i.row_id == row_id; });
    if (!rows_stale_) {
        int& r = rows_[static_cast<std::size_t>(p)];
        if (r >= 0) removed_rows_.push_back(r);
        r = -1;
        rows_check_ = true;
    }
}

void CheckScan::rows_exchanged(std::uint32_t id_a, std::uint32_t id_b) {
    const int a = position_of(id_a);
    const int b = position_of(id_b);
    // Only two known, distinct, live rows are swapped in place; anything else is handled as an
    // arbitrary table change, which rebuilds the rows and drops both indexes.
    if (a < 0 || b < 0 || a == b) {
        table_changed();
        return;
    }
    // rows_ keeps its indexes; after the table's own exchange those indexes hold the swapped ids,
    // which is what ids_ now says.
    std::swap(ids_[static_cast<std::size_t>(a)], ids_[static_cast<std::size_t>(b)]);
    const auto sa = std::find(snapshot_.begin(), snapshot_.end(), id_a);
    const auto sb = std::find(snapshot_.begin(), snapshot_.end(), id_b);
    std::iter_swap(sa, sb);
    // The table exchanged the rows too: each position's table index is
    // checked at the next scan. The two positions now hold other names and
    // points than the indexes filed there.
    rows_check_ = true;
    name_dirty(a);
    name_dirty(b);
    point_dirty(a);
    point_dirty(b);
}

void CheckScan::cell_changed(std::uint32_t row_id, int column) {
    const int p = position_of(row_id);
    if (p < 0) return;
    // Column 0 dirties the name, columns 1 and 2 the point, columns 3 and 4 nothing the check
    // reads; any other column counts as a full table change.
    if (column == 0) {
        name_dirty(p);
    } else if (column == 1 || column == 2) {
        point_dirty(p);
    } else if (column != 3 && column != 4) {
        table_changed();
    }
}

void CheckScan::name_dirty(int position) {
    // A name index that cannot take the change is dropped, so scan_similar builds it anew.
    if (name_index_ && !name_index_->mark_changed(position)) name_index_.reset();
}

void CheckScan::point_dirty(int position) {
    // Moved positions are queued only while a near index exists; scan_near refiles them before its
    // next query.
    if (near_index_) moved_.push_back(position);
}

void CheckScan::table_changed() {
    rows_stale_ = true;
    drop_indexes();
}

void CheckScan::drop_indexes() {
    near_index_.reset();
    name_index_.reset();
    moved_.clear();
}

// Every live row lacking either coordinate goes into one group, in position order; false when
// there is none or the poll stopped.
bool CheckScan::scan_empty(StopPoll& poll) {
    group_ = CheckGroup{CheckPhase::EmptyCoordinates, {}};
    const std::vector<int>& r = rows();
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!poll.tick()) return false;
        if (r[i] >= 0 && !has_coords(table_.row(r[i]).fields)) group_.items.push_back({ids_[i], 0});
    }
    return !group_.items.empty();
}

// The direct scan tests every later live position; a row without coordinates gets kNoDistanceKey,
// which passes only when the threshold reaches it.
bool CheckScan::near_all_pairs(int anchor, std::vector<std::pair<int, std::int32_t>>& out,
                               StopPoll& poll) {
    out.clear();
    const std::vector<int>& r = rows();
    const table::PoiFields& fa = table_.row(r[static_cast<std::size_t>(anchor)]).fields;
    for (std::size_t j = static_cast<std::size_t>(anchor) + 1; j < r.size(); ++j) {
        if (!poll.tick()) return false;
        if (r[j] < 0) continue;
        const table::PoiFields& fb = table_.row(r[j]).fields;
        const std::int32_t d = has_coords(fb)
                                   ? table::PoiTable::distance_between(fa.lon, fa.lat, fb.lon, fb.lat)
                                   : kNoDistanceKey;
        if (d <= options_.threshold_m) out.emplace_back(static_cast<int>(j), d);
    }
    return true;
}

bool CheckScan::scan_near(StopPoll& poll) {
    const std::vector<int>& r = rows();
    // A threshold that takes in "no distance" takes in the rows without
    // coordinates too, which only the direct scan looks at.
    const bool direct = method_ == CheckMethod::AllPairs || options_.threshold_m >= kNoDistanceKey;
    // Points moved since the index was made are filed again; when that
    // cannot be done the index is made anew.
    if (near_index_) {
        for (int p : moved_) {
            if (!near_index_->refile(table_, r, p)) {
                near_index_.reset();
                break;
            }
        }
    }
    moved_.clear();
    if (!direct && !near_index_) {
        auto index = std::make_unique<NearIndex>();
        if (!index->build(table_, r, options_.threshold_m, poll)) return false;
        near_index_ = std::move(index);
    }
    std::vector<std::pair<int, std::int32_t>> found;
    // cursor_ resumes where the last group was found, because next() advances it past that anchor
    // before calling again; positions without a row or coordinates are never anchors.
    for (const int n = static_cast<int>(r.size()); cursor_ < n; ++cursor_) {
        if (!poll.tick()) return false;
        const int a = r[static_cast<std::size_t>(cursor_)];
        if (a < 0 || !has_coords(table_.row(a).fields)) continue;
        if (!(direct ? near_all_pairs(cursor_, found, poll)
                     : near_index_->near_after(table_, r, cursor_, found, poll))) {
            return false;
        }
        if (found.empty()) continue;
        // The anchor heads the group with kHeadKey, followed by the later rows found with their
        // metres; only later rows are searched, so each pair is reported once, under its earlier
        // position.
        group_ = CheckGroup{CheckPhase::NearDistances, {}};
        group_.items.reserve(found.size() + 1);
        group_.items.push_back({ids_[static_cast<std::size_t>(cursor_)], kHeadKey});
        for (const auto& [j, d] : found) group_.items.push_back({ids_[static_cast<std::size_t>(j)], d});
        return true;
    }
    // Reaching the end with the poll still going means the phase has no more groups.
    return false;
}

bool CheckScan::similar_all_pairs(int anchor, std::vector<int>& out, StopPoll& poll) {
    out.clear();
    const std::vector<int>& r = rows();
    const std::u16string_view na = name_of(table_, r[static_cast<std::size_t>(anchor)]);
    for (std::size_t j = static_cast<std::size_t>(anchor) + 1; j < r.size(); ++j) {
        // A name comparison counts as eight units of work against one for a distance, so the poll
        // reads the clock more often here.
        if (!poll.tick(8)) return false;
        if (r[j] >= 0 && names_similar(na, name_of(table_, r[j]))) out.push_back(static_cast<int>(j));
    }
    return true;
}

bool CheckScan::scan_similar(StopPoll& poll) {
    const std::vector<int>& r = rows();
    const bool direct = method_ == CheckMethod::AllPairs;
    // The name index is built on the first call of this phase and otherwise brought up to date
    // through refresh.
    if (!direct && !name_index_) {
        auto index = std::make_unique<NameIndex>();
        if (!index->build(table_, r, poll)) return false;
        name_index_ = std::move(index);
    } else if (!direct && !name_index_->refresh(table_, r, poll)) {
        return false;
    }
    std::vector<int> found;
    for (const int n = static_cast<int>(r.size()); cursor_ < n; ++cursor_) {
        if (!poll.tick()) return false;
        if (r[static_cast<std::size_t>(cursor_)] < 0) continue;
        if (!(direct ? similar_all_pairs(cursor_, found, poll)
                     : name_index_->similar_after(table_, r, cursor_, found, poll))) {
            return false;
        }
        // The index still holds the deleted rows.
        if (!direct) std::erase_if(found, [&r](int j) { return r[static_cast<std::size_t>(j)] < 0; });
        if (found.empty()) continue;
        group_ = CheckGroup{CheckPhase::SimilarNames, {}};
        group_.items.reserve(found.size() + 1);
        group_.items.push_back({ids_[static_cast<std::size_t>(cursor_)], 0});
        for (int j : found) group_.items.push_back({ids_[static_cast<std::size_t>(j)], 0});
        return true;
    }
    return false;
}

// Each call resumes a small phase machine: the first call runs the empty-coordinates check, later
// calls step past the last anchor, and a phase that finds nothing hands over to the next one with
// the cursor back at 0. A stop clears the group and indexes and ends the scan for good.
CheckScan::Result CheckScan::next(const KeepGoing& keep_going) {
    if (done_) return Result::Finished;
    StopPoll poll(keep_going);
    auto stop = [&] {
        done_ = true;
        group_ = CheckGroup{};
        drop_indexes();
        return Result::Stopped;
    };
    if (!started_) {
        started_ = true;
        phase_ = CheckPhase::EmptyCoordinates;
        cursor_ = 0;
        if (options_.empty_coordinates && scan_empty(poll)) return Result::Group;
        if (poll.stopped()) return stop();
        phase_ = CheckPhase::NearDistances;
    } else if (phase_ == CheckPhase::EmptyCoordinates) {
        phase_ = CheckPhase::NearDistances;
        cursor_ = 0;
    } else {
        // Moves past the anchor whose group was returned last.
        ++cursor_;
    }
    if (phase_ == CheckPhase::NearDistances) {
        if (options_.near_distances && scan_near(poll)) return Result::Group;
        if (poll.stopped()) return stop();
        // The near index is released once the near phase is over, since the name phase never reads
        // it.
        near_index_.reset();
        moved_.clear();
        phase_ = CheckPhase::SimilarNames;
        cursor_ = 0;
    }
    if (options_.similar_names && scan_similar(poll)) return Result::Group;
    if (poll.stopped()) return stop();
    done_ = true;
    group_ = CheckGroup{};
    drop_indexes();
    return Result::Finished;
}

// Runs one scan to its end, collecting each group in order until next() reports something other
// than a group.
std::vector<CheckGroup> check_all(const table::PoiTable& table, CheckOptions options) {
    CheckScan scan(table, options);
    std::vector<CheckGroup> groups;
    while (scan.next() == CheckScan::Result::Group) groups.push_back(scan.group());
    return groups;
}

// Same as check_all, but every anchor is tested against all later rows directly instead of through
// the indexes.
std::vector<CheckGroup> check_all_pairs(const table::PoiTable& table, CheckOptions options) {
    CheckScan scan(table, options, CheckMethod::AllPairs);
    std::vector<CheckGroup> groups;
    while (scan.next() == CheckScan::Result::Group) groups.push_back(scan.group());
    return groups;
}

}  // namespace orv::tools
