/*
 * Runs the device subcommands against a navigation device through the Nav3 client.
 * run_device_command checks the address and the word count, then hands off to one handler per
 * subcommand. The get and rm handlers, and list, first fetch the device's POI listing; get and rm
 * then look the name up as listed or in its device file-name form before they download or delete.
 * put sends a local file and the related files found beside it. Failures go through report, which
 * prints to stderr and returns 1, and wrong use goes through usage, which returns 2.
 */
#include "device_command.h"

#include <cstdio>
#include <filesystem>
#include <string_view>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "device/device_text.h"
#include "device/nav3_client.h"
#include "one_line.h"

namespace orv::cli {
namespace fs = std::filesystem;

// main's print_usage prints these lines between the program's own command lines and its remaining
// help text.
const char* const kDeviceUsage =
    "  orvane-cli device list [--address HOST[:PORT]]\n"
    "  orvane-cli device get NAME OUT.ov2 [--address HOST[:PORT]]\n"
    "  orvane-cli device put FILE.ov2 [--address HOST[:PORT]]\n"
    "  orvane-cli device rm NAME [--address HOST[:PORT]]\n"
    "  orvane-cli device screenshot OUT [NAME] [--address HOST[:PORT]]\n";

namespace {

// Every failed call ends here, so each device handler's error path returns exit code 1.
int report(const std::string& text) {
    std::fprintf(stderr, "orvane-cli: %s\n", text.c_str());
    return 1;
}

// The message of a failed device call, with what it was about.
int report(const device::Nav3Result& r, const std::string& about) {
    // A cancelled call prints only "cancelled" and leaves out the subject.
    if (r.cancelled) return report("cancelled");
    // The device's message is folded to one line; `about` (an address or a file) follows after ":
    // " only when it is non-empty.
    return report(one_line(strings::text(r.message)) + (about.empty() ? "" : ": " + about));
}

// Exit code 2 marks wrong use, as against 1 for a call that failed.
int usage(const char* what) {
    std::fprintf(stderr, "orvane-cli: %s (see --help)\n", what);
    return 2;
}

std::string utf8(std::u16string_view s) {
    return base::utf16_to_utf8(s);
}

// Lists the extensions of the files present in the set, comma-separated and in kRelatedExtensions
// order; it is empty when no file is present.
std::string extensions_of(const device::PoiSet& set) {
    std::string out;
    for (int i = 0; i < device::kRelatedFileCount; ++i) {
        if (!set.files[i].present) continue;
        if (!out.empty()) out += ',';
        out += device::kRelatedExtensions[i];
    }
    return out;
}

// The same list with blanks in place of commas, for the lines that put and rm print.
std::string blank_joined(const device::PoiSet& set) {
    std::string out = extensions_of(set);
    for (char& c : out) c = c == ',' ? ' ' : c;
    return out;
}

// The set NAME names: as the device lists it, or in its device file-name form.
const device::PoiSet* find_set(const device::PoiListing& listing, const std::string& name) {
    // The command line gives UTF-8, and the listing holds UTF-16 names.
    const std::u16string wanted = base::utf8_to_utf16(name);
    if (const device::PoiSet* s = listing.find(wanted)) return s;
    // The second try uses the name as the device stores it, so either the shown form or the
    // encoded form of a name finds the set.
    return listing.find(device::encode_device_name(wanted));
}

// Returns 0 on success, else prints the error with the device address and returns 1, so callers
// can pass the code straight on.
int fetch(const device::Nav3Connection& c, device::PoiListing& listing) {
    const device::Nav3Result r = device::fetch_poi_listing(c, listing);
    return r.ok() ? 0 : report(r, c.address);
}

int list_sets(const device::Nav3Connection& c) {
    device::PoiListing listing;
    if (const int code = fetch(c, listing)) return code;
    for (const device::PoiSet& s : listing.sets) {
        // One tab-separated line per set: display name, extensions, then the date and size the
        // listing gives.
        std::printf("%s\t%s\t%s\t%s\n", utf8(device::display_name(s.name)).c_str(),
                    extensions_of(s).c_str(), utf8(s.date()).c_str(), utf8(s.size()).c_str());
    }
    return 0;
}

int get_set(const device::Nav3Connection& c, const std::string& name, const fs::path& out) {
    device::PoiListing listing;
    if (const int code = fetch(c, listing)) return code;
    const device::PoiSet* set = find_set(listing, name);
    // A set without an ov2 file counts as absent, because get writes only the ov2 file and its
    // icon.
    if (set == nullptr || !set->has(device::RelatedFile::Ov2))
        return report("no POI set '" + name + "' on the navigation device");
    device::Nav3Result r = device::download_poi_file(c, set->name, device::RelatedFile::Ov2, out);
    if (!r.ok()) return report(r, out.string());
    std::printf("%s\n", out.string().c_str());
    // The icon is optional, and a set without one still succeeds.
    if (!set->has(device::RelatedFile::Bmp)) return 0;
    // The icon lands beside OUT with its extension replaced, so out/a.ov2 gives out/a.bmp.
    fs::path icon = out;
    icon.replace_extension(".bmp");
    // A failed icon download returns 1 even though the ov2 file was already written and printed.
    r = device::download_poi_file(c, set->name, device::RelatedFile::Bmp, icon);
    if (!r.ok()) return report(r, icon.string());
    std::printf("%s\n", icon.string().c_str());
    return 0;
}

int put_set(const device::Nav3Connection& c, const fs::path& file) {
    const std::string ext = file.extension().string();
    // The extension is compared case-insensitively, so FILE.OV2 is accepted too.
    if (!base::iequals(ext, ".ov2")) return usage("put takes an .ov2 file");
    std::error_code ec;
    // Passing ec keeps filesystem errors from throwing; a file that is missing or not regular gets
    // the generic file-system message.
    if (!fs::is_regular_file(file, ec))
        return report(one_line(strings::text(str::kMsgFileSystemError)) + ": " + file.string());
    // mask starts with the ov2 file's bit; the loop adds bit i for each related file from index 1
    // that exists beside FILE with extension kRelatedExtensions[i].
    unsigned mask = device::related_bit(device::RelatedFile::Ov2);
    for (int i = 1; i < device::kRelatedFileCount; ++i) {
        fs::path related = file;
        related.replace_extension("." + std::string(device::kRelatedExtensions[i]));
        if (fs::is_regular_file(related, ec)) mask |= 1u << i;
    }
    // The set is named after the file's stem, so /tmp/Cafes.ov2 becomes the set Cafes.
    const std::u16string name = base::utf8_to_utf16(file.stem().string());
    const device::Nav3Result r = device::upload_poi_set(c, name, file, mask);
    if (!r.ok()) return report(r, file.string());
    // This set is built from the mask only so that blank_joined can print which files were sent.
    device::PoiSet sent{name, {}};
    for (int i = 0; i < device::kRelatedFileCount; ++i) sent.files[i].present = (mask >> i) & 1u;
    std::printf("%s: %s\n", file.stem().string().c_str(), blank_joined(sent).c_str());
    return 0;
}

int remove_set(const device::Nav3Connection& c, const std::string& name) {
    device::PoiListing listing;
    if (const int code = fetch(c, listing)) return code;
    const device::PoiSet* set = find_set(listing, name);
    if (set == nullptr) return report("no POI set '" + name + "' on the navigation device");
    // The device's own favourites are not deleted, as in the editor's list.
    if (base::iequals(utf8(set->name), strings::text(strings::Language::En, str::kFavoritesName)))
        return report("the device's Favorites set is not deleted");
    const device::Nav3Result r = device::delete_poi_set(c, *set);
    if (!r.ok()) return report(r, name);
    // Prints the display name and the extensions of the files that were removed.
    std::printf("%s: %s\n", utf8(device::display_name(set->name)).c_str(), blank_joined(*set).c_str());
    return 0;
}

int save_screenshot(const device::Nav3Connection& c, fs::path out, const std::string& wanted) {
    // The device is probed first, so an unreachable device reports the cannot-connect message
    // instead of the failure of a later call.
    if (!device::probe_presence(c)) return report(device::Nav3Result{str::kMsgDeviceCannotConnect}, c.address);
    const device::ScreenshotKind kind = device::probe_screenshot_kind(c);
    if (kind == device::ScreenshotKind::None) return report("the navigation device offers no screenshots");
    device::ScreenshotListing listing;
    const device::Nav3Result listed = device::fetch_screenshot_listing(c, kind, listing);
    if (!listed.ok()) return report(listed, c.address);
    // Without a name: kind 1's current screen ("latest"), kind 2's last screenshot.
    std::u16string name = base::utf8_to_utf16(wanted);
    // With no NAME, the Dumps kind asks for "latest"; the other kind takes the last shot in its
    // listing, and an empty listing is an error.
    if (name.empty() && kind == device::ScreenshotKind::Dumps) name = u"latest";
    if (name.empty()) {
        if (listing.shots.empty()) return report("no screenshots on the navigation device");
        name = listing.shots.back().name;
    }
    // The bytes are saved as they come: BMP from kind 1, PNG from kind 2.
    const char* native = kind == device::ScreenshotKind::Dumps ? ".bmp" : ".png";
    // A mismatched extension is replaced rather than rejected, so shot.jpg from a PNG device is
    // saved as shot.png; native + 1 drops the dot for the note.
    if (!base::iequals(out.extension().string(), native)) {
        out.replace_extension(native);
        std::fprintf(stderr, "orvane-cli: the device gives %s images; saved as %s\n", native + 1,
                     out.string().c_str());
    }
    const device::Nav3Result r = device::download_screenshot(c, kind, name, out);
    if (!r.ok()) return report(r, out.string());
    std::printf("%s\n", out.string().c_str());
    return 0;
}

}  // namespace

int run_device_command(const std::vector<std::string>& args, const std::string& address) {
    if (args.empty()) return usage("device needs list, get, put, rm or screenshot");
    device::Nav3Connection c;
    c.address = address;
    // An address from which the connection cannot build a base URL is treated as wrong use.
    if (c.base_url().empty()) return usage(("'" + address + "' is no device address (HOST[:PORT])").c_str());
    const std::string& what = args[0];
    // n counts the words after the subcommand; each subcommand accepts only its own count, and
    // anything else falls through to the usage line at the end.
    const std::size_t n = args.size() - 1;
    if (what == "list" && n == 0) return list_sets(c);
    if (what == "get" && n == 2) return get_set(c, args[1], args[2]);
    if (what == "put" && n == 1) return put_set(c, args[1]);
    if (what == "rm" && n == 1) return remove_set(c, args[1]);
    // screenshot's NAME is optional; the empty string tells save_screenshot to pick the default
    // shot.
    if (what == "screenshot" && (n == 1 || n == 2)) return save_screenshot(c, args[1], n == 2 ? args[2] : "");
    return usage("device takes list, get NAME OUT, put FILE, rm NAME or screenshot OUT [NAME]");
}

}  // namespace orv::cli
