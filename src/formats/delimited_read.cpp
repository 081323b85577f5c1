// Reading comma-separated, ASC, Opel Navi and tab-separated text and the
// phonebook: the image decoded once, then line by line into fields and rows.
#include "formats/delimited.h"


#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "device/device_text.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_cleaner.h"
#include "table/field_setters.h"
#include "table/text_norm.h"

#include "formats/delimited_text.h"

namespace orv::formats {

namespace {

using namespace delimited_text;

// ---------------------------------------------------------------- reading

struct DecodedText {
    std::u16string text;
    TextEnc encoding = TextEnc::Ansi;
};

// The whole image as UTF-16, converted once. A byte-order mark decides
// (UTF-16 in either byte order, UTF-8); without one, text that is UTF-8 with
// at most a rare damaged byte (base::reads_as_utf8) is UTF-8, everything else
// is the ANSI code page.
DecodedText decode_text(std::string_view image, int ansi_code_page) {
    DecodedText d;
    if (image.size() >= 2 && byte_at(image, 0) == 0xFF && byte_at(image, 1) == 0xFE) {
        d.text = base::utf16le_to_utf16(image.substr(2));
        d.encoding = TextEnc::Utf16;
    } else if (image.size() >= 2 && byte_at(image, 0) == 0xFE && byte_at(image, 1) == 0xFF) {
        d.text = base::utf16be_to_utf16(image.substr(2));
        d.encoding = TextEnc::Utf16;
    } else if (image.size() >= 3 && byte_at(image, 0) == 0xEF && byte_at(image, 1) == 0xBB &&
               byte_at(image, 2) == 0xBF) {
        d.text = base::utf8_to_utf16(image.substr(3));
        d.encoding = TextEnc::Utf8;
    } else if (base::reads_as_utf8(image)) {
        d.text = base::utf8_to_utf16(image);
        d.encoding = TextEnc::Utf8;
    } else {
        d.text = base::decode_code_page(image, ansi_code_page);
        d.encoding = TextEnc::Ansi;
    }
    return d;
}

// Reports progress about once per percent of the text, scaled to bytes of the
// image.
class ReadProgress {
  public:
    ReadProgress(RowSink& sink, std::uint64_t image_size, std::size_t text_size)
        : sink_(sink),
          image_size_(image_size),
          text_size_(text_size),
          step_(std::max<std::size_t>(1, text_size / 100)) {}

    // False when the reader is to stop here.
    bool at(std::size_t pos) {
        if (pos < next_) return true;
        const double done = text_size_ == 0
                                ? 0.0
                                : static_cast<double>(pos) * static_cast<double>(image_size_) /
                                      static_cast<double>(text_size_);
        sink_.progress(static_cast<std::uint64_t>(done), image_size_);
        next_ = pos + step_;
        return !sink_.stop_requested();
    }
    void finish() { sink_.progress(image_size_, image_size_); }

  private:
    RowSink& sink_;
    std::uint64_t image_size_;
    std::size_t text_size_;
    std::size_t step_;
    std::size_t next_ = 0;
};

// The fields of one line: views into the line itself when it needs no
// unquoting, else into a buffer the unquoted fields are built in.
class Fields {
  public:
    std::size_t size() const { return views_.size(); }
    std::u16string_view operator[](std::size_t i) const { return views_[i]; }
    std::u16string_view get(std::size_t i) const {
        return i < views_.size() ? views_[i] : std::u16string_view();
    }

    // Splits a line that is taken as it is.
    void split_plain(std::u16string_view line, char16_t separator) {
        line = line.substr(0, std::min(line.size(), kMaxLineChars));
        views_.clear();
        std::size_t start = 0;
        for (std::size_t i = 0; i < line.size(); ++i) {
            if (line[i] == separator) {
                views_.push_back(line.substr(start, i - start));
                start = i + 1;
            }
        }
        views_.push_back(line.substr(start));
    }

