// The simple case fold of one UTF-16 unit, for comparisons without regard to
// case that must stay cheap per unit (the name order itself is ICU's, in
// name_order.h).
#pragma once

namespace orv::table {

// Capitals of Latin, Latin-1, Latin Extended-A, Greek, Cyrillic and
// full-width Latin to their small letters; other units are returned as is.
char16_t fold_case_slow(char16_t c);
inline char16_t fold_case(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return fold_case_slow(c);
}

}  // namespace orv::table
