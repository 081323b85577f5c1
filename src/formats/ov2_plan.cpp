// The skipper plan, made fast: rows filed into cells by radix sorts, the
// overlapping cells found by sweeping an index of blocks of cells, and the
// larger passes shared by two threads.
#include "formats/ov2_plan.h"

#include "base/helper_thread.h"
#include "formats/ov2_plan_steps.h"
#include "formats/ov2_records.h"

namespace orv::formats::ov2 {

namespace {

using base::run_both;
using Cell = SkipperPlan::Cell;
using Cluster = SkipperPlan::Cluster;

// ---- rows into cells ----

// The grid squares as sort keys, numbered row by row over the area the rows
// cover.
struct CellKeys {
    explicit CellKeys(const CellExtent& e)
        : min_gx(e.min_gx),
          min_gy(e.min_gy),
          width(static_cast<std::uint64_t>(e.max_gx - e.min_gx + 1)),
          max_key(static_cast<std::uint64_t>(e.max_gy - e.min_gy) * width + width - 1) {}
    std::uint64_t operator()(Point p) const {
        return static_cast<std::uint64_t>(floor_div(p.lat, kCellSize) - min_gy) * width +
               static_cast<std::uint64_t>(floor_div(p.lon, kCellSize) - min_gx);
    }
    std::int64_t min_gx, min_gy;
    std::uint64_t width, max_key;
};

// A row and its cell's key.
struct RowItem {
    std::uint32_t key;  // the cell key, when every key fits 32 bits
    std::uint32_t row;
};

// The cell key of a row item: stored with it when every key fits 32 bits
// (always so for valid coordinates), else worked out again from its point.
struct ItemKey {
    const CellKeys& keys;
    std::span<const Point> points;
    bool stored;
    std::uint64_t operator()(const RowItem& it) const {
        return stored ? std::uint64_t{it.key} : keys(points[it.row]);
    }
};

// A run of rows of one cell among the sorted items.
struct CellRun {
    std::uint32_t first_row;
    std::uint32_t start;  // into the items
};

CellExtent extent_of(std::span<const Point> points) {
    CellExtent e;
    for (const Point& p : points) e.widen(p.lon, p.lat);
    return e;
}

// The rows by cell, each cell's rows in table order (a stable radix sort).
Array<RowItem> rows_by_cell(const ItemKey& key) {
    const std::size_t n = key.points.size();
    Array<RowItem> items(n);
    auto fill = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            items[i] = RowItem{key.stored ? static_cast<std::uint32_t>(key.keys(key.points[i])) : 0,
                               static_cast<std::uint32_t>(i)};
        }
    };
    if (n < kTwoThreadRows) {
        fill(0, n);
    } else {
        run_both([&] { fill(0, n / 2); }, [&] { fill(n / 2, n); });
    }
    radix_sort(items, key.keys.max_key, key);
    return items;
}

// Runs of one key are the cells. A run's first item is its first row (the
// sort is stable); the runs are put in the order of their first rows by
// sorting these small references to them. The rows, cell by cell, go to
// cell_rows.
Array<CellRun> cell_runs(const Array<RowItem>& items, const ItemKey& key,
                         Array<std::uint32_t>& cell_rows) {
    const std::size_t n = items.size();
    Array<CellRun> runs;
    runs.reserve(n);  // address space until used; growing would copy
    cell_rows.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (k == 0 || key(items[k]) != key(items[k - 1]))
            runs.push_back(CellRun{items[k].row, static_cast<std::uint32_t>(k)});
        cell_rows[k] = items[k].row;
    }
    radix_sort(runs, n, [](const CellRun& r) { return std::uint64_t{r.first_row}; });
    return runs;
}

// The cells, with their extents and byte counts, from their runs; a large
// table in two halves at once (each thread writes only its own cells).
void make_cells(SkipperPlan& plan, const Array<RowItem>& items, const Array<CellRun>& runs,
                const ItemKey& key, const std::uint16_t* sizes) {
    const std::span<const Point> points = key.points;
    const std::size_t n = items.size();
    plan.cells.resize(runs.size());
    plan.cell_bytes.resize(runs.size());
    auto make = [&](std::size_t from, std::size_t to) {
        for (std::size_t r = from; r < to; ++r) {
            // The runs' items and their rows are met in no order: fetch
            // ahead, the items first.
            if (r + 24 < to) __builtin_prefetch(&items[runs[r + 24].start]);
            if (r + 12 < to) {
                const std::uint32_t ahead = items[runs[r + 12].start].row;
                __builtin_prefetch(&points[ahead]);
                __builtin_prefetch(&sizes[ahead]);
            }
            const std::size_t k = runs[r].start;
            const Point first = points[items[k].row];
            const auto start = static_cast<std::uint32_t>(k);
            Cell c{first.lon, first.lon, first.lat, first.lat, start, 0, -1};
            const std::uint64_t run_key = key(items[k]);
            std::uint64_t bytes = 0;
            std::size_t e = k;
            for (; e < n && key(items[e]) == run_key; ++e) {
                const std::uint32_t row = items[e].row;
                const Point p = points[row];
                c.west = std::min(c.west, p.lon);
                c.east = std::max(c.east, p.lon);
                c.south = std::min(c.south, p.lat);
                c.north = std::max(c.north, p.lat);
                bytes += sizes[row];
            }
            c.count = static_cast<std::uint32_t>(e - k);
            plan.cells[r] = c;
            plan.cell_bytes[r] = bytes + (c.own_skipper() ? kSkipperSize : 0);
        }
    };
    if (runs.size() < kTwoThreadRows) {
        make(0, runs.size());
    } else {
        run_both([&] { make(0, runs.size() / 2); }, [&] { make(runs.size() / 2, runs.size()); });
    }
}

