#include "table/name_order.h"

#include <unicode/ucol.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "base/helper_thread.h"

namespace orv::table {

namespace {

std::shared_ptr<const UCollator> open_collator(const char* locale) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(locale, &status);
    if (c && U_SUCCESS(status)) ucol_setAttribute(c, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
    if (!c || U_FAILURE(status)) {
        if (c) ucol_close(c);
        return nullptr;
    }
    return std::shared_ptr<const UCollator>(
        c, [](const UCollator* p) { ucol_close(const_cast<UCollator*>(p)); });
}

// One collator per language for the whole process, opened when first asked
// for. "zh_TW" gives ICU's Traditional Chinese order, whose default is by
// stroke count; "en" gives the root order.
std::shared_ptr<const UCollator> collator_for(strings::Language lang) {
    if (lang == strings::Language::ZhTW) {
        static const std::shared_ptr<const UCollator> zh = open_collator("zh_TW");
        return zh;
    }
    static const std::shared_ptr<const UCollator> en = open_collator("en");
    return en;
}

int sign(int c) { return (c > 0) - (c < 0); }

}  // namespace

NameOrder::NameOrder() { set_language(strings::Language::En); }

void NameOrder::set_language(strings::Language lang) {
    language_ = lang;
    collator_ = collator_for(lang);
}

int NameOrder::compare(std::u16string_view a, std::u16string_view b) const {
    if (collator_) {
        // A text is never longer than INT32_MAX units in the table; -1 would
        // mean "up to a zero unit", so lengths are given as they are.
        const UCollationResult r =
            ucol_strcoll(collator_.get(), a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                         static_cast<std::int32_t>(b.size()));
        if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    }
    return sign(a.compare(b));
}

std::size_t NameOrder::key(std::u16string_view text, std::uint8_t* out, std::size_t room) const {
    std::int32_t len = 0;
    if (collator_) {
        len = ucol_getSortKey(collator_.get(), text.data(), static_cast<std::int32_t>(text.size()),
                              out, static_cast<std::int32_t>(std::min<std::size_t>(room, INT32_MAX)));
    }
    if (len > 0) return static_cast<std::size_t>(len);
    // No collator, or ICU failed on this text: the empty key, which leaves
    // the order to the code units.
    if (room > 0) out[0] = 0;
    return 1;
}

// ---- sorting rows by their keys ----

namespace {

struct KeyedRow {
    // Sixteen key bytes from the depth the sort has reached, big-endian,
    // zeros past the key's end. While the keys are made, hi holds the key's
    // offset in its arena. The members are left uninitialised: the array for
    // a million rows is written once, by make_keys.
    std::uint64_t hi, lo;
    const std::uint8_t* key;
    std::uint32_t len;
    // The row's place among the rows given: the last tie-break, which makes
    // the order stable in both directions.
    std::uint32_t pos;

    bool same_prefix(const KeyedRow& o) const { return hi == o.hi && lo == o.lo; }
};

// Bytes depth..depth+7 of a key, big-endian, zeros past its end.
std::uint64_t bytes_at(const KeyedRow& r, std::size_t depth) {
    if (depth + 8 <= r.len) {
        std::uint64_t v;
        std::memcpy(&v, r.key + depth, 8);
        if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
        return v;
    }
    std::uint64_t v = 0;
    for (std::size_t i = depth; i < depth + 8; ++i) v = (v << 8) | (i < r.len ? r.key[i] : 0u);
    return v;
}

void load_prefix(KeyedRow& r, std::size_t depth) {
    r.hi = bytes_at(r, depth);
    r.lo = bytes_at(r, depth + 8);
}

// Bytes for the keys of one thread, left uninitialised until written.
struct KeyArena {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0, used = 0;

