// Text as the navigation device stores it: the 16-bit device character code,
// device text fields (Latin-1 bytes, or ">>" and 16-bit codes), and device
// file names (characters at or above U+0100 written as '}' and three base-41
// digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_scan.h"

namespace orv::device {

// The device character code of a UTF-16 unit, and back. The two are inverse
// on U+0000..U+A000 and U+F001..U+FFFF.
std::uint16_t encode_device_char(char16_t u);
char16_t decode_device_char(std::uint16_t code);

// A device text field's bytes to text: ">>" then little-endian codes, or
// Latin-1 bytes. An odd trailing byte of the 16-bit form is ignored.
std::u16string decode_device_text(std::string_view bytes);
// Text to a device text field: Latin-1 bytes when every character of
// `decider` is below U+0100 (`decider` defaults to the text itself), else
// ">>" and every character of the text as its code.
bool needs_wide_form(std::u16string_view text);
std::string encode_device_text(std::u16string_view text, bool wide);
// Appends the field; returns true when characters the code cannot carry
// were written as '?' (see carried_text).
bool append_device_text(std::string& out, std::u16string_view text, bool wide);

// Whether a UTF-16 unit lies outside the device code: U+A001..U+F000, which
// holds the Hangul syllables and both halves of every surrogate pair (the
// characters outside the Basic Multilingual Plane).
constexpr bool uncarried_unit(char16_t c) {
    return static_cast<char16_t>(c - 0xA001) < 0x5000;
}
// Whether any unit of the text is uncarried.
inline bool any_uncarried(std::u16string_view text) {
    return base::scan::any_in_range(text, 0xA001, 0x5000);
}
// The text with every character the code cannot carry as '?': a surrogate
// pair (one character) gives one '?', as does a lone surrogate.
std::u16string carried_text(std::u16string_view text);

// The 41-character name alphabet.
inline constexpr std::u16string_view kNameAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ{-+=}";

// Converts the last component of a path (after the last '/' or '\\') between
// the ordinary and the device file-name form; the folder part is copied.
std::u16string encode_device_name(std::u16string_view path);
std::u16string decode_device_name(std::u16string_view path);

}  // namespace orv::device
