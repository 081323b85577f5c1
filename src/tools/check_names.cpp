/*
 * Builds and queries an index that finds, for one position in a list of table rows, the later
 * positions whose names are similar, together with the two name foldings that similarity rests on.
 * build interns each row's case-folded and loose names, lays the distinct non-empty folds end to
 * end in an integer text, and sorts its suffixes. From that it derives, for each fold, the range
 * of suffixes the fold begins and a prefix forest; the text's buffer is reused for the deepest
 * fold at each position. indexed_after answers from these structures alone. Once names change,
 * mark_changed records the positions, refresh collects pairs of unchanged anchors and changed
 * later names, and similar_after combines both sources. Every long loop ticks the StopPoll and
 * returns false as soon as it says stop, leaving the index partly built.
 */
#include "tools/check_names.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "tools/check_scan.h"
#include "tools/check_suffix_array.h"

namespace orv::tools {

namespace {

// ASCII-only names skip ICU in both foldings, because for them full case folding and the loose key
// both come down to lowering A to Z.
bool all_ascii(std::u16string_view s) {
    for (char16_t c : s) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Resizes out to the input's length first, so earlier contents never show through; only A..Z gain
// 32, so 'Q' (0x51) becomes 'q' (0x71).
void ascii_lower(std::u16string_view s, std::u16string& out) {
    out.resize(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        out[i] = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
}

// The NFKD normaliser is fetched once, on first use, through a function-local static whose
// initialisation the language makes thread-safe; a failure to get it is remembered as null.
const icu::Normalizer2* nfkd() {
    static const icu::Normalizer2* n = [] {
        UErrorCode status = U_ZERO_ERROR;
        const icu::Normalizer2* p = icu::Normalizer2::getNFKDInstance(status);
        return U_SUCCESS(status) ? p : nullptr;
    }();
    return n;
}

// Falls back to the input unchanged when the normaliser is missing or normalising fails, so the
// loose key then rests on case folding and mark removal alone.
icu::UnicodeString decomposed(const icu::UnicodeString& s) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* n = nfkd();
    if (!n) return s;
    icu::UnicodeString out = n->normalize(s, status);
    return U_SUCCESS(status) ? out : s;
}

// Symbols of the name text: a unit u is u + 2; 1 ends a name, 0 ends the text.
constexpr std::int32_t kSeparator = 1;
// Units 0..0xFFFF become symbols 2..0x10001, so with the two terminators the alphabet has 0x10002
// symbols, the bound given to the suffix-array builder.
constexpr std::int32_t kAlphabet = 0x10000 + 2;

}  // namespace

void fold_name_case(std::u16string_view name, std::u16string& out) {
    if (all_ascii(name)) {
        ascii_lower(name, out);
        return;
    }
    // Full case folding can lengthen a string, so the buffer allows three units per input unit
    // plus one. On any failure, including a result that does not fit, the name is used unfolded.
    out.resize(name.size() * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n =
        u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                      reinterpret_cast<const UChar*>(name.data()), static_cast<int32_t>(name.size()),
                      U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        out.assign(name);
        return;
    }
    // n is the folded length reported by ICU; shrinking to it drops the unused room.
    out.resize(static_cast<std::size_t>(n));
}

void loose_name_key(std::u16string_view name, std::u16string& out) {
    if (all_ascii(name)) {
        ascii_lower(name, out);
        return;
    }
    // s is a read-only alias of the caller's units made with ICU's aliasing constructor; the
    // assignment below replaces it with the normalised result before getBuffer is read.
    icu::UnicodeString s(false, reinterpret_cast<const UChar*>(name.data()),
                         static_cast<int32_t>(name.size()));
    // Decomposes, folds, then decomposes again, since folding can yield characters that have their
    // own decompositions.
    s = decomposed(decomposed(s).foldCase(U_FOLD_CASE_DEFAULT));
    out.clear();
    const UChar* p = s.getBuffer();
    const int32_t n = s.length();
    // U16_NEXT reads a surrogate pair as one code point, so marks outside the BMP are also
    // recognised and dropped.
    for (int32_t i = 0; i < n;) {
        UChar32 c = 0;
        U16_NEXT(p, i, n, c);
        if (u_charType(c) == U_NON_SPACING_MARK) continue;
        // Hiragana letters and iteration marks to their katakana.
        if ((c >= 0x3041 && c <= 0x3096) || c == 0x309D || c == 0x309E) c += 0x60;
        if (c > 0xFFFF) {
            out += static_cast<char16_t>(U16_LEAD(c));
            out += static_cast<char16_t>(U16_TRAIL(c));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
}

// ---- the interner ----

void NameIndex::Interner::clear() {
    // Returns to an empty set with a 16-slot table, keeping the table length a power of two so a
    // mask can replace the modulo.
    units_.clear();
    start_.clear();
    len_.clear();
    table_.assign(16, -1);
}

void NameIndex::Interner::reserve(std::size_t strings, std::size_t units) {
    units_.reserve(units);
    start_.reserve(strings);
    len_.reserve(strings);
}

// Doubles the table and re-inserts every id by linear probing; the strings stay where they are in
// units_.
void NameIndex::Interner::grow() {
    table_.assign(table_.size() * 2, -1);
    const std::size_t mask = table_.size() - 1;
    for (std::int32_t id = 0; id < size(); ++id) {
        std::size_t i = std::hash<std::u16string_view>()(get(id)) & mask;
        while (table_[i] >= 0) i = (i + 1) & mask;
        table_[i] = id;
    }
}

std::int32_t NameIndex::Interner::intern(std::u16string_view s) {
    if (table_.empty()) table_.assign(16, -1);
    // Keeps the table at most half full. With 16 slots and 8 strings, the ninth call sees (8+1)*2
    // = 18 > 16 and grows to 32 first, so a free slot always exists and every probe loop ends.
    if ((start_.size() + 1) * 2 > table_.size()) grow();
    const std::size_t mask = table_.size() - 1;
    std::size_t i = std::hash<std::u16string_view>()(s) & mask;
    // Linear probing: the first free slot ends the search, and a new id takes exactly that slot.
    for (; table_[i] >= 0; i = (i + 1) & mask) {
        if (get(table_[i]) == s) return table_[i];
    }
    const std::int32_t id = size();
    table_[i] = id;
    // A new string's units go after all earlier ones; ids are dense and follow the order of first
    // appearance.
    start_.push_back(static_cast<std::uint32_t>(units_.size()));
    len_.push_back(static_cast<std::uint32_t>(s.size()));
    units_.append(s);
    return id;
}

std::int32_t NameIndex::Interner::find(std::u16string_view s) const {
    // An interner that was never used has no table, so the answer is -1 rather than masking an
    // empty vector.
    if (table_.empty()) return -1;
    const std::size_t mask = table_.size() - 1;
    for (std::size_t i = std::hash<std::u16string_view>()(s) & mask; table_[i] >= 0; i = (i + 1) & mask) {
        if (get(table_[i]) == s) return table_[i];
    }
    return -1;
}

// ---- position lists ----

void NameIndex::PositionLists::build(const std::vector<std::int32_t>& id_of_position,
                                     std::int32_t ids) {
    // Counting sort: start[id+1] first counts the positions of id, then a running sum turns the
    // counts into offsets. Example: ids [0, -1, 0, 1] with 2 ids give counts [0, 2, 1], offsets
    // [0, 2, 3] and list [0, 2, 3]; position 1, holding -1, is left out.
    start.assign(static_cast<std::size_t>(ids) + 1, 0);
    for (std::int32_t id : id_of_position) {
        if (id >= 0) ++start[static_cast<std::size_t>(id) + 1];
    }
    for (std::size_t i = 1; i < start.size(); ++i) start[i] += start[i - 1];
    list.assign(static_cast<std::size_t>(start.back()), 0);
    std::vector<std::int32_t> fill(start.begin(), start.end() - 1);
    // Positions are visited in ascending order, so each id's slice stays sorted, which the
    // upper_bound in append_after relies on.
    for (std::size_t p = 0; p < id_of_position.size(); ++p) {
        const std::int32_t id = id_of_position[p];
        if (id >= 0) list[static_cast<std::size_t>(fill[static_cast<std::size_t>(id)]++)] = static_cast<std::int32_t>(p);
    }
}

template <class Keep>
void NameIndex::PositionLists::append_after(std::int32_t id, int anchor, std::vector<int>& out,
                                            Keep keep) const {
    const auto begin = list.begin() + start[static_cast<std::size_t>(id)];
    const auto end = list.begin() + start[static_cast<std::size_t>(id) + 1];
    // upper_bound skips every position up to and including the anchor; an anchor of -1 takes the
    // whole list.
    for (auto it = std::upper_bound(begin, end, anchor); it != end; ++it) {
        if (keep(*it)) out.push_back(*it);
    }
}

// ---- building ----

bool NameIndex::build(const table::PoiTable& table, const std::vector<int>& rows, StopPoll& poll) {
    // Position i stands for rows[i]; a negative row keeps fold -1, so every query ignores that
    // position.
    folds_.clear();
    loose_.clear();
    const std::size_t n = rows.size();
    // Reserves room for n strings of 16 units each as an estimate; the interners grow past it when
    // needed.
    folds_.reserve(n, n * 16);
    loose_.reserve(n, n * 16);
    fold_of_.assign(n, -1);
    loose_of_.assign(n, -1);
    length_of_.assign(n, 0);
    empty_fold_ = -1;
    std::u16string f, l;
    for (std::size_t i = 0; i < n; ++i) {
        if (!poll.tick(8)) return false;
        if (rows[i] < 0) continue;
        const std::u16string_view name = table.row(rows[i]).fields.text.get(table::RowText::kName);
        fold_name_case(name, f);
        loose_name_key(name, l);
        fold_of_[i] = folds_.intern(f);
        // Fold ids are shared, so at most one id is the empty fold; it is kept aside because every
        // name contains it and the text gets no entry for it.
        if (f.empty()) empty_fold_ = fold_of_[i];
        loose_of_[i] = loose_.intern(l);
        // The raw name's length, not the fold's, decides which of two names must lie inside the
        // other.
        length_of_[i] = static_cast<std::int32_t>(name.size());
    }
    fold_positions_.build(fold_of_, folds_.size());
    loose_positions_.build(loose_of_, loose_.size());
    // seen_ and query_ restart here. Each of the three later passes needs the one before it, and
    // && stops at the first one that returns false.
    seen_.assign(static_cast<std::size_t>(folds_.size()), 0);
    query_ = 0;
    changed_.assign(n, 0);
    changed_list_.clear();
    extra_.clear();
    extra_stale_ = false;
    return build_text_and_suffixes(poll) && build_ranges(poll) && build_prefix_forest(poll);
}

bool NameIndex::build_text_and_suffixes(StopPoll& poll) {
    const std::int32_t folds = folds_.size();
    std::size_t units = 1;
    // Counts one unit per fold character, one separator per fold and the final 0; the empty fold
    // is counted but laid down nowhere.
    for (std::int32_t id = 0; id < folds; ++id) units += folds_.get(id).size() + 1;
    deepest_.clear();
    deepest_.reserve(units);  // holds the text until the forest replaces it
    text_start_.assign(static_cast<std::size_t>(folds), -1);
    owner_starts_.clear();
    owner_ids_.clear();
    for (std::int32_t id = 0; id < folds; ++id) {
        const std::u16string_view s = folds_.get(id);
        if (s.empty()) continue;
        text_start_[static_cast<std::size_t>(id)] = static_cast<std::int32_t>(deepest_.size());
        owner_starts_.push_back(static_cast<std::int32_t>(deepest_.size()));
        owner_ids_.push_back(id);
        // Example: the folds "ab" and "b" give the text ['a'+2, 'b'+2, 1, 'b'+2, 1, 0], with
        // text_start_ 0 and 3.
        for (char16_t c : s) deepest_.push_back(static_cast<std::int32_t>(c) + 2);
        deepest_.push_back(kSeparator);
    }
    deepest_.push_back(0);
    return poll.tick(static_cast<std::int64_t>(units)) &&
           build_suffix_array(deepest_, kAlphabet, sa_, poll);
}

// Each fold's range is found from its own place in the suffix order,
// galloping outwards and then halving: the work grows with the logarithm of
// the places it occurs at, not of the whole text.
bool NameIndex::build_ranges(StopPoll& poll) {
    const std::vector<std::int32_t>& text = deepest_;
    const std::int32_t folds = folds_.size();
    const auto n = static_cast<std::int32_t>(sa_.size());
    // own_rank[f] is the rank of the suffix at f's own start; that suffix is known to begin with f
    // and seeds f's range.
    std::vector<std::int32_t> own_rank(static_cast<std::size_t>(folds), -1);
    {
        std::vector<bool> is_start(text.size());
        for (std::int32_t start : owner_starts_) is_start[static_cast<std::size_t>(start)] = true;
        for (std::int32_t r = 0; r < n; ++r) {
            // Polls once every 65536 ranks.
            if ((r & 0xFFFF) == 0 && !poll.tick(0x10000)) return false;
            const std::int32_t pos = sa_[static_cast<std::size_t>(r)];
            if (is_start[static_cast<std::size_t>(pos)]) own_rank[static_cast<std::size_t>(name_at(pos))] = r;
        }
    }
    range_begin_.assign(static_cast<std::size_t>(folds), 0);
    range_end_.assign(static_cast<std::size_t>(folds), 0);
    for (std::int32_t id = 0; id < folds; ++id) {
        const std::int32_t start = text_start_[static_cast<std::size_t>(id)];
        if (start < 0) continue;
        const auto m = static_cast<std::int32_t>(folds_.get(id).size());
        if (!poll.tick(m)) return false;
        // Whether the suffix of rank k begins with the fold; the text's final
        // 0 ends every comparison in time.
        auto begins = [&](std::int32_t k) {
            const std::int32_t pos = sa_[static_cast<std::size_t>(k)];
            for (std::int32_t d = 0; d < m; ++d) {
                if (text[static_cast<std::size_t>(pos + d)] != text[static_cast<std::size_t>(start + d)]) return false;
            }
            return true;
        };
        // `in` begins with the fold, `out` does not (or lies outside 0..n-1).
        auto edge = [&](std::int32_t in, std::int32_t dir) {
            std::int32_t out = in;
            for (std::int32_t step = 1;; step *= 2) {
                out = in + dir * step;
                if (out < 0 || out >= n || !begins(out)) break;
                in = out;
            }
            out = std::clamp(out, -1, n);
            while (std::abs(out - in) > 1) {
                const std::int32_t mid = in + (out - in) / 2;
                (begins(mid) ? in : out) = mid;
            }
            return in;
        };
        const std::int32_t own = own_rank[static_cast<std::size_t>(id)];
        range_begin_[static_cast<std::size_t>(id)] = edge(own, -1);
        // range_end_ is one past the last rank.
        range_end_[static_cast<std::size_t>(id)] = edge(own, 1) + 1;
    }
    return true;
}

// The ranges of the folds nest as the folds are prefixes of each other (a
// fold's own place, followed by the separator, sorts before every longer
// fold that begins with it, so no two ranges begin at the same suffix). One
// sweep over the suffixes with a stack of the open ranges gives each fold's
// parent and, per text position, the longest fold that begins there.
bool NameIndex::build_prefix_forest(StopPoll& poll) {
    const std::int32_t folds = folds_.size();
    std::vector<std::int32_t> order;
    order.reserve(static_cast<std::size_t>(folds));
    for (std::int32_t id = 0; id < folds; ++id) {
        if (text_start_[static_cast<std::size_t>(id)] >= 0) order.push_back(id);
    }
    // Sorting by range start lets the sweep below open each fold's range exactly at its first
    // rank.
    std::sort(order.begin(), order.end(), [&](std::int32_t a, std::int32_t b) {
        return range_begin_[static_cast<std::size_t>(a)] < range_begin_[static_cast<std::size_t>(b)];
    });
    prefix_parent_.assign(static_cast<std::size_t>(folds), -1);
    std::vector<std::int32_t> open;
    std::size_t next = 0;
    const auto n = static_cast<std::int32_t>(sa_.size());
    for (std::int32_t r = 0; r < n; ++r) {
        if ((r & 0xFFFF) == 0 && !poll.tick(0x10000)) return false;
        while (!open.empty() && range_end_[static_cast<std::size_t>(open.back())] <= r) open.pop_back();
        while (next < order.size() && range_begin_[static_cast<std::size_t>(order[next])] == r) {
            const std::int32_t id = order[next++];
            // The range below on the stack is the innermost one still open around this fold, which
            // makes it the longest indexed proper prefix of the fold.
            prefix_parent_[static_cast<std::size_t>(id)] = open.empty() ? -1 : open.back();
            open.push_back(id);
        }
        // The text is no longer needed: its slot at sa_[r] takes the answer.
        deepest_[static_cast<std::size_t>(sa_[static_cast<std::size_t>(r)])] = open.empty() ? -1 : open.back();
    }
    return true;
}

// The last start not after text_pos owns it, and the final 0 falls to the last fold; this needs
// text_pos >= 0 and at least one fold in the text.
std::int32_t NameIndex::name_at(std::int32_t text_pos) const {
    const auto it = std::upper_bound(owner_starts_.begin(), owner_starts_.end(), text_pos);
    return owner_ids_[static_cast<std::size_t>(it - owner_starts_.begin() - 1)];
}

// ---- the query ----

bool NameIndex::indexed_after(int anchor, std::vector<int>& out, StopPoll& poll) {
    out.clear();
    // An anchor whose row is gone has no fold and gets no matches.
    const std::int32_t u = fold_of_[static_cast<std::size_t>(anchor)];
    if (u < 0) return poll.tick();
    // query_ is an epoch: seen_[f] == query_ marks f as met in this query. On wraparound to 0
    // every mark is cleared, so an old epoch is never taken for the new one.
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const std::int32_t la = length_of_[static_cast<std::size_t>(anchor)];
    // The shorter name (by length; with equal lengths the later one) must
    // occur in the longer: a later name inside the anchor's fold counts when
    // it is not longer, a later name around it when it is longer.
    auto not_longer = [&](int b) { return length_of_[static_cast<std::size_t>(b)] <= la; };
    auto longer = [&](int b) { return length_of_[static_cast<std::size_t>(b)] > la; };
    auto any = [](int) { return true; };
    // Later positions with the same fold or the same loose key count whatever their lengths; the
    // final sort and unique drop positions found both ways.
    fold_positions_.append_after(u, anchor, out, any);
    loose_positions_.append_after(loose_of_[static_cast<std::size_t>(anchor)], anchor, out, any);
    if (u == empty_fold_) {
        // Every name holds the empty one.
        for (std::size_t b = static_cast<std::size_t>(anchor) + 1; b < fold_of_.size(); ++b) {
            if (!poll.tick()) return false;
            if (fold_of_[b] >= 0 && fold_of_[b] != u && longer(static_cast<int>(b))) out.push_back(static_cast<int>(b));
        }
    } else {
        // Later names with an empty fold lie inside any anchor, so they count when they are not
        // longer.
        if (empty_fold_ >= 0) fold_positions_.append_after(empty_fold_, anchor, out, not_longer);
        seen_[static_cast<std::size_t>(u)] = query_;
        const std::int32_t start = text_start_[static_cast<std::size_t>(u)];
        const auto m = static_cast<std::int32_t>(folds_.get(u).size());
        // Folds inside u: the chain of folds beginning at each of its places
        // (at its first place the chain starts below u itself). A fold met
        // before had its whole chain walked then.
        for (std::int32_t i = 0; i < m; ++i) {
            std::int32_t y = i == 0 ? prefix_parent_[static_cast<std::size_t>(u)]
                                    : deepest_[static_cast<std::size_t>(start + i)];
            for (; y >= 0 && seen_[static_cast<std::size_t>(y)] != query_;
                 y = prefix_parent_[static_cast<std::size_t>(y)]) {
                if (!poll.tick()) return false;
                seen_[static_cast<std::size_t>(y)] = query_;
                fold_positions_.append_after(y, anchor, out, not_longer);
            }
        }
        // Folds around u: the folds holding the suffixes that begin with u.
        const std::int32_t end = range_end_[static_cast<std::size_t>(u)];
        // Each rank in u's range is a place where u occurs; name_at gives the fold holding that
        // place, u itself included but already marked.
        for (std::int32_t k = range_begin_[static_cast<std::size_t>(u)]; k < end; ++k) {
            if (!poll.tick()) return false;
            const std::int32_t x = name_at(sa_[static_cast<std::size_t>(k)]);
            if (seen_[static_cast<std::size_t>(x)] == query_) continue;
            seen_[static_cast<std::size_t>(x)] = query_;
            fold_positions_.append_after(x, anchor, out, longer);
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return poll.tick(static_cast<std::int64_t>(out.size()));
}

// ---- names changed since the index was made ----

bool NameIndex::mark_changed(int position) {
    constexpr std::size_t kMostChanged = 64;  // each is looked up again after every change
    const auto p = static_cast<std::size_t>(position);
    if (!changed_[p]) {
        // Marking a position that is already marked costs nothing; only a new position past the
        // 64th fails, and it fails without marking anything.
        if (changed_list_.size() >= kMostChanged) return false;
        changed_[p] = 1;
        changed_list_.push_back(position);
    }
    extra_stale_ = true;
    return true;
}

int NameIndex::compare_suffix(std::int32_t k, std::u16string_view f) const {
    const std::int32_t pos = sa_[static_cast<std::size_t>(k)];
    // The last suffix is the lone final 0, which sorts before every other suffix.
    if (pos + 1 >= static_cast<std::int32_t>(sa_.size())) return -1;  // the text's end
    const std::int32_t x = name_at(pos);
    // s is the rest of the owning fold from pos. At a separator s is empty, so the loop below
    // returns -1 for any non-empty f. Comparing raw units follows the symbol order because every
    // unit is shifted by the same 2.
    const std::u16string_view s = folds_.get(x).substr(static_cast<std::size_t>(pos - text_start_[static_cast<std::size_t>(x)]));
    for (std::size_t d = 0; d < f.size(); ++d) {
        if (d >= s.size()) return -1;  // the separator sorts before every unit
        if (s[d] != f[d]) return s[d] < f[d] ? -1 : 1;
    }
    return 0;
}

bool NameIndex::matching(std::u16string_view name, bool as_anchor, std::vector<int>& out, StopPoll& poll) {
    std::u16string f, l;
    fold_name_case(name, f);
    loose_name_key(name, l);
    const auto len = static_cast<std::int32_t>(name.size());
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    auto length = [&](int p) { return length_of_[static_cast<std::size_t>(p)]; };
    // The shorter name must occur in the longer one; with equal lengths the
    // later name in the anchor's.
    auto inside = [&](int p) { return as_anchor ? length(p) <= len : length(p) < len; };
    auto around = [&](int p) { return as_anchor ? length(p) > len : length(p) >= len; };
    auto any = [](int) { return true; };
    // The exact fold is marked as seen, so the substring and suffix steps below do not add it
    // again under a length filter.
    if (const std::int32_t y = folds_.find(f); y >= 0) {
        seen_[static_cast<std::size_t>(y)] = query_;
        fold_positions_.append_after(y, -1, out, any);
    }
    if (const std::int32_t k = loose_.find(l); k >= 0) loose_positions_.append_after(k, -1, out, any);
    auto take = [&](std::int32_t y, auto keep) {
        if (y < 0 || seen_[static_cast<std::size_t>(y)] == query_) return;
        seen_[static_cast<std::size_t>(y)] = query_;
        fold_positions_.append_after(y, -1, out, keep);
    };
    // Indexed folds inside f: each piece of it looked up.
    take(empty_fold_, inside);
    // Every substring of f is looked up, len*(len+1)/2 in all, so a 4-unit fold tries 10. Since
    // take marks each fold, a substring that occurs twice adds its positions once.
    for (std::size_t i = 0; i < f.size(); ++i) {
        for (std::size_t k = 1; i + k <= f.size(); ++k) {
            if (!poll.tick()) return false;
            take(folds_.find(std::u16string_view(f).substr(i, k)), inside);
        }
    }
    // Indexed folds around f: the suffixes that begin with it.
    if (f.empty()) {
        // With an empty f every indexed name contains it, so a scan of all positions replaces the
        // suffix search.
        for (std::size_t p = 0; p < fold_of_.size(); ++p) {
            if (!poll.tick()) return false;
            if (fold_of_[p] >= 0 && seen_[static_cast<std::size_t>(fold_of_[p])] != query_ && around(static_cast<int>(p))) {
                out.push_back(static_cast<int>(p));
            }
        }
        return true;
    }
    const auto n = static_cast<std::int32_t>(sa_.size());
    std::int32_t lo = 0, hi = n;
    while (lo < hi) {  // the first suffix not below f
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (compare_suffix(mid, f) < 0) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // The suffixes beginning with f are contiguous from lo, so the scan stops at the first one
    // that does not.
    for (std::int32_t k = lo; k < n && compare_suffix(k, f) == 0; ++k) {
        if (!poll.tick()) return false;
        take(name_at(sa_[static_cast<std::size_t>(k)]), around);
    }
    return true;
}

bool NameIndex::refresh(const table::PoiTable& table, const std::vector<int>& rows, StopPoll& poll) {
    // The pair list needs rebuilding only after a mark_changed.
    if (!extra_stale_) return true;
    extra_.clear();
    std::vector<int> found;
    for (int b : changed_list_) {
        const int r = rows[static_cast<std::size_t>(b)];
        if (r < 0) continue;
        found.clear();
        if (!matching(table.row(r).fields.text.get(table::RowText::kName), false, found, poll)) return false;
        for (int a : found) {
            // Pairs of two changed positions are left to similar_after, which compares those names
            // directly; only earlier unchanged anchors of b are kept here.
            if (a < b && !changed_[static_cast<std::size_t>(a)]) extra_.emplace_back(a, b);
        }
    }
    // Sorted by anchor, so similar_after can reach an anchor's pairs with lower_bound.
    std::sort(extra_.begin(), extra_.end());
    extra_.erase(std::unique(extra_.begin(), extra_.end()), extra_.end());
    extra_stale_ = false;
    return true;
}

bool NameIndex::similar_after(const table::PoiTable& table, const std::vector<int>& rows, int anchor,
                              std::vector<int>& out, StopPoll& poll) {
    // Without changes, the index alone answers.
    if (changed_list_.empty()) return indexed_after(anchor, out, poll);
    auto name = [&](int p) { return table.row(rows[static_cast<std::size_t>(p)]).fields.text.get(table::RowText::kName); };
    auto changed = [&](int p) { return changed_[static_cast<std::size_t>(p)] != 0; };
    if (changed(anchor)) {
        // The anchor's current name against the index, and directly against
        // the other changed names.
        out.clear();
        if (!matching(name(anchor), true, out, poll)) return false;
        // Matches at or before the anchor are dropped, and so are changed positions, whose indexed
        // names are stale; the later changed positions are checked below against their current
        // names.
        std::erase_if(out, [&](int p) { return p <= anchor || changed(p); });
        for (int b : changed_list_) {
            if (b > anchor && rows[static_cast<std::size_t>(b)] >= 0 && names_similar(name(anchor), name(b))) out.push_back(b);
        }
    } else {
        if (!indexed_after(anchor, out, poll)) return false;
        // Changed positions leave because their indexed names no longer hold; their current
        // matches come from extra_, which is current only after refresh has run.
        std::erase_if(out, changed);
        // (anchor, -1) sorts before every pair of this anchor, because the second member is always
        // a position and never negative.
        const auto from = std::lower_bound(extra_.begin(), extra_.end(), std::pair<int, int>(anchor, -1));
        for (auto it = from; it != extra_.end() && it->first == anchor; ++it) out.push_back(it->second);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return poll.tick(static_cast<std::int64_t>(out.size()));
}

}  // namespace orv::tools