    // Building fields character by character.
    void begin() {
        buf_.clear();
        ends_.clear();
    }
    std::size_t fields_ended() const { return ends_.size(); }
    // Whether one more character fits the line limit (field separators count).
    bool room() const { return buf_.size() + ends_.size() < kMaxLineChars; }
    void put(char16_t c) { buf_.push_back(c); }
    // Appends as much of the run as fits the line limit; returns what was taken.
    std::u16string_view put_run(std::u16string_view run) {
        const std::size_t used = buf_.size() + ends_.size();
        const std::size_t take = std::min(run.size(), kMaxLineChars - used);
        const std::size_t old = buf_.size();
        buf_.resize(old + take);
        std::copy_n(run.data(), take, buf_.data() + old);
        return run.substr(0, take);
    }
    void end_field() { ends_.push_back(buf_.size()); }
    void finish() {
        end_field();
        views_.clear();
        std::size_t begin = 0;
        for (std::size_t end : ends_) {
            views_.push_back(std::u16string_view(buf_).substr(begin, end - begin));
            begin = end;
        }
    }

  private:
    std::u16string buf_;
    std::vector<std::size_t> ends_;
    std::vector<std::u16string_view> views_;
};

// Empty lines and lines whose first non-blank character is ';' carry no row.
bool blank_or_comment(std::u16string_view line) {
    std::size_t k = 0;
    while (k < line.size() && line[k] == u' ') ++k;
    return k == line.size() || line[k] == u';';
}

// Splits a comma-separated line. Quoting follows the common convention: a
// field that starts with a double quote (after blanks) is quoted, a doubled
// quote inside it is one quote character, and a single quote ends the quoting.
// Quotes in the middle of an unquoted field keep the loose reading other
// programs' files rely on: a run of n quotes gives n/2 quote characters and an
// odd run opens or closes quoting.
// In asc files the coordinate fields (1 and 2) may carry degree-minute-second
// marks: double quotes, apostrophes and colons there become blanks.
void split_comma(std::u16string_view line, bool asc, Fields& f) {
    const std::u16string_view special =
        asc ? std::u16string_view(u"\"':") : std::u16string_view(u"\"");
    if (line.find_first_of(special) == std::u16string_view::npos) {
        f.split_plain(line, u',');
        return;
    }
    f.begin();
    bool quoted = false;
    bool fresh = true;  // nothing but blanks in the current field so far
    const std::size_t n = line.size();
    std::size_t i = 0;
    while (i < n && f.room()) {
        const char16_t c = line[i];
        if (asc && f.fields_ended() < 2 && (c == u'"' || c == u'\'' || c == u':')) {
            f.put(u' ');
            ++i;
            continue;
        }
        if (c == u'"') {
            std::size_t run = 1;
            while (i + run < n && line[i + run] == u'"') ++run;
            i += run;
            if (!quoted && fresh) {
                quoted = true;
                --run;
            }
            fresh = false;
            for (std::size_t k = 0; k < run / 2 && f.room(); ++k) f.put(u'"');
            if (run % 2 != 0) quoted = !quoted;
            continue;
        }
        if (c == u',' && !quoted) {
            ++i;
            f.end_field();
            fresh = true;
            quoted = false;
            continue;
        }
        // A run of ordinary characters is copied in one go.
        const bool marks = asc && f.fields_ended() < 2;
        std::size_t e = i + 1;
        while (e < n && line[e] != u'"' && line[e] != u',' &&
               !(marks && (line[e] == u'\'' || line[e] == u':'))) {
            ++e;
        }
        const std::u16string_view part = f.put_run(line.substr(i, e - i));
        if (fresh && part.find_first_not_of(u' ') != std::u16string_view::npos) fresh = false;
        i = e;
    }
    f.finish();
}

// A coordinate the setter refuses may still be written with hemisphere
// letters or degree, minute and second marks ("5.678 W", "12°30′N"): such
// text is read as typed text would be. Text without a digit stays empty.
std::int32_t other_coord(std::u16string_view t, int axis) {
    const std::int32_t v = table::coord_value(t, axis);
    if (v != kNoCoord) return v;
    return table::parse_user_units(t, axis).value_or(kNoCoord);
}

// The coordinate setter on plain decimal text. Text made of nothing but an
// optional leading sign, digits and one point is read here without copying;
// anything else goes through the setter itself (same result, slower), then
// through the reader of typed coordinates.
std::int32_t plain_coord(std::u16string_view t, int axis) {
    bool digit = false;
    bool dot = false;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (is_digit(c)) {
            digit = true;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else if (!((c == u'-' || c == u'+') && i == 0)) {
            return other_coord(t, axis);
        }
    }
    if (!digit) return kNoCoord;
    double v = table::read_decimal(t);
    if (v > -0.000005 && v <= 0) v = 0;
    return table::validate(v, axis).value_or(kNoCoord);
}

std::u16string_view trim_blanks(std::u16string_view t) {
    while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
    return t;
}

bool has_digit(std::u16string_view t) {
    return std::any_of(t.begin(), t.end(), [](char16_t c) { return is_digit(c); });
}

// An asc coordinate: degrees-minutes-seconds or decimal text, rewritten as
// "%.5f" and put through the coordinate setter. The "%.5f" digits are the
// unit count itself, and reading them back as a decimal number gives the same
// count again, so the count is taken from the digits directly. A field
// without any digit is an empty cell (not 0).
std::int32_t dms_coord(std::u16string_view t, int axis) {
    t = trim_blanks(t);
    if (!has_digit(t)) return kNoCoord;
    const double v = table::read_cell(t, table::Notation{true, false});
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 5);
    if (res.ec != std::errc()) return kNoCoord;
    std::int64_t units = 0;
    bool negative = false;
    int digits = 0;
    for (const char* p = buf; p != res.ptr; ++p) {
        if (*p == '-') {
            negative = true;
        } else if (*p >= '0' && *p <= '9') {
            if (++digits > 15) return kNoCoord;  // far outside any axis range
            units = units * 10 + (*p - '0');
        } else if (*p != '.') {
            return kNoCoord;  // infinite or not a number
        }
    }
    if (negative) units = -units;  // "-0.00000" becomes 0
    return table::validate(static_cast<double>(units), axis, true).value_or(kNoCoord);
}

bool ascii_iequals(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x - u'A' + u'a');
        if (x != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

bool names_one_of(std::u16string_view field, std::initializer_list<std::string_view> names) {
    field = trim_blanks(field);
    return std::any_of(names.begin(), names.end(),
                       [&](std::string_view n) { return ascii_iequals(field, n); });
}

// Columns named by a header line (files written by other programs put one
// first: "No,Latitude,Longitude,Name,Description,..."). A column the header
// does not name is npos.
struct ColumnMap {
    static constexpr std::size_t npos = SIZE_MAX;
    bool active = false;
    std::size_t lon = npos, lat = npos, name = npos, memo = npos, phone = npos;
};

// A header line: its first two fields hold text without any digit, where
// rows have coordinates or nothing.
bool looks_like_header(const Fields& f) {
    for (std::size_t i = 0; i < 2; ++i) {
        const std::u16string_view t = trim_blanks(f.get(i));
        if (t.empty() || has_digit(t)) return false;
    }
    return true;
}

// The columns a header names. It is used when it names a coordinate column:
// then coordinates come from the named columns alone (never from a column
// named as something else), and a header without a name column takes the
// name from its first column it names as none of the fields ("lat,lon,id").
ColumnMap map_columns(const Fields& f) {
    ColumnMap m;
    auto take = [](std::size_t& slot, std::size_t i) {
        if (slot != ColumnMap::npos) return false;
        slot = i;
        return true;
    };
    std::size_t other = ColumnMap::npos;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::u16string_view t = f[i];
        bool named = true;
        if (names_one_of(t, {"longitude", "lon", "lng", "long"})) {
            take(m.lon, i);
        } else if (names_one_of(t, {"latitude", "lat"})) {
            take(m.lat, i);
        } else if (names_one_of(t, {"name", "title", "label"})) {
            take(m.name, i);
        } else if (names_one_of(t, {"description", "desc", "memo", "notes", "note", "comment",
                                    "comments"})) {
            take(m.memo, i);
        } else if (names_one_of(t, {"phone", "telephone", "tel"})) {
            take(m.phone, i);
        } else {
            named = false;
        }
        if (!named && other == ColumnMap::npos) other = i;
    }
    m.active = m.lon != ColumnMap::npos || m.lat != ColumnMap::npos;
    if (m.active && m.name == ColumnMap::npos) m.name = other;
    return m;
}

struct ReaderSetup {
    TableKind kind = TableKind::Ordinary;
    bool take_memo = true;
};

ReaderSetup reader_setup(const ReadContext& ctx) {
    ReaderSetup s;
    if (ctx.state != nullptr) {
        s.kind = ctx.state->kind;
        s.take_memo = !ctx.state->coded_records;
    }
    return s;
}

struct RowBuffers {
    std::u16string name, phone, memo;
};

void add_row(RowSink& sink, std::u16string_view name, std::int32_t lon, std::int32_t lat,
             std::u16string_view phone_text, std::u16string_view memo_text, const ReaderSetup& s,
             RowBuffers& buffers) {
    const table::FieldCleaner clean(s.kind, s.take_memo);
    const std::u16string_view phone = clean.phone(phone_text, buffers.phone);
    const std::u16string_view memo = clean.memo(memo_text, buffers.memo);
    sink.add(name, phone, memo, lon, lat);
}

// Calls fn with every line of the text; CR, LF and CR LF all end a line (the
// empty line between CR and LF is passed on and skipped by the callers).
// Returns false when the sink asked to stop.
template <class Fn>
bool for_each_line(std::u16string_view text, ReadProgress& progress, Fn fn) {
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        if (!progress.at(i)) return false;
        std::size_t e = i;
        while (e < n && text[e] != u'\n' && text[e] != u'\r') ++e;
        fn(text.substr(i, e - i));
        i = e + 1;
    }
    return true;
}

