// Forming the clusters of the skipper plan.
//
// Cell boxes lie within their 0.05-degree square (plus the margin), so two
// grown boxes can only overlap when the squares are at most five apart on
// each axis. Cells are filed by blocks of 8 x 8 squares in one array ordered
// by block; the candidates of a cell are three runs of that array (the block
// rows above, at and below its own). Block numbers are clamped to a fixed
// grid that covers the valid coordinate range; cells beyond it only share
// edge blocks, which adds candidates but never loses one. The overlapping
// pairs are found by sweeping that array in block order (memory is then read
// in order), sorted by their first cell, and the clusters formed in creation
// order from them. When the pairs would take much memory, they are found for
// a range of first cells at a time.
#include <algorithm>
#include <bit>

#include "formats/ov2_plan_steps.h"
#include "formats/ov2_records.h"

namespace orv::formats::ov2 {

namespace {

using base::run_both;
using Cell = SkipperPlan::Cell;
using Cluster = SkipperPlan::Cluster;

constexpr std::int64_t kBlock = 8;                  // squares a side
constexpr std::int64_t kHalfW = 460, kHalfH = 235;  // blocks either side of 0
constexpr std::int64_t kW = 2 * kHalfW + 2, kH = 2 * kHalfH + 2;
constexpr std::size_t kBlocks = static_cast<std::size_t>(kW * kH);

// Two boxes grown by the reach (plus the one-unit margin) share an area
// when their extents are less than twice that apart.
constexpr std::int64_t kGap = 2 * (kClusterReach + 1);

// A cell as filed by block.
struct Entry {
    std::uint32_t cell;
    std::int32_t west, east, south, north;
};

// (Evaluated without branches: most candidates do not overlap, and which
// ones do is not predictable.)
inline unsigned overlap(const Entry& a, const Entry& b) {
    return static_cast<unsigned>(
        (std::int64_t{std::max(a.west, b.west)} - std::min(a.east, b.east) < kGap) &
        (std::int64_t{std::max(a.south, b.south)} - std::min(a.north, b.north) < kGap));
}

std::uint32_t block_of(const Cell& c) {
    const std::int64_t bx =
        std::clamp(floor_div(floor_div(c.west, kCellSize), kBlock), -kHalfW, kHalfW - 1);
    const std::int64_t by =
        std::clamp(floor_div(floor_div(c.south, kCellSize), kBlock), -kHalfH, kHalfH - 1);
    return static_cast<std::uint32_t>((by + kHalfH + 1) * kW + (bx + kHalfW + 1));
}

// A pair of cells as one number: its first cell above its second.
inline std::uint64_t pair_of(std::uint32_t first, std::uint32_t second) {
    return std::uint64_t{first} << 32 | second;
}

// The cells filed by block, and the sweep that finds the overlapping pairs.
class BlockIndex {
  public:
    // The entries in block order: counted by block, then placed, each half
    // of a large table on a thread of its own (the first half's entries of a
    // block before the second half's).
    explicit BlockIndex(const Array<Cell>& cells) : start_(kBlocks + 1, 0), entries_(cells.size()) {
        const std::size_t nc = cells.size();
        const bool two = nc >= kTwoThreadRows;
        const std::size_t half = two ? nc / 2 : nc;
        Array<std::uint32_t> block(nc);
        std::vector<std::uint32_t> first_at(kBlocks, 0), second_at(two ? kBlocks : 0, 0);
        auto count = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& at) {
            for (std::size_t i = from; i < to; ++i) {
                block[i] = block_of(cells[i]);
                ++at[block[i]];
            }
        };
        auto place = [&](std::size_t from, std::size_t to, std::vector<std::uint32_t>& at) {
            for (std::size_t i = from; i < to; ++i) {
                const Cell& c = cells[i];
                entries_[at[block[i]]++] =
                    Entry{static_cast<std::uint32_t>(i), c.west, c.east, c.south, c.north};
            }
        };
        if (two) {
            run_both([&] { count(0, half, first_at); }, [&] { count(half, nc, second_at); });
        } else {
            count(0, nc, first_at);
        }
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < kBlocks; ++b) {
            start_[b] = sum;
            const std::uint32_t a = first_at[b];
            first_at[b] = sum;
            sum += a;
            if (two) {
                const std::uint32_t c = second_at[b];
                second_at[b] = sum;
                sum += c;
            }
        }
        start_[kBlocks] = sum;
        if (two) {
            run_both([&] { place(0, half, first_at); }, [&] { place(half, nc, second_at); });
        } else {
            place(0, nc, first_at);
        }
    }

    std::size_t blocks() const { return start_.size() - 1; }
    // The first block whose entries start at or after `entry`.
    std::size_t block_from_entry(std::uint32_t entry) const {
        return static_cast<std::size_t>(std::lower_bound(start_.begin(), start_.end(), entry) -
                                        start_.begin());
    }
    // Gives the memory back once the pairs are listed.
    void release() {
        Array<Entry>().swap(entries_);
        std::vector<std::uint32_t>().swap(start_);
    }

