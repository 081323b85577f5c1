// ASCII character classes and case helpers, for any character type (bytes of
// a file, UTF-16 units): the one place these are spelt out.
#pragma once

#include <string_view>

namespace orv::base {

template <class C>
constexpr bool is_digit(C c) {
    return c >= C('0') && c <= C('9');
}
template <class C>
constexpr bool is_ascii_letter(C c) {
    return (c >= C('a') && c <= C('z')) || (c >= C('A') && c <= C('Z'));
}
template <class C>
constexpr bool is_ascii_alnum(C c) {
    return is_digit(c) || is_ascii_letter(c);
}

inline char ascii_lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace orv::base
