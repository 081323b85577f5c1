#include "formats/gpx.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_scan.h"
#include "formats/xml_elements.h"
#include "formats/xml_fields.h"
#include "formats/xml_text.h"
#include "table/coord_text.h"

namespace orv::formats {

using namespace xml;

namespace {

// ---------------------------------------------------------------------------
// The plain shape

// A waypoint in its most common shape, read straight from the markup: a
// start tag of plain attributes (no references, no control characters) and
// child elements without attributes that hold plain text only (no markup,
// references, CDATA or carriage returns), apart by white space. The views
// are what the XML parser would give.
struct PlainWaypoint {
    std::optional<std::string_view> lat, lon;  // the first such attributes
    std::string_view name, cmt, desc;          // texts of the first such children
    std::size_t end = 0;                       // just past the element
};

// Byte classes for reading plain markup: the characters of names.
struct MarkupClasses {
    std::array<bool, 256> name{};  // ASCII name characters
    MarkupClasses() {
        for (int c = 0; c < 256; ++c) {
            name[c] = base::is_ascii_alnum(static_cast<char>(c)) || c == '_' || c == '-' ||
                      c == '.' || c == ':';
        }
    }
};
const MarkupClasses kMarkup;

using base::scan::plain_run_end;

// Markup read in the plain shape: each step moves `k` on, and answers false
// where the markup is not of that shape.
class PlainMarkup {
  public:
    explicit PlainMarkup(std::string_view s) : s_(s), n_(s.size()) {}

    // Whether the element starting at `at` has the plain shape; fills p.
    bool waypoint(std::size_t at, PlainWaypoint& p) {
        k_ = name_end(at + 1);
        const std::string_view tag = s_.substr(at + 1, k_ - at - 1);
        if (tag.empty() || k_ >= n_) return false;
        bool closed = false;
        if (!attributes(p, closed)) return false;
        if (closed) return true;
        return children(tag, p);
    }

  private:
    std::size_t name_end(std::size_t k) const {
        while (k < n_ && kMarkup.name[static_cast<unsigned char>(s_[k])]) ++k;
        return k;
    }
    // Whether `name` stands at k.
    bool at_name(std::size_t k, std::string_view name) const {
        if (k + name.size() > n_) return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (s_[k + i] != name[i]) return false;
        }
        return true;
    }
    void skip_space() {
        while (k_ < n_ && is_xml_space(s_[k_])) ++k_;
    }

    // The attributes of the start tag, to just past its '>' (or past "/>",
    // the element then being `closed`): blank, name, '=', a quoted value.
    bool attributes(PlainWaypoint& p, bool& closed) {
        for (;;) {
            const std::size_t blank = k_;
            skip_space();
            if (k_ >= n_) return false;
            if (s_[k_] == '>') {
                ++k_;
                return true;
            }
            if (s_[k_] == '/') {
                if (k_ + 1 >= n_ || s_[k_ + 1] != '>') return false;
                p.end = k_ + 2;
                closed = true;
                return true;
            }
            if (k_ == blank) return false;
            const std::size_t a = k_;
            k_ = name_end(k_);
            if (k_ == a || k_ + 1 >= n_ || s_[k_] != '=' ||
                (s_[k_ + 1] != '"' && s_[k_ + 1] != '\'')) {
                return false;
            }
            const std::string_view attr = s_.substr(a, k_ - a);
            const char quote = s_[k_ + 1];
            const std::size_t v = k_ + 2;
            k_ = plain_run_end(s_, v, quote, false);
            if (k_ == std::string_view::npos) return false;
            const std::string_view value = s_.substr(v, k_ - v);
            ++k_;
            if (!p.lat && local_is(attr, "lat")) p.lat = value;
            if (!p.lon && local_is(attr, "lon")) p.lon = value;
        }
    }

    // The children, apart by white space, up to the end tag named `tag`.
    bool children(std::string_view tag, PlainWaypoint& p) {
        bool have_name = false, have_cmt = false, have_desc = false;
        for (;;) {
            skip_space();
            if (k_ + 1 >= n_ || s_[k_] != '<') return false;
            if (s_[k_ + 1] == '/') return end_tag(tag, p);
            std::string_view child, value;
            if (!child_element(child, value)) return false;
            if (!have_name && local_is(child, "name")) {
                have_name = true;
                p.name = value;
            } else if (!have_cmt && local_is(child, "cmt")) {
                have_cmt = true;
                p.cmt = value;
            } else if (!have_desc && local_is(child, "desc")) {
                have_desc = true;
                p.desc = value;
            }
        }
    }

    // A child at its '<': "<name/>" or "<name>plain text</name>".
    bool child_element(std::string_view& child, std::string_view& value) {
        const std::size_t c = k_ + 1;
        k_ = name_end(c);
        child = s_.substr(c, k_ - c);
        if (child.empty()) return false;
        skip_space();
        if (k_ >= n_) return false;
        if (s_[k_] == '/') {
            if (k_ + 1 >= n_ || s_[k_ + 1] != '>') return false;
            k_ += 2;
            return true;
        }
        if (s_[k_] != '>') return false;
        const std::size_t t = ++k_;
        k_ = plain_run_end(s_, k_, '<', true);
        if (k_ == std::string_view::npos) return false;
        value = s_.substr(t, k_ - t);
        if (k_ + 1 >= n_ || s_[k_ + 1] != '/' || !at_name(k_ + 2, child)) return false;
        k_ += 2 + child.size();
        skip_space();
        if (k_ >= n_ || s_[k_] != '>') return false;
        ++k_;
        return true;
    }

