// Clipboard payloads of the POI table, and the port through which they reach
// the system clipboard.
//
// POIs travel in a private binary format (one for ordinary and phonebook
// lists, one for speed-camera lists; both share a layout), beside plain text
// for other programs. The sibling route editor puts its own format on the
// clipboard, which paste reads but never writes. The desktop program only
// moves these bytes to and from its clipboard under the MIME types below.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "table/poi_table.h"

namespace orv::table {

// MIME types of the clipboard formats.
inline constexpr std::string_view kMimePoi = "application/x-orvane-poi";
inline constexpr std::string_view kMimeSpeedCamera = "application/x-orvane-poi-sc";
inline constexpr std::string_view kMimeSibling = "application/x-rastovel-poi";
// Plain text, UTF-8 encoded.
inline constexpr std::string_view kMimeText = "text/plain";

// The private format a list of this kind writes and reads.
std::string_view own_mime(TableKind kind);

// One POI as it travels on the clipboard: five texts, coordinates in plain
// decimal ("%.5f", no hemisphere letters; empty for no coordinate).
struct ClipRecord {
    std::u16string name, lon, lat, phone, memo;
    bool operator==(const ClipRecord&) const = default;
};

// The private format, little-endian: int32 N, then N records, each five int32
// lengths (name, longitude, latitude, phone, memo, in UTF-16 units counting
// the terminating NUL) followed by the five NUL-terminated UTF-16 strings.
std::string encode_records(const std::vector<ClipRecord>& records);
// Reads the private format; nullopt when the bytes are damaged (a record
// reaching past the end, a negative count or length).
std::optional<std::vector<ClipRecord>> decode_records(std::string_view bytes);
// Reads the sibling program's format: the same header of five lengths per
// record, of which only the first three (name, longitude, latitude) are used;
// the three strings follow, and then one more UTF-16 unit. Phone and memo of
// the result are empty.
std::optional<std::vector<ClipRecord>> decode_sibling_records(std::string_view bytes);

// A row as a clipboard record.
ClipRecord clip_record(const PoiTable& table, int row);

// The plain text of rows: U+FEFF, then one line per row ending in CR LF, its
// fields separated by tabs in display order without the distance column
// (name, latitude and longitude in the order shown, phone, memo; a phonebook
// has no coordinate fields); empty fields at the end of a line are dropped
// with their tabs; the text ends with a NUL.
std::u16string plain_text(const PoiTable& table, const std::vector<int>& rows, bool lng_first);

// Text to and from the plain-text format's bytes (UTF-8). Going out, a
// terminating NUL is not written; coming in, a leading U+FEFF is dropped and
// the text ends at the first NUL.
std::string text_to_clipboard(std::u16string_view text);
std::u16string text_from_clipboard(std::string_view bytes);

// The system clipboard as the core sees it. The desktop program implements it
// over its clipboard; tests use MemoryClipboard.
class ClipboardPort {
  public:
    virtual ~ClipboardPort() = default;
    // Replaces the clipboard's contents with these formats (MIME type to
    // bytes). False when the clipboard cannot be used now.
    virtual bool put(const std::map<std::string, std::string>& mime_to_bytes) = 0;
    // The bytes of one format; nullopt when the clipboard does not hold it or
    // cannot be read.
    virtual std::optional<std::string> get(const std::string& mime) = 0;
    // Whether the clipboard holds a format (asked often, by command states).
    virtual bool has(const std::string& mime) { return get(mime).has_value(); }
};

// A clipboard in memory. `busy` makes every put fail, as a clipboard that
// another program holds open.
class MemoryClipboard : public ClipboardPort {
  public:
    bool put(const std::map<std::string, std::string>& mime_to_bytes) override;
    std::optional<std::string> get(const std::string& mime) override;
    bool has(const std::string& mime) override { return data.count(mime) != 0; }

    std::map<std::string, std::string> data;
    bool busy = false;
};

}  // namespace orv::table