    // Calls visit(first, second) for every overlapping pair of cells,
    // first < second, whose first entry in block order lies in the blocks
    // [from_block, to_block), and stops early when visit returns false. Each
    // pair is met once: from the one of its two entries that comes first in
    // block order, looking forward (the rest of its block, the next block
    // and the three blocks of the next block row).
    template <class Visit>
    void sweep(std::size_t from_block, std::size_t to_block, Visit&& visit) const {
        const std::vector<std::uint32_t>& start = start_;
        const Array<Entry>& entries = entries_;
        for (std::size_t b = from_block; b < to_block; ++b) {
            // Only inner blocks hold cells, so their neighbours exist.
            if (start[b] == start[b + 1]) continue;
            const std::uint32_t below_from = start[b + kW - 1], below_to = start[b + kW + 2];
            for (std::uint32_t e = start[b]; e < start[b + 1]; ++e) {
                const Entry v = entries[e];  // a copy: the stores below may not alias it
                auto scan = [&](std::uint32_t from, std::uint32_t to) {
                    std::uint32_t hits[64];
                    while (from < to) {
                        const std::uint32_t end = std::min(to, from + 64);
                        unsigned n = 0;
                        for (; from < end; ++from) {
                            hits[n] = from;
                            n += overlap(v, entries[from]);
                        }
                        for (unsigned i = 0; i < n; ++i) {
                            const std::uint32_t u = entries[hits[i]].cell;
                            if (!visit(std::min(v.cell, u), std::max(v.cell, u))) return false;
                        }
                    }
                    return true;
                };
                if (!scan(e + 1, start[b + 2]) || !scan(below_from, below_to)) return;
            }
        }
    }

  private:
    std::vector<std::uint32_t> start_;  // of each block's entries, and the end
    Array<Entry> entries_;
};

// Lists every overlapping pair into `pairs` (reserved for max_listed);
// false when there are more. Usually every pair is listed in one sweep; a
// large table is swept in two halves of the blocks at once, each listing
// its pairs.
bool list_all_pairs(const BlockIndex& index, std::size_t nc, std::size_t max_listed,
                    Array<std::uint64_t>& pairs) {
    const std::size_t blocks = index.blocks();
    bool all_listed = true;
    if (nc < kTwoThreadRows) {
        index.sweep(0, blocks, [&](std::uint32_t first, std::uint32_t second) {
            if (pairs.size() == max_listed) return all_listed = false;
            pairs.push_back(pair_of(first, second));
            return true;
        });
        return all_listed;
    }
    const std::size_t middle = index.block_from_entry(static_cast<std::uint32_t>(nc / 2));
    // Each half lists into a vector that only its own thread touches until
    // the end (two threads growing vectors whose ends share memory would
    // slow each other).
    Array<std::uint64_t> second_pairs;
    bool second_listed = true;
    auto list = [&](std::size_t from_block, std::size_t to_block, Array<std::uint64_t>& out) {
        bool fits = true;
        index.sweep(from_block, to_block, [&](std::uint32_t first, std::uint32_t second) {
            if (out.size() == max_listed / 2) return fits = false;
            out.push_back(pair_of(first, second));
            return true;
        });
        return fits;
    };
    run_both([&] { all_listed = list(0, middle, pairs); },
             [&] {
                 Array<std::uint64_t> mine;
                 mine.reserve(max_listed / 2);
                 const bool fits = list(middle, blocks, mine);
                 second_pairs = std::move(mine);
                 second_listed = fits;
             });
    all_listed = all_listed && second_listed;
    if (all_listed)
        pairs.insert(pairs.end(), second_pairs.begin(), second_pairs.end());
    else
        pairs.clear();
    return all_listed;
}

// Opens the clusters in creation order from the overlapping pairs.
class ClusterOpening {
  public:
    explicit ClusterOpening(SkipperPlan& plan) : plan_(plan), nc_(plan.cells.size()) {
        // Every cluster holds two cells or more. Room for the most there can
        // be is only address space until it is used (these arrays are large
        // enough to be mapped on their own), and growing them would copy.
        plan.clusters.reserve(nc_ / 2);
        plan.members.reserve(nc_);
    }

    // Forms the clusters opened by the first cells of `pairs`, which are
    // every pair of those cells: a cell not yet in a cluster opens one with
    // the cells it overlaps that are in none yet.
    void form(Array<std::uint64_t>& pairs) {
        radix_sort(pairs, nc_, [](std::uint64_t p) { return p >> 32; });
        if (cluster_of_.empty()) cluster_of_.assign(nc_, -1);
        for (std::size_t q = 0; q < pairs.size();) {
            const auto j = static_cast<std::uint32_t>(pairs[q] >> 32);
            std::size_t end = q;
            while (end < pairs.size() && (pairs[end] >> 32) == j) ++end;
            if (cluster_of_[j] >= 0) {
                q = end;
                continue;
            }
            joining_.clear();
            for (; q < end; ++q) {
                // The second cells are met in no order: fetch ahead.
                if (q + 16 < pairs.size())
                    __builtin_prefetch(&cluster_of_[static_cast<std::uint32_t>(pairs[q + 16])]);
                const auto c = static_cast<std::uint32_t>(pairs[q]);
                if (cluster_of_[c] < 0) joining_.push_back(c);
            }
            if (!joining_.empty()) open(j);
        }
    }

