// The formats the program reads and writes: one table from which the file
// dialogs' filter lists, the extension rules, the codec dispatch and the
// command line's format names all come. Whatever a format's number means is
// decided here alone.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/codec.h"

namespace orv::formats {

// The formats by name.
inline constexpr Format kFavourites{Codec::Favourites};
inline constexpr Format kOv2{Codec::Ov2};
inline constexpr Format kPhonebook{Codec::Phonebook};
inline constexpr Format kKml{Codec::Kml};
inline constexpr Format kGpx{Codec::Gpx};
inline constexpr Format kGpi{Codec::Gpi};
// Delimited text in any encoding.
inline constexpr Format kCsvAny{Codec::Csv};
inline constexpr Format kAscAny{Codec::Asc};
inline constexpr Format kPoiAny{Codec::Poi};
inline constexpr Format kTabAny{Codec::Tab};
// Delimited text in a named encoding.
inline constexpr Format kCsvAnsi{Codec::Csv, Encoding::Ansi};
inline constexpr Format kCsvUtf16{Codec::Csv, Encoding::Utf16};
inline constexpr Format kCsvUtf8{Codec::Csv, Encoding::Utf8};
inline constexpr Format kAscAnsi{Codec::Asc, Encoding::Ansi};
inline constexpr Format kAscUtf16{Codec::Asc, Encoding::Utf16};
inline constexpr Format kAscUtf8{Codec::Asc, Encoding::Utf8};
inline constexpr Format kPoiAnsi{Codec::Poi, Encoding::Ansi};
inline constexpr Format kPoiUtf16{Codec::Poi, Encoding::Utf16};
inline constexpr Format kPoiUtf8{Codec::Poi, Encoding::Utf8};
inline constexpr Format kTabAnsi{Codec::Tab, Encoding::Ansi};
inline constexpr Format kTabUtf16{Codec::Tab, Encoding::Utf16};
inline constexpr Format kTabUtf8{Codec::Tab, Encoding::Utf8};

// The format index: every format as a number 0..21, in the order of the
// table below: 0 favourites, 1 ov2, 2 phonebook, 3 kml, 4 gpx, 5 gpi, 6..9
// csv, asc, poi, txt in any encoding, 10..21 csv, asc, poi, txt each in ANSI,
// UTF-16 and UTF-8. The file dialogs' filter positions are made from it, so
// its values and their meaning never change.
inline constexpr int kFormatCount = 22;
int format_index(Format format);
std::optional<Format> format_from_index(int index);  // nullopt outside 0..21

using Reader = Status (*)(std::string_view image, ReadContext& ctx, RowSink& sink);
using Writer = Status (*)(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

struct FormatInfo {
    Format format;
    std::string_view name;       // command-line name: "ov2", "csv-utf8", ...
    std::string_view extension;  // file extension written
    int filter_string;           // description in the file dialogs
    Reader reader;               // nullptr: not readable
    Writer writer;               // nullptr: not writable
};

const FormatInfo& format_info(Format format);
const std::vector<FormatInfo>& all_formats();  // in format index order

// The reading format of delimited text (the family in any encoding), else the
// format itself.
Format read_format(Format format);

// The format a file name's extension picks (case-insensitive): ov2, kml, gpx,
// gpi; csv, asc and poi text in any encoding; anything else tab-separated text
// in any encoding.
Format format_for_extension(std::string_view extension);
std::string extension_of(std::string_view path);  // without the dot, as written

// The open dialog's filter position of a format (its reading format's index,
// 0..9), and back; positions outside 0..9 give tab-separated text.
int open_position(Format format);
Format format_from_open_position(int position);
// The save dialog's filter position of a format (1..16; GPI and favourites
// show as OV2, text in any encoding as its family's ANSI entry), and back;
// positions outside 1..16 give OV2.
int save_position(Format format);
Format format_from_save_position(int position);
// The format to write with, given the entry chosen in the save dialog and the
// extension typed: the phonebook entry is kept; ov2/kml/gpx/gpi decide by
// themselves; any other extension picks its delimited family in the chosen
// entry's encoding (ANSI when the entry is not a delimited one in a named
// encoding). A result of gpi means OV2 under the .ov2 extension (gpi_to_ov2
// is then set).
Format save_format(Format chosen, std::string_view extension, bool* gpi_to_ov2 = nullptr);

// The filter lists of the open (9 entries) and save (16 entries) dialogs:
// description string id and pattern.
struct FilterEntry {
    int string_id;
    std::string_view pattern;  // "*.ov2"
};
std::vector<FilterEntry> open_filters();
std::vector<FilterEntry> save_filters();

// Command-line format names: "ov2", "phonebook", "kml", "gpx", "gpi",
// "favourites", "csv", "asc", "poi", "txt" (reading: any encoding; writing:
// UTF-8), and "csv-ansi", "csv-utf16", "csv-utf8" and so on.
std::optional<Format> format_for_name(std::string_view name, bool for_writing);

// Runs the reader or writer of a format. A missing codec gives 14219 (read)
// or 14220 (write).
Status read_image(Format format, std::string_view image, ReadContext& ctx, RowSink& sink);
Status write_rows(Format format, const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