// Whether a line without a name holds anything at all: a line of empty
// fields (",,,", the empty rows of a spreadsheet) is no row left out.
bool holds_anything(const Fields& f) {
    for (std::size_t i = 0; i < f.size(); ++i) {
        if (!trim_blanks(f[i]).empty()) return true;
    }
    return false;
}

// The name field of a tab-separated line: a name our writer had to wrap in
// quotes (see tab_name_wrapped) is read without them.
std::u16string_view tab_name_field(std::u16string_view field) {
    if (field.size() >= 2 && field.front() == u'"' && field.back() == u'"' &&
        tab_name_wrapped(field.substr(1, field.size() - 2))) {
        return field.substr(1, field.size() - 2);
    }
    return field;
}

// ---------------------------------------------------------------- phonebook

std::u16string latin1(std::string_view bytes) {
    std::u16string s(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) s[i] = byte_at(bytes, i);
    return s;
}

// The fields of a phonebook line that are read: name, phone number and
// phone type. The fields after them are parsed (they decide where the line
// ends) but not kept, so a line of millions of commas costs no more than one
// of letters.
constexpr std::size_t kPhonebookFields = 3;

// The end of a run of bytes that mean nothing to the line's syntax: up to a
// quote or the line end, and outside quotes also up to a comma.
std::size_t phonebook_run_end(std::string_view b, std::size_t i, bool quoted) {
    const char comma = quoted ? '"' : ',';
    while (i < b.size()) {
        const char c = b[i];
        if (c == '"' || c == comma || c == '\r' || c == '\n') break;
        ++i;
    }
    return i;
}

