// The client of the navigation device's web interface. Newer devices attached
// over USB appear as a small web server (at a link-local address by default;
// the [Device] Address setting, "host[:port]", points elsewhere, for example
// at orvane-devsim). This is the program's whole conversation with it:
//
//   GET    /personal/pois              presence (any answer counts)
//   GET    /dumps, /personal/screendump
//                                       which screenshot interface it offers
//   GET    /personal/pois/?dd          the POI-set listing (an HTML page)
//   GET    /personal/pois/NAME.EXT     one file of a POI set
//   DELETE /personal/pois/NAME.EXT     one file of a POI set
//   POST   /personal/pois              multipart/form-data upload of a set
//   GET    /dumps/NAME.bmp             a screenshot (kind 1)
//   GET    /dumps/delete               deletes every kind-1 screenshot
//   GET    /personal/screendump/NAME.png
//                                       a screenshot (kind 2)
//
// The device's error convention is a body that begins with "Error" (any
// letter case), or one shorter than 5 bytes.
//
// Every call blocks until its requests are done and keeps no state between
// calls: run them on worker threads freely, several at once if need be (each
// gets its own copies of its arguments). Long transfers take a progress
// callback that can cancel. Results are message ids (0 = done), the texts the
// user is shown: 14519..14530.
//
// Names: a POI set is the group of files on the device that share one base
// name (ignoring case); the related files are ov2, bmp, ogg, rpf and vif.
// Names are held as the device lists them, which is the device file-name form
// (characters at or above U+0100 written as '}' and three digits, see
// device_text.h); show them with display_name(). Every name is percent-encoded
// as one path segment when it goes into a URL, so names with '#', '?', '%',
// '&', blanks or '/' reach the file they name and no other.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::device {

// ---- Related files ----

// Index 0..4 of a POI set's files, and bit (1 << index) of a related-file mask.
enum class RelatedFile : int { Ov2 = 0, Bmp = 1, Ogg = 2, Rpf = 3, Vif = 4 };
inline constexpr int kRelatedFileCount = 5;
inline constexpr std::array<std::string_view, kRelatedFileCount> kRelatedExtensions = {
    "ov2", "bmp", "ogg", "rpf", "vif"};
constexpr unsigned related_bit(RelatedFile f) {
    return 1u << static_cast<int>(f);
}
inline constexpr unsigned kAllRelatedFiles = 0x1F;
// The index of an extension (without the dot, any letter case), if it is one
// of the five.
std::optional<RelatedFile> related_file_of(std::string_view extension);

// The name the user sees for a device name: decode_device_name of it.
std::u16string display_name(std::u16string_view device_name);

// ---- Where the device is ----

// How the screenshots are offered. Kind 1: BMP files under /dumps (with a
// request that deletes them all); kind 2: PNG files under /personal/screendump.
enum class ScreenshotKind : int { None = 0, Dumps = 1, ScreenDump = 2 };

// A plain value: copy it into each worker.
struct Nav3Connection {
    // "host[:port]" as [Device] Address holds it (a leading "http://" and a
    // trailing "/" are accepted). An address that is not one gives 14519
    // without any request.
    std::string address;
    std::string user_agent = "Orvane for TomTom";
    long connect_timeout_ms = 2000;
    // The whole of a short request (presence and kind probes, DELETE, the
    // delete-all request); 0: no limit. Listings and file transfers have no
    // overall limit: a slow device is waited for, and the caller's progress
    // callback can cancel.
    long short_timeout_ms = 10000;
    // The pause after the delete-all request that gives the device time to
    // finish before it is asked anything else.
    long delete_all_settle_ms = 1000;

    // "http://host[:port]", or empty when the address is not one.
    std::string base_url() const;
};

// Called now and then during a transfer with the bytes received so far and
// the announced total (0: unknown); returning false cancels. Uploads call it
// too (with the answer's bytes), as the chance to cancel.
using Nav3Progress = std::function<bool(std::uint64_t received, std::uint64_t total)>;

struct Nav3Result {
    int message = 0;         // 0, or 14519..14530 (see the table in nav3_client.cpp)
    bool cancelled = false;  // the progress callback stopped it; message is 0
    bool ok() const { return message == 0 && !cancelled; }
};

// ---- Presence ----

// Whether the device answers at all: GET /personal/pois, any HTTP answer
// (whatever its status) counts and its body is not read. When `patience_ms`
// is above 0, attempts are repeated a second apart until one is answered or
// that much time has passed (the program gives a device that was not there
// 16000 ms to come up after a device change, and one that was there a single
// attempt). `stop` is polled between attempts and during the pause; true ends
// the probe with "absent".
inline constexpr long kProbePatienceMs = 16000;
bool probe_presence(const Nav3Connection& c, long patience_ms = 0,
                    const std::function<bool()>& stop = {});

// Whether the device offers screenshots of `kind`: GET /dumps (kind 1) or
// /personal/screendump (kind 2); at most 16 bytes of the body are read, and
// at least 5 that do not begin with "Error" mean yes.
bool offers_screenshots(const Nav3Connection& c, ScreenshotKind kind);
// Kind 1 if offered, else kind 2 if offered, else None.
ScreenshotKind probe_screenshot_kind(const Nav3Connection& c);

// The presence probe and, when present, the kind probe: what the program runs
// at start and after a device change, on a worker.
struct DeviceState {
    bool connected = false;
    ScreenshotKind kind = ScreenshotKind::None;
};
DeviceState probe_device(const Nav3Connection& c, bool was_connected,
                         const std::function<bool()>& stop = {});

// ---- Listings ----

// One file of a set as the listing shows it: the row's date and size cells
// as the device writes them ("05/03/2010 14:22", "1k"), entities decoded,
// blanks trimmed; empty when the row has no such cell.
struct ListedFile {
    bool present = false;
    std::u16string date;
    std::u16string size;
};

