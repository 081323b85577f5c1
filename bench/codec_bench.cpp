// Speed of the codecs on a million rows, in memory (no disk, no process
// start): the OV2 writer with skippers and the GPX reader, the two halves of
// a GPX -> OV2 conversion, and the OV2 reader and GPX writer. The rows are
// those of bench/compare.sh, in the order an OV2 file with skippers holds
// them. Wall time: the reader and the writer use two threads.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "formats/gpx.h"
#include "formats/ov2.h"
#include "synthetic_rows.h"

using namespace orv;

namespace {

struct Data {
    formats::KeepAllSink rows;  // in file order
    formats::RowList list;
    std::string ov2, gpx;  // the rows as files
};

const Data& data() {
    static const Data d = [] {
        Data d;
        std::mt19937 rng(1234);
        std::vector<table::PoiFields> made;
        for (std::size_t i = 0; i < 1000000; ++i) made.push_back(bench::synthetic_row(rng, i));
        formats::RowList list;
        for (const auto& r : made) list.push_back(&r);
        formats::WriteContext w;
        w.options.optimise = true;
        base::StringSink ov2;
        (void)formats::write_ov2(list, w, ov2);
        d.ov2 = std::move(ov2.out);
        formats::ReadContext r;
        (void)formats::read_ov2(d.ov2, r, d.rows);
        for (const auto& f : d.rows.rows) d.list.push_back(&f);
        base::StringSink gpx;
        (void)formats::write_gpx(d.list, w, gpx);
        d.gpx = std::move(gpx.out);
        return d;
    }();
    return d;
}

// Bytes to nowhere.
class Discard : public base::ByteSink {
  public:
    bool write(const char*, std::size_t size) override {
        bytes += size;
        return true;
    }
    std::size_t bytes = 0;
};

// Writes the rows with `write` (OV2 with skippers, GPX) to nowhere.
template <formats::Status (*Write)(const formats::RowList&, formats::WriteContext&,
                                   base::ByteSink&)>
void BM_Write(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        formats::WriteContext w;
        w.options.optimise = true;
        Discard out;
        benchmark::DoNotOptimize(Write(d.list, w, out));
        benchmark::DoNotOptimize(out.bytes);
    }
}
BENCHMARK(BM_Write<formats::write_ov2>)
    ->Name("BM_WriteOv2Skippers")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseRealTime();
BENCHMARK(BM_Write<formats::write_gpx>)
    ->Name("BM_WriteGpx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseRealTime();

// Reads the GPX or the OV2 image with `Read` into rows kept as orvane-cli
// keeps them.
template <formats::Status (*Read)(std::string_view, formats::ReadContext&, formats::RowSink&),
          bool Gpx>
void BM_Read(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        formats::KeepAllSink rows;
        formats::ReadContext r;
        benchmark::DoNotOptimize(Read(Gpx ? d.gpx : d.ov2, r, rows));
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
BENCHMARK(BM_Read<formats::read_gpx, true>)
    ->Name("BM_ReadGpx")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseRealTime();
BENCHMARK(BM_Read<formats::read_ov2, false>)
    ->Name("BM_ReadOv2")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(7)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
