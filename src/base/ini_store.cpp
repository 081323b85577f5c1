/*
 * Keeps an INI document as a list of verbatim preamble lines plus an ordered list of sections,
 * each holding ordered entries that are either key/value pairs or verbatim lines. load_file and
 * parse build this model, the lookup, write and remove methods search it linearly with case-blind
 * name matching, and serialize rebuilds the text that save_file hands to write_file_atomic.
 * Sections are only added after find_section has found no match, so each name occurs once. Lookups
 * take the first non-verbatim entry with a key, so later duplicates stay in the text but are never
 * read.
 */
#include "base/ini_store.h"
#include "base/ascii.h"
#include "base/file_io.h"
#include "base/string_ids.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <fstream>
#include <iterator>
#include <system_error>

namespace orv::base {

namespace {

// A carriage return counts as a blank, so that a line ending in CR CR LF (or
// a stray CR before the end) reads the same after it was written back.
bool is_blank(char c) {
    // Newline is left out because lines are split on it before trimming; the byte-order-mark loop
    // in parse tests for it separately.
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Each CR or LF becomes one blank, so "a\r\nb" becomes "a  b" with two blanks, and serialize can
// never split a value over two lines.
std::string one_line(std::string_view value) {
    std::string out(value);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

}  // namespace

// Only one sign is taken, and the digit check runs after it, so "- 5" (a blank after the sign) and
// "+-5" both give nullopt.
std::optional<long long> IniStore::parse_integer(std::string_view text) {
    text = trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
    }
    // Parse the magnitude as unsigned so that the most negative value fits.
    unsigned long long magnitude = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // from_chars reports result_out_of_range for a magnitude above the unsigned range, such as a
    // 21-digit number, which also gives nullopt.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr unsigned long long kMaxPositive = static_cast<unsigned long long>(LLONG_MAX);
    if (negative) {
        if (magnitude > kMaxPositive + 1) return std::nullopt;
        // "-9223372036854775808" has a magnitude of LLONG_MAX + 1, which cannot be negated as a
        // long long, so the minimum is returned directly.
        if (magnitude == kMaxPositive + 1) return LLONG_MIN;
        return -static_cast<long long>(magnitude);
    }
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<long long>(magnitude);
}

void IniStore::clear() {
    preamble_.clear();
    sections_.clear();
}

// Clearing first leaves the store empty when any later step fails. is_regular_file rejects a
// missing path or a folder before the open.
bool IniStore::load_file(const std::filesystem::path& path) {
    clear();
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Reaching the end of the file sets eof and fail during the read, which is normal here; only
    // bad marks a real read error.
    if (in.bad()) return false;
    parse(text);
    return true;
}

void IniStore::parse(std::string_view text) {
    clear();
    // Every byte-order mark at the start goes (a file saved by an editor that
    // added one to a text that had one already): a mark left in the first
    // line would be taken for the mark itself when the text is read again.
    // Blanks and empty lines before a mark go with it: lines are trimmed and
    // empty lines dropped anyway.
    for (;;) {
        if (text.starts_with("\xEF\xBB\xBF")) {
            text.remove_prefix(3);
        } else if (!text.empty() && (is_blank(text.front()) || text.front() == '\n')) {
            text.remove_prefix(1);
        } else {
            break;
        }
    }

    // current stays null until the first section header, so the lines before it go to the
    // preamble.
    Section* current = nullptr;
    while (!text.empty()) {
        std::size_t nl = text.find('\n');
        std::string_view raw = text.substr(0, nl);
        // A last line without a newline has nl == npos: substr takes the rest of the text and all
        // of it is consumed.
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        std::string_view line = trim(raw);
        if (line.empty()) continue;

        // Text after the first ']' is dropped: "[a] x" names section "a", and "[a" without a ']'
        // also names "a".
        if (line.front() == '[') {
            std::string_view name = line.substr(1);
            std::size_t close = name.find(']');
            if (close != std::string_view::npos) name = name.substr(0, close);
            name = trim(name);
            // A repeated header reuses the earlier section, matched without regard to case, so
            // "[A]" after "[a]" adds its entries to the first one.
            current = find_section(name);
            if (current == nullptr) {
                sections_.push_back(Section{std::string(name), {}});
                current = &sections_.back();
            }
            continue;
        }

        Entry entry;
        std::size_t eq = line.find('=');
        // The comment test comes before the '=' split, so "; a=b" stays verbatim. "=x" has an
        // empty key and is kept verbatim as well.
        bool comment = line.front() == ';' || line.front() == '#';
        std::string_view key =
            eq == std::string_view::npos ? std::string_view{} : trim(line.substr(0, eq));
        if (comment || key.empty()) {
            entry.verbatim = true;
            entry.value = std::string(line);
        } else {
            entry.key = std::string(key);
            // The split is at the first '=': "k = a=b" gives key "k" and value "a=b".
            entry.value = std::string(trim(line.substr(eq + 1)));
        }
        if (current == nullptr) {
            // Keys outside any section are unreachable; keep the line as it was.
            preamble_.push_back(std::string(line));
        } else {
            current->entries.push_back(std::move(entry));
        }
    }
}

std::string IniStore::serialize() const {
    std::string out;
    for (const std::string& line : preamble_) {
        out += line;
        out += '\n';
    }
    // A blank line goes before each section except the first one in a file without a preamble.
    // parse drops empty lines, so a parse and serialize round trip does not add more of them.
    bool first = preamble_.empty();
    for (const Section& section : sections_) {
        if (!first) out += '\n';
        first = false;
        out += '[';
        out += section.name;
        out += "]\n";
        for (const Entry& e : section.entries) {
            if (e.verbatim) {
                out += e.value;
            } else {
                out += e.key;
                out += '=';
                out += e.value;
            }
            out += '\n';
        }
    }
    return out;
}

bool IniStore::save_file(const std::filesystem::path& path) const {
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty path, or one ending in a separator, is refused before anything on disk is touched.
    if (path.filename().empty()) return false;
    // The folder is made when missing (the first save after installation).
    // A symbolic link is written through, not replaced (write_file_atomic).
    if (!fs::is_symlink(path, ec)) {
        const fs::path dir = path.parent_path();
        if (!dir.empty() && !fs::is_directory(dir, ec)) {
            fs::create_directories(dir, ec);
            // Creating the folder can fail, or leave a non-folder at that path; either way false
            // is returned before anything is written.
            if (ec || !fs::is_directory(dir, ec)) return false;
        }
    }
    // The same safe write as the documents': a temporary beside the file,
    // renamed over it once complete; the file's mode kept; a read-only
    // settings file left alone; leftovers of killed saves removed.
    const std::string text = serialize();
    const base::AtomicWriteResult w = base::write_file_atomic(
        path, [&](base::ByteSink& out) { return out.write(text) ? 0 : str::kMsgDiskError; });
    return w.message == 0;
}

const IniStore::Section* IniStore::find_section(std::string_view name) const {
    for (const Section& s : sections_) {
        if (iequals(s.name, name)) return &s;
    }
    return nullptr;
}

IniStore::Section* IniStore::find_section(std::string_view name) {
    for (Section& s : sections_) {
        if (iequals(s.name, name)) return &s;
    }
    return nullptr;
}

const IniStore::Entry* IniStore::find_entry(std::string_view section, std::string_view key) const {
    const Section* s = find_section(section);
    if (s == nullptr) return nullptr;
    for (const Entry& e : s->entries) {
        // Verbatim entries are skipped so that the text of a comment line can never match a key.
        if (!e.verbatim && iequals(e.key, key)) return &e;
    }
    return nullptr;
}

std::optional<long long> IniStore::find_int64(std::string_view section,
                                              std::string_view key) const {
    const Entry* e = find_entry(section, key);
    if (e == nullptr) return std::nullopt;
    return parse_integer(e->value);
}

std::optional<int> IniStore::find_int(std::string_view section, std::string_view key) const {
    std::optional<long long> v = find_int64(section, key);
    // "3000000000" parses as an int64 but is outside the int range, so find_int gives nullopt and
    // read_int gives def.
    if (!v || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
    return static_cast<int>(*v);
}

int IniStore::read_int(std::string_view section, std::string_view key, int def) const {
    return find_int(section, key).value_or(def);
}

long long IniStore::read_int64(std::string_view section, std::string_view key,
                               long long def) const {
    return find_int64(section, key).value_or(def);
}

std::optional<std::string> IniStore::find(std::string_view section, std::string_view key) const {
    const Entry* e = find_entry(section, key);
    if (e == nullptr) return std::nullopt;
    return e->value;
}

std::string IniStore::read_string(std::string_view section, std::string_view key,
                                  std::string_view def) const {
    const Entry* e = find_entry(section, key);
    // A key that is present with an empty value gives "" rather than def.
    return e != nullptr ? e->value : std::string(def);
}

void IniStore::write_string(std::string_view section, std::string_view key,
                            std::string_view value) {
    Section* s = find_section(section);
    if (s == nullptr) {
        sections_.push_back(Section{std::string(section), {}});
        s = &sections_.back();
    }
    // A new key goes right after the last real key, so trailing verbatim lines stay below it: for
    // entries [a=1, ;c], the new key is inserted at index 1, before ";c".
    std::size_t insert_at = s->entries.size();
    bool any_key = false;
    for (std::size_t i = 0; i < s->entries.size(); ++i) {
        Entry& e = s->entries[i];
        if (e.verbatim) continue;
        // Only the value is replaced; the key keeps the spelling it has in the file.
        if (iequals(e.key, key)) {
            e.value = one_line(value);
            return;
        }
        insert_at = i + 1;
        any_key = true;
    }
    if (!any_key) insert_at = s->entries.size();
    Entry entry;
    entry.key = std::string(key);
    entry.value = one_line(value);
    s->entries.insert(s->entries.begin() + static_cast<std::ptrdiff_t>(insert_at),
                      std::move(entry));
}

void IniStore::write_int(std::string_view section, std::string_view key, long long value) {
    write_string(section, key, std::to_string(value));
}

void IniStore::write_flag(std::string_view section, std::string_view key, bool value) {
    write_string(section, key, value ? "1" : "0");
}

bool IniStore::remove_key(std::string_view section, std::string_view key) {
    Section* s = find_section(section);
    if (s == nullptr) return false;
    bool removed = false;
    // Every matching entry is removed, so a later duplicate cannot become visible once the first
    // one is gone.
    for (auto it = s->entries.begin(); it != s->entries.end();) {
        if (!it->verbatim && iequals(it->key, key)) {
            it = s->entries.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

bool IniStore::remove_section(std::string_view section) {
    for (auto it = sections_.begin(); it != sections_.end(); ++it) {
        if (iequals(it->name, section)) {
            sections_.erase(it);
            return true;
        }
    }
    return false;
}

bool IniStore::has_key(std::string_view section, std::string_view key) const {
    return find_entry(section, key) != nullptr;
}

bool IniStore::has_section(std::string_view section) const {
    return find_section(section) != nullptr;
}

std::vector<std::string> IniStore::keys(std::string_view section) const {
    std::vector<std::string> out;
    const Section* s = find_section(section);
    if (s == nullptr) return out;
    for (const Entry& e : s->entries) {
        if (e.verbatim) continue;
        bool seen = false;
        // Duplicates are compared without regard to case, and only the first spelling is kept.
        for (const std::string& k : out) seen = seen || iequals(k, e.key);
        if (!seen) out.push_back(e.key);
    }
    return out;
}

std::vector<std::string> IniStore::sections() const {
    std::vector<std::string> out;
    out.reserve(sections_.size());
    for (const Section& s : sections_) out.push_back(s.name);
    return out;
}

}  // namespace orv::base
