// The near-distance index of the POI check: every row with both coordinates
// as a point on the unit sphere, filed in a grid of cubes in space. Working
// in three dimensions has no seam at ±180° and no pole: two points within the
// threshold are close in space wherever they are, so each anchor meets only
// the rows of the few cells around it. The exact test is always
// table::PoiTable::distance_between, as in the direct scan.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "table/poi_table.h"
#include "tools/check_poll.h"

namespace orv::tools {

class NearIndex {
  public:
    // Files the rows of snapshot positions 0..rows.size()-1 (rows[i]: table
    // index, -1 for a row that is gone). False when the poll said stop.
    bool build(const table::PoiTable& table, const std::vector<int>& rows, std::int32_t threshold_m,
               StopPoll& poll);

    // The rows after position `anchor` at most threshold_m metres from it, as
    // (position, distance), in position order. False when the poll said stop.
    bool near_after(const table::PoiTable& table, const std::vector<int>& rows, int anchor,
                    std::vector<std::pair<int, std::int32_t>>& out, StopPoll& poll) const;

    // Files the point of `position` again (its row was moved, or the
    // position now holds another row): it leaves its cell and joins a short
    // list of refiled points every query looks through. False when the index
    // cannot take it (the list is long, or the point lies outside the
    // longitudes and latitudes the reach was made for): make it anew.
    bool refile(const table::PoiTable& table, const std::vector<int>& rows, int position);

  private:
    struct Slot {
        std::int32_t x = 0, y = 0, z = 0;
        std::int32_t cell = -1;  // -1: free
    };
    std::int32_t find_cell(std::int32_t x, std::int32_t y, std::int32_t z) const;
    std::int32_t add_cell(std::int32_t x, std::int32_t y, std::int32_t z);

    std::int32_t threshold_ = 0;
    double reach_ = 0;  // how far apart two near points can be in space (unit sphere)
    double side_ = 1;   // the cells' side: at least twice the reach
    std::vector<Slot> slots_;  // open addressing, a power of two long
    std::vector<std::int32_t> cell_start_;  // positions of cell c: members_[start[c]..start[c+1])
    std::vector<std::int32_t> members_;     // ascending within each cell
    double largest_angle_ = 0;
    // Per position: its cell, -1 none, kRefiled when its cell entry no
    // longer counts (the point, if it has one, is in refiled_).
    static constexpr std::int32_t kRefiled = -2;
    std::vector<std::int32_t> cell_of_position_;
    struct Refiled {
        std::int32_t position, x, y, z;
    };
    std::vector<Refiled> refiled_;
};

}  // namespace orv::tools
