// The formats the program reads and writes, by format index: one table from
// which the file dialogs' filter lists, the extension rules, the codec
// dispatch and the command line's format names all come.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "formats/codec.h"

namespace orv::formats {

// Format indexes.
inline constexpr int kFavourites = 0;
inline constexpr int kOv2 = 1;
inline constexpr int kPhonebook = 2;
inline constexpr int kKml = 3;
inline constexpr int kGpx = 4;
inline constexpr int kGpi = 5;
inline constexpr int kCsvAny = 6;
inline constexpr int kAscAny = 7;
inline constexpr int kPoiAny = 8;
inline constexpr int kTabAny = 9;
inline constexpr int kCsvAnsi = 10;  // 10..21: csv, asc, poi, txt × ANSI, UTF-16, UTF-8
inline constexpr int kTabUtf8 = 21;
inline constexpr int kFormatCount = 22;

// Text encodings of the delimited formats.
enum class Encoding : int { Ansi = 0, Utf16 = 1, Utf8 = 2 };

using Reader = int (*)(std::string_view image, ReadContext& ctx, RowSink& sink);
using Writer = int (*)(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

struct FormatInfo {
    int index;
    std::string_view name;       // command-line name: "ov2", "csv-utf8", ...
    std::string_view extension;  // file extension written
    int filter_string;           // description in the file dialogs
    Reader reader;               // nullptr: not readable
    Writer writer;               // nullptr: not writable
};

const FormatInfo& format_info(int index);  // index 0..21
const std::vector<FormatInfo>& all_formats();

// Delimited formats 10..21: the family (0 csv, 1 asc, 2 poi, 3 txt) and encoding.
bool is_delimited_output(int index);
Encoding encoding_of(int index);
// The reading index (6..9) of a writing index (10..21), else the index itself.
int read_index(int index);

// The index a file name's extension picks (case-insensitive): ov2 1, kml 3,
// gpx 4, gpi 5, csv 6, asc 7, poi 8, anything else 9.
int index_for_extension(std::string_view extension);
std::string extension_of(std::string_view path);  // without the dot, as written

// The open dialog's filter position of an index, and back.
int open_position(int index);
int index_from_open_position(int position);
// The save dialog's filter position of an index (index 5 shows as position 1),
// and back.
int save_position(int index);
int index_from_save_position(int position);
// The index to write with, given the entry chosen in the save dialog and the
// extension typed: the phonebook entry is kept; ov2/kml/gpx/gpi decide by
// themselves; any other extension picks its delimited family in the chosen
// entry's encoding (ANSI when the entry is not a delimited one). A result of
// gpi means OV2 under the .ov2 extension (gpi_to_ov2 is then set).
int save_index(int chosen_index, std::string_view extension, bool* gpi_to_ov2 = nullptr);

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
std::optional<int> index_for_name(std::string_view name, bool for_writing);

// Runs the reader or writer of an index. A missing codec gives 14219 (read)
// or 14220 (write).
int read_image(int index, std::string_view image, ReadContext& ctx, RowSink& sink);
int write_rows(int index, const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
