// Speed of the POI tools over a million rows: find next when the only match
// is the last row, replace-all of a common letter in every name, and the
// undo of that replace.
#include <benchmark/benchmark.h>

#include <random>

#include "synthetic_rows.h"
#include "table/document.h"
#include "tools/find_replace.h"

using namespace orv;
using table::Document;

namespace {

void fill(Document& d, std::size_t rows) {
    d.clear();
    d.table().reserve(rows);
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < rows; ++i) d.table().append_bulk(bench::synthetic_row(rng, i));
    d.table().finish_bulk();
}

tools::FindState find_state(std::u16string find, std::u16string replace, bool case_sensitive,
                            bool names_only) {
    tools::FindState s;
    s.find_text = std::move(find);
    s.replace_text = std::move(replace);
    s.case_sensitive = case_sensitive;
    s.names_only = names_only;
    return s;
}

// Every column searched (coordinates written as displayed), case ignored:
// the whole table is read once and the search wraps to the last row.
void BM_FindNextOnlyMatchAtTheEnd(benchmark::State& state) {
    Document d;
    fill(d, static_cast<std::size_t>(state.range(0)));
    const int last = d.table().size() - 1;
    d.set_text(last, table::kColMemo, u"the needle is here");
    const tools::FindState s = find_state(u"NEEDLE", u"", false, false);
    const table::Notation n{state.range(1) != 0, false};
    for (auto _ : state) {
        d.table().select_only(last);  // find next starts after it and wraps
        benchmark::DoNotOptimize(tools::find_next(d, s, n));
    }
}
BENCHMARK(BM_FindNextOnlyMatchAtTheEnd)
    ->ArgNames({"rows", "dms"})
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// 'a' becomes 'e' in every name (most names hold an 'a': "Station",
// "Parking", "Plaza", ...), one undo step.
void BM_ReplaceAllInNames(benchmark::State& state) {
    Document d;
    const tools::FindState s = find_state(u"a", u"e", true, true);
    for (auto _ : state) {
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(tools::replace_all(d, s, table::EditOptions{}));
    }
}
BENCHMARK(BM_ReplaceAllInNames)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoReplaceAll(benchmark::State& state) {
    Document d;
    const tools::FindState s = find_state(u"a", u"e", true, true);
    for (auto _ : state) {
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        tools::replace_all(d, s, table::EditOptions{});
        state.ResumeTiming();
        d.undo();
    }
}
BENCHMARK(BM_UndoReplaceAll)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same replace with "Check Name" on: every new name is looked up.
void BM_ReplaceAllInNamesCheckingNames(benchmark::State& state) {
    Document d;
    const tools::FindState s = find_state(u"a", u"e", true, true);
    for (auto _ : state) {
        state.PauseTiming();
        fill(d, static_cast<std::size_t>(state.range(0)));
        state.ResumeTiming();
        benchmark::DoNotOptimize(tools::replace_all(d, s, table::EditOptions{{}, true}));
    }
}
BENCHMARK(BM_ReplaceAllInNamesCheckingNames)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
