// Speed of the table core: coordinate text per call, and sorting a million
// rows by name (in two languages' orders) and by distance, and undoing that
// sort.
#include <benchmark/benchmark.h>

#include <random>

#include "synthetic_rows.h"
#include "table/coord_text.h"
#include "table/document.h"

using namespace orv::table;

namespace {

// The generator is seeded with 42 on every call and the document cleared first, so every refill
// yields the same rows in the same order.
void fill(Document& d, std::size_t rows) {
    d.clear();
    d.table().reserve(rows);
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < rows; ++i) d.table().append_bulk(orv::bench::synthetic_row(rng, i));
    d.table().finish_bulk();
}

void BM_FormatUnits(benchmark::State& state) {
    const Notation n{state.range(0) != 0, state.range(1) != 0};
    // v starts just inside -18000000 and moves by 7919 per call, so each call formats a different
    // value; past 18000000 it wraps back, staying in the longitude range synthetic_row uses.
    std::int32_t v = -17999999;
    for (auto _ : state) {
        benchmark::DoNotOptimize(format_units(v, kAxisLongitude, n));
        v += 7919;
        if (v > 18000000) v = -17999999;
    }
}
// The three cases: plain notation, dms without compass letters, and dms with them.
BENCHMARK(BM_FormatUnits)->ArgNames({"dms", "compass"})->Args({0, 0})->Args({1, 0})->Args({1, 1});

void BM_ReadCell(benchmark::State& state) {
    const Notation n{state.range(0) != 0, false};
    // Formatted once, before the loop, with the same notation the reader gets, so only the reading
    // is timed.
    const std::u16string text = format_units(12130155, kAxisLongitude, n);
    for (auto _ : state) benchmark::DoNotOptimize(read_cell_units(text, n));
}
BENCHMARK(BM_ReadCell)->ArgName("dms")->Arg(0)->Arg(1);

void BM_ParseUserText(benchmark::State& state) {
    const std::u16string inputs[] = {u"121.50123", u"E 121° 30′ 15.5″", u"121 30 15.5 W",
                                     u"-33.86"};
    std::size_t i = 0;
    for (auto _ : state) {
        // i++ & 3 cycles the index 0, 1, 2, 3, 0, ..., which relies on the array holding exactly
        // four inputs.
        benchmark::DoNotOptimize(parse_user_units(inputs[i++ & 3], kAxisLongitude));
    }
}
BENCHMARK(BM_ParseUserText);

// In the name order of English (zh_tw 0) or Traditional Chinese (1): sort
// keys made once per row on two threads, then the keys' bytes compared.
void BM_SortByName(benchmark::State& state) {
    Document d;
    d.name_order().set_language(state.range(1) != 0 ? orv::strings::Language::ZhTW
                                                    : orv::strings::Language::En);
    for (auto _ : state) {
        // Refilled untimed on every iteration, so each sort starts from the generation order
        // rather than from an already sorted table.
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        d.sort(kColName, true);
    }
}
BENCHMARK(BM_SortByName)
    ->ArgNames({"rows", "zh_tw"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->MeasureProcessCPUTime()  // CPU: both threads
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_SortByDistance(benchmark::State& state) {
    Document d;
    for (auto _ : state) {
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        // The distance column is sorted against a base point, so the column is shown and row 0 is
        // made the base before the timing resumes.
        d.table().set_show_distance(true);
        d.table().set_adjacent(false);
        d.table().set_base_point(0);
        state.ResumeTiming();
        d.sort(kColDistance, true);
    }
}
BENCHMARK(BM_SortByDistance)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoNameSort(benchmark::State& state) {
    Document d;
    for (auto _ : state) {
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        // The sort runs untimed, so only the undo of one name sort is measured.
        d.sort(kColName, true);
        state.ResumeTiming();
        d.undo();
    }
}
BENCHMARK(BM_UndoNameSort)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RecomputeDistances(benchmark::State& state) {
    Document d;
    fill(d, static_cast<std::size_t>(state.range(0)));
    d.table().set_show_distance(true);
    // The table is filled once, outside the loop; each iteration times one set_base_point call on
    // the same row 0.
    for (auto _ : state) d.table().set_base_point(0);
}
BENCHMARK(BM_RecomputeDistances)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