  private:
    // A cluster of j and the cells joining it.
    void open(std::uint32_t j) {
        std::sort(joining_.begin(), joining_.end());
        const auto id = static_cast<std::int32_t>(plan_.clusters.size());
        // (The box is made once the clusters are formed.)
        plan_.clusters.push_back(Cluster{static_cast<std::uint32_t>(plan_.members.size()),
                                         static_cast<std::uint32_t>(joining_.size() + 1), Box{}});
        // j opens the cluster and comes first.
        plan_.members.push_back(j);
        plan_.members.insert(plan_.members.end(), joining_.begin(), joining_.end());
        cluster_of_[j] = id;
        for (std::uint32_t c : joining_) cluster_of_[c] = id;
    }

    SkipperPlan& plan_;
    std::size_t nc_;
    std::vector<std::int32_t> cluster_of_;  // of each cell, -1 while it has none
    std::vector<std::uint32_t> joining_;
};

// When the pairs do not fit at once: pairs counted by groups of first cells
// (a small array), then listed for ranges of groups that fit, a sweep for
// each, and the clusters opened range by range.
void form_in_groups(const BlockIndex& index, std::size_t nc, std::size_t max_listed,
                    Array<std::uint64_t>& pairs, ClusterOpening& opening) {
    const std::size_t blocks = index.blocks();
    const int shift = std::max(0, static_cast<int>(std::bit_width(nc)) - 12);
    std::vector<std::uint64_t> group_pairs((nc >> shift) + 1, 0);
    index.sweep(0, blocks, [&](std::uint32_t first, std::uint32_t) {
        ++group_pairs[first >> shift];
        return true;
    });
    for (std::size_t lo = 0; lo < group_pairs.size();) {
        std::size_t hi = lo + 1;
        std::uint64_t listed = group_pairs[lo];
        while (hi < group_pairs.size() && listed + group_pairs[hi] <= max_listed)
            listed += group_pairs[hi++];
        const std::uint64_t from = lo << shift, to = hi << shift;
        pairs.clear();
        index.sweep(0, blocks, [&](std::uint32_t first, std::uint32_t second) {
            if (first >= from && first < to) pairs.push_back(pair_of(first, second));
            return true;
        });
        opening.form(pairs);
        lo = hi;
    }
}

// Cluster boxes, rows and bytes, and each member cell's cluster, cluster by
// cluster (a large table's clusters in two halves at once: each cell is a
// member of one cluster only).
void finish_clusters(SkipperPlan& plan) {
    auto finish = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            Cluster& cl = plan.clusters[k];
            const std::uint32_t* members = plan.members.data() + cl.first;
            cl.box = plan.cells[members[0]].box();
            std::uint64_t bytes = kSkipperSize;
            for (std::uint32_t m = 0; m < cl.count; ++m) {
                if (m + 4 < cl.count) {
                    __builtin_prefetch(&plan.cells[members[m + 4]]);
                    __builtin_prefetch(&plan.cell_bytes[members[m + 4]]);
                }
                Cell& c = plan.cells[members[m]];
                c.cluster = static_cast<std::int32_t>(k);
                cl.box.widen(c.box());
                cl.rows += c.count;
                bytes += plan.cell_bytes[members[m]];
            }
            cl.bytes = bytes;
            // The next cluster's first cells.
            if (k + 1 < to) {
                const Cluster& next = plan.clusters[k + 1];
                __builtin_prefetch(&plan.cells[plan.members[next.first]]);
                __builtin_prefetch(&plan.cells[plan.members[next.first + 1]]);
            }
        }
    };
    if (plan.cells.size() < kTwoThreadRows) {
        finish(0, plan.clusters.size());
    } else {
        const std::size_t half = plan.clusters.size() / 2;
        run_both([&] { finish(0, half); }, [&] { finish(half, plan.clusters.size()); });
    }
}

}  // namespace

void form_clusters(SkipperPlan& plan) {
    const std::size_t nc = plan.cells.size();
    if (nc < 2) return;
    // Pairs listed at a time: about 32 bytes per cell (twice that while
    // they are sorted).
    const std::size_t max_listed = std::max<std::size_t>(std::size_t{1} << 16, 4 * nc);
    BlockIndex index(plan.cells);
    Array<std::uint64_t> pairs;
    // Reserved whole (only address space until used): growing would copy.
    pairs.reserve(max_listed);
    ClusterOpening opening(plan);
    if (list_all_pairs(index, nc, max_listed, pairs)) {
        index.release();
        opening.form(pairs);
    } else {
        form_in_groups(index, nc, max_listed, pairs, opening);
    }
    finish_clusters(plan);
}

}  // namespace orv::formats::ov2