struct PoiSet {
    std::u16string name;  // the base name as the device lists it (device file-name form)
    std::array<ListedFile, kRelatedFileCount> files;

    bool has(RelatedFile f) const { return files[static_cast<int>(f)].present; }
    unsigned mask() const;  // bit k: files[k] present
    // The ov2 file's cells (the set's date and size as the device lists them).
    const std::u16string& date() const { return files[0].date; }
    const std::u16string& size() const { return files[0].size; }
};

struct PoiListing {
    // Every base name that has at least one related file, in the order of its
    // first link on the page. Sets without an ov2 file (a lone icon) are kept
    // so that their files can be named; the open dialog lists those with one.
    std::vector<PoiSet> sets;

    // The set of that name, ignoring case (ASCII and Latin-1 letters), or null.
    const PoiSet* find(std::u16string_view name) const;
};

struct Screenshot {
    std::u16string name;  // base name, without ".bmp" / ".png"
    std::u16string date;  // cells as in ListedFile
    std::u16string size;
};

struct ScreenshotListing {
    ScreenshotKind kind = ScreenshotKind::None;
    std::vector<Screenshot> shots;  // in page order; kind 1 never holds "latest"
};

// Reads the device's directory pages (UTF-8 HTML). A link counts when its
// target begins with the quoted folder path and a slash ("/personal/pois/...)
// and its text (between the tag's closing "> and </a>) is a file name of that
// folder: at most 255 characters, not empty, with an extension of the set (the
// five related ones; bmp for kind 1, png for kind 2 screenshots), no '/', '\\',
// control character or markup in it, and not "." or "..". Anything else is
// passed over, so a hostile page can name no file outside the folder; the
// work is linear in the page's length. The date and size are the first two
// <td> cells after the link whose text does not start with '<' and that come
// before the next link (under 64 and 32 characters).
PoiListing parse_poi_listing(std::string_view page);
ScreenshotListing parse_screenshot_listing(std::string_view page, ScreenshotKind kind);

// The largest listing page that is read (a page beyond it gives 14520).
inline constexpr std::size_t kMaxListingBytes = 32u << 20;

// GET /personal/pois/?dd and parse it. 14519: no answer; 14520: empty, short,
// "Error", an HTTP error status or too large.
Nav3Result fetch_poi_listing(const Nav3Connection& c, PoiListing& out,
                             const Nav3Progress& progress = {});
// GET /dumps (kind 1) or /personal/screendump (kind 2) and parse it; kind None
// gives 14519.
Nav3Result fetch_screenshot_listing(const Nav3Connection& c, ScreenshotKind kind,
                                    ScreenshotListing& out, const Nav3Progress& progress = {});

// ---- Files ----

// Downloads /personal/pois/NAME.EXT into `bytes`. 14519: no answer; 14521:
// empty, shorter than 5 bytes, "Error", an HTTP error status, or the
// connection lost before the end.
Nav3Result download_poi_file(const Nav3Connection& c, std::u16string_view name, RelatedFile which,
                             std::string& bytes, const Nav3Progress& progress = {});
// The same into the file `target` (any extension; the caller picks the path).
// The file is replaced only when the whole download arrived, so a failed or
// cancelled download leaves an existing file as it was and no partial file;
// 14528 when the file cannot be created or replaced.
Nav3Result download_poi_file(const Nav3Connection& c, std::u16string_view name, RelatedFile which,
                             const std::filesystem::path& target, const Nav3Progress& progress = {});

// A screenshot of the listing's kind: /dumps/NAME.bmp or
// /personal/screendump/NAME.png, with the same answers as above.
Nav3Result download_screenshot(const Nav3Connection& c, ScreenshotKind kind,
                               std::u16string_view name, std::string& bytes,
                               const Nav3Progress& progress = {});
Nav3Result download_screenshot(const Nav3Connection& c, ScreenshotKind kind,
                               std::u16string_view name, const std::filesystem::path& target,
                               const Nav3Progress& progress = {});

// Deletes the set's files that the listing holds, in the order ov2, bmp, ogg,
// rpf, vif (DELETE /personal/pois/NAME.EXT each); files it does not list are
// not asked for. Stops at the first failure: 14523 when a request is not
// answered, or is answered with an HTTP error status or an "Error" body.
Nav3Result delete_poi_set(const Nav3Connection& c, const PoiSet& set);

// Kind 1 only: GET /dumps/delete, then the settle pause. 14519 when not
// answered.
Nav3Result delete_all_screenshots(const Nav3Connection& c);

// Uploads a POI set: for each bit of `mask`, lowest first, the file
// `main_file` with its extension replaced by that bit's (".ov2", ".bmp", ...;
// added when the path has none), sent as NAME.EXT in one standard
// multipart/form-data body (nav3_multipart.h). Every file is read before
// anything is sent: a missing or unreadable one gives 14528 and no request.
// The name is sent as given, in UTF-8. Answers: not answered or cut off
// 14524; status 507, or a body whose text after its first blank starts with
// 507, 14529; likewise 207, 14530; another HTTP error status or an "Error"
// body 14524; anything else is success. A set of that name on the device is
// replaced file by file.
Nav3Result upload_poi_set(const Nav3Connection& c, std::u16string_view name,
                          const std::filesystem::path& main_file, unsigned mask,
                          const Nav3Progress& progress = {});

// ---- URLs (exposed for tests and the simulator's documentation) ----

// The path of a file in a device folder: folder + "/" + the percent-encoded
// UTF-8 name + "." + extension.
std::string file_path(std::string_view folder, std::u16string_view name, std::string_view extension);

}  // namespace orv::device
