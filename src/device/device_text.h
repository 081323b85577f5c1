// Text as the navigation device stores it: the 16-bit device character code,
// device text fields (Latin-1 bytes, or ">>" and 16-bit codes), and device
// file names (characters at or above U+0100 written as '}' and three base-41
// digits).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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
void append_device_text(std::string& out, std::u16string_view text, bool wide);

// The 41-character name alphabet.
inline constexpr std::u16string_view kNameAlphabet = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ{-+=}";

// Converts the last component of a path (after the last '/' or '\\') between
// the ordinary and the device file-name form; the folder part is copied.
std::u16string encode_device_name(std::u16string_view path);
std::u16string decode_device_name(std::u16string_view path);

}  // namespace orv::device
