#include "formats/format_registry.h"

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
        {10, "csv-ansi", "csv", str::kFilterCsvAnsi, read_comma, write_comma},
        {11, "csv-utf16", "csv", str::kFilterCsvUnicode, read_comma, write_comma},
        {12, "csv-utf8", "csv", str::kFilterCsvUtf8, read_comma, write_comma},
        {13, "asc-ansi", "asc", str::kFilterAscAnsi, read_comma, write_comma},
        {14, "asc-utf16", "asc", str::kFilterAscUnicode, read_comma, write_comma},
        {15, "asc-utf8", "asc", str::kFilterAscUtf8, read_comma, write_comma},
        {16, "poi-ansi", "poi", str::kFilterPoiAnsi, read_comma, write_comma},
        {17, "poi-utf16", "poi", str::kFilterPoiUnicode, read_comma, write_comma},
        {18, "poi-utf8", "poi", str::kFilterPoiUtf8, read_comma, write_comma},
        {19, "txt-ansi", "txt", str::kFilterTxtAnsi, read_tab, write_tab},
        {20, "txt-utf16", "txt", str::kFilterTxtUnicode, read_tab, write_tab},
        {21, "txt-utf8", "txt", str::kFilterTxtUtf8, read_tab, write_tab},
    };
    return formats;
}

}  // namespace

const std::vector<FormatInfo>& all_formats() { return table(); }

const FormatInfo& format_info(int index) {
    if (index < 0 || index >= kFormatCount) index = kTabAny;
    return table()[static_cast<std::size_t>(index)];
}

bool is_delimited_output(int index) { return index >= kCsvAnsi && index <= kTabUtf8; }

Encoding encoding_of(int index) {
    return is_delimited_output(index) ? static_cast<Encoding>((index - kCsvAnsi) % 3) : Encoding::Ansi;
}

int read_index(int index) {
    return is_delimited_output(index) ? (index - kCsvAnsi) / 3 + kCsvAny : index;
}

std::string extension_of(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
    return std::string(path.substr(dot + 1));
}

int index_for_extension(std::string_view ext) {
    using base::iequals;
    if (base::iequals(ext, "ov2")) return kOv2;
    if (base::iequals(ext, "kml")) return kKml;
    if (base::iequals(ext, "gpx")) return kGpx;
    if (base::iequals(ext, "gpi")) return kGpi;
    if (base::iequals(ext, "csv")) return kCsvAny;
    if (base::iequals(ext, "asc")) return kAscAny;
    if (base::iequals(ext, "poi")) return kPoiAny;
    return kTabAny;
}

int open_position(int index) { return index > kTabAny ? (index - kCsvAnsi) / 3 + kCsvAny : index; }

int index_from_open_position(int position) { return position; }

int save_position(int index) {
    if (index == kGpi || index <= 0) return 1;
    if (index <= kGpx) return index;
    // A delimited file read in any encoding shows its family's ANSI entry.
    if (index <= kTabAny) return (index - kCsvAny) * 3 + 5;
    return index - 5;
}

int index_from_save_position(int position) { return position <= 4 ? position : position + 5; }

int save_index(int chosen_index, std::string_view ext, bool* gpi_to_ov2) {
    if (gpi_to_ov2) *gpi_to_ov2 = false;
    if (chosen_index == kPhonebook) return kPhonebook;
    const int by_ext = index_for_extension(ext);
    int index;
    if (by_ext >= kOv2 && by_ext <= kGpi) {
        index = by_ext;
    } else {
        // k counts the extension table from 0 (csv 4, asc 5, poi 6, other 7).
        const int k = by_ext - kCsvAny + 4;
        const int e = is_delimited_output(chosen_index) ? static_cast<int>(encoding_of(chosen_index)) : 0;
        index = 3 * k - 2 + e;
    }
    if (index == kGpi) {
        if (gpi_to_ov2) *gpi_to_ov2 = true;
        index = kOv2;
    }
    return index;
}

std::vector<FilterEntry> open_filters() {
    static const std::string_view patterns[] = {"*.ov2", "*.txt", "*.kml", "*.gpx", "*.gpi",
                                                 "*.csv", "*.asc", "*.poi", "*.txt"};
    std::vector<FilterEntry> out;
    for (int i = kOv2; i <= kTabAny; ++i) out.push_back({format_info(i).filter_string, patterns[i - 1]});
    return out;
}

std::vector<FilterEntry> save_filters() {
    std::vector<FilterEntry> out;
    for (int pos = 1; pos <= 16; ++pos) {
        const FormatInfo& f = format_info(index_from_save_position(pos));
        static const std::string_view patterns[] = {"*.ov2", "*.txt", "*.kml", "*.gpx",
                                                     "*.csv", "*.asc", "*.poi", "*.txt"};
        const int family = pos <= 4 ? pos - 1 : 4 + (pos - 5) / 3;
        out.push_back({f.filter_string, patterns[family]});
    }
    return out;
}

std::optional<int> index_for_name(std::string_view name, bool for_writing) {
    if (base::iequals(name, "mapsettings") || base::iequals(name, "cfg")) name = "favourites";
    for (const FormatInfo& f : table()) {
        if (!base::iequals(f.name, name)) continue;
        if (!for_writing) return f.reader ? std::optional<int>(f.index) : std::nullopt;
        if (f.writer) return f.index;
        // A delimited family without an encoding writes UTF-8.
        if (f.index >= kCsvAny && f.index <= kTabAny) return (f.index - kCsvAny) * 3 + kCsvAnsi + 2;
        return std::nullopt;
    }
    return std::nullopt;
}

int read_image(int index, std::string_view image, ReadContext& ctx, RowSink& sink) {
    const FormatInfo& f = format_info(index);
    if (!f.reader) return str::kMsgFileUnreadable;
    return f.reader(image, ctx, sink);
}

int write_rows(int index, const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const FormatInfo& f = format_info(index);
    if (!f.writer) return str::kMsgCannotSaveFile;
    return f.writer(rows, ctx, out);
}

}  // namespace orv::formats
