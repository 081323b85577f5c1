// Writes a synthetic OV2 file for the end-to-end benchmarks: mixed Latin-1
// and CJK names, phones on a third of the rows, memos on half of them.
// Usage: make_ov2 OUT.ov2 [rows]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "base/file_io.h"
#include "formats/ov2.h"
#include "synthetic_rows.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_ov2 OUT.ov2 [rows]\n");
        return 2;
    }
    const std::size_t n = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1000000;
    std::mt19937 rng(1234);
    std::vector<orv::table::PoiFields> rows;
    rows.reserve(n);
    for (std::size_t i = 0; i < n; ++i) rows.push_back(orv::bench::synthetic_row(rng, i));
    orv::formats::RowList list;
    for (const auto& r : rows) list.push_back(&r);
    orv::formats::DocumentFormatState state;
    orv::formats::WriteContext ctx;
    ctx.state = &state;
    ctx.options.optimise = true;
    const auto w = orv::base::write_file_atomic(argv[1], [&](orv::base::ByteSink& out) {
        return orv::formats::write_ov2(list, ctx, out).message_id();
    });
    if (w.message != 0) {
        std::fprintf(stderr, "make_ov2: write failed (%d)\n", w.message);
        return 1;
    }
    return 0;
}
