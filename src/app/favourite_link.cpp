/*
 * Builds the Add Favorite link. encode_name percent-encodes a POI name byte by byte in UTF-8, and
 * favourite_link fills the URL format string with the latitude first, then the longitude, then the
 * encoded name.
 */
#include "app/favourite_link.h"

#include "app/app_state.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "table/coord_text.h"

namespace orv::app {

namespace {

std::string encode_name(std::u16string_view name) {
    std::u16string cleaned(name);
    for (char16_t& c : cleaned) {
        // These are turned into blanks rather than escaped, so they can never read as an escape or
        // a parameter separator; each blank then becomes %20.
        if (c == u'%' || c == u'&') c = u' ';
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : base::utf16_to_utf8(cleaned)) {
        // "#" too: it would end the URL's own part.
        if (b == ' ' || b == '#' || b >= 0x80 || b < 0x20) {
            out += '%';
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
        } else {
            out += static_cast<char>(b);
        }
    }
    return out;
}

}  // namespace

std::string favourite_link(std::u16string_view name, std::int32_t lon, std::int32_t lat) {
    const std::string lat_text = table::plain_decimal8(lat);
    const std::string lon_text = table::plain_decimal8(lon);
    const std::string encoded = encode_name(name);
    return strings::format(str::kTomTomHomeFavoriteUrl, {lat_text, lon_text, encoded});
}

std::string favourite_link(const AppState& app) {
    const auto& t = app.table();
    const int first = t.first_selected();
    // The two checks run in order: no selection or a first selected row without coordinates each
    // give an empty string.
    if (first < 0) return {};
    const table::PoiRow& row = t.row(first);
    if (!row.has_coords()) return {};
    return favourite_link(row.name(), row.fields.lon, row.fields.lat);
}

}  // namespace orv::app