    // The end tag at k ("</"), which must close `tag`.
    bool end_tag(std::string_view tag, PlainWaypoint& p) {
        const std::size_t e = k_ + 2;
        if (!at_name(e, tag)) return false;
        k_ = e + tag.size();
        skip_space();
        if (k_ >= n_ || s_[k_] != '>') return false;
        p.end = k_ + 1;
        return true;
    }

    std::string_view s_;
    std::size_t n_;
    std::size_t k_ = 0;
};

// ---------------------------------------------------------------------------
// Reading

class GpxReader final : public ElementReader {
  public:
    GpxReader(RowSink& sink, const table::FieldCleaner& rules, NamelessCount& nameless)
        : sink_(sink), rules_(rules), nameless_(nameless) {}

    int element(pugi::xml_node wpt) override {
        std::optional<std::string_view> lat, lon;
        for (pugi::xml_attribute a = wpt.first_attribute(); a; a = a.next_attribute()) {
            if (!lat && local_is(a.name(), "lat")) lat = a.value();
            if (!lon && local_is(a.name(), "lon")) lon = a.value();
        }
        if (!lat || !lon) return str::kMsgFileCorrupt;

        pugi::xml_node name_el;
        pugi::xml_node cmt_el;
        pugi::xml_node desc_el;
        for (pugi::xml_node c = wpt.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (!name_el && local_is(c.name(), "name")) name_el = c;
            if (!cmt_el && local_is(c.name(), "cmt")) cmt_el = c;
            if (!desc_el && local_is(c.name(), "desc")) desc_el = c;
        }
        return take(lat, lon, element_text(name_el, name_scratch_, kTextCap),
                    element_text(cmt_el, cmt_scratch_, kTextCap),
                    element_text(desc_el, desc_scratch_, kTextCap));
    }

    bool reads_plain_shapes() const override { return true; }

    bool plain_shape(std::string_view text, std::size_t at, std::size_t& end) override {
        plain_ = PlainWaypoint();
        if (!PlainMarkup(text).waypoint(at, plain_)) return false;
        end = plain_.end;
        return true;
    }

    int take_plain() override {
        return take(plain_.lat, plain_.lon, plain_.name, plain_.cmt, plain_.desc);
    }

  private:
    // A waypoint from its attribute values and the texts of its children.
    int take(std::optional<std::string_view> lat, std::optional<std::string_view> lon,
             std::string_view name_text, std::string_view cmt, std::string_view desc) {
        if (!lat || !lon) return str::kMsgFileCorrupt;
        decode(trim_xml_space(name_text), table::kMaxNameChars, name_buf_);
        const std::u16string_view name = rules_.name(name_buf_, name_buf_);
        if (name.empty()) {
            nameless_.add();
            return 0;
        }
        if (sink_.drop_duplicate(name)) return 0;

        const std::int32_t x = coord_from(trim_xml_space(*lon), table::kAxisLongitude);
        const std::int32_t y = coord_from(trim_xml_space(*lat), table::kAxisLatitude);
        // The phone rules cut at 18 characters after trimming, so the text is
        // taken whole up to the general cap.
        decode(trim_xml_space(cmt.substr(0, kTextCap)), kTextCap, phone_buf_);
        decode(trim_xml_space(desc.substr(0, kTextCap)), table::kMaxMemoChars, memo_buf_);
        settle_phone(phone_buf_, memo_buf_, false, rules_);
        sink_.add(name, rules_.phone(phone_buf_, phone_buf_), rules_.memo(memo_buf_, memo_buf_), x,
                  y);
        return 0;
    }

    RowSink& sink_;
    const table::FieldCleaner rules_;
    NamelessCount& nameless_;
    std::string name_scratch_, cmt_scratch_, desc_scratch_;
    std::u16string name_buf_, phone_buf_, memo_buf_;
    PlainWaypoint plain_;  // the element plain_shape() last accepted
};

}  // namespace

Status read_gpx(std::string_view image, ReadContext& ctx, RowSink& sink) {
    return read_elements_with<GpxReader>(image, "wpt", ctx, sink);
}

Status write_gpx(const RowList& rows, WriteContext& ctx, base::ByteSink& sink) {
    Output out(sink);
    std::string& b = out.buf();
    if (ctx.write_head) b.append(strings::text(str::kGpxHeader));
    const Template wpt(str::kGpxWpt);
    const Template name(str::kGpxName);
    const Template cmt(str::kGpxCmt);
    const Template desc(str::kGpxDesc);
    const std::string& end = strings::text(str::kGpxWptEnd);
    const std::uint64_t total = rows.size();
    std::uint64_t done = 0;
    for (const table::PoiFields* f : rows) {
        ++done;
        if (!writable(*f)) {
            ++ctx.left_out;
            report(ctx, done, total);
            continue;
        }
        b.append(wpt.piece(0));
        append_degrees(b, f->lat);
        b.append(wpt.piece(1));
        append_degrees(b, f->lon);
        b.append(wpt.piece(2));
        b.append(name.piece(0));
        append_escaped(b, f->text.name(), table::kMaxNameChars);
        b.append(name.piece(1));
        if (!f->text.phone().empty()) {
            b.append(cmt.piece(0));
            append_escaped(b, f->text.phone(), table::kMaxPhoneChars);
            b.append(cmt.piece(1));
        }
        if (!f->text.memo().empty()) {
            b.append(desc.piece(0));
            append_escaped(b, f->text.memo(), table::kMaxMemoChars);
            b.append(desc.piece(1));
        }
        b.append(end);
        if (!out.maybe_flush()) return Status::message(str::kMsgDiskError);
        report(ctx, done, total);
    }
    if (ctx.write_tail) b.append(strings::text(str::kGpxTrailer));
    return out.flush() ? Status() : Status::message(str::kMsgDiskError);
}

}  // namespace orv::formats
