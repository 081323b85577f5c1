// The device's directory pages. The first byte picks the page kind (POI sets,
// kind-1 or kind-2 screenshots); the rest is the page. Whatever the page
// holds, every name read is a plain file name of the folder: 1..255 units, no
// folder separator, control character or markup, not "." or "..", so the URL
// made from it stays in the folder.
#include "device/nav3_client.h"
#include "fuzz_support.h"

using namespace orv;

namespace {

void check_name(std::u16string_view name, std::string_view folder, std::string_view ext) {
    FUZZ_CHECK(!name.empty());
    FUZZ_CHECK(name.size() <= 253, name);  // with a dot and an extension: 255
    FUZZ_CHECK(name != u"." && name != u"..", name);
    for (char16_t c : name) {
        FUZZ_CHECK(c >= 0x20 && c != 0x7F && c != u'/' && c != u'\\' && c != u'<', name);
    }
    const std::string path = device::file_path(folder, name, ext);
    FUZZ_CHECK(path.compare(0, folder.size() + 1, std::string(folder) + "/") == 0, name);
    FUZZ_CHECK(path.find('/', folder.size() + 1) == std::string::npos, name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view page(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: {
            const device::PoiListing l = device::parse_poi_listing(page);
            for (const device::PoiSet& s : l.sets) {
                FUZZ_CHECK(s.mask() != 0, s.name);
                check_name(s.name, "/personal/pois", "ov2");
                FUZZ_CHECK(l.find(s.name) == &s, s.name);  // one set per name, ignoring case
                for (const device::ListedFile& f : s.files) {
                    FUZZ_CHECK(f.date.size() < 64 && f.size.size() < 32, f.date);
                }
            }
            break;
        }
        default: {
            const auto kind = data[0] % 3 == 1 ? device::ScreenshotKind::Dumps
                                                : device::ScreenshotKind::ScreenDump;
            const device::ScreenshotListing l = device::parse_screenshot_listing(page, kind);
            for (const device::Screenshot& s : l.shots) {
                check_name(s.name, kind == device::ScreenshotKind::Dumps ? "/dumps" : "/personal/screendump",
                           "png");
                if (kind == device::ScreenshotKind::Dumps) {
                    std::u16string lower(s.name);
                    for (char16_t& c : lower) c = (c >= u'A' && c <= u'Z') ? c + 32 : c;
                    FUZZ_CHECK(lower != u"latest", s.name);
                }
            }
            break;
        }
    }
    return 0;
}
