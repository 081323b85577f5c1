// The program's string table: every user-visible text, by resource id, in
// Traditional Chinese (zh_TW) and English (en). The tables are compiled in from
// resources/strings/<lang>.txt.
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv::strings {

enum class Language { ZhTW, En };

// Current language (process-wide; default English until set).
void set_language(Language lang);
Language language();

// "auto" picks zh_TW for a Chinese locale (LANG/LC_ALL/LC_MESSAGES starting with
// "zh"), else en; "zh_TW" and "en" pick that table. Unknown values act as auto.
Language resolve_language(std::string_view setting, std::string_view locale);
// The locale name from the environment (LC_ALL, LC_MESSAGES, LANG, in that order).
std::string environment_locale();

// Text of an id in the current language (UTF-8); empty when unknown.
const std::string& text(int id);
const std::string& text(Language lang, int id);
std::u16string text16(int id);
bool has(Language lang, int id);
std::vector<int> ids(Language lang);

// printf-style formatting of a string with "%d" / "%s" (and "%%") arguments.
std::string format(int id, std::initializer_list<std::string_view> args);
std::string format(int id, std::span<const std::string> args);

// The same formatting for any pattern. Every conversion ("%d", "%s", "%u", "%c",
// "%.2u", "%5d", ...) takes the next argument as it is given; flags, width and
// precision pad it (zeros for numbers, "0" flag or precision) or cut it (precision
// of "%s", in characters). A missing argument counts as empty, extra arguments are
// ignored, and "%" before any other character ("%%", "%:") gives that character.
std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args);
std::string format_text(std::string_view pattern, std::span<const std::string_view> args);

// UTF-8 to UTF-16; an invalid byte sequence becomes U+FFFD.
std::u16string to_utf16(std::string_view utf8);

// One table file parsed: (id, UTF-8 text) pairs sorted by id, and a note for every
// line that was refused or is suspicious (malformed, unknown escape, duplicate or
// unsorted id, invalid UTF-8). The first entry of a duplicated id is kept.
struct ParsedTable {
    std::vector<std::pair<int, std::string>> entries;
    std::vector<std::string> problems;
};
ParsedTable parse_table(std::string_view data);

// The problems of the compiled-in tables ("<lang>: <note>"), a missing language
// included; empty when the tables are clean.
std::vector<std::string> table_problems();

}  // namespace orv::strings
