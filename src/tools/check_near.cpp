#include "tools/check_near.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace orv::tools {

namespace {

// The same factor as the table's distance formula, so that the angles here
// are the very doubles it takes the sine and cosine of.
constexpr double kRadPerUnit = std::numbers::pi / 180.0 / 100000.0;
// Below the radius the table's formula uses, so that an angle made from it is
// larger than the one the formula gives for the same metres.
constexpr double kLowEarthRadius = 6.3e6;

struct Point {
    double x, y, z;
};

Point unit_vector(const table::PoiFields& f) {
    const double lat = f.lat * kRadPerUnit, lon = f.lon * kRadPerUnit;
    const double c = std::cos(lat);
    return {c * std::cos(lon), c * std::sin(lon), std::sin(lat)};
}

bool has_coords(const table::PoiFields& f) {
    return f.lon != table::kNoCoord && f.lat != table::kNoCoord;
}

std::uint64_t cell_hash(std::int32_t x, std::int32_t y, std::int32_t z) {
    std::uint64_t h = static_cast<std::uint32_t>(x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<std::uint32_t>(y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint32_t>(z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return h ^ (h >> 29);
}

std::int32_t cell_of(double v, double side) {
    return static_cast<std::int32_t>(std::floor(v / side));
}

}  // namespace

std::int32_t NearIndex::find_cell(std::int32_t x, std::int32_t y, std::int32_t z) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = cell_hash(x, y, z) & mask;; i = (i + 1) & mask) {
        const Slot& s = slots_[i];
        if (s.cell < 0) return -1;
        if (s.x == x && s.y == y && s.z == z) return s.cell;
    }
}

std::int32_t NearIndex::add_cell(std::int32_t x, std::int32_t y, std::int32_t z) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = cell_hash(x, y, z) & mask;; i = (i + 1) & mask) {
        Slot& s = slots_[i];
        if (s.cell < 0) {
            s = Slot{x, y, z, static_cast<std::int32_t>(cell_start_.size())};
            cell_start_.push_back(0);
            return s.cell;
        }
        if (s.x == x && s.y == y && s.z == z) return s.cell;
    }
}

bool NearIndex::build(const table::PoiTable& table, const std::vector<int>& rows,
                      std::int32_t threshold_m, StopPoll& poll) {
    threshold_ = threshold_m;
    // distance_between(a, b) <= T means R * acos(c) < T + 1 for the cosine c
    // it computes, which lies within a few units in the last place of the
    // dot product of the two unit vectors: so |a - b|^2 = 2 - 2 a.b is below
    // 4 sin^2(theta / 2) + 2 eps for theta = (T + 1) / R. The reach takes
    // theta a metre larger over a smaller radius and a generous eps (which
    // grows with the largest angle, as the rounding of the longitude
    // difference does).
    double largest_angle = 0;
    std::size_t points = 0;
    for (int r : rows) {
        if (r < 0) continue;
        const table::PoiFields& f = table.row(r).fields;
        if (!has_coords(f)) continue;
        ++points;
        largest_angle = std::max({largest_angle, std::abs(f.lat * kRadPerUnit), std::abs(f.lon * kRadPerUnit)});
    }
    largest_angle_ = largest_angle;
    refiled_.clear();
    const double theta = (std::max(threshold_m, 0) + 2.0) / kLowEarthRadius;
    if (theta >= 3.0) {
        reach_ = 2.5;  // every point is within reach of every other
    } else {
        const double chord = 2.0 * std::sin(theta / 2.0);
        const double eps = 2e-14 + 1e-15 * largest_angle;
        reach_ = std::sqrt(chord * chord + 2.0 * eps) * (1.0 + 1e-6) + 1e-12;
    }
    side_ = 2.0 * reach_;

    std::size_t capacity = 16;
    while (capacity < points * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    cell_start_.clear();
    std::vector<std::int32_t>& cell_of_position = cell_of_position_;
    cell_of_position.assign(rows.size(), -1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!poll.tick()) return false;
        if (rows[i] < 0) continue;
        const table::PoiFields& f = table.row(rows[i]).fields;
        if (!has_coords(f)) continue;
        const Point p = unit_vector(f);
        const std::int32_t c = add_cell(cell_of(p.x, side_), cell_of(p.y, side_), cell_of(p.z, side_));
        cell_of_position[i] = c;
        ++cell_start_[static_cast<std::size_t>(c)];
    }
    // Counts to starts, then the positions in ascending order into each cell.
    std::int32_t sum = 0;
    for (std::int32_t& c : cell_start_) {
        const std::int32_t n = c;
        c = sum;
        sum += n;
    }
    cell_start_.push_back(sum);
    members_.assign(static_cast<std::size_t>(sum), 0);
    std::vector<std::int32_t> fill(cell_start_.begin(), cell_start_.end() - 1);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::int32_t c = cell_of_position[i];
        if (c >= 0) members_[static_cast<std::size_t>(fill[static_cast<std::size_t>(c)]++)] = static_cast<std::int32_t>(i);
    }
    return poll.tick();
}

