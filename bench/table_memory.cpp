// Memory of the table: loads N typical rows (default 1,000,000) and prints the
// process's peak resident size divided by the rows.
// Usage: table_memory [rows]
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "synthetic_rows.h"
#include "table/document.h"

namespace {
long peak_rss_kib() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}
}  // namespace

int main(int argc, char** argv) {
    const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
    const long base = peak_rss_kib();
    orv::table::Document d;
    std::mt19937 rng(42);
    for (std::size_t i = 0; i < rows; ++i) d.table().append_bulk(orv::bench::synthetic_row(rng, i));
    d.table().finish_bulk();
    const long peak = peak_rss_kib();
    std::printf("rows: %zu\npeak RSS: %ld KiB (%ld KiB before loading)\nbytes per row: %.1f\n",
                rows, peak, base, rows ? (peak - base) * 1024.0 / static_cast<double>(rows) : 0.0);
    return 0;
}
