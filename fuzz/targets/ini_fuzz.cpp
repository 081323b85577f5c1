// INI store: parse, every key found again, and serialising is stable (the
// text written reads back to the same document).
#include "base/ini_store.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    base::IniStore ini;
    ini.parse(text);
    for (const std::string& section : ini.sections()) {
        FUZZ_CHECK(ini.has_section(section));
        for (const std::string& key : ini.keys(section)) {
            FUZZ_CHECK(ini.has_key(section, key));
            FUZZ_CHECK(ini.find(section, key).has_value());
            (void)ini.read_int(section, key, -1);
            (void)ini.read_int64(section, key, -1);
        }
    }
    (void)base::IniStore::parse_integer(text);

    const std::string once = ini.serialize();
    base::IniStore again;
    again.parse(once);
    FUZZ_CHECK(again.serialize() == once);

    // A value written is read back; through the text, without the blanks
    // at its ends (as the classic profile functions read values).
    const std::string_view value = text.substr(0, std::min<std::size_t>(text.size(), 64));
    ini.write_string("Fuzz", "Key", value);
    const std::optional<std::string> got = ini.find("fuzz", "KEY");
    FUZZ_CHECK(got.has_value());
    std::string_view want = *got;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; };
    while (!want.empty() && blank(want.front())) want.remove_prefix(1);
    while (!want.empty() && blank(want.back())) want.remove_suffix(1);
    base::IniStore reread;
    reread.parse(ini.serialize());
    FUZZ_CHECK(reread.find("Fuzz", "Key") == std::string(want));
    return 0;
}
