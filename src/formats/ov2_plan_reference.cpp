// The skipper layout made the slow and obvious way, and plans shown as plain
// trees, so that the fast plan can be compared with it.
#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "formats/ov2_plan.h"
#include "formats/ov2_records.h"

namespace orv::formats::ov2 {

namespace {

PlanBlock record_block(std::uint32_t row, std::span<const std::uint16_t> sizes) {
    PlanBlock b;
    b.bytes = sizes[row];
    b.row = row;
    return b;
}

PlanBlock skipper_block(std::uint64_t bytes, const Box& box, std::vector<PlanBlock> inner) {
    PlanBlock b;
    b.bytes = bytes;
    b.box = box;
    b.inner = std::move(inner);
    return b;
}

// The records, under a skipper when there are three or more.
void add_cell_blocks(std::vector<PlanBlock> records, std::uint64_t bytes, const Box& box,
                     std::vector<PlanBlock>& to) {
    if (records.size() < 3) {
        for (PlanBlock& r : records) to.push_back(std::move(r));
    } else {
        to.push_back(skipper_block(bytes, box, std::move(records)));
    }
}

// The root skipper over the top blocks, unless they are one skipper.
std::vector<PlanBlock> with_root(std::vector<PlanBlock> top, std::uint64_t bytes, const Box& box) {
    if (top.size() == 1 && top[0].row < 0) return top;
    std::vector<PlanBlock> root;
    root.push_back(skipper_block(bytes, box, std::move(top)));
    return root;
}

}  // namespace

std::vector<PlanBlock> plan_tree(const SkipperPlan& plan, std::span<const std::uint16_t> sizes) {
    auto add_cell = [&](std::size_t k, std::vector<PlanBlock>& to) {
        const SkipperPlan::Cell& c = plan.cells[k];
        std::vector<PlanBlock> records;
        for (std::uint32_t i = 0; i < c.count; ++i)
            records.push_back(record_block(plan.rows[c.first + i], sizes));
        add_cell_blocks(std::move(records), plan.cell_bytes[k], c.box(), to);
    };
    std::vector<PlanBlock> top;
    for (const SkipperPlan::Cluster& cl : plan.clusters) {
        if (!cl.written()) continue;
        std::vector<PlanBlock> inner;
        for (std::uint32_t m = 0; m < cl.count; ++m) add_cell(plan.members[cl.first + m], inner);
        top.push_back(skipper_block(cl.bytes, cl.box, std::move(inner)));
    }
    for (std::size_t k = 0; k < plan.cells.size(); ++k) {
        if (plan.cells[k].cluster < 0) add_cell(k, top);
    }
    if (!plan.root) return top;
    std::vector<PlanBlock> root;
    root.push_back(skipper_block(plan.root_bytes, plan.root_box, std::move(top)));
    return root;
}

namespace {

// The reference layout's pieces, kept the plain way.
struct RefCell {
    std::int64_t ox, oy;  // the square's south-west corner
    Box box;
    std::vector<std::uint32_t> rows;
    int cluster = -1;
};
struct RefCluster {
    std::vector<std::size_t> cells;
    Box box;
    std::size_t rows = 0;
};
using Squares = std::map<std::pair<std::int64_t, std::int64_t>, std::size_t>;

std::int64_t floor_to_square(std::int64_t v) {
    return static_cast<std::int64_t>(std::floor(static_cast<double>(v) / kCellSize)) * kCellSize;
}

// Cells in the order of their first rows, found by their squares; their
// boxes with the one-unit margin.
std::vector<RefCell> reference_cells(std::span<const Point> points, Squares& cell_at) {
    std::vector<RefCell> cells;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const std::int64_t x = points[i].lon, y = points[i].lat;
        const auto square = std::make_pair(floor_to_square(x), floor_to_square(y));
        if (cell_at.count(square) == 0) {
            cell_at[square] = cells.size();
            cells.push_back(RefCell{square.first, square.second, Box{x, y, x, y}, {}, -1});
        }
        RefCell& c = cells[cell_at[square]];
        c.box.widen(Box{x, y, x, y});
        c.rows.push_back(static_cast<std::uint32_t>(i));
    }
    for (RefCell& c : cells)
        c.box = Box{c.box.east + 1, c.box.north + 1, c.box.west - 1, c.box.south - 1};
    return cells;
}

// Clusters: each cell in a cluster of none yet opens one with the later
// cells of none yet whose boxes, grown by the reach, overlap its own. Only
// cells whose squares lie within twice the reach of its box can.
std::vector<RefCluster> reference_clusters(std::vector<RefCell>& cells, const Squares& cell_at) {
    std::vector<RefCluster> clusters;
    const std::int64_t reach = kClusterReach;
    for (std::size_t j = 0; cells.size() >= 2 && j < cells.size(); ++j) {
        if (cells[j].cluster >= 0) continue;
        const Box a = cells[j].box;
        std::vector<std::size_t> near;
        for (std::int64_t ox = floor_to_square(a.west - 2 * reach); ox <= a.east + 2 * reach;
             ox += kCellSize) {
            for (std::int64_t oy = floor_to_square(a.south - 2 * reach); oy <= a.north + 2 * reach;
                 oy += kCellSize) {
                const auto at = cell_at.find(std::make_pair(ox, oy));
                if (at != cell_at.end() && at->second > j) near.push_back(at->second);
            }
        }
        std::sort(near.begin(), near.end());
        int opened = -1;
        for (std::size_t k : near) {
            RefCell& b = cells[k];
            if (b.cluster >= 0) continue;
            const bool meet =
                std::max(a.west, b.box.west) - reach < std::min(a.east, b.box.east) + reach &&
                std::max(a.south, b.box.south) - reach < std::min(a.north, b.box.north) + reach;
            if (!meet) continue;
            if (opened < 0) {
                opened = static_cast<int>(clusters.size());
                clusters.push_back(RefCluster{{j}, a, cells[j].rows.size()});
                cells[j].cluster = opened;
            }
            RefCluster& cl = clusters[static_cast<std::size_t>(opened)];
            cl.cells.push_back(k);
            cl.box.widen(b.box);
            cl.rows += b.rows.size();
            b.cluster = opened;
        }
    }
    return clusters;
}

std::uint64_t bytes_of(const std::vector<PlanBlock>& blocks) {
    std::uint64_t bytes = 0;
    for (const PlanBlock& b : blocks) bytes += b.bytes;
    return bytes;
}

}  // namespace

