// Speed of the codecs on a million rows, in memory (no disk, no process
// start): the OV2 writer with skippers and the GPX reader, the two halves of
// a GPX -> OV2 conversion, and the OV2 reader and GPX writer. The rows are
// those of bench/compare.sh, in the order an OV2 file with skippers holds
// them. Wall time: the reader and the writer use two threads.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "formats/kml_gpx.h"
#include "formats/ov2.h"
#include "synthetic_rows.h"

using namespace orv;

namespace {

// Rows as orvane-cli keeps them: texts in large blocks.
class Collect : public formats::RowSink {
  public:
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { rows.push_back(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        rows.push_back(table::PoiFields{text_.keep(name, phone, memo), lon, lat});
    }
    void add_kept(std::vector<table::PoiFields>& kept, table::TextArena& text) override {
        text_.adopt(std::move(text));
        rows.insert(rows.end(), std::make_move_iterator(kept.begin()),
                    std::make_move_iterator(kept.end()));
    }
    std::vector<table::PoiFields> rows;

  private:
    table::TextArena text_;
};

struct Data {
    Collect rows;          // in file order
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
        formats::StringSink ov2;
        formats::write_ov2(list, w, ov2);
        d.ov2 = std::move(ov2.out);
        formats::ReadContext r;
        formats::read_ov2(d.ov2, r, d.rows);
        for (const auto& f : d.rows.rows) d.list.push_back(&f);
        formats::StringSink gpx;
        formats::write_gpx(d.list, w, gpx);
        d.gpx = std::move(gpx.out);
        return d;
    }();
    return d;
}

// Bytes to nowhere.
class Discard : public formats::ByteSink {
  public:
    bool write(const char*, std::size_t size) override {
        bytes += size;
        return true;
    }
    std::size_t bytes = 0;
};

void BM_WriteOv2Skippers(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        formats::WriteContext w;
        w.options.optimise = true;
        Discard out;
        benchmark::DoNotOptimize(formats::write_ov2(d.list, w, out));
        benchmark::DoNotOptimize(out.bytes);
    }
}
BENCHMARK(BM_WriteOv2Skippers)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_ReadGpx(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        Collect rows;
        formats::ReadContext r;
        benchmark::DoNotOptimize(formats::read_gpx(d.gpx, r, rows));
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
BENCHMARK(BM_ReadGpx)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_ReadOv2(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        Collect rows;
        formats::ReadContext r;
        benchmark::DoNotOptimize(formats::read_ov2(d.ov2, r, rows));
        benchmark::DoNotOptimize(rows.rows.data());
    }
}
BENCHMARK(BM_ReadOv2)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

void BM_WriteGpx(benchmark::State& state) {
    const Data& d = data();
    for (auto _ : state) {
        formats::WriteContext w;
        Discard out;
        benchmark::DoNotOptimize(formats::write_gpx(d.list, w, out));
        benchmark::DoNotOptimize(out.bytes);
    }
}
BENCHMARK(BM_WriteGpx)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
