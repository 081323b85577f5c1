/*
 * Reads KML placemarks into rows and writes rows back as placemarks. read_kml has the shared XML
 * element reader hand each placemark element to KmlReader::element, which takes the point's
 * coordinates and the name, splits the description into phone and memo, and adds a row to the
 * sink. write_kml fills template pieces 0 to 8 for each row into one buffer that is handed to the
 * sink in large pieces.
 */
#include "formats/kml.h"

#include <algorithm>
#include <memory>
#include <string>

#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/xml_elements.h"
#include "formats/xml_fields.h"
#include "formats/xml_text.h"
#include "table/coord_text.h"

namespace orv::formats {

using namespace xml;

namespace {

// "<br" (any case), optional blanks, an optional '/', then '>': the tag's
// characters become blanks and its '>' a line break.
void replace_line_break_tags(std::u16string& s) {
    // Example: "a<br/>b" matches at i = 1; k stops on '>' at 5, so positions 1 to 4 become blanks
    // and 5 a line break, giving "a    \nb". Setting i = k resumes after the tag.
    for (std::size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] != u'<' || (s[i + 1] != u'b' && s[i + 1] != u'B') ||
            (s[i + 2] != u'r' && s[i + 2] != u'R')) {
            continue;
        }
        std::size_t k = i + 3;
        while (k < s.size() && s[k] == u' ') ++k;
        if (k < s.size() && s[k] == u'/') ++k;
        if (k < s.size() && s[k] == u'>') {
            // The tag is overwritten in place, so the string keeps its length.
            std::fill(s.begin() + static_cast<std::ptrdiff_t>(i),
                      s.begin() + static_cast<std::ptrdiff_t>(k), u' ');
            s[k] = u'\n';
            i = k;
        }
    }
}

class KmlReader final : public ElementReader {
  public:
    KmlReader(RowSink& sink, const table::FieldCleaner& rules, NamelessCount& nameless)
        : sink_(sink), rules_(rules), nameless_(nameless) {}

    // Returns 0 to go on, or a message id that ends the reading; a point without coordinates is
    // damage, but a placemark without a point is not.
    int element(pugi::xml_node pm) override {
        // Lines and polygons have no point: nothing to take.
        const pugi::xml_node point = descendant_element(pm, "point");
        if (!point) return 0;
        const pugi::xml_node coords = descendant_element(point, "coordinates");
        if (!coords) return str::kMsgFileCorrupt;

        decode(trim_xml_space(element_text(child_element(pm, "name"), scratch_, kTextCap)),
               table::kMaxNameChars, name_buf_);
        const std::u16string_view name = rules_.name(name_buf_, name_buf_);
        // An empty name after cleaning gives no row; it is only counted.
        if (name.empty()) {
            nameless_.add();
            return 0;
        }
        // A name the sink drops as a duplicate gives no row either.
        if (sink_.drop_duplicate(name)) return 0;

        table::PoiFields f;
        // "lon,lat[,alt]": the longitude runs to the first comma, the latitude
        // to the next comma or blank.
        const std::string_view c = element_text(coords, scratch_, kTextCap);
        // Example: "13.4, 52.5,0" gives longitude "13.4"; the rest loses its leading blank and the
        // latitude runs to the next comma, "52.5". Without a comma only the longitude is set, and
        // f.lat keeps its default value.
        const std::size_t comma = c.find(',');
        if (comma == std::string_view::npos) {
            f.lon = coord_from(c, table::kAxisLongitude);
        } else {
            f.lon = coord_from(c.substr(0, comma), table::kAxisLongitude);
            std::string_view rest = c.substr(comma + 1);
            while (!rest.empty() && is_xml_space(rest.front())) rest.remove_prefix(1);
            // With no comma or blank after it, npos makes substr take the rest.
            const std::size_t end = rest.find_first_of(", \t\r\n");
            f.lat = coord_from(rest.substr(0, end), table::kAxisLatitude);
        }

        // The buffers are reused from placemark to placemark, so a placemark without a description
        // must not keep the previous texts.
        phone_buf_.clear();
        memo_buf_.clear();
        if (const pugi::xml_node desc = child_element(pm, "description")) {
            split_description(element_text(desc, scratch_, kTextCap, kBreakAsLf | kDecodeCdata),
                              phone_buf_, memo_buf_);
            settle_phone(phone_buf_, memo_buf_, true, rules_);
        }
        sink_.add(name, rules_.phone(phone_buf_, phone_buf_), rules_.memo(memo_buf_, memo_buf_),
                  f.lon, f.lat);
        return 0;
    }