// Files every row into its 0.05-degree cell. Cells are numbered in the
// order their first row appears, and each keeps its rows in table order.
// Rows are sorted by cell, and cells by their first row, with stable radix
// sorts.
void file_rows_into_cells(SkipperPlan& plan, std::span<const Point> points,
                          const std::uint16_t* sizes, const CellExtent& extent) {
    const CellKeys keys(extent);
    const ItemKey key{keys, points, keys.max_key <= UINT32_MAX};
    const Array<RowItem> items = rows_by_cell(key);
    const Array<CellRun> runs = cell_runs(items, key, plan.rows);
    make_cells(plan, items, runs, key, sizes);
}

// ---- the root ----

// Clusters too small to be worth a skipper give their cells back to the
// free ones.
void free_small_clusters(SkipperPlan& plan) {
    for (const Cluster& cl : plan.clusters) {
        if (cl.written()) continue;
        for (std::uint32_t m = 0; m < cl.count; ++m)
            plan.cells[plan.members[cl.first + m]].cluster = -1;
    }
}

// What part of the blocks under the root holds.
struct RootPart {
    Box box;
    std::uint64_t bytes = 0;
    std::size_t blocks = 0;  // records and skippers directly under the root
    bool first_is_skipper = false;
};

RootPart sum_written_clusters(const SkipperPlan& plan) {
    RootPart p;
    for (const Cluster& cl : plan.clusters) {
        if (!cl.written()) continue;
        p.box.widen(cl.box);
        p.bytes += cl.bytes;
        ++p.blocks;
    }
    p.first_is_skipper = p.blocks > 0;
    return p;
}

RootPart sum_free_cells(const SkipperPlan& plan) {
    RootPart p;
    for (std::size_t k = 0; k < plan.cells.size(); ++k) {
        const Cell& c = plan.cells[k];
        if (c.cluster >= 0) continue;
        p.bytes += plan.cell_bytes[k];
        p.box.widen(c.box());
        if (p.blocks == 0) p.first_is_skipper = c.own_skipper();
        p.blocks += c.own_skipper() ? 1 : c.count;
    }
    return p;
}

// The root skipper's box and length, and whether it is written: not when
// it would hold exactly one block that is a skipper. The clusters' part and
// the free cells' part are summed at once for a large table.
void sum_root(SkipperPlan& plan) {
    RootPart in_clusters, in_cells;
    if (plan.cells.size() < kTwoThreadRows) {
        in_clusters = sum_written_clusters(plan);
        in_cells = sum_free_cells(plan);
    } else {
        run_both([&] { in_clusters = sum_written_clusters(plan); },
                 [&] { in_cells = sum_free_cells(plan); });
    }
    plan.root_box = in_clusters.box;
    plan.root_box.widen(in_cells.box);
    plan.root_bytes = kSkipperSize + in_clusters.bytes + in_cells.bytes;
    const std::size_t blocks = in_clusters.blocks + in_cells.blocks;
    const bool first_is_skipper =
        in_clusters.blocks > 0 ? in_clusters.first_is_skipper : in_cells.first_is_skipper;
    plan.root = !(blocks == 1 && first_is_skipper);
}

}  // namespace

SkipperPlan plan_cells(std::span<const Point> points, const std::uint16_t* sizes,
                       const CellExtent* extent) {
    SkipperPlan plan;
    file_rows_into_cells(plan, points, sizes, extent != nullptr ? *extent : extent_of(points));
    return plan;
}

void finish_plan(SkipperPlan& plan) {
    form_clusters(plan);
    free_small_clusters(plan);
    sum_root(plan);
}

SkipperPlan plan_skippers(std::span<const Point> points, const std::uint16_t* sizes,
                          const CellExtent* extent) {
    SkipperPlan plan = plan_cells(points, sizes, extent);
    finish_plan(plan);
    return plan;
}

}  // namespace orv::formats::ov2