    void grow(std::size_t need) {
        const std::size_t size2 = std::max(size * 2, used + need);
        std::unique_ptr<std::uint8_t[]> d(new std::uint8_t[size2]);
        if (used > 0) std::memcpy(d.get(), data.get(), used);
        data = std::move(d);
        size = size2;
    }
};

// Makes the keys of rows[first, first + out.size()) into `arena`; each row's
// offset goes to its hi until the arena stops moving.
void make_keys(const NameOrder& order, const RowTextOf& text, std::span<const std::uint32_t> rows,
               std::size_t first, std::span<KeyedRow> out, KeyArena& arena) {
    arena.grow(out.size() * 40);  // about the key of a 24-unit Latin name
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::u16string_view t = text(rows[first + i]);
        std::size_t len = order.key(t, arena.data.get() + arena.used, arena.size - arena.used);
        if (len > arena.size - arena.used) {
            arena.grow(len);
            len = order.key(t, arena.data.get() + arena.used, arena.size - arena.used);
        }
        out[i].hi = arena.used;
        out[i].len = static_cast<std::uint32_t>(len);
        out[i].pos = static_cast<std::uint32_t>(first + i);
        arena.used += len;
    }
}

// Rows with identical keys: the code units decide, then the place.
template <bool Ascending>
void sort_identical_keys(KeyedRow* b, KeyedRow* e, const RowTextOf& text,
                         std::span<const std::uint32_t> rows) {
    struct Texted {
        std::u16string_view text;
        KeyedRow row;
    };
    std::vector<Texted> run;
    run.reserve(static_cast<std::size_t>(e - b));
    bool all_same = true;  // the usual case: the same text on several rows
    for (KeyedRow* it = b; it != e; ++it) {
        run.push_back({text(rows[it->pos]), *it});
        all_same = all_same && run.back().text == run.front().text;
    }
    // The pass that found the run has put it in the order of the places.
    if (all_same) return;
    std::sort(run.begin(), run.end(), [](const Texted& x, const Texted& y) {
        const int c = x.text.compare(y.text);
        if (c != 0) return Ascending ? c < 0 : c > 0;
        return x.row.pos < y.row.pos;
    });
    for (const Texted& t : run) *b++ = t.row;
}

template <bool Ascending>
struct PrefixLess {
    bool operator()(const KeyedRow& x, const KeyedRow& y) const {
        if (x.hi != y.hi) return Ascending ? x.hi < y.hi : x.hi > y.hi;
        if (x.lo != y.lo) return Ascending ? x.lo < y.lo : x.lo > y.lo;
        return x.pos < y.pos;
    }
};

// Rows [b, e) share their first `depth` key bytes.
struct Run {
    KeyedRow *b, *e;
    std::size_t depth;
};

// After a pass has sorted a run by its prefixes: each stretch of equal
// prefixes whose keys go on is left in `deeper`, sixteen bytes further on;
// one whose keys end there holds identical keys (no other byte of a key is
// zero), which the code units order.
template <bool Ascending>
void split_run(const Run& r, std::vector<Run>& deeper, const RowTextOf& text,
               std::span<const std::uint32_t> rows) {
    for (KeyedRow* run = r.b; run != r.e;) {
        KeyedRow* end = run + 1;
        while (end != r.e && end->same_prefix(*run)) ++end;
        if (end - run > 1) {
            if (run->len > r.depth + 16) {
                deeper.push_back({run, end, r.depth + 16});
            } else {
                sort_identical_keys<Ascending>(run, end, text, rows);
            }
        }
        run = end;
    }
}

// Sorts runs by key sixteen bytes at a time: a pass sorts a run by the
// prefix at its depth and splits it; most rows are placed by the first pass
// or two, reading their keys once per pass.
template <bool Ascending>
void sort_runs(std::vector<Run> work, const RowTextOf& text, std::span<const std::uint32_t> rows) {
    constexpr std::ptrdiff_t kAhead = 16;  // rows whose keys are fetched ahead
    while (!work.empty()) {
        const Run r = work.back();
        work.pop_back();
        for (KeyedRow* it = r.b; it != r.e; ++it) {
            if (r.e - it > kAhead) __builtin_prefetch(it[kAhead].key + r.depth);
            load_prefix(*it, r.depth);
        }
        std::sort(r.b, r.e, PrefixLess<Ascending>());
        split_run<Ascending>(r, work, text, rows);
    }
}

// Sorts all rows, whose prefixes at depth 0 are loaded. With two threads
// each sorts half by those prefixes, the halves are merged (into `spare`,
// which then holds the rows), and the runs left are shared out by size.
template <bool Ascending>
void sort_keyed(std::unique_ptr<KeyedRow[]>& keyed, std::unique_ptr<KeyedRow[]>& spare,
                std::size_t n, bool two_threads, const RowTextOf& text,
                std::span<const std::uint32_t> rows) {
    KeyedRow* all = keyed.get();
    std::vector<Run> runs;
    if (!two_threads) {
        std::sort(all, all + n, PrefixLess<Ascending>());
        split_run<Ascending>({all, all + n, 0}, runs, text, rows);
        sort_runs<Ascending>(std::move(runs), text, rows);
        return;
    }
    const std::size_t half = n / 2;
    base::run_both([&] { std::sort(all, all + half, PrefixLess<Ascending>()); },
                   [&] { std::sort(all + half, all + n, PrefixLess<Ascending>()); });
    spare.reset(new KeyedRow[n]);
    std::merge(all, all + half, all + half, all + n, spare.get(), PrefixLess<Ascending>());
    std::swap(keyed, spare);
    all = keyed.get();
    split_run<Ascending>({all, all + n, 0}, runs, text, rows);
    std::size_t total = 0;
    for (const Run& r : runs) total += static_cast<std::size_t>(r.e - r.b);
    std::vector<Run> mine, helpers;
    std::size_t given = 0;
    for (const Run& r : runs) {
        (given < total / 2 ? mine : helpers).push_back(r);
        given += static_cast<std::size_t>(r.e - r.b);
    }
    base::run_both([&] { sort_runs<Ascending>(std::move(mine), text, rows); },
                   [&] { sort_runs<Ascending>(std::move(helpers), text, rows); });
}

// Below this many rows everything runs on one thread.
constexpr std::size_t kTwoThreadRows = 1 << 14;

}  // namespace

void sort_rows_by_name(const NameOrder& order, std::span<std::uint32_t> rows, bool ascending,
                       const RowTextOf& text) {
    const std::size_t n = rows.size();
    if (n < 2) return;
    std::unique_ptr<KeyedRow[]> keyed(new KeyedRow[n]);
    const std::span<KeyedRow> all(keyed.get(), n);
    const std::size_t half = n >= kTwoThreadRows ? n / 2 : n;
    KeyArena first, second;
    if (half < n) {
        base::run_both([&] { make_keys(order, text, rows, 0, all.first(half), first); },
                       [&] { make_keys(order, text, rows, half, all.subspan(half), second); });
    } else {
        make_keys(order, text, rows, 0, all, first);
    }
    for (std::size_t i = 0; i < n; ++i) {
        KeyedRow& k = all[i];
        k.key = (i < half ? first : second).data.get() + k.hi;
        load_prefix(k, 0);
    }
    std::unique_ptr<KeyedRow[]> spare;
    if (ascending) {
        sort_keyed<true>(keyed, spare, n, half < n, text, rows);
    } else {
        sort_keyed<false>(keyed, spare, n, half < n, text, rows);
    }
    const std::vector<std::uint32_t> before(rows.begin(), rows.end());
    for (std::size_t i = 0; i < n; ++i) rows[i] = before[keyed[i].pos];
}

}  // namespace orv::table
