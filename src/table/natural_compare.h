// The name order of the table's sort: runs of digits compare by their value,
// letters without regard to case; texts equal in that order are then told
// apart case-sensitively (a lower-case letter before its capital).
#pragma once

#include <string_view>

namespace orv::table {

// Simple case fold of one UTF-16 unit (Latin, Latin-1, Latin Extended-A,
// Greek, Cyrillic and full-width Latin letters); other units are returned as is.
char16_t fold_case(char16_t c);

// <0, 0, >0 like strcmp: the natural comparison only.
int natural_compare(std::u16string_view a, std::u16string_view b);
// The case-sensitive tie-break for texts the natural comparison finds equal.
int case_tiebreak(std::u16string_view a, std::u16string_view b);
// natural_compare, then case_tiebreak.
int name_compare(std::u16string_view a, std::u16string_view b);

}  // namespace orv::table