// Parses one phonebook line starting at i (not at a line end); returns the
// position of its line end. count receives the number of fields, and
// fields[0..min(count, kPhonebookFields)) their raw bytes. A field whose
// first two bytes are ">>" holds byte pairs from there on.
std::size_t parse_phonebook_line(std::string_view b, std::size_t i,
                                 std::vector<std::string>& fields, std::size_t& count) {
    const std::size_t n = b.size();
    count = 0;
    std::string unkept;  // the field being parsed once the kept ones are done
    auto next_field = [&]() -> std::string& {
        std::string& f = count < kPhonebookFields
                             ? (fields.size() <= count ? fields.emplace_back() : fields[count])
                             : unkept;
        f.clear();
        return f;
    };
    std::string* field = &next_field();
    bool quoted = false;
    bool wide = false;
    while (i < n) {
        const char c = b[i];
        if (c == '\r' || c == '\n') break;
        if (wide) {
            // Codes come in byte pairs; a quote ends the field only before a
            // comma (or the line end).
            if (c == '"' &&
                (i + 1 == n || b[i + 1] == ',' || b[i + 1] == '\r' || b[i + 1] == '\n')) {
                quoted = false;
                wide = false;
                ++i;
                continue;
            }
            if (c == ',' && !quoted) {
                wide = false;
                ++count;
                field = &next_field();
                ++i;
                continue;
            }
            if (i + 1 < n) {
                *field += c;
                *field += b[i + 1];
                i += 2;
            } else {
                ++i;  // an odd last byte carries no code
            }
            continue;
        }
        ++i;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            ++count;
            field = &next_field();
        } else {
            std::string& f = *field;
            f += c;
            if (f.size() == 2 && f[0] == '>' && f[1] == '>') {
                wide = true;
            } else if (f.size() >= 2) {
                // Past the bytes that decide the form: the rest of the run
                // at once (a field that is not kept only needs its end).
                const std::size_t end = phonebook_run_end(b, i, quoted);
                if (field != &unkept) f.append(b.data() + i, end - i);
                i = end;
            }
        }
    }
    ++count;
    return i;
}

}  // namespace

