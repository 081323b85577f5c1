// Text normalisation of cell values: what every typed or read value goes through
// before it enters the POI table.
#pragma once

#include <string>
#include <string_view>

namespace orv::table {

// True for the characters that normalisation removes anywhere in a value:
// controls below U+0020 and the invisible direction and joiner marks
// U+200C..U+200F, U+202A..U+202E and U+206A..U+206F.
bool is_removed_char(char16_t c);

// Trims blanks (U+0020 and the ideographic space U+3000) at both ends and drops
// the removed characters everywhere. Returns the result; empty means "no value".
std::u16string normalize(std::u16string_view text);
// In-place form; returns the new length.
std::size_t normalize_in_place(std::u16string& text);

// The 8-bit twin for readers of 8-bit files: trims ASCII blanks and drops
// ASCII control characters.
std::string normalize8(std::string_view text);

}  // namespace orv::table
