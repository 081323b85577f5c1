// Steps of the skipper plan shared by its files: the stable radix sort of
// large arrays and the forming of clusters.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/helper_thread.h"
#include "formats/ov2_plan.h"

namespace orv::formats::ov2 {

// Stable least-significant-digit radix sort of items by key(item),
// which is at most max_key. Large arrays are sorted on two threads:
// each counts and then places its half of every pass (the first half's
// items of a digit go before the second half's, which keeps the sort
// stable).
template <typename Item, typename Key>
void radix_sort(Array<Item>& items, std::uint64_t max_key, Key key) {
    const int bits = std::max(1, static_cast<int>(std::bit_width(max_key)));
    const int passes = (bits + 12) / 13;
    const int digit = (bits + passes - 1) / passes;
    const std::size_t radix = std::size_t{1} << digit;
    const std::uint64_t mask = radix - 1;
    const std::size_t n = items.size();
    const bool two = n >= kTwoThreadRows;
    const std::size_t half = two ? n / 2 : n;
    Array<Item> other(n);
    std::vector<std::size_t> first_count(radix), second_count(radix);
    for (int p = 0; p < passes; ++p) {
        const int shift = p * digit;
        auto count = [&](std::size_t from, std::size_t to, std::vector<std::size_t>& c) {
            std::fill(c.begin(), c.end(), 0);
            for (std::size_t i = from; i < to; ++i) ++c[(key(items[i]) >> shift) & mask];
        };
        if (two) {
            base::run_both([&] { count(0, half, first_count); },
                           [&] { count(half, n, second_count); });
        } else {
            count(0, n, first_count);
            std::fill(second_count.begin(), second_count.end(), 0);
        }
        // A digit that is the same for every item changes nothing.
        bool same = false;
        for (std::size_t d = 0; d < radix && !same; ++d)
            same = first_count[d] + second_count[d] == n;
        if (same) continue;
        std::size_t sum = 0;
        for (std::size_t d = 0; d < radix; ++d) {
            const std::size_t a = first_count[d], b = second_count[d];
            first_count[d] = sum;
            second_count[d] = sum + a;
            sum += a + b;
        }
        auto place = [&](std::size_t from, std::size_t to, std::vector<std::size_t>& at) {
            for (std::size_t i = from; i < to; ++i)
                other[at[(key(items[i]) >> shift) & mask]++] = items[i];
        };
        if (two) {
            base::run_both([&] { place(0, half, first_count); },
                           [&] { place(half, n, second_count); });
        } else {
            place(0, n, first_count);
        }
        items.swap(other);
    }
}

// Forms the clusters of the plan's cells (made by file_rows_into_cells):
// the clusters and their members, each member cell's cluster, and each
// cluster's box, rows and bytes.
void form_clusters(SkipperPlan& plan);

}  // namespace orv::formats::ov2
