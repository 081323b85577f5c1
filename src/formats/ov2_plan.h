// The skipper plan of an OV2 file: from the rows' points and record sizes to
// the tree of blocks the file is written as. No bytes are made here; the
// writer walks the plan.
//
// Rows are filed into cells, the 0.05-degree squares of a grid; a cell's
// box is its rows' extent with one unit of margin on every side. Cells whose
// boxes, each grown by 0.1 degree, overlap form clusters: cells are taken in
// the order their first rows come, and a cell not yet in a cluster opens one
// with every later cell, not yet in a cluster, that it overlaps.
//
// The file is then a root skipper holding, in this order, the written
// clusters (a skipper over its cells, in the order they joined) and the free
// cells. A cell is its rows' records in table order, under a skipper of its
// own when it holds three rows or more. A cluster of two cells and at most
// two rows is not written: its cells are free. The root skipper is left out
// when it would hold exactly one block that is itself a skipper.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>
#include <vector>

namespace orv::formats::ov2 {

// The grid: cells of 0.05 degree, clusters of cells whose boxes come within
// 0.1 degree of each other.
constexpr std::int64_t kCellSize = 5000;
constexpr std::int64_t kClusterReach = 10000;

// Tables from this many rows are laid out on two threads where that helps.
constexpr std::size_t kTwoThreadRows = 1 << 16;

// Vectors of this allocator leave new elements of trivial types
// uninitialised: the layout's large arrays are filled completely before
// they are read, and clearing them first would be one more pass over
// memory, on one thread.
template <class T>
struct NoInit : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = NoInit<U>;
    };
    NoInit() = default;
    template <class U>
    NoInit(const NoInit<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using Array = std::vector<T, NoInit<T>>;

// A row's position.
struct Point {
    std::int32_t lon, lat;
};

// A skipper's box. The default is the empty box over the valid range, which
// every widening replaces on the sides it reaches past.
struct Box {
    std::int64_t east = -18000000, north = -9000000, west = 18000000, south = 9000000;
    void widen(const Box& o) {
        east = std::max(east, o.east);
        north = std::max(north, o.north);
        west = std::min(west, o.west);
        south = std::min(south, o.south);
    }
    bool operator==(const Box&) const = default;
};

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// The grid squares that rows cover.
struct CellExtent {
    std::int64_t min_gx = std::numeric_limits<std::int64_t>::max(), max_gx = -min_gx;
    std::int64_t min_gy = min_gx, max_gy = max_gx;
    void widen(std::int32_t lon, std::int32_t lat) {
        const std::int64_t gx = floor_div(lon, kCellSize), gy = floor_div(lat, kCellSize);
        min_gx = std::min(min_gx, gx);
        max_gx = std::max(max_gx, gx);
        min_gy = std::min(min_gy, gy);
        max_gy = std::max(max_gy, gy);
    }
    void widen(const CellExtent& o) {
        min_gx = std::min(min_gx, o.min_gx);
        max_gx = std::max(max_gx, o.max_gx);
        min_gy = std::min(min_gy, o.min_gy);
        max_gy = std::max(max_gy, o.max_gy);
    }
};

// The tree of blocks, kept as flat arrays: the root holds the written
// clusters (clusters whose written() is false are skipped), then the cells
// whose cluster is -1; a cluster holds its member cells; a cell holds its
// rows.
struct SkipperPlan {
    struct Cell {
        // (No default values: cells are made whole, in an array left
        // uninitialised until then.)
        std::int32_t west, east, south, north;  // extents of the cell's rows
        std::uint32_t first;                    // into rows
        std::uint32_t count;
        std::int32_t cluster;  // the cluster the cell is written in, -1 when free
        // The box written for the cell: one unit of margin on every side.
        Box box() const {
            return Box{std::int64_t{east} + 1, std::int64_t{north} + 1, std::int64_t{west} - 1,
                       std::int64_t{south} - 1};
        }
        bool own_skipper() const { return count >= 3; }
    };
    struct Cluster {
        std::uint32_t first;  // into members
        std::uint32_t count;
        Box box;
        std::uint64_t rows = 0;
        std::uint64_t bytes = 0;  // of a written cluster, its skipper included
        bool written() const { return count > 2 || rows > 2; }
    };
    // A run of the blocks under the root: the written clusters among
    // clusters[clusters_from, clusters_to), then the free cells among
    // cells[cells_from, cells_to).
    struct Range {
        std::size_t clusters_from = 0, clusters_to = 0;
        std::size_t cells_from = 0, cells_to = 0;
    };

    Array<Cell> cells;                   // in the order of their first rows
    Array<std::uint32_t> rows;           // cell by cell, each cell's rows in table order
    Array<std::uint64_t> cell_bytes;     // of each cell: its records and own skipper
    std::vector<Cluster> clusters;       // in the order they were opened
    std::vector<std::uint32_t> members;  // cluster by cluster, the opening cell first
    bool root = false;                   // whether the root skipper is written
    Box root_box;
    std::uint64_t root_bytes = 0;  // the root skipper's length (itself included)

    // Walks the blocks of a range in write order: on_skipper(bytes, box) at
    // each skipper, on_rows(rows, count) for each cell's rows (after its own
    // skipper, if any).
    template <class OnSkipper, class OnRows>
    void walk(const Range& range, OnSkipper&& on_skipper, OnRows&& on_rows) const {
        auto cell = [&](std::size_t k) {
            const Cell& c = cells[k];
            if (c.own_skipper()) on_skipper(cell_bytes[k], c.box());
            on_rows(rows.data() + c.first, c.count);
        };
        for (std::size_t k = range.clusters_from; k < range.clusters_to; ++k) {
            const Cluster& cl = clusters[k];
            if (!cl.written()) continue;
            on_skipper(cl.bytes, cl.box);
            for (std::uint32_t m = 0; m < cl.count; ++m) cell(members[cl.first + m]);
        }
        for (std::size_t k = range.cells_from; k < range.cells_to; ++k) {
            if (cells[k].cluster < 0) cell(k);
        }
    }
};

// The plan for rows at these points (at least one) whose records have these
// sizes. The grid squares they cover may be given when known; large tables
// are laid out on two threads.
SkipperPlan plan_skippers(std::span<const Point> points, const std::uint16_t* sizes,
                          const CellExtent* extent = nullptr);

// The same in two steps, for a caller that gives the points and sizes back
// in between: the rows filed into cells (the only step that reads them),
// then the clusters and the root.
SkipperPlan plan_cells(std::span<const Point> points, const std::uint16_t* sizes,
                       const CellExtent* extent = nullptr);
void finish_plan(SkipperPlan& plan);

// ---- the reference layout, and plans as plain trees to compare with it ----

// A block of a file as a plain tree: a skipper with the blocks it holds, or
// one row's record.
struct PlanBlock {
    std::uint64_t bytes = 0;  // a skipper's length (its blocks included), a record's size
    Box box;                  // of a skipper
    std::int64_t row = -1;    // of a record; -1 for a skipper
    std::vector<PlanBlock> inner;
    bool operator==(const PlanBlock&) const = default;
};

// The blocks of the file as the plan lays them out, in write order.
std::vector<PlanBlock> plan_tree(const SkipperPlan& plan, std::span<const std::uint16_t> sizes);

// The same layout made the slow and obvious way, straight from the rules
// above: cells looked up by their square, clusters by comparing each cell
// with the cells in the squares around it.
std::vector<PlanBlock> reference_plan_tree(std::span<const Point> points,
                                           std::span<const std::uint16_t> sizes);

}  // namespace orv::formats::ov2