bool NearIndex::near_after(const table::PoiTable& table, const std::vector<int>& rows, int anchor,
                           std::vector<std::pair<int, std::int32_t>>& out, StopPoll& poll) const {
    out.clear();
    const table::PoiFields& fa = table.row(rows[static_cast<std::size_t>(anchor)]).fields;
    if (!has_coords(fa)) return poll.tick();
    const Point p = unit_vector(fa);
    // Along each axis the points within reach lie in one or two cells (the
    // side is at least twice the reach).
    const std::array<std::int32_t, 2> xs{cell_of(p.x - reach_, side_), cell_of(p.x + reach_, side_)};
    const std::array<std::int32_t, 2> ys{cell_of(p.y - reach_, side_), cell_of(p.y + reach_, side_)};
    const std::array<std::int32_t, 2> zs{cell_of(p.z - reach_, side_), cell_of(p.z + reach_, side_)};
    for (int ix = 0; ix < (xs[0] == xs[1] ? 1 : 2); ++ix) {
        for (int iy = 0; iy < (ys[0] == ys[1] ? 1 : 2); ++iy) {
            for (int iz = 0; iz < (zs[0] == zs[1] ? 1 : 2); ++iz) {
                const std::int32_t c = find_cell(xs[static_cast<std::size_t>(ix)],
                                                 ys[static_cast<std::size_t>(iy)],
                                                 zs[static_cast<std::size_t>(iz)]);
                if (c < 0) continue;
                const auto begin = members_.begin() + cell_start_[static_cast<std::size_t>(c)];
                const auto end = members_.begin() + cell_start_[static_cast<std::size_t>(c) + 1];
                for (auto it = std::upper_bound(begin, end, anchor); it != end; ++it) {
                    if (!poll.tick()) return false;
                    if (rows[static_cast<std::size_t>(*it)] < 0 ||
                        cell_of_position_[static_cast<std::size_t>(*it)] == kRefiled) {
                        continue;
                    }
                    const table::PoiFields& fb = table.row(rows[static_cast<std::size_t>(*it)]).fields;
                    const std::int32_t d =
                        table::PoiTable::distance_between(fa.lon, fa.lat, fb.lon, fb.lat);
                    if (d <= threshold_) out.emplace_back(*it, d);
                }
            }
        }
    }
    for (const Refiled& m : refiled_) {
        if (m.position <= anchor || rows[static_cast<std::size_t>(m.position)] < 0) continue;
        const auto in = [](const std::array<std::int32_t, 2>& a, std::int32_t v) { return v == a[0] || v == a[1]; };
        if (!in(xs, m.x) || !in(ys, m.y) || !in(zs, m.z)) continue;
        const table::PoiFields& fb = table.row(rows[static_cast<std::size_t>(m.position)]).fields;
        const std::int32_t d = table::PoiTable::distance_between(fa.lon, fa.lat, fb.lon, fb.lat);
        if (d <= threshold_) out.emplace_back(m.position, d);
    }
    std::sort(out.begin(), out.end());
    return poll.tick();
}

bool NearIndex::refile(const table::PoiTable& table, const std::vector<int>& rows, int position) {
    constexpr std::size_t kMostRefiled = 64;  // every query looks through the list
    const auto p = static_cast<std::size_t>(position);
    if (cell_of_position_[p] == kRefiled) {
        std::erase_if(refiled_, [position](const Refiled& m) { return m.position == position; });
    }
    cell_of_position_[p] = kRefiled;
    if (rows[p] < 0) return true;
    const table::PoiFields& f = table.row(rows[p]).fields;
    if (!has_coords(f)) return true;
    if (std::abs(f.lat * kRadPerUnit) > largest_angle_ || std::abs(f.lon * kRadPerUnit) > largest_angle_ ||
        refiled_.size() >= kMostRefiled) {
        return false;
    }
    const Point q = unit_vector(f);
    refiled_.push_back({position, cell_of(q.x, side_), cell_of(q.y, side_), cell_of(q.z, side_)});
    return true;
}

}  // namespace orv::tools