std::vector<PlanBlock> reference_plan_tree(std::span<const Point> points,
                                           std::span<const std::uint16_t> sizes) {
    Squares cell_at;
    std::vector<RefCell> cells = reference_cells(points, cell_at);
    const std::vector<RefCluster> clusters = reference_clusters(cells, cell_at);
    auto add_cell = [&](const RefCell& c, std::vector<PlanBlock>& to) {
        std::vector<PlanBlock> records;
        for (std::uint32_t i : c.rows) records.push_back(record_block(i, sizes));
        const std::uint64_t bytes = kSkipperSize + bytes_of(records);
        add_cell_blocks(std::move(records), bytes, c.box, to);
    };
    // The clusters worth a skipper (more than two cells or more than two
    // rows), then the cells in none of them.
    std::vector<PlanBlock> top;
    Box root_box;
    for (const RefCluster& cl : clusters) {
        if (cl.cells.size() <= 2 && cl.rows <= 2) {
            for (std::size_t c : cl.cells) cells[c].cluster = -1;
            continue;
        }
        std::vector<PlanBlock> inner;
        for (std::size_t c : cl.cells) add_cell(cells[c], inner);
        const std::uint64_t bytes = kSkipperSize + bytes_of(inner);
        top.push_back(skipper_block(bytes, cl.box, std::move(inner)));
        root_box.widen(cl.box);
    }
    for (const RefCell& c : cells) {
        if (c.cluster >= 0) continue;
        add_cell(c, top);
        root_box.widen(c.box);
    }
    const std::uint64_t root_bytes = kSkipperSize + bytes_of(top);
    return with_root(std::move(top), root_bytes, root_box);
}

}  // namespace orv::formats::ov2
