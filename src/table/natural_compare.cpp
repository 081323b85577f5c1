#include "table/natural_compare.h"

#include <algorithm>

#include "base/ascii.h"

namespace orv::table {

using base::is_digit;

char16_t fold_case_slow(char16_t c) {
    // Latin-1 capitals except the multiplication sign.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // Latin Extended-A: capitals at even code points, except the dotless/dotted i
    // pair and the ranges that alternate the other way round.
    if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c | 1);
    if (c >= 0x139 && c <= 0x148) return static_cast<char16_t>(c + (c & 1));
    if (c >= 0x14A && c <= 0x177) return static_cast<char16_t>(c | 1);
    if (c == 0x178) return 0xFF;
    if (c >= 0x179 && c <= 0x17E) return static_cast<char16_t>(c + (c & 1));
    // Greek and Cyrillic capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    // Full-width Latin capitals.
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32);
    return c;
}

int natural_compare(std::u16string_view a, std::u16string_view b) {
    std::size_t i = 0, j = 0;
    const std::size_t n = a.size(), m = b.size();
    while (i < n && j < m) {
        const char16_t ca = a[i], cb = b[j];
        if (is_digit(ca) && is_digit(cb)) {
            // Compare two digit runs by value: skip leading zeros, then the
            // longer run is larger, then the first differing digit decides.
            while (i < n && a[i] == u'0') ++i;
            while (j < m && b[j] == u'0') ++j;
            std::size_t ei = i, ej = j;
            while (ei < n && is_digit(a[ei])) ++ei;
            while (ej < m && is_digit(b[ej])) ++ej;
            const std::size_t la = ei - i, lb = ej - j;
            if (la != lb) return la < lb ? -1 : 1;
            for (; i < ei; ++i, ++j) {
                if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            }
            continue;
        }
        const char16_t fa = fold_case(ca), fb = fold_case(cb);
        if (fa != fb) return fa < fb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < n) return 1;
    if (j < m) return -1;
    return 0;
}

int case_tiebreak(std::u16string_view a, std::u16string_view b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t ca = a[i], cb = b[i];
        if (ca == cb) continue;
        if (fold_case(ca) == fold_case(cb)) {
            // Same letter in another case: the lower-case form comes first.
            return fold_case(ca) == ca ? -1 : 1;
        }
        return ca < cb ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

int name_compare(std::u16string_view a, std::u16string_view b) {
    const int c = natural_compare(a, b);
    return c != 0 ? c : case_tiebreak(a, b);
}

int name_compare_from(std::u16string_view a, std::u16string_view b, std::size_t offset) {
    offset = std::min({offset, a.size(), b.size()});
    const int c = natural_compare(a.substr(offset), b.substr(offset));
    return c != 0 ? c : case_tiebreak(a, b);
}

NaturalKey natural_key(std::u16string_view s, std::size_t offset) {
    std::uint64_t units[8] = {};
    NaturalKey k;
    k.open = true;
    for (std::size_t i = 0; i < 8; ++i) {
        if (offset + i >= s.size()) {
            k.open = false;
            break;
        }
        const char16_t c = s[offset + i];
        if (is_digit(c)) {
            units[i] = u'0';  // a digit run compares by value: the key stops here
            k.open = false;
            break;
        }
        units[i] = fold_case(c);
    }
    for (int i = 0; i < 4; ++i) k.hi = (k.hi << 16) | units[i];
    for (int i = 4; i < 8; ++i) k.lo = (k.lo << 16) | units[i];
    return k;
}

}  // namespace orv::table
