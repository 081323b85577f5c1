/*
 * Every format fact lives in one static table of FormatInfo entries kept in format index order,
 * and format_index and format_from_index turn a Format into its 0..21 position in it and back. The
 * open and save dialog positions, the filter lists, the command-line names and the read and write
 * dispatch are all worked out from that index, so none of them needs a table of its own.
 * format_info reaches an entry by indexing the vector directly, which is why the entries' order
 * and the index arithmetic below must agree.
 */
#include "formats/format_registry.h"

#include <ostream>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "formats/delimited.h"
#include "formats/favourites.h"
#include "formats/gpi.h"
#include "formats/gpx.h"
#include "formats/kml.h"
#include "formats/ov2.h"

namespace orv::formats {

namespace {

const std::vector<FormatInfo>& table() {
    // Built once, on first use. Each entry must sit at its own format index: format_info indexes
    // this vector directly, so moving a row would pair a format with another format's name, filter
    // string and codec.
    static const std::vector<FormatInfo> formats = {
        {kFavourites, "favourites", "cfg", str::kFavoritesName, read_favourites, nullptr},
        {kOv2, "ov2", "ov2", str::kFilterOv2, read_ov2, write_ov2},
        {kPhonebook, "phonebook", "txt", str::kFilterPhonebook, read_phonebook, write_phonebook},
        {kKml, "kml", "kml", str::kFilterKml, read_kml, write_kml},
        {kGpx, "gpx", "gpx", str::kFilterGpx, read_gpx, write_gpx},
        {kGpi, "gpi", "gpi", str::kFilterGpi, read_gpi, nullptr},
        {kCsvAny, "csv", "csv", str::kFilterCsv, read_comma, nullptr},
        {kAscAny, "asc", "asc", str::kFilterAsc, read_comma, nullptr},
        {kPoiAny, "poi", "poi", str::kFilterPoi, read_comma, nullptr},
        {kTabAny, "txt", "txt", str::kFilterTxt, read_tab, nullptr},
        {kCsvAnsi, "csv-ansi", "csv", str::kFilterCsvAnsi, read_comma, write_comma},
        {kCsvUtf16, "csv-utf16", "csv", str::kFilterCsvUnicode, read_comma, write_comma},
        {kCsvUtf8, "csv-utf8", "csv", str::kFilterCsvUtf8, read_comma, write_comma},
        {kAscAnsi, "asc-ansi", "asc", str::kFilterAscAnsi, read_comma, write_comma},
        {kAscUtf16, "asc-utf16", "asc", str::kFilterAscUnicode, read_comma, write_comma},
        {kAscUtf8, "asc-utf8", "asc", str::kFilterAscUtf8, read_comma, write_comma},
        {kPoiAnsi, "poi-ansi", "poi", str::kFilterPoiAnsi, read_comma, write_comma},
        {kPoiUtf16, "poi-utf16", "poi", str::kFilterPoiUnicode, read_comma, write_comma},
        {kPoiUtf8, "poi-utf8", "poi", str::kFilterPoiUtf8, read_comma, write_comma},
        {kTabAnsi, "txt-ansi", "txt", str::kFilterTxtAnsi, read_tab, write_tab},
        {kTabUtf16, "txt-utf16", "txt", str::kFilterTxtUnicode, read_tab, write_tab},
        {kTabUtf8, "txt-utf8", "txt", str::kFilterTxtUtf8, read_tab, write_tab},
    };
    return formats;
}

// The format index of the first delimited format in a named encoding: from
// there on, three encodings of each delimited codec in turn.
constexpr int kFirstOutputIndex = 10;
constexpr int kFirstDelimited = static_cast<int>(Codec::Csv);
constexpr int kLastCodec = static_cast<int>(Codec::Tab);

}  // namespace

// The codecs in their order are the indexes 0..9 (delimited text in any
// encoding among them); each delimited codec in a named encoding follows.
int format_index(Format f) {
    const int codec = static_cast<int>(f.codec);
    // Formats that are not delimited, and delimited ones in any encoding, use their codec number,
    // 0..9.
    if (!f.delimited_output()) return codec;
    // Named encodings come three per codec from index 10. For example, kPoiUtf16 is Poi (8), Utf16
    // (1): 10 + 3*(8-6) + 1 = 17, the poi-utf16 row.
    return kFirstOutputIndex + 3 * (codec - kFirstDelimited) + static_cast<int>(f.encoding);
}

std::optional<Format> format_from_index(int index) {
    if (index < 0 || index >= kFormatCount) return std::nullopt;
    // Below 10, the index is the codec itself, with Encoding::Any.
    if (index < kFirstOutputIndex) return Format{static_cast<Codec>(index)};
    const int k = index - kFirstOutputIndex;
    // This reverses format_index: index 17 gives k=7, codec 6+7/3=8 (Poi) and encoding 7%3=1
    // (Utf16).
    return Format{static_cast<Codec>(kFirstDelimited + k / 3), static_cast<Encoding>(k % 3)};
}

std::ostream& operator<<(std::ostream& out, Format format) {
    return out << format_info(format).name;
}

const std::vector<FormatInfo>& all_formats() { return table(); }

const FormatInfo& format_info(Format format) {
    return table()[static_cast<std::size_t>(format_index(format))];
}

// The encoding is dropped because one reader per family detects it, so kCsvUtf8 reads as kCsvAny.
Format read_format(Format f) { return f.delimited() ? Format{f.codec} : f; }

std::string extension_of(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // A dot before the last separator belongs to a folder name: "a.b/file" gives an empty
    // extension, and so does "name.". "x.tar.ov2" gives "ov2".
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot + 1));
}

