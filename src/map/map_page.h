// The map page: a small HTML file that loads our map application
// (resources/map/orvane-map.js over Leaflet) with the display options as
// page variables, and the markers handed over as data in a script file
// beside it. The page talks to the host through two script functions,
// PutGoogleMaps and GetGoogleMaps (see resources/map/orvane-map.js).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/status.h"
#include "table/document.h"

namespace orv::map {

struct PageOptions {
    // The table's display options.
    bool lng_first = false, dms = false, compass = false, metric = true;
    bool speed_cameras = false;  // the table kind is a speed-camera list
    bool favourites = false;     // the document is the device's favourites list (no memo)
    // The three map options of the preferences.
    bool use_cookie = false, update_memo = false, flash_route = false;
    int region = 0;  // "Google Maps Lang" 0..8 (map::map_region)
    // The table's font and text colour, for the info window.
    bool font_italic = false;
    int font_weight = 400;
    int font_px = 13;  // see info_font_px
    std::string font_face;
    std::uint32_t text_colour = 0;  // 0x00BBGGRR
    std::string assets_url;         // file URL of the assets folder, ending in "/"
    std::string tile_url, tile_attribution;  // empty tile_url: no tiles
    int geocoder = 0;  // 0 Nominatim, 1 the Google-compatible XML service
    std::string geocoder_base, geocoder_key;
    std::string title;  // the ready text: string 14290 in the current language
};

struct PageResult {
    base::Status status;        // writing failed: the status to report (message 14221)
    int first_marker_row = -1;  // the first of `rows` that got a marker (-1: none)
    int markers = 0;
};

// The info window's font size in pixels from a font height in the manner of
// a logical font: a negative height is the character height in pixels, 0 is
// the default 13, a positive height is in points at 96 dots per inch.
int info_font_px(int font_height);

// The file holding the marker data of a page: the page's path + ".js".
std::filesystem::path marker_data_path(const std::filesystem::path& page_path);

// Appends `text` as a double-quoted JavaScript string literal that is also
// safe inside an HTML script element and in JSON: quotes, backslash, '<',
// '>', '&', control characters, U+2028/U+2029 and unpaired surrogates are
// written as escapes; everything else as UTF-8.
void append_js_string(std::string& out, std::u16string_view text);
void append_js_string(std::string& out, std::string_view utf8);

// The "%.5f" text of a coordinate in 1/100000 degree (the table's plain
// decimal form), appended; kNoCoord appends nothing.
void append_plain_decimal(std::string& out, std::int32_t units);

// The page's HTML with the options as page variables; `data_src` is the
// address of the marker data file relative to the page.
std::string page_html(const PageOptions& options, std::string_view data_src);

// Writes the page to `page_path` and its marker data to
// marker_data_path(page_path), each through a temporary file renamed into
// place. `rows` are row indexes of `doc` in table order; a row gets a marker
// when both its longitude and latitude cells are non-empty.
PageResult write_map_page(const std::filesystem::path& page_path, const table::Document& doc,
                          std::span<const int> rows, const PageOptions& options);

}  // namespace orv::map
