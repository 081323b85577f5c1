/*
 * Cleans cell text before it is stored. normalize_in_place first drops every character
 * is_removed_char selects, then trims blanks at both ends, and normalize runs it on a copy.
 * normalize8 does the same for 8-bit text using ASCII rules only.
 */
#include "table/text_norm.h"

namespace orv::table {

bool is_removed_char(char16_t c) {
    if (c < 0x20) return true;
    if (c >= 0x200C && c <= 0x200F) return true;
    if (c >= 0x202A && c <= 0x202E) return true;
    if (c >= 0x206A && c <= 0x206F) return true;
    return false;
}

std::size_t normalize_in_place(std::u16string& text) {
    // out never passes the read position, so the compaction only overwrites characters already
    // read.
    std::size_t out = 0;
    for (char16_t c : text) {
        if (!is_removed_char(c)) text[out++] = c;
    }
    text.resize(out);
    auto blank = [](char16_t c) { return c == u' ' || c == u'\u3000'; };
    std::size_t end = text.size();
    while (end > 0 && blank(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && blank(text[begin])) ++begin;
    if (begin != 0 || end != text.size()) text = text.substr(begin, end - begin);
    return text.size();
}

std::u16string normalize(std::u16string_view text) {
    std::u16string s(text);
    normalize_in_place(s);
    return s;
}

std::string normalize8(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text) {
        // Bytes from 0x80 up pass, so multibyte UTF-8 sequences stay whole; U+3000 is not trimmed
        // here.
        if (static_cast<unsigned char>(c) >= 0x20) s += c;
    }
    std::size_t end = s.size();
    while (end > 0 && s[end - 1] == ' ') --end;
    std::size_t begin = 0;
    while (begin < end && s[begin] == ' ') ++begin;
    return s.substr(begin, end - begin);
}

}  // namespace orv::table
