/*
 * Nudges each chosen row's longitude and latitude by a random -2 to +2 units. All edits go through
 * Document::set_coord after begin_command, so they make one undo step. Listeners then refit the
 * coordinate and distance columns.
 */
#include "tools/adjust_coords.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "base/string_ids.h"
#include "tools/row_set.h"

namespace orv::tools {

namespace {
std::int32_t moved(std::int32_t units, int d, std::int32_t limit) {
    // The sum is taken in 64 bits before clamping, so it cannot wrap; e.g. units 99, d 2 and limit
    // 100 give 100.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(std::int64_t{units} + d, -std::int64_t{limit}, limit));
}
}  // namespace

std::uint32_t adjust_seed_now() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // Only the low 32 bits of the millisecond count are kept, which is enough for a seed.
    return static_cast<std::uint32_t>(ms.count());
}

int adjust_coordinates(table::Document& doc, std::uint32_t seed) {
    table::PoiTable& t = doc.table();
    const std::vector<int> rows = selected_or_all_rows(t);
    t.notify([](table::DocumentListener& l) { l.status_text(str::kProgressAdjusting); });
    doc.begin_command();
    RuntimeRandom random(seed);
    int changed = 0;
    for (int r : rows) {
        const table::PoiFields& f = t.row(r).fields;
        if (f.lon == table::kNoCoord || f.lat == table::kNoCoord) continue;
        // next() % 5 lies in 0..4, so each offset is -2..2; a result of 7 gives 7 % 5 - 2 = 0, so
        // that axis does not move.
        const std::int32_t lon = moved(f.lon, random.next() % 5 - 2, table::kMaxLongitudeUnits);
        const std::int32_t lat = moved(f.lat, random.next() % 5 - 2, table::kMaxLatitudeUnits);
        const bool a = doc.set_coord(r, table::kColLongitude, lon);
        const bool b = doc.set_coord(r, table::kColLatitude, lat);
        // A row counts once even when both axes change.
        if (a || b) ++changed;
    }
    // Re-setting the current base point brings the distances up to date with the moved
    // coordinates.
    if (t.base_index() >= 0) t.set_base_point(t.base_index());
    t.notify([](table::DocumentListener& l) {
        l.fit_columns(table::column_bit(table::kColLongitude) |
                          table::column_bit(table::kColLatitude) |
                          table::column_bit(table::kColDistance),
                      false);
    });
    return changed;
}

}  // namespace orv::tools
