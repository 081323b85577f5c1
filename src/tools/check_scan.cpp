#include "tools/check_scan.h"

#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "table/text_norm.h"

namespace orv::tools {

namespace {

std::u16string fold_case(std::u16string_view s) {
    std::u16string out(s.size() * 3 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()),
                      U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return std::u16string(s);
    out.resize(static_cast<std::size_t>(n));
    return out;
}

// Equality ignoring case, width, kana type and non-spacing marks: the root
// collation at primary strength.
bool loosely_equal(std::u16string_view a, std::u16string_view b) {
    thread_local std::unique_ptr<icu::Collator> collator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return std::unique_ptr<icu::Collator>();
        c->setStrength(icu::Collator::PRIMARY);
        return c;
    }();
    if (!collator) return false;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r =
        collator->compare(reinterpret_cast<const UChar*>(a.data()), static_cast<int32_t>(a.size()),
                          reinterpret_cast<const UChar*>(b.data()), static_cast<int32_t>(b.size()), status);
    return U_SUCCESS(status) && r == UCOL_EQUAL;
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
    const std::u16string fa = fold_case(a);
    const std::u16string fb = fold_case(b);
    if (a.size() >= b.size()) {
        if (fa.find(fb) != std::u16string::npos) return true;
    } else if (fb.find(fa) != std::u16string::npos) {
        return true;
    }
    return loosely_equal(a, b);
}

// ---- the scan ----

CheckScan::CheckScan(const table::PoiTable& table, CheckOptions options)
    : table_(table), options_(options) {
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
    rows_stale_ = true;
}

void CheckScan::rows_exchanged(std::uint32_t id_a, std::uint32_t id_b) {
    const auto a = std::find(snapshot_.begin(), snapshot_.end(), id_a);
    const auto b = std::find(snapshot_.begin(), snapshot_.end(), id_b);
    if (a != snapshot_.end() && b != snapshot_.end()) std::iter_swap(a, b);
    rows_stale_ = true;
}

void CheckScan::table_changed() {
    rows_stale_ = true;
}

bool CheckScan::scan_empty() {
    group_ = CheckGroup{CheckPhase::EmptyCoordinates, {}};
    const std::vector<int>& r = rows();
    for (std::size_t i = 0; i < r.size(); ++i) {
        if (r[i] < 0) continue;
        const table::PoiFields& f = table_.row(r[i]).fields;
        if (f.lon == table::kNoCoord || f.lat == table::kNoCoord) group_.items.push_back({snapshot_[i], 0});
    }
    return !group_.items.empty();
}

bool CheckScan::scan_near(const KeepGoing& keep_going, bool& stopped) {
    const std::vector<int>& r = rows();
    const int n = static_cast<int>(r.size());
    for (; position_ < n; ++position_) {
        if (keep_going && !keep_going()) {
            stopped = true;
            return false;
        }
        const int a = r[static_cast<std::size_t>(position_)];
        if (a < 0) continue;
        const table::PoiFields& fa = table_.row(a).fields;
        if (fa.lon == table::kNoCoord || fa.lat == table::kNoCoord) continue;
        group_ = CheckGroup{CheckPhase::NearDistances, {}};
        for (int j = position_ + 1; j < n; ++j) {
            const int b = r[static_cast<std::size_t>(j)];
            if (b < 0) continue;
            const table::PoiFields& fb = table_.row(b).fields;
            const std::int32_t d = (fb.lon == table::kNoCoord || fb.lat == table::kNoCoord)
                                       ? kNoDistanceKey
                                       : table::PoiTable::distance_between(fa.lon, fa.lat, fb.lon, fb.lat);
            if (d > options_.threshold_m) continue;
            if (group_.items.empty()) group_.items.push_back({snapshot_[static_cast<std::size_t>(position_)], kHeadKey});
            group_.items.push_back({snapshot_[static_cast<std::size_t>(j)], d});
        }
        if (!group_.items.empty()) return true;
    }
    return false;
}

bool CheckScan::scan_similar(const KeepGoing& keep_going, bool& stopped) {
    const std::vector<int>& r = rows();
    const int n = static_cast<int>(r.size());
    for (; position_ < n; ++position_) {
        if (keep_going && !keep_going()) {
            stopped = true;
            return false;
        }
        const int a = r[static_cast<std::size_t>(position_)];
        if (a < 0) continue;
        const std::u16string_view na = name_of(table_, a);
        group_ = CheckGroup{CheckPhase::SimilarNames, {}};
        for (int j = position_ + 1; j < n; ++j) {
            const int b = r[static_cast<std::size_t>(j)];
            if (b < 0 || !names_similar(na, name_of(table_, b))) continue;
            if (group_.items.empty()) group_.items.push_back({snapshot_[static_cast<std::size_t>(position_)], 0});
            group_.items.push_back({snapshot_[static_cast<std::size_t>(j)], 0});
        }
        if (!group_.items.empty()) return true;
    }
    return false;
}

CheckScan::Result CheckScan::next(const KeepGoing& keep_going) {
    if (done_) return Result::Finished;
    if (!started_) {
        started_ = true;
        phase_ = CheckPhase::EmptyCoordinates;
        position_ = 0;
        if (options_.empty_coordinates && scan_empty()) return Result::Group;
        phase_ = CheckPhase::NearDistances;
    } else if (phase_ == CheckPhase::EmptyCoordinates) {
        phase_ = CheckPhase::NearDistances;
        position_ = 0;
    } else {
        ++position_;
    }
    bool stopped = false;
    if (phase_ == CheckPhase::NearDistances) {
        if (options_.near_distances && scan_near(keep_going, stopped)) return Result::Group;
        if (stopped) {
            done_ = true;
            return Result::Stopped;
        }
        phase_ = CheckPhase::SimilarNames;
        position_ = 0;
    }
    if (options_.similar_names && scan_similar(keep_going, stopped)) return Result::Group;
    done_ = true;
    group_ = CheckGroup{};
    return stopped ? Result::Stopped : Result::Finished;
}

std::vector<CheckGroup> check_all(const table::PoiTable& table, CheckOptions options) {
    CheckScan scan(table, options);
    std::vector<CheckGroup> groups;
    while (scan.next() == CheckScan::Result::Group) groups.push_back(scan.group());
    return groups;
}

}  // namespace orv::tools
