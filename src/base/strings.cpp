/*
 * Holds the compiled-in text tables in two languages and serves lookups and printf-like formatting
 * over them. On first use, tables() walks the generated kTables array, parses each blob with
 * parse_table, keeps the zh_TW and en entries and collects every parse note prefixed with its
 * language. Lookups binary-search the sorted entries of the language held in a process-wide atomic
 * and return one shared empty string when an id is absent. format_text copies a pattern, hands
 * each conversion's argument to convert for padding or truncation, and format does the same with a
 * pattern looked up by id.
 */
#include "base/strings.h"
#include "base/ascii.h"
#include "base/text_codec.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <string>

// Defined by the file that the build generates from resources/strings/*.txt.
namespace orv::strings::embedded {
// One compiled-in table: its language tag and a blob of size bytes. The loop in tables() stops at
// the first entry whose data is null, so the array has to end with such an entry.
struct Table {
    std::string_view lang;
    const unsigned char* data;
    std::size_t size;
};
extern const Table kTables[];
}  // namespace orv::strings::embedded

namespace orv::strings {
namespace {

using base::is_ascii_letter;
using base::is_digit;

using Entries = std::vector<std::pair<int, std::string>>;

// parse_table refuses ids above this bound, and ids of zero or less.
constexpr int kMaxId = 65535;  // resource ids are 16-bit

// Entries of the two known languages and the notes of every table. A table tagged with any other
// language is parsed and its notes are kept, but its entries are dropped.
struct Tables {
    Entries zh_tw;
    Entries en;
    std::vector<std::string> problems;
};

const Tables& tables() {
    // Parsed once, on first use; the initialisation of a function-local static is
    // thread-safe.
    static const Tables instance = [] {
        Tables t;
        bool have_zh = false;
        bool have_en = false;
        for (const embedded::Table* table = embedded::kTables; table->data != nullptr; ++table) {
            std::string_view data(reinterpret_cast<const char*>(table->data), table->size);
            ParsedTable parsed = parse_table(data);
            for (const std::string& problem : parsed.problems) {
                t.problems.push_back(std::string(table->lang) + ": " + problem);
            }
            // A later table with the same tag replaces the entries of an earlier one, while the
            // notes of both stay.
            if (table->lang == "zh_TW") {
                t.zh_tw = std::move(parsed.entries);
                have_zh = true;
            } else if (table->lang == "en") {
                t.en = std::move(parsed.entries);
                have_en = true;
            }
        }
        // A missing language keeps empty entries, so every lookup in it yields the empty string.
        if (!have_zh) t.problems.push_back("zh_TW: table missing");
        if (!have_en) t.problems.push_back("en: table missing");
        return t;
    }();
    return instance;
}

const Entries& entries_of(Language lang) {
    // Every language other than ZhTW maps to the English entries.
    return lang == Language::ZhTW ? tables().zh_tw : tables().en;
}

const std::string* find(Language lang, int id) {
    const Entries& entries = entries_of(lang);
    // The binary search relies on parse_table having sorted the entries by id. Duplicates are
    // dropped there, so each id appears at most once.
    auto it = std::lower_bound(
        entries.begin(), entries.end(), id,
        [](const std::pair<int, std::string>& e, int key) { return e.first < key; });
    if (it == entries.end() || it->first != id) return nullptr;
    return &it->second;
}

// Plain atomic load and store let any thread switch the language; each text() call uses the value
// current at that moment.
std::atomic<Language> g_language{Language::En};

std::size_t count_code_points(std::string_view s) {
    std::size_t n = 0;
    for (char c : s) {
        // Counts every byte that is not a continuation byte (10xxxxxx). For example, the three
        // bytes of "é!" give 2. Invalid sequences are counted by their bytes and are not checked.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    }
    return n;
}

// The first `count` code points of s.
std::string_view first_code_points(std::string_view s, std::size_t count) {
    // The cut is made at the lead byte of code point count+1, so it never splits a multibyte
    // sequence. A count of 0 gives an empty result, and a count at or above the total returns all
    // of s.
    std::size_t seen = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            if (seen == count) return s.substr(0, i);
            ++seen;
        }
    }
    return s;
}

// These conversions treat their argument as an optionally signed digit string, so precision and
// the 0 flag pad it with zeros.
bool is_integer_conversion(char c) {
    return c == 'd' || c == 'i' || c == 'u' || c == 'x' || c == 'X' || c == 'o';
}

// Applies flags, width and precision of one conversion to its argument.
std::string convert(std::string_view arg, char conversion, bool left, bool zero, std::size_t width,
                    bool has_precision, std::size_t precision) {
    std::string body;
    std::string sign;
    const bool integer = is_integer_conversion(conversion);
    if (integer) {
        std::string_view digits = arg;
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
            sign = std::string(1, digits.front());
            digits.remove_prefix(1);
        }
        body = std::string(digits);
        // The sign stays in front of the zeros. With "%.4d", "7" becomes "0007" and "-7" becomes
        // "-0007".
        if (has_precision && body.size() < precision) body.insert(0, precision - body.size(), '0');
    } else if (conversion == 's' && has_precision) {
        // Precision cuts only %s, by code points. Other non-integer conversions keep their whole
        // argument.
        body = std::string(first_code_points(arg, precision));
    } else {
        body = std::string(arg);
    }
    // Width counts the sign plus code points, not bytes. Under "%5s", a two-character Chinese text
    // of six bytes gets three spaces.
    const std::size_t length = sign.size() + count_code_points(body);
    if (length >= width) return sign + body;
    const std::size_t pad = width - length;
    if (left) return sign + body + std::string(pad, ' ');
    // Zero padding needs an integer conversion and no precision; everything else pads with spaces.
    // Tracing "%05d" with "-42": sign "-", body "42", length 3, pad 2, result "-0042".
    if (zero && integer && !has_precision) return sign + std::string(pad, '0') + body;
    return std::string(pad, ' ') + sign + body;
}


}  // namespace