  private:
    // The first line of a description is the phone, the rest the memo. A
    // description that starts with a line break and has a second one holds the
    // phone on its second line. Without any line break it is all phone.
    void split_description(std::string_view text, std::u16string& phone, std::u16string& memo) {
        std::u16string& d = desc_buf_;
        // Line break elements are already turned into line breaks by element_text; tags spelled as
        // text (as in decoded CDATA) are handled here, after the cut to kMaxDescriptionChars
        // units.
        decode(text, kMaxDescriptionChars, d);
        replace_line_break_tags(d);
        const std::size_t lf = d.find(u'\n');
        if (lf == std::u16string::npos) {
            phone = d;
            return;
        }
        // Example: "\n555\nnotes" gives phone "555" and memo "notes"; "\n555" alone gives an empty
        // phone and memo "555".
        if (lf == 0) {
            const std::size_t lf2 = d.find(u'\n', 1);
            if (lf2 != std::u16string::npos) {
                phone = d.substr(1, lf2 - 1);
                memo = d.substr(lf2 + 1);
                return;
            }
        }
        phone = d.substr(0, lf);
        memo = d.substr(lf + 1);
    }

    RowSink& sink_;
    const table::FieldCleaner rules_;
    NamelessCount& nameless_;
    std::string scratch_;
    std::u16string name_buf_, phone_buf_, memo_buf_, desc_buf_;
};

}  // namespace

Status read_kml(std::string_view image, ReadContext& ctx, RowSink& sink) {
    return read_elements_with<KmlReader>(image, "placemark", ctx, sink);
}

Status write_kml(const RowList& rows, WriteContext& ctx, base::ByteSink& sink) {
    Output out(sink);
    std::string& b = out.buf();
    if (ctx.write_head) b.append(strings::text(str::kKmlHeader));
    const Template row(str::kKmlPlacemark);
    const std::string& open = strings::text(str::kKmlTagDescription);
    const std::string& close = strings::text(str::kKmlTagDescriptionEnd);
    const std::uint64_t total = rows.size();
    std::uint64_t done = 0;
    for (const table::PoiFields* f : rows) {
        ++done;
        // Skipped rows still count toward progress, so done reaches total.
        if (!writable(*f)) {
            ++ctx.left_out;
            report(ctx, done, total);
            continue;
        }
        const std::u16string_view phone = f->text.phone();
        const std::u16string_view memo = f->text.memo();
        // The description tags are written only when there is a phone or a memo to put in them.
        const bool described = !phone.empty() || !memo.empty();
        b.append(row.piece(0));
        append_escaped(b, f->text.name(), table::kMaxNameChars);
        b.append(row.piece(1));
        if (described) b.append(open);
        b.append(row.piece(2));
        append_escaped(b, phone, table::kMaxPhoneChars);
        b.append(row.piece(3));
        // The line break parts phone from memo, matching the split on reading.
        if (!memo.empty()) b += '\n';
        b.append(row.piece(4));
        append_escaped(b, memo, table::kMaxMemoChars);
        b.append(row.piece(5));
        if (described) b.append(close);
        b.append(row.piece(6));
        append_degrees(b, f->lon);
        b.append(row.piece(7));
        append_degrees(b, f->lat);
        b.append(row.piece(8));
        // The first failed write stops the writing.
        if (!out.maybe_flush()) return Status::message(str::kMsgDiskError);
        report(ctx, done, total);
    }
    if (ctx.write_tail) b.append(strings::text(str::kKmlTrailer));
    return out.flush() ? Status() : Status::message(str::kMsgDiskError);
}

}  // namespace orv::formats
