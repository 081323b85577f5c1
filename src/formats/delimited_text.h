// What the delimited-text reader and writer share: the flavours and
// encodings of the format family and the line limits. Internal to
// delimited_read.cpp and delimited_write.cpp.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "formats/codec.h"
#include "table/poi_row.h"

namespace orv::formats::delimited_text {

using table::kNoCoord;
using table::TableKind;

inline constexpr int kWriteFailed = str::kMsgDiskError;  // 14221

// Longest line the readers take, counted in field characters plus one per
// field separator; the rest of a longer line is ignored. The writers never
// produce more than 557 of them per line.
inline constexpr std::size_t kMaxLineChars = 578;

// A phonebook name in the 16-bit form holds at most this many codes.
inline constexpr std::size_t kMaxWideNameUnits = 530;

// Output is converted and handed to the sink in chunks of about this many
// UTF-16 units.
inline constexpr std::size_t kChunkUnits = 1 << 15;

enum class Flavour : int { Csv = 0, Asc = 1, Poi = 2, Tab = 3 };
enum class TextEnc : int { Ansi = 0, Utf16 = 1, Utf8 = 2 };

// The flavour of a delimited format, in any encoding or a named one.
inline Flavour flavour_of(Format format, Flavour fallback) {
    switch (format.codec) {
        case Codec::Csv:
            return Flavour::Csv;
        case Codec::Asc:
            return Flavour::Asc;
        case Codec::Poi:
            return Flavour::Poi;
        case Codec::Tab:
            return Flavour::Tab;
        default:
            return fallback;
    }
}

// The encoding to write; a format without one (text in any encoding) writes
// UTF-8, which carries every character.
inline TextEnc write_encoding_of(Format format) {
    if (!format.delimited_output()) return TextEnc::Utf8;
    switch (format.encoding) {
        case Encoding::Ansi:
            return TextEnc::Ansi;
        case Encoding::Utf16:
            return TextEnc::Utf16;
        default:
            return TextEnc::Utf8;
    }
}

inline Format output_format(Flavour f, TextEnc e) {
    static constexpr Codec codecs[] = {Codec::Csv, Codec::Asc, Codec::Poi, Codec::Tab};
    static constexpr Encoding encodings[] = {Encoding::Ansi, Encoding::Utf16, Encoding::Utf8};
    return {codecs[static_cast<int>(f)], encodings[static_cast<int>(e)]};
}

inline unsigned char byte_at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

using base::is_digit;

inline bool phone_char(char16_t c) {
    return is_digit(c) || c == u' ' || c == u'#' || c == u'*' || c == u'-';
}

// Where the phone number at the end of a memo starts (npos when none): the
// trailing run of digits, blanks, '#', '*', '+', '-' and parentheses. '+'
// and '(' start a new run; ')' continues a run only when that run began with
// '('.
inline std::size_t phone_run_start(std::u16string_view s) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // A run reaches the end, so text that ends otherwise has none; most
    // memos end in a word, and this spares the scan.
    if (s.empty()) return npos;
    if (const char16_t e = s.back(); e != u'+' && e != u'(' && e != u')' && !phone_char(e)) {
        return npos;
    }
    std::size_t start = npos;
    bool paren = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'+') {
            start = i;
            paren = false;
        } else if (c == u'(') {
            start = i;
            paren = true;
        } else if (c == u')') {
            if (!paren) start = npos;
        } else if (phone_char(c)) {
            if (start == npos) {
                start = i;
                paren = false;
            }
        } else {
            start = npos;
            paren = false;
        }
    }
    return start;
}

// Whether the tab-separated writer wraps this name in double quotes. Tab
// fields are never quoted, but a line whose name starts with ';' would read
// as a comment: such a name is written as "\";name\"", and the reader takes
// the quotes off a name field "X" when X is a name the writer wraps. A name
// that looks like a wrapped one ("\";...\"", "\"\"...\"") is therefore
// wrapped too, and every other name is written as it is.
inline bool tab_name_wrapped(std::u16string_view name) {
    if (name.empty()) return false;
    if (name.front() == u';') return true;
    return name.size() >= 3 && name.front() == u'"' && name.back() == u'"' &&
           (name[1] == u';' || name[1] == u'"');
}

}  // namespace orv::formats::delimited_text
