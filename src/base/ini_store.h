// An INI document with read-with-default semantics: section and key names are
// matched without regard to ASCII case, the order of sections and keys is kept
// when the document is written back, and values are UTF-8 strings.
//
// Text layout understood by parse():
//   - an optional UTF-8 byte-order mark, CRLF or LF line ends;
//   - "[name]" starts a section (blanks around the name are ignored);
//   - "key = value" sets a key (blanks around key and value are ignored, the
//     value runs to the end of the line and may itself contain '=');
//   - lines starting with ';' or '#', and lines without '=', are kept verbatim
//     and written back in place, but are not keys;
//   - a repeated section is merged into the first one; for a repeated key the
//     first occurrence wins, as with the classic profile functions.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::base {

class IniStore {
  public:
    // Replaces the content with the file's. A missing or unreadable file leaves
    // the store empty and returns false.
    bool load_file(const std::filesystem::path& path);
    // Replaces the content with the parsed text.
    void parse(std::string_view text);
    // The document as UTF-8 text with LF line ends, no byte-order mark.
    std::string serialize() const;
    // Writes the document atomically: a temporary file in the target's folder
    // is written, flushed to disk and renamed over the target. The folder is
    // created when missing. On any failure the temporary file is removed, the
    // previous file is left as it was, and false is returned.
    bool save_file(const std::filesystem::path& path) const;

    void clear();
    bool empty() const { return sections_.empty() && preamble_.empty(); }

    // Integer read: a missing key, a value that is not a decimal integer
    // (optional sign, blanks around allowed) or one outside the int range
    // gives def.
    int read_int(std::string_view section, std::string_view key, int def) const;
    long long read_int64(std::string_view section, std::string_view key, long long def) const;
    std::optional<int> find_int(std::string_view section, std::string_view key) const;
    std::optional<long long> find_int64(std::string_view section, std::string_view key) const;

    std::string read_string(std::string_view section, std::string_view key,
                            std::string_view def = {}) const;
    std::optional<std::string> find(std::string_view section, std::string_view key) const;

    // Writing replaces the value of an existing key in place; a new key goes
    // after the last key of its section, a new section at the end. Line breaks
    // in a value are replaced by blanks (a value is one line).
    void write_string(std::string_view section, std::string_view key, std::string_view value);
    void write_int(std::string_view section, std::string_view key, long long value);
    void write_flag(std::string_view section, std::string_view key, bool value);

    bool remove_key(std::string_view section, std::string_view key);
    bool remove_section(std::string_view section);

    bool has_key(std::string_view section, std::string_view key) const;
    bool has_section(std::string_view section) const;
    // Key names of a section in file order (as spelled in the file).
    std::vector<std::string> keys(std::string_view section) const;
    std::vector<std::string> sections() const;

    // Parses a decimal integer with optional sign and surrounding blanks.
    static std::optional<long long> parse_integer(std::string_view text);

  private:
    struct Entry {
        std::string key;    // empty for a verbatim line
        std::string value;  // the value, or the whole verbatim line
        bool verbatim = false;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };

    const Section* find_section(std::string_view name) const;
    Section* find_section(std::string_view name);
    const Entry* find_entry(std::string_view section, std::string_view key) const;

    std::vector<std::string> preamble_;  // verbatim lines before the first section
    std::vector<Section> sections_;
};

}  // namespace orv::base
