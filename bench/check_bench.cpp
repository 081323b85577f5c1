// Speed of the POI check's scans on tables with nothing to find: a million
// rows through the near-distance phase (50 m) and the similar-name phase, a
// hundred thousand rows through all three phases, and the direct all-pairs
// scans (the reference) on the same hundred thousand rows for the ratio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <random>

#include "synthetic_rows.h"
#include "table/poi_table.h"
#include "tools/check_scan.h"

using namespace orv;

namespace {

// Synthetic rows with unique names (each ends in its own seven-digit number,
// so no name holds another) on a jittered lattice over the whole globe, in
// random order: about 20 km between neighbours, and even at the last rows
// of latitude before the poles the points stay over 60 m apart.
table::PoiTable nothing_to_find(std::size_t rows) {
    std::mt19937 rng(42);
    const auto side = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(rows))));
    std::vector<std::size_t> order(rows);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), rng);
    table::PoiTable t;
    t.reserve(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        table::PoiFields f = bench::synthetic_row(rng, i);
        std::u16string name(f.text.get(table::RowText::kName));
        char number[32];
        std::snprintf(number, sizeof number, " #%07zu", i);
        name.append(number, number + std::char_traits<char>::length(number));
        f.text.set(table::RowText::kName, name);
        const std::size_t cell = order[i];
        const double lat = -89.9 + 179.8 * static_cast<double>(cell / side) / static_cast<double>(side - 1);
        const double lon = -180.0 + 360.0 * static_cast<double>(cell % side) / static_cast<double>(side);
        const double jitter = static_cast<double>(rng() % 2001) / 1000.0 - 1.0;  // -1..1
        f.lat = static_cast<std::int32_t>(std::lround((lat + 0.01 * jitter) * 100000.0));
        f.lon = static_cast<std::int32_t>(std::lround((lon + 0.01 * jitter) * 100000.0));
        t.append_bulk(std::move(f));
    }
    t.finish_bulk();
    return t;
}

const table::PoiTable& table_of(std::size_t rows) {
    static std::size_t made = 0;
    static table::PoiTable t;
    if (made != rows) {
        t = nothing_to_find(rows);
        made = rows;
    }
    return t;
}

tools::CheckOptions phases(int which) {
    tools::CheckOptions o;
    o.empty_coordinates = which == 2 || which == 3;
    o.near_distances = which == 1 || which == 3;
    o.similar_names = which == 0 || which == 3;
    return o;
}

// Arguments: rows, phase (0 similar names, 1 near distances, 3 all three),
// method (0 indexed, 1 all pairs).
void BM_Check(benchmark::State& state) {
    const table::PoiTable& t = table_of(static_cast<std::size_t>(state.range(0)));
    const tools::CheckOptions o = phases(static_cast<int>(state.range(1)));
    const auto method = state.range(2) == 0 ? tools::CheckMethod::Indexed : tools::CheckMethod::AllPairs;
    for (auto _ : state) {
        tools::CheckScan scan(t, o, method);
        if (scan.next() != tools::CheckScan::Result::Finished) state.SkipWithError("found a group");
    }
}
BENCHMARK(BM_Check)
    ->ArgNames({"rows", "phase", "all_pairs"})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 0, 0})
    ->Args({100000, 3, 0})
    ->Args({100000, 1, 0})
    ->Args({10000, 3, 0})
    ->Args({10000, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The direct scans on 100,000 rows take minutes (near distances) to hours
// (similar names, about 2 microseconds a pair): run them on their own
// (--benchmark_filter=AllPairs100k); the default set leaves them out
// (--benchmark_filter=BM_Check).
BENCHMARK(BM_Check)
    ->Name("AllPairs100k")
    ->ArgNames({"rows", "phase", "all_pairs"})
    ->Args({100000, 1, 1})
    ->Args({100000, 3, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Continuing after a deletion, as in the check window: a million rows with
// 20 pairs made similar (phase 0: the second row of a pair takes the first
// one's name) or near (phase 1: the second row moves a metre from the first),
// the rest as above. After each group its last row is deleted and the check
// continues. Argument reported: 0 tells the scan row_deleted (the indexes
// stay), 1 tells it table_changed (the indexes are made again for every
// group, as every change did before); 2 renames the row instead of deleting
// it and tells cell_changed. first_ms: the first group (the index
// made); continue_ms: each later continue, on average.
void BM_CheckContinue(benchmark::State& state) {
    constexpr int kGroups = 20;
    const int phase = static_cast<int>(state.range(1));
    const bool deletion = state.range(2) == 0;
    for (auto _ : state) {
        state.PauseTiming();
        table::PoiTable t = nothing_to_find(static_cast<std::size_t>(state.range(0)));
        const int step = t.size() / kGroups;
        for (int k = 0; k < kGroups; ++k) {
            const int a = k * step + step / 2;
            if (phase == 0) {
                t.set_text(a + 1, table::RowText::kName, t.row(a).fields.text.get(table::RowText::kName));
            } else {
                t.set_coord(a + 1, table::kColLongitude, t.row(a).fields.lon);
                t.set_coord(a + 1, table::kColLatitude, t.row(a).fields.lat + 1);
            }
        }
        state.ResumeTiming();
        using Clock = std::chrono::steady_clock;
        tools::CheckScan scan(t, phases(phase));
        int groups = 0;
        double first = 0, rest = 0;
        for (auto start = Clock::now();; start = Clock::now()) {
            const tools::CheckScan::Result r = scan.next();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            (groups == 0 ? first : rest) += ms;
            if (r != tools::CheckScan::Result::Group) break;
            ++groups;
            const std::uint32_t id = scan.group().items.back().row_id;
            state.PauseTiming();
            const int row = t.find_id(id);
            state.ResumeTiming();
            if (state.range(2) == 2) {
                // Renamed instead: a name of its own, outside every group.
                t.set_text(row, table::RowText::kName, u"renamed " + std::u16string(1, char16_t(u'A' + groups)));
                scan.cell_changed(id, 0);
                continue;
            }
            if (deletion) {
                scan.row_deleted(id);
            } else {
                scan.table_changed();
            }
            t.remove(row);
        }
        if (groups != kGroups) state.SkipWithError("the groups were not found");
        state.counters["first_ms"] = first;
        state.counters["continue_ms"] = rest / groups;
    }
}
BENCHMARK(BM_CheckContinue)
    ->ArgNames({"rows", "phase", "changed"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 1, 0})
    ->Args({1000000, 0, 2})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
// The indexes made anew for every group take minutes on the similar names:
// run on their own (--benchmark_filter=ContinueRebuilt).
BENCHMARK(BM_CheckContinue)
    ->Name("ContinueRebuilt")
    ->ArgNames({"rows", "phase", "changed"})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
