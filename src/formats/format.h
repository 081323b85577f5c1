// The identity of a file format: which codec reads and writes it and, for
// delimited text, in which encoding. The file dialogs' positions and the
// format index 0..21 (format_registry.h) are the only places a format is a
// number.
#pragma once

#include <cstdint>
#include <iosfwd>

namespace orv::formats {

enum class Codec : std::uint8_t {
    Favourites,  // the favourites list (MapSettings.cfg); read only
    Ov2,
    Phonebook,
    Kml,
    Gpx,
    Gpi,  // read only
    Csv,  // comma-separated text in three flavours: csv, asc, poi
    Asc,
    Poi,
    Tab,  // tab-separated text (.txt)
};

// Text encodings of the delimited formats. Any: the encoding is not chosen
// (a delimited file is read in whichever one its bytes show and written as
// UTF-8); every format that is not delimited text has Any.
enum class Encoding : std::uint8_t { Ansi, Utf16, Utf8, Any };

struct Format {
    Codec codec = Codec::Ov2;
    Encoding encoding = Encoding::Any;

    // Comma- or tab-separated text (in any encoding, or a named one).
    constexpr bool delimited() const { return codec >= Codec::Csv; }
    // Delimited text in a named encoding: what the writers of text take.
    constexpr bool delimited_output() const { return delimited() && encoding != Encoding::Any; }
    friend constexpr bool operator==(Format, Format) = default;
};

// Its command-line name ("ov2", "csv-utf8"), for test messages.
std::ostream& operator<<(std::ostream& out, Format format);

// Named formats: format_registry.h.

}  // namespace orv::formats