Format format_for_extension(std::string_view ext) {
    using base::iequals;
    if (base::iequals(ext, "ov2")) return kOv2;
    if (base::iequals(ext, "kml")) return kKml;
    if (base::iequals(ext, "gpx")) return kGpx;
    if (base::iequals(ext, "gpi")) return kGpi;
    if (base::iequals(ext, "csv")) return kCsvAny;
    if (base::iequals(ext, "asc")) return kAscAny;
    if (base::iequals(ext, "poi")) return kPoiAny;
    // An empty or unknown extension, and "txt" itself, all fall to tab-separated text. The
    // phonebook is never picked by extension.
    return kTabAny;
}

int open_position(Format f) { return format_index(read_format(f)); }

Format format_from_open_position(int position) {
    // format_index(kTabAny) is 9, so the open positions are 0..9, the codecs in any encoding.
    if (position < 0 || position > format_index(kTabAny)) return kTabAny;
    return *format_from_index(position);
}

// The save dialog lists ov2, phonebook, kml and gpx at their indexes 1..4,
// then the delimited formats in named encodings (indexes 10..21) at 5..16.
constexpr int kSaveShift = kFirstOutputIndex - 5;

int save_position(Format f) {
    // These two have no writer, so they show on the OV2 entry at position 1.
    if (f == kGpi || f == kFavourites) return 1;
    // A delimited file read in any encoding shows its family's ANSI entry.
    if (f.delimited()) {
        const Format entry = f.delimited_output() ? f : Format{f.codec, Encoding::Ansi};
        // For example, kAscAny shows as kAscAnsi: index 13 - 5 = position 8.
        return format_index(entry) - kSaveShift;
    }
    return format_index(f);
}

Format format_from_save_position(int position) {
    // The upper bound is 21 - 5 = 16. Positions 1..4 are indexes as they stand; 5..16 add 5, so
    // position 8 gives index 13, asc-ansi.
    if (position < 1 || position > kFormatCount - 1 - kSaveShift) return kOv2;
    return *format_from_index(position <= 4 ? position : position + kSaveShift);
}

Format save_format(Format chosen, std::string_view ext, bool* gpi_to_ov2) {
    // The flag is cleared first, so the caller sees true only when a gpi extension was turned into
    // OV2.
    if (gpi_to_ov2) *gpi_to_ov2 = false;
    if (chosen == kPhonebook) return kPhonebook;
    Format f = format_for_extension(ext);
    // For example, chosen kCsvUtf8 with extension "poi" gives kPoiUtf8. Choosing kov2 with
    // extension "csv" gives kCsvAnsi.
    if (f.delimited()) f.encoding = chosen.delimited_output() ? chosen.encoding : Encoding::Ansi;
    if (f == kGpi) {
        if (gpi_to_ov2) *gpi_to_ov2 = true;
        f = kOv2;
    }
    return f;
}

std::vector<FilterEntry> open_filters() {
    static const std::string_view patterns[] = {"*.ov2", "*.txt", "*.kml", "*.gpx", "*.gpi",
                                                 "*.csv", "*.asc", "*.poi", "*.txt"};
    std::vector<FilterEntry> out;
    for (int pos = 1; pos <= 9; ++pos) {
        const FormatInfo& f = format_info(format_from_open_position(pos));
        // patterns[pos - 1] must follow the open positions 1..9. Position 0, favourites, is not
        // offered.
        out.push_back({f.filter_string, patterns[pos - 1]});
    }
    return out;
}

std::vector<FilterEntry> save_filters() {
    std::vector<FilterEntry> out;
    for (int pos = 1; pos <= 16; ++pos) {
        const FormatInfo& f = format_info(format_from_save_position(pos));
        static const std::string_view patterns[] = {"*.ov2", "*.txt", "*.kml", "*.gpx",
                                                     "*.csv", "*.asc", "*.poi", "*.txt"};
        // Positions 1..4 use patterns 0..3. Each later group of three encodings shares one
        // pattern: position 11 gives 4 + 6/3 = 6, "*.poi".
        const int family = pos <= 4 ? pos - 1 : 4 + (pos - 5) / 3;
        out.push_back({f.filter_string, patterns[family]});
    }
    return out;
}

std::optional<Format> format_for_name(std::string_view name, bool for_writing) {
    // "mapsettings" and "cfg" are taken as aliases of the favourites entry.
    if (base::iequals(name, "mapsettings") || base::iequals(name, "cfg")) name = "favourites";
    for (const FormatInfo& f : table()) {
        if (!base::iequals(f.name, name)) continue;
        // For reading, a name matches only a row with a reader; all 22 rows have one.
        if (!for_writing) return f.reader ? std::optional<Format>(f.format) : std::nullopt;
        if (f.writer) return f.format;
        // A delimited family without an encoding writes UTF-8.
        if (f.format.delimited()) return Format{f.format.codec, Encoding::Utf8};
        return std::nullopt;
    }
    return std::nullopt;
}

Status read_image(Format format, std::string_view image, ReadContext& ctx, RowSink& sink) {
    const FormatInfo& f = format_info(format);
    // A format with no reader, such as one chosen by name elsewhere, is reported as unreadable
    // instead of calling a null pointer.
    if (!f.reader) return Status::message(str::kMsgFileUnreadable);
    return f.reader(image, ctx, sink);
}

Status write_rows(Format format, const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const FormatInfo& f = format_info(format);
    if (!f.writer) return Status::message(str::kMsgCannotSaveFile);
    return f.writer(rows, ctx, out);
}

}  // namespace orv::formats
