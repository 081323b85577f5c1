/*
 * Writes the map pane's two files: a marker data script, which is one JavaScript array built from
 * table rows, and an HTML page that loads Leaflet, that data and the map scripts. write_map_page
 * writes the data first and writes the page only when that succeeded, both through
 * base::write_file_atomic. page_html turns PageOptions and the region into global var statements
 * for the page's scripts. Every text placed in the page goes through append_html,
 * append_css_string or append_js_string, so it cannot end its literal or element. The two
 * JavaScript string writers share one table of the ASCII characters that need an escape.
 */
#include "map/map_page.h"

#include <array>
#include <chrono>
#include <cstdio>

#include "base/file_io.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "formats/xml_fields.h"
#include "map/map_region.h"
#include "net/http_client.h"

namespace orv::map {
namespace {

// What each ASCII character becomes inside a string literal: 0 itself,
// otherwise it is written as an escape.
constexpr std::array<bool, 128> make_escaped() {
    // Marks control characters, DEL, the two quotes, backslash and the markup characters; every
    // other ASCII character is written as it is. Escaping <, > and & keeps a text such as
    // "</script>" from closing the script element around the string.
    std::array<bool, 128> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    t[0x7F] = true;
    for (char c : {'"', '\'', '\\', '<', '>', '&'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}
constexpr std::array<bool, 128> kEscaped = make_escaped();

constexpr char kHex[] = "0123456789abcdef";

void put_u_escape(std::string& out, unsigned unit) {
    const char esc[6] = {'\\', 'u', kHex[(unit >> 12) & 15], kHex[(unit >> 8) & 15],
                         kHex[(unit >> 4) & 15], kHex[unit & 15]};
    out.append(esc, 6);
}

void put_ascii_escape(std::string& out, char c) {
    switch (c) {
        case '"': out.append("\\\""); return;
        case '\\': out.append("\\\\"); return;
        case '\n': out.append("\\n"); return;
        case '\r': out.append("\\r"); return;
        case '\t': out.append("\\t"); return;
        default: put_u_escape(out, static_cast<unsigned char>(c));
    }
}

// One character of UTF-16 (n = 1, or 2 for a surrogate pair) as UTF-8.
void put_utf8(std::string& out, const char16_t* c, std::size_t n) {
    // The buffer holds more than the four bytes that a surrogate pair needs in UTF-8.
    char buf[3 * 2 + 8];
    out.append(buf, base::write_utf8(c, n, buf));
}

const char* bool_text(bool b) { return b ? "true" : "false"; }

// Three overloads, so each option is written as a JavaScript boolean, string or integer literal in
// a global var statement.
void put_var(std::string& out, const char* name, bool value) {
    out.append("var ").append(name).append(" = ").append(bool_text(value)).append(";\n");
}
void put_var(std::string& out, const char* name, std::string_view utf8) {
    out.append("var ").append(name).append(" = ");
    append_js_string(out, utf8);
    out.append(";\n");
}
void put_var(std::string& out, const char* name, int value) {
    out.append("var ").append(name).append(" = ").append(std::to_string(value)).append(";\n");
}

// Text for an HTML attribute value in double quotes or element content.
void append_html(std::string& out, std::string_view s) {
    for (char c : s) {
        switch (c) {
            case '&': out.append("&amp;"); break;
            case '<': out.append("&lt;"); break;
            case '>': out.append("&gt;"); break;
            case '"': out.append("&quot;"); break;
            // The single quote is escaped too, so the same text also holds inside a single-quoted
            // attribute.
            case '\'': out.append("&#39;"); break;
            default: out.push_back(c);
        }
    }
}

// A font family name as a quoted CSS string: quotes, backslash, markup
// characters and control characters become CSS escapes.
void append_css_string(std::string& out, std::string_view s) {
    out.push_back('"');
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes at 0x80 and above pass unchanged, so a UTF-8 face name keeps its characters. A CSS
        // escape is hex digits ended by a space: '"' (0x22) becomes "\22 " and a tab becomes "\9
        // ". The space keeps a following letter that is a hex digit from joining the escape.
        if (u < 0x20 || u == 0x7F || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
            out.push_back('\\');
            if (u >= 16) out.push_back(kHex[u >> 4]);
            out.push_back(kHex[u & 15]);
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    out.push_back('"');
}

// The rule for the info window: style, weight, size and face, and the
// table's text colour as #rrggbb.
void append_font_rule(std::string& out, const PageOptions& o) {
    out.append("#InfoWnd, .InfoWnd, #IqrDirInfo { font: ");
    out.append(o.font_italic ? "italic " : "normal ");
    out.append(std::to_string(o.font_weight)).append(" ");
    out.append(std::to_string(o.font_px)).append("px ");
    // Without a face only the generic family is written; with one, sans-serif follows it as the
    // fallback.
    if (o.font_face.empty()) {
        out.append("sans-serif");
    } else {
        append_css_string(out, o.font_face);
        out.append(", sans-serif");
    }
    const std::uint32_t c = o.text_colour;
    // The low byte is written first, as red, so 0x00336699 gives #996633.
    const unsigned channels[3] = {c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF};
    out.append("; color: #");
    for (unsigned v : channels) {
        out.push_back(kHex[v >> 4]);
        out.push_back(kHex[v & 15]);
    }
    out.append("; }\n");
}

// The marker data: one array, five entries per marker (name, longitude,
// latitude, phone, memo), the coordinates as numbers in plain decimal.
base::Status write_marker_data(const std::filesystem::path& path, const table::PoiTable& table,
                               std::span<const int> rows, PageResult& result) {
    const auto written = base::write_file_atomic(path, [&](base::ByteSink& sink) {
        std::string buf;
        // The text is built in a buffer and handed to the sink each time it passes 1 MiB, so a
        // large table is never held as one string.
        constexpr std::size_t kFlushAt = 1 << 20;
        buf.reserve(kFlushAt + 4096);
        buf.append("var e_aPoi = [\n");
        bool first = true;
        for (int r : rows) {
            // Row indices outside the table and rows whose has_coords is false are skipped, so the
            // marker count and the first marker row count only the rows actually written.
            if (r < 0 || r >= table.size()) continue;
            const table::PoiRow& row = table.row(r);
            if (!row.has_coords()) continue;
            // While first_marker_row is still negative, the first row written sets it.
            if (result.first_marker_row < 0) result.first_marker_row = r;
            ++result.markers;
            // The separator goes before every entry but the first, so the array has no trailing
            // comma.
            if (!first) buf.append(",\n");
            first = false;
            append_js_string(buf, row.name());
            buf.push_back(',');
            append_plain_decimal(buf, row.fields.lon);
            buf.push_back(',');
            append_plain_decimal(buf, row.fields.lat);
            buf.push_back(',');
            append_js_string(buf, row.phone());
            buf.push_back(',');
            append_js_string(buf, row.memo());
            if (buf.size() >= kFlushAt) {
                // A failed write ends the lambda with the disk-error id, which write_file_atomic
                // reports in written.message.
                if (!sink.write(buf)) return str::kMsgDiskError;
                buf.clear();
            }
        }
        buf.append("\n];\n");
        return sink.write(buf) ? 0 : str::kMsgDiskError;
    });
    // Any nonzero message becomes the disk-error status; the marker counts already set in result
    // stay as counted.
    if (written.message != 0) return base::Status::message(str::kMsgDiskError);
    return {};
}

}  // namespace

int info_font_px(int font_height) {
    // A negative height is used as a pixel size as it is, and zero gives 13 px. A positive height
    // is scaled by 96/72 with integer division, so 9 gives 12 and 10 gives 13.
    if (font_height < 0) return -font_height;
    if (font_height == 0) return 13;
    return font_height * 96 / 72;
}

std::filesystem::path marker_data_path(const std::filesystem::path& page_path) {
    std::filesystem::path p = page_path;
    // The suffix is added to the whole file name, so "map.html" gets "map.html.js" beside it.
    p += ".js";
    return p;
}

void append_js_string(std::string& out, std::u16string_view text) {
    out.push_back('"');
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = text[i];
        // ASCII goes through the escape table. Other characters outside the surrogate range are
        // written as UTF-8, except U+2028 and U+2029, which end lines in older JavaScript string
        // literals and so are escaped.
        if (c < 0x80) {
            if (!kEscaped[c]) {
                out.push_back(static_cast<char>(c));
            } else {
                put_ascii_escape(out, static_cast<char>(c));
            }
        } else if (c < 0xD800 || c > 0xDFFF) {
            if (c == 0x2028 || c == 0x2029) {
                put_u_escape(out, c);
            } else {
                put_utf8(out, &text[i], 1);
            }
        } else if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one forms one character, written as four UTF-8
            // bytes, and the index skips the low half.
            put_utf8(out, &text[i], 2);
            ++i;
        } else {
            // An unpaired surrogate cannot be written in UTF-8; the escape
            // keeps the same string value.
            put_u_escape(out, c);
        }
    }
    out.push_back('"');
}

void append_js_string(std::string& out, std::string_view utf8) {
    // Settings and string-table texts are UTF-8; only ASCII characters and
    // the two line separators need escapes, the other bytes pass as they are.
    out.push_back('"');
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            if (!kEscaped[b]) {
                out.push_back(static_cast<char>(b));
            } else {
                put_ascii_escape(out, static_cast<char>(b));
            }
        } else if (b == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
            put_u_escape(out, 0x2028 + (static_cast<unsigned char>(utf8[i + 2]) & 1));
            i += 2;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    out.push_back('"');
}

void append_plain_decimal(std::string& out, std::int32_t units) {
    // The no-coordinate value writes nothing at all.
    if (units == table::kNoCoord) return;
    formats::xml::append_degrees(out, units);
}

std::string page_html(const PageOptions& o, std::string_view data_src) {
    const MapRegion& region = map_region(o.region);
    // The language name always comes from the English string table, so the lang attribute and
    // e_szGoogleLang do not follow the interface language.
    const std::string& lang = strings::text(strings::Language::En, region.language_id);
    std::string out;
    out.reserve(4096);
    out.append("<!DOCTYPE html>\n<html lang=\"");
    append_html(out, lang);
    out.append("\">\n<head>\n<meta charset=\"utf-8\">\n<title>");
    append_html(out, o.title);
    out.append("</title>\n");
    // The cluster icons take markercluster's look (MarkerCluster.Default.css).
    for (const char* css : {"leaflet.css", "MarkerCluster.Default.css", "orvane-map.css"}) {
        out.append("<link rel=\"stylesheet\" href=\"");
        append_html(out, o.assets_url);
        // The file name is appended straight to the assets URL, so that URL must end with its own
        // separator; the same holds for the scripts below.
        out.append(css).append("\">\n");
    }
    out.append("<style>\nhtml, body, #Map { margin: 0; padding: 0; width: 100%; height: 100%; "
               "font: 12px Arial, sans-serif; overflow: hidden; }\n");
    append_font_rule(out, o);
    out.append("</style>\n<script>\n");
    put_var(out, "e_szMarkerImgUrl", o.assets_url);
    put_var(out, "e_bLngFirst", o.lng_first);
    put_var(out, "e_bDmsFormat", o.dms);
    put_var(out, "e_bCompassDir", o.compass);
    put_var(out, "e_bMetricUnit", o.metric);
    put_var(out, "e_bSafetyCamera", o.speed_cameras);
    put_var(out, "e_bRichPoiFile", o.favourites);
    put_var(out, "e_bUseCookie", o.use_cookie);
    put_var(out, "e_bUpdateMemo", o.update_memo);
    put_var(out, "e_bFlashRoute", o.flash_route);
    put_var(out, "e_szGoogleLang", lang);
    char view[96];
    // The region's first view holds the latitude and longitude with five decimals and then the
    // zoom level, e.g. [23.50000, 121.00000, 8].
    std::snprintf(view, sizeof view, "var e_aFirstView = [%.5f, %.5f, %d];\n", region.latitude,
                  region.longitude, region.zoom);
    out.append(view);
    put_var(out, "e_szTileUrl", o.tile_url);
    put_var(out, "e_szTileAttribution", o.tile_attribution);
    put_var(out, "e_iGeocoder", o.geocoder);
    put_var(out, "e_szGeocoderBase", o.geocoder_base);
    put_var(out, "e_szGeocoderKey", o.geocoder_key);
    put_var(out, "e_szTitle", o.title);
    put_var(out, "e_szTerminate", strings::text(strings::Language::En, str::kMapTerminate));
    // A new marker's proposed texts, as the table names a new row: the
    // name's words before the time ("新景點 %u/%u ..."), and in a
    // speed-camera list the camera name and the fixed camera kind.
    const std::string& new_name = strings::text(str::kNewPoiName);
    // When the name has no " %", find gives npos and substr keeps the whole name.
    put_var(out, "e_szNewPoi", std::string_view(new_name).substr(0, new_name.find(" %")));
    put_var(out, "e_szSpeedCamera", strings::text(str::kSpeedCameraName));
    put_var(out, "e_szFixedCamera", strings::text(str::kCameraFixed));
    out.append("</script>\n");
    // The base and the name are each escaped for the attribute. The data script gets an empty
    // base, so its name is resolved relative to the page.
    const auto script = [&](std::string_view base, std::string_view name) {
        out.append("<script src=\"");
        append_html(out, base);
        append_html(out, name);
        out.append("\"></script>\n");
    };
    script(o.assets_url, "leaflet.js");
    // The data loads after leaflet.js and before the marker and map scripts.
    script("", data_src);
    script(o.assets_url, "orvane-markers.js");
    // Loaded last, so the inline check after it sees whether this script defined GetGoogleMaps. If
    // not, the fallback returns e_szTerminate on the first call and an empty string on every later
    // one, and PutGoogleMaps always returns 0.
    script(o.assets_url, "orvane-map.js");
    // Without the application script the host still hears that the map
    // cannot be shown, and the pane closes.
    out.append("</head>\n<body>\n<div id=\"Map\"></div>\n<script>\n"
               "if (typeof GetGoogleMaps !== 'function') {\n"
               "  var e_aFallback = [e_szTerminate];\n"
               "  window.GetGoogleMaps = function () { return e_aFallback.shift() || ''; };\n"
               "  window.PutGoogleMaps = function () { return 0; };\n"
               "}\n</script>\n</body>\n</html>\n");
    return out;
}

PageResult write_map_page(const std::filesystem::path& page_path, const table::Document& doc,
                          std::span<const int> rows, const PageOptions& options) {
    PageResult result;
    const std::filesystem::path data_path = marker_data_path(page_path);
    result.status = write_marker_data(data_path, doc.table(), rows, result);
    // When the data file fails, no page is written and the status tells why.
    if (!result.status.ok()) return result;
    // The query changes with every page, so that the engine never reuses
    // the data of an earlier page under the same name.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    // The file name is percent-encoded so that a space or "#" in it stays part of the script URL.
    // The page and the data share one directory, so the bare name is enough.
    const std::string data_src = net::percent_encode(data_path.filename().string()) + "?v=" +
                                 std::to_string(stamp);
    const std::string html = page_html(options, data_src);
    const auto written = base::write_file_atomic(
        page_path, [&](base::ByteSink& sink) { return sink.write(html) ? 0 : str::kMsgDiskError; });
    // A page that fails to write still leaves the marker data file written and the marker counts
    // in result.
    if (written.message != 0) result.status = base::Status::message(str::kMsgDiskError);
    return result;
}

}  // namespace orv::map