void set_language(Language lang) {
    g_language.store(lang);
}

Language language() {
    return g_language.load();
}

// An explicit setting wins, compared case-insensitively. Otherwise the first two letters of the
// locale decide, so "zh_CN.UTF-8" picks ZhTW too, and "auto", empty or unknown settings fall
// through to the locale.
Language resolve_language(std::string_view setting, std::string_view locale) {
    if (base::iequals(setting, "zh_TW") || base::iequals(setting, "zh-TW")) {
        return Language::ZhTW;
    }
    if (base::iequals(setting, "en")) return Language::En;
    if (locale.size() >= 2 && base::iequals(locale.substr(0, 2), "zh")) return Language::ZhTW;
    return Language::En;
}

std::string environment_locale() {
    // The first variable that is set and non-empty wins. With none, the empty result makes
    // resolve_language choose English.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return value;
    }
    return {};
}

const std::string& text(int id) {
    return text(language(), id);
}

const std::string& text(Language lang, int id) {
    // Found entries live in the static tables for the whole process, and misses share this static
    // string, so the returned reference stays valid after the call.
    static const std::string empty;
    const std::string* found = find(lang, id);
    return found != nullptr ? *found : empty;
}

std::u16string text16(int id) {
    return to_utf16(text(id));
}

bool has(Language lang, int id) {
    return find(lang, id) != nullptr;
}

std::vector<int> ids(Language lang) {
    std::vector<int> result;
    // The ids come out ascending, because the entries are sorted.
    for (const auto& entry : entries_of(lang)) result.push_back(entry.first);
    return result;
}

std::string format(int id, std::initializer_list<std::string_view> args) {
    return format_text(text(id), args);
}

std::string format(int id, std::span<const std::string> args) {
    std::vector<std::string_view> views(args.begin(), args.end());
    return format_text(text(id), views);
}

std::string format_text(std::string_view pattern, std::initializer_list<std::string_view> args) {
    return format_text(pattern, std::span<const std::string_view>(args.begin(), args.size()));
}

