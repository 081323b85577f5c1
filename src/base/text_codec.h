// Character encodings of text files: UTF-8, UTF-16LE and the legacy 8-bit
// ("ANSI") code pages, the latter through iconv.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv::base {

// UTF-8 to UTF-16; invalid bytes become U+FFFD.
std::u16string utf8_to_utf16(std::string_view utf8);
// The same into an existing string, whose room is reused.
void assign_utf8(std::u16string& out, std::string_view utf8);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string utf16_to_utf8(std::u16string_view text);
void append_utf8(std::string& out, std::u16string_view text);
// Writes text[0, n) as UTF-8 at out and returns the end of what it wrote.
// out must have room for 3 * n + 8 bytes.
char* write_utf8(const char16_t* text, std::size_t n, char* out);
// Whether the bytes are valid UTF-8, and whether they hold anything beyond ASCII.
bool is_valid_utf8(std::string_view bytes);
bool has_non_ascii(std::string_view bytes);

// The non-ASCII content of bytes read as UTF-8: how many valid multi-byte
// sequences, and how many bytes belong to none (each invalid byte counts
// once, as the decoder replaces each with U+FFFD).
struct Utf8Census {
    std::size_t sequences = 0;
    std::size_t invalid = 0;
};
Utf8Census utf8_census(std::string_view bytes);
// Whether text without a byte-order mark is UTF-8: it holds non-ASCII text,
// and its valid sequences outnumber its invalid bytes at least eight to one.
// A legacy code page rarely forms valid sequences (far fewer than it leaves
// invalid bytes, also for double-byte code pages), so a file of UTF-8 with a
// damaged byte or two still reads as UTF-8, its bad bytes replaced.
bool reads_as_utf8(std::string_view bytes);

// UTF-16LE bytes (without a byte-order mark) to text; an odd last byte is dropped.
std::u16string utf16le_to_utf16(std::string_view bytes);
// The same for UTF-16BE bytes.
std::u16string utf16be_to_utf16(std::string_view bytes);
void append_utf16le(std::string& out, std::u16string_view text);

// The iconv name of a Windows code page number ("CP1252", "CP950", ...).
std::string code_page_name(int code_page);
// Legacy 8-bit text to UTF-16 in the given code page. Bytes the code page
// cannot convert become U+FFFD; an unknown code page falls back to Latin-1.
std::u16string decode_code_page(std::string_view bytes, int code_page);
// UTF-16 to the code page; characters it cannot hold become '?' (counted in
// *replaced when given).
std::string encode_code_page(std::u16string_view text, int code_page,
                             std::size_t* replaced = nullptr);

// Which characters a code page carries, as encode_code_page() writes them:
// a table of the Basic Multilingual Plane made once per code page (and kept
// for the program's life), so that a writer can check text quickly.
class CodePageCover {
  public:
    explicit CodePageCover(int code_page);
    // Whether encode_code_page() writes every character of text as itself
    // (none of them as '?').
    bool carries(std::u16string_view text) const;

  private:
    int code_page_;
    const std::vector<bool>* bmp_;  // null: iconv lacks the code page
};
// Whether iconv knows this code page.
bool code_page_supported(int code_page);

}  // namespace orv::base
