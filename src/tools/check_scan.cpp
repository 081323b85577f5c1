#include "tools/check_scan.h"

#include <algorithm>
#include <cmath>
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
    snapshot_.reserve(static_cast<std::size_t>(table.size()));
    for (const table::PoiRow& row : table.rows()) snapshot_.push_back(row.id);
}

CheckScan::~CheckScan() = default;

const std::vector<int>& CheckScan::rows() {
    if (!rows_stale_) return rows_;
    std::unordered_map<std::uint32_t, int> index;
    index.reserve(static_cast<std::size_t>(table_.size()));
    for (int r = 0; r < table_.size(); ++r) index.emplace(table_.row(r).id, r);
    rows_.assign(snapshot_.size(), -1);
    for (std::size_t i = 0; i < snapshot_.size(); ++i) {
        const auto it = index.find(snapshot_[i]);
        if (it != index.end()) rows_[i] = it->second;
    }
    rows_stale_ = false;
    return rows_;
}

void CheckScan::row_deleted(std::uint32_t row_id) {
    const auto it = std::find(snapshot_.begin(), snapshot_.end(), row_id);
    if (it == snapshot_.end()) return;
    const int index = static_cast<int>(it - snapshot_.begin());
    snapshot_.erase(it);
    if (started_ && phase_ != CheckPhase::EmptyCoordinates && index <= position_) --position_;
    std::erase_if(group_.items, [row_id](const CheckItem& i) { return i.row_id == row_id; });
    mark_stale();
}

void CheckScan::rows_exchanged(std::uint32_t id_a, std::uint32_t id_b) {
    const auto a = std::find(snapshot_.begin(), snapshot_.end(), id_a);
    const auto b = std::find(snapshot_.begin(), snapshot_.end(), id_b);
    if (a != snapshot_.end() && b != snapshot_.end()) std::iter_swap(a, b);
    mark_stale();
}

void CheckScan::table_changed() {
    mark_stale();
}

void CheckScan::mark_stale() {
    rows_stale_ = true;
    near_index_.reset();
    name_index_.reset();
}

bool CheckScan::scan_empty(StopPoll& poll) {
    group_ = CheckGroup{CheckPhase::EmptyCoordinates, {}};
    const std::vector<int>& r = rows();
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (!poll.tick()) return false;
        if (r[i] >= 0 && !has_coords(table_.row(r[i]).fields)) group_.items.push_back({snapshot_[i], 0});
    }
    return !group_.items.empty();
}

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
    if (!direct && !near_index_) {
        auto index = std::make_unique<NearIndex>();
        if (!index->build(table_, r, options_.threshold_m, poll)) return false;
        near_index_ = std::move(index);
    }
    std::vector<std::pair<int, std::int32_t>> found;
    for (const int n = static_cast<int>(r.size()); position_ < n; ++position_) {
        if (!poll.tick()) return false;
        const int a = r[static_cast<std::size_t>(position_)];
        if (a < 0 || !has_coords(table_.row(a).fields)) continue;
        if (!(direct ? near_all_pairs(position_, found, poll)
                     : near_index_->near_after(table_, r, position_, found, poll))) {
            return false;
        }
        if (found.empty()) continue;
        group_ = CheckGroup{CheckPhase::NearDistances, {}};
        group_.items.reserve(found.size() + 1);
        group_.items.push_back({snapshot_[static_cast<std::size_t>(position_)], kHeadKey});
        for (const auto& [j, d] : found) group_.items.push_back({snapshot_[static_cast<std::size_t>(j)], d});
        return true;
    }
    return false;
}

bool CheckScan::similar_all_pairs(int anchor, std::vector<int>& out, StopPoll& poll) {
    out.clear();
    const std::vector<int>& r = rows();
    const std::u16string_view na = name_of(table_, r[static_cast<std::size_t>(anchor)]);
    for (std::size_t j = static_cast<std::size_t>(anchor) + 1; j < r.size(); ++j) {
        if (!poll.tick(8)) return false;
        if (r[j] >= 0 && names_similar(na, name_of(table_, r[j]))) out.push_back(static_cast<int>(j));
    }
    return true;
}

bool CheckScan::scan_similar(StopPoll& poll) {
    const std::vector<int>& r = rows();
    const bool direct = method_ == CheckMethod::AllPairs;
    if (!direct && !name_index_) {
        auto index = std::make_unique<NameIndex>();
        if (!index->build(table_, r, poll)) return false;
        name_index_ = std::move(index);
    }
    std::vector<int> found;
    for (const int n = static_cast<int>(r.size()); position_ < n; ++position_) {
        if (!poll.tick()) return false;
        if (r[static_cast<std::size_t>(position_)] < 0) continue;
        if (!(direct ? similar_all_pairs(position_, found, poll)
                     : name_index_->similar_after(position_, found, poll))) {
            return false;
        }
        if (found.empty()) continue;
        group_ = CheckGroup{CheckPhase::SimilarNames, {}};
        group_.items.reserve(found.size() + 1);
        group_.items.push_back({snapshot_[static_cast<std::size_t>(position_)], 0});
        for (int j : found) group_.items.push_back({snapshot_[static_cast<std::size_t>(j)], 0});
        return true;
    }
    return false;
}

CheckScan::Result CheckScan::next(const KeepGoing& keep_going) {
    if (done_) return Result::Finished;
    StopPoll poll(keep_going);
    auto stop = [&] {
        done_ = true;
        group_ = CheckGroup{};
        near_index_.reset();
        name_index_.reset();
        return Result::Stopped;
    };
    if (!started_) {
        started_ = true;
        phase_ = CheckPhase::EmptyCoordinates;
        position_ = 0;
        if (options_.empty_coordinates && scan_empty(poll)) return Result::Group;
        if (poll.stopped()) return stop();
        phase_ = CheckPhase::NearDistances;
    } else if (phase_ == CheckPhase::EmptyCoordinates) {
        phase_ = CheckPhase::NearDistances;
        position_ = 0;
    } else {
        ++position_;
    }
    if (phase_ == CheckPhase::NearDistances) {
        if (options_.near_distances && scan_near(poll)) return Result::Group;
        if (poll.stopped()) return stop();
        near_index_.reset();
        phase_ = CheckPhase::SimilarNames;
        position_ = 0;
    }
    if (options_.similar_names && scan_similar(poll)) return Result::Group;
    if (poll.stopped()) return stop();
    done_ = true;
    group_ = CheckGroup{};
    name_index_.reset();
    return Result::Finished;
}

std::vector<CheckGroup> check_all(const table::PoiTable& table, CheckOptions options) {
    CheckScan scan(table, options);
    std::vector<CheckGroup> groups;
    while (scan.next() == CheckScan::Result::Group) groups.push_back(scan.group());
    return groups;
}

std::vector<CheckGroup> check_all_pairs(const table::PoiTable& table, CheckOptions options) {
    CheckScan scan(table, options, CheckMethod::AllPairs);
    std::vector<CheckGroup> groups;
    while (scan.next() == CheckScan::Result::Group) groups.push_back(scan.group());
    return groups;
}

}  // namespace orv::tools