Status read_comma(std::string_view image, ReadContext& ctx, RowSink& sink) {
    const Flavour flavour = flavour_of(ctx.format, Flavour::Csv);
    const DecodedText decoded = decode_text(image, ctx.options.ansi_code_page);
    ctx.format = output_format(flavour == Flavour::Tab ? Flavour::Csv : flavour, decoded.encoding);
    const bool asc = flavour == Flavour::Asc;
    const ReaderSetup setup = reader_setup(ctx);

    ReadProgress progress(sink, image.size(), decoded.text.size());
    Fields f;
    RowBuffers buffers;
    ColumnMap map;
    bool header_checked = false;
    const bool whole = for_each_line(decoded.text, progress, [&](std::u16string_view line) {
        if (blank_or_comment(line)) return;
        split_comma(line, asc, f);
        if (f.size() < 3) {
            // Two fields holding a number are coordinates without a name.
            if (f.size() == 2 && (has_digit(f[0]) || has_digit(f[1]))) ++ctx.nameless;
            return;
        }
        if (!header_checked) {
            header_checked = true;
            // A line naming its coordinate columns is a header; so is one
            // whose first two fields are digit-free words (its columns unknown,
            // rows are read in our order).
            map = map_columns(f);
            if (map.active || looks_like_header(f)) return;
        }
        std::u16string_view lon_text, lat_text, name_text, memo_text, phone_text;
        if (map.active) {
            name_text = f.get(map.name);
            lon_text = f.get(map.lon);
            lat_text = f.get(map.lat);
            memo_text = f.get(map.memo);
            phone_text = f.get(map.phone);
        } else {
            lon_text = f[0];
            lat_text = f[1];
            name_text = f[2];
            if (f.size() >= 5) {
                memo_text = f[3];
                phone_text = f[4];
            } else if (f.size() == 4) {
                // One free field: a phone number at its end is split off.
                const std::u16string_view last = f[3];
                const std::size_t start = phone_run_start(last);
                if (start == std::u16string_view::npos) {
                    memo_text = last;
                } else {
                    memo_text = last.substr(0, start);
                    phone_text = last.substr(start);
                }
            }
        }
        const std::u16string_view name = table::FieldCleaner().name(name_text, buffers.name);
        if (name.empty()) {
            if (holds_anything(f)) ++ctx.nameless;
            return;
        }
        if (sink.drop_duplicate(name)) return;
        const std::int32_t lon = asc ? dms_coord(lon_text, table::kAxisLongitude)
                                     : plain_coord(lon_text, table::kAxisLongitude);
        const std::int32_t lat = asc ? dms_coord(lat_text, table::kAxisLatitude)
                                     : plain_coord(lat_text, table::kAxisLatitude);
        add_row(sink, name, lon, lat, phone_text, memo_text, setup, buffers);
    });
    if (whole) progress.finish();
    return Status();
}