std::string format_text(std::string_view pattern, std::span<const std::string_view> args) {
    std::string out;
    out.reserve(pattern.size());
    auto next_arg = args.begin();
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char c = pattern[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        // "%" [flags] [width] ["." precision] [length] conversion
        std::size_t k = i + 1;
        bool left = false;
        bool zero = false;
        // Flags may come in any order and repeat. Only '-' and '0' have an effect; '+', ' ' and
        // '#' are skipped.
        while (k < pattern.size() &&
               std::string_view("-+ #0").find(pattern[k]) != std::string_view::npos) {
            if (pattern[k] == '-') left = true;
            if (pattern[k] == '0') zero = true;
            ++k;
        }
        std::size_t width = 0;
        // Width and precision are plain digit runs. A '*' is no digit and no letter, so "%*d"
        // outputs "*d".
        while (k < pattern.size() && is_digit(pattern[k]))
            width = width * 10 + (pattern[k++] - '0');
        bool has_precision = false;
        std::size_t precision = 0;
        if (k < pattern.size() && pattern[k] == '.') {
            has_precision = true;
            ++k;
            while (k < pattern.size() && is_digit(pattern[k])) {
                precision = precision * 10 + (pattern[k++] - '0');
            }
        }
        // Length modifiers are skipped without effect, so "%ld" or "%zu" insert their argument
        // just like "%d" or "%u".
        while (k < pattern.size() &&
               std::string_view("hlLjzt").find(pattern[k]) != std::string_view::npos) {
            ++k;
        }
        if (k >= pattern.size()) {
            // A lone "%" at the end stays as it is.
            out.append(pattern.substr(i));
            break;
        }
        const char conversion = pattern[k];
        // Any ASCII letter counts as a conversion. Ones without special handling, such as %c or
        // %f, insert the argument unchanged apart from width.
        if (is_ascii_letter(conversion)) {
            std::string_view arg;
            // Once the arguments run out, each further conversion gets an empty argument that
            // still takes width padding, so "%3d" yields three spaces.
            if (next_arg != args.end()) arg = *next_arg++;
            out += convert(arg, conversion, left, zero, width, has_precision, precision);
        } else {
            out += conversion;  // "%%" gives "%", "%:" gives ":"
        }
        i = k + 1;
    }
    return out;
}

std::u16string to_utf16(std::string_view utf8) { return base::utf8_to_utf16(utf8); }

ParsedTable parse_table(std::string_view data) {
    ParsedTable result;
    // Drops this three-byte marker at the very start so that it is not read as part of the first
    // id.
    if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
    int previous_id = 0;
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < data.size()) {
        std::size_t end = data.find('\n', pos);
        if (end == std::string_view::npos) end = data.size();
        std::string_view line = data.substr(pos, end - pos);
        // After the last line, pos may pass data.size() by one, which ends the loop.
        pos = end + 1;
        ++line_number;
        // CRLF line ends are accepted. Blank lines and lines starting with '#' are skipped but
        // still count in the line numbers of notes.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = "line " + std::to_string(line_number) + ": ";
        const std::size_t tab = line.find('\t');
        // With no tab, substr takes the whole line, and the npos check below refuses it.
        std::string_view id_text = line.substr(0, tab);
        // Five digits at most keeps stoi within int. Then 0 and 65536 to 99999 are refused by the
        // range check.
        const bool digits_only =
            !id_text.empty() && id_text.size() <= 5 &&
            std::all_of(id_text.begin(), id_text.end(), [](char ch) { return is_digit(ch); });
        if (tab == std::string_view::npos || !digits_only) {
            result.problems.push_back(where + "expected <id><TAB><text>");
            continue;
        }
        const int id = std::stoi(std::string(id_text));
        if (id <= 0 || id > kMaxId) {
            result.problems.push_back(where + "id " + std::to_string(id) + " out of range");
            continue;
        }

        std::string value;
        std::string_view raw = line.substr(tab + 1);
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k] != '\\') {
                value += raw[k];
                continue;
            }
            if (k + 1 >= raw.size()) {
                result.problems.push_back(where + "backslash at the end of the line");
                value += '\\';
                continue;
            }
            const char e = raw[++k];
            if (e == 'n') {
                value += '\n';
            } else if (e == 'r') {
                value += '\r';
            } else if (e == 't') {
                value += '\t';
            } else if (e == '\\') {
                value += '\\';
            } else {
                result.problems.push_back(where + "unknown escape \\" + std::string(1, e));
                value += '\\';
                value += e;
            }
        }
        // Invalid UTF-8 is only noted; the entry is still stored.
        if (!base::is_valid_utf8(value)) result.problems.push_back(where + "invalid UTF-8");

        // An id not above the largest seen so far is either a duplicate, dropped so the first
        // stays, or out of order, kept with a note. For example, ids 3, 7, 5, 7 keep 3, 7, 5 and
        // note the 5 and the second 7.
        if (id <= previous_id) {
            const bool duplicate =
                std::any_of(result.entries.begin(), result.entries.end(),
                            [id](const std::pair<int, std::string>& e) { return e.first == id; });
            if (duplicate) {
                result.problems.push_back(where + "duplicate id " + std::to_string(id));
                continue;
            }
            result.problems.push_back(where + "id " + std::to_string(id) + " out of order");
        }
        previous_id = std::max(previous_id, id);
        result.entries.emplace_back(id, std::move(value));
    }
    // Sorting puts out-of-order lines in place for the binary search in find, which gives 3, 5, 7
    // in the example above.
    std::stable_sort(result.entries.begin(), result.entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return result;
}

std::vector<std::string> table_problems() {
    return tables().problems;
}

}  // namespace orv::strings
