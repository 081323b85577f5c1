// The name order of the table's sort: runs of digits compare by their value,
// letters without regard to case; texts equal in that order are then told
// apart case-sensitively (a lower-case letter before its capital).
#pragma once

#include <cstdint>
#include <string_view>

namespace orv::table {

// Simple case fold of one UTF-16 unit (Latin, Latin-1, Latin Extended-A,
// Greek, Cyrillic and full-width Latin letters); other units are returned as is.
char16_t fold_case_slow(char16_t c);
inline char16_t fold_case(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return fold_case_slow(c);
}

// <0, 0, >0 like strcmp: the natural comparison only.
int natural_compare(std::u16string_view a, std::u16string_view b);
// The case-sensitive tie-break for texts the natural comparison finds equal.
int case_tiebreak(std::u16string_view a, std::u16string_view b);
// natural_compare, then case_tiebreak.
int name_compare(std::u16string_view a, std::u16string_view b);
// name_compare for texts known to share their first `offset` folded units,
// none of them a digit: the natural comparison starts there.
int name_compare_from(std::u16string_view a, std::u16string_view b, std::size_t offset);

// A prefix key for sorting many texts: eight folded units from `offset` on,
// cut after the first digit (which stands as '0'), packed big-endian. For
// texts whose first `offset` units fold alike and hold no digit: whenever the
// keys differ, natural_compare orders the texts as the keys are ordered; equal
// keys decide nothing. `open` tells that all eight units were letters or
// other non-digits, so the next eight may decide.
struct NaturalKey {
    std::uint64_t hi = 0, lo = 0;
    bool open = false;
    bool operator==(const NaturalKey& o) const { return hi == o.hi && lo == o.lo; }
    bool operator<(const NaturalKey& o) const { return hi != o.hi ? hi < o.hi : lo < o.lo; }
};
NaturalKey natural_key(std::u16string_view s, std::size_t offset = 0);

}  // namespace orv::table