Status read_tab(std::string_view image, ReadContext& ctx, RowSink& sink) {
    if (!image.empty() && image[0] == '"') {
        // A phonebook line is quoted fields and commas; a tab-separated file
        // can also start with a quote (a name beginning with one), but then its
        // first line has tabs.
        const std::string_view first = image.substr(0, image.find_first_of("\r\n"));
        if (first.find('\t') == std::string_view::npos) {
            ctx.format = Format{Codec::Phonebook};
            return read_phonebook(image, ctx, sink);
        }
    }
    const DecodedText decoded = decode_text(image, ctx.options.ansi_code_page);
    ctx.format = output_format(Flavour::Tab, decoded.encoding);
    const ReaderSetup setup = reader_setup(ctx);
    const bool lng_first = ctx.options.lng_first;

    ReadProgress progress(sink, image.size(), decoded.text.size());
    Fields f;
    RowBuffers buffers;
    const bool whole = for_each_line(decoded.text, progress, [&](std::u16string_view line) {
        if (blank_or_comment(line)) return;
        f.split_plain(line, u'\t');
        const std::u16string_view name =
            table::FieldCleaner().name(tab_name_field(f[0]), buffers.name);
        if (name.empty()) {
            if (holds_anything(f)) ++ctx.nameless;
            return;
        }
        if (sink.drop_duplicate(name)) return;
        // Columns 2 and 3 follow the display order.
        const std::u16string_view lon_text = f.get(lng_first ? 1 : 2);
        const std::u16string_view lat_text = f.get(lng_first ? 2 : 1);
        add_row(sink, name, plain_coord(lon_text, table::kAxisLongitude),
                plain_coord(lat_text, table::kAxisLatitude), f.get(3), f.get(4), setup, buffers);
    });
    if (whole) progress.finish();
    return Status();
}

Status read_phonebook(std::string_view image, ReadContext& ctx, RowSink& sink) {
    if (ctx.state != nullptr && ctx.mode == Mode::Open) ctx.state->kind = TableKind::Phonebook;
    ReaderSetup setup = reader_setup(ctx);
    if (ctx.state == nullptr) setup.kind = TableKind::Phonebook;

    ReadProgress progress(sink, image.size(), image.size());
    std::vector<std::string> fields;
    RowBuffers buffers;
    std::size_t count = 0;
    const std::size_t n = image.size();
    // The phone-type keywords and the memo texts they give, looked up once
    // rather than for every row.
    std::array<std::string, table::kPhoneTypes> keywords;
    std::array<std::u16string, table::kPhoneTypes> type_texts;
    for (int k = 0; k < table::kPhoneTypes; ++k) {
        keywords[static_cast<std::size_t>(k)] = strings::text(str::kPhoneKeywordDefault + k);
        type_texts[static_cast<std::size_t>(k)] = table::phone_type_text(k);
    }
    std::size_t i = 0;
    while (i < n) {
        if (!progress.at(i)) return Status();
        if (image[i] == '\r' || image[i] == '\n') {
            ++i;
            continue;
        }
        i = parse_phonebook_line(image, i, fields, count);

        const std::string& raw_name = fields[0];
        std::u16string name;
        if (raw_name.size() >= 2 && raw_name[0] == '>' && raw_name[1] == '>') {
            name = device::decode_device_text(
                std::string_view(raw_name).substr(0, 2 + 2 * kMaxWideNameUnits));
        } else {
            name = latin1(raw_name);
        }
        name = table::check_name(name);
        if (name.empty()) {
            ++ctx.nameless;
            continue;
        }
        if (sink.drop_duplicate(name)) continue;

        std::u16string phone;
        if (count >= 2) phone = latin1(fields[1]);
        std::u16string memo;
        if (setup.take_memo) {
            const std::string keyword = count >= 3 ? table::normalize8(fields[2]) : std::string();
            std::size_t type = 0;  // general, also for a missing or unknown keyword
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                if (keyword == keywords[k]) type = k;
            }
            memo = type_texts[type];
        }
        add_row(sink, name, kNoCoord, kNoCoord, phone, memo, setup, buffers);
    }
    progress.finish();
    return Status();
}

}  // namespace orv::formats
