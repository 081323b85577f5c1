#include "formats/delimited.h"

#include <algorithm>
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

namespace orv::formats {

namespace {

using table::kNoCoord;
using table::TableKind;

constexpr int kWriteFailed = str::kMsgDiskError;  // 14221

// Longest line the readers take, counted in field characters plus one per
// field separator; the rest of a longer line is ignored. The writers never
// produce more than 557 of them per line.
constexpr std::size_t kMaxLineChars = 578;

// A phonebook name in the 16-bit form holds at most this many codes.
constexpr std::size_t kMaxWideNameUnits = 530;

// Output is converted and handed to the sink in chunks of about this many
// UTF-16 units.
constexpr std::size_t kChunkUnits = 1 << 15;

enum class Flavour : int { Csv = 0, Asc = 1, Poi = 2, Tab = 3 };
enum class TextEnc : int { Ansi = 0, Utf16 = 1, Utf8 = 2 };

// The flavour of a delimited format, in any encoding or a named one.
Flavour flavour_of(Format format, Flavour fallback) {
    switch (format.codec) {
        case Codec::Csv:
            return Flavour::Csv;
        case Codec::Asc:
            return Flavour::Asc;
        case Codec::Poi:
            return Flavour::Poi;
        case Codec::Tab:
            return Flavour::Tab;
        default:
            return fallback;
    }
}

// The encoding to write; a format without one (text in any encoding) writes
// UTF-8, which carries every character.
TextEnc write_encoding_of(Format format) {
    if (!format.delimited_output()) return TextEnc::Utf8;
    switch (format.encoding) {
        case Encoding::Ansi:
            return TextEnc::Ansi;
        case Encoding::Utf16:
            return TextEnc::Utf16;
        default:
            return TextEnc::Utf8;
    }
}

Format output_format(Flavour f, TextEnc e) {
    static constexpr Codec codecs[] = {Codec::Csv, Codec::Asc, Codec::Poi, Codec::Tab};
    static constexpr Encoding encodings[] = {Encoding::Ansi, Encoding::Utf16, Encoding::Utf8};
    return {codecs[static_cast<int>(f)], encodings[static_cast<int>(e)]};
}

unsigned char byte_at(std::string_view s, std::size_t i) {
    return static_cast<unsigned char>(s[i]);
}

using base::is_digit;

// ---------------------------------------------------------------- reading

struct DecodedText {
    std::u16string text;
    TextEnc encoding = TextEnc::Ansi;
};

// The whole image as UTF-16, converted once. A byte-order mark decides; without
// one, bytes that are valid UTF-8 and hold non-ASCII text are UTF-8 (a legacy
// code page rarely forms valid multi-byte sequences), everything else is the
// ANSI code page.
DecodedText decode_text(std::string_view image, int ansi_code_page) {
    DecodedText d;
    if (image.size() >= 2 && byte_at(image, 0) == 0xFF && byte_at(image, 1) == 0xFE) {
        d.text = base::utf16le_to_utf16(image.substr(2));
        d.encoding = TextEnc::Utf16;
    } else if (image.size() >= 3 && byte_at(image, 0) == 0xEF && byte_at(image, 1) == 0xBB &&
               byte_at(image, 2) == 0xBF) {
        d.text = base::utf8_to_utf16(image.substr(3));
        d.encoding = TextEnc::Utf8;
    } else if (base::has_non_ascii(image) && base::is_valid_utf8(image)) {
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

bool phone_char(char16_t c) {
    return is_digit(c) || c == u' ' || c == u'#' || c == u'*' || c == u'-';
}

// Where the phone number at the end of a memo starts (npos when none): the
// trailing run of digits, blanks, '#', '*', '+', '-' and parentheses. '+'
// and '(' start a new run; ')' continues a run only when that run began with
// '('.
std::size_t phone_run_start(std::u16string_view s) {
    constexpr std::size_t npos = std::u16string_view::npos;
    // A run reaches the end, so text that ends otherwise has none; most
    // memos end in a word, and this spares the scan.
    if (s.empty()) return npos;
    if (const char16_t e = s.back(); e != u'+' && e != u'(' && e != u')' && !phone_char(e)) {
        return npos;
    }
    std::size_t start = npos;
    bool paren = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c == u'+') {
            start = i;
            paren = false;
        } else if (c == u'(') {
            start = i;
            paren = true;
        } else if (c == u')') {
            if (!paren) start = npos;
        } else if (phone_char(c)) {
            if (start == npos) {
                start = i;
                paren = false;
            }
        } else {
            start = npos;
            paren = false;
        }
    }
    return start;
}

// The coordinate setter on plain decimal text. Text made of nothing but an
// optional leading sign, digits and one point is read here without copying;
// anything else goes through the setter itself (same result, slower).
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
            return table::coord_value(t, axis);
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
// first: "No,Latitude,Longitude,Name,Description,...").
struct ColumnMap {
    bool active = false;
    std::size_t lon = 0, lat = 0, name = 0;
    std::size_t memo = SIZE_MAX, phone = SIZE_MAX;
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

ColumnMap map_columns(const Fields& f) {
    ColumnMap m;
    bool lon = false, lat = false, name = false;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const std::u16string_view t = f[i];
        if (!lon && names_one_of(t, {"longitude", "lon", "lng", "long"})) {
            m.lon = i;
            lon = true;
        } else if (!lat && names_one_of(t, {"latitude", "lat"})) {
            m.lat = i;
            lat = true;
        } else if (!name && names_one_of(t, {"name"})) {
            m.name = i;
            name = true;
        } else if (m.memo == SIZE_MAX && names_one_of(t, {"description", "desc", "memo", "notes",
                                                          "note", "comment", "comments"})) {
            m.memo = i;
        } else if (m.phone == SIZE_MAX && names_one_of(t, {"phone", "telephone", "tel"})) {
            m.phone = i;
        }
    }
    m.active = lon && lat && name;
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

// ---------------------------------------------------------------- writing

// Lines built as UTF-16 and converted chunk by chunk: ANSI and UTF-16 output.
class WideLines {
  public:
    WideLines(base::ByteSink& out, TextEnc enc, int code_page)
        : out_(out), enc_(enc), code_page_(code_page) {
        chunk_.reserve(kChunkUnits + 1024);
    }

    bool write_mark() {
        if (enc_ == TextEnc::Utf16) return out_.write("\xFF\xFE", 2);
        return true;
    }

    void text(std::u16string_view v) { chunk_.append(v); }
    void ascii(char c) { chunk_ += static_cast<char16_t>(c); }
    void coord(std::int32_t units);

    // Ends the current line; hands a full chunk to the sink.
    bool end_line() {
        chunk_ += u"\r\n";
        return chunk_.size() < kChunkUnits || flush();
    }

    bool flush() {
        if (chunk_.empty()) return true;
        bytes_.clear();
        if (enc_ == TextEnc::Utf16) {
            base::append_utf16le(bytes_, chunk_);
        } else {
            bytes_ = base::encode_code_page(chunk_, code_page_);
        }
        chunk_.clear();
        return out_.write(bytes_.data(), bytes_.size());
    }

  private:
    base::ByteSink& out_;
    TextEnc enc_;
    int code_page_;
    std::u16string chunk_;
    std::string bytes_;
};

// Lines encoded to UTF-8 as they are built, into a buffer that is handed to
// the sink when full: no UTF-16 copy of the output is made.
class Utf8Lines {
  public:
    explicit Utf8Lines(base::ByteSink& out) : out_(out), buf_(kChunkBytes + kLineRoom, '\0') {}

    bool write_mark() { return out_.write("\xEF\xBB\xBF", 3); }

    void text(std::u16string_view v) {
        end_ = base::write_utf8(v.data(), v.size(), buf_.data() + end_) - buf_.data();
    }
    void ascii(char c) { buf_[end_++] = c; }
    void coord(std::int32_t units);

    bool end_line() {
        buf_[end_++] = '\r';
        buf_[end_++] = '\n';
        return end_ < kChunkBytes || flush();
    }

    bool flush() {
        const std::size_t n = end_;
        end_ = 0;
        return n == 0 || out_.write(buf_.data(), n);
    }

  private:
    static constexpr std::size_t kChunkBytes = 1 << 16;
    // Room for one line past the chunk: every field is cut at 255 units,
    // a quoted one may double them, and a unit takes at most three bytes.
    static constexpr std::size_t kLineRoom = 5 * (2 * 255 + 2) * 3 + 64;
    base::ByteSink& out_;
    std::string buf_;
    std::size_t end_ = 0;
};

// "%.5f" of a grid value written backwards from end; returns its start.
template <class Char>
Char* format_units(std::int32_t units, Char* end) {
    Char* p = end;
    const bool negative = units < 0;
    std::uint32_t mag = negative ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(units))
                                 : static_cast<std::uint32_t>(units);
    for (int i = 0; i < 5; ++i, mag /= 10) *--p = static_cast<Char>('0' + mag % 10);
    *--p = static_cast<Char>('.');
    do {
        *--p = static_cast<Char>('0' + mag % 10);
        mag /= 10;
    } while (mag != 0);
    if (negative) *--p = static_cast<Char>('-');
    return p;
}

// Nothing for an empty cell.
void WideLines::coord(std::int32_t units) {
    if (units == kNoCoord) return;
    char16_t buf[16];
    const char16_t* p = format_units(units, buf + 16);
    chunk_.append(p, static_cast<std::size_t>(buf + 16 - p));
}

void Utf8Lines::coord(std::int32_t units) {
    if (units == kNoCoord) return;
    char buf[16];
    const char* p = format_units(units, buf + 16);
    const auto n = static_cast<std::size_t>(buf + 16 - p);
    std::memcpy(buf_.data() + end_, p, n);
    end_ += n;
}

// Calls the context's progress about once per percent of the rows.
class WriteProgress {
  public:
    WriteProgress(const WriteContext& ctx, std::uint64_t total)
        : ctx_(ctx), total_(total), step_(std::max<std::uint64_t>(1, total / 100)) {}
    void at(std::uint64_t done) {
        if (!ctx_.progress || total_ == 0 || done < next_) return;
        ctx_.progress(done, total_);
        next_ = done + step_;
    }
    void finish() {
        if (ctx_.progress && total_ != 0) ctx_.progress(total_, total_);
    }

  private:
    const WriteContext& ctx_;
    std::uint64_t total_;
    std::uint64_t step_;
    std::uint64_t next_ = 0;
};

std::u16string_view cell(std::u16string_view s) {
    return s.substr(0, std::min<std::size_t>(s.size(), 255));
}

// A line break inside a value would split the line; a cell never holds one,
// but a blank is the safe fallback.
char16_t safe_char(char16_t c, bool tab_too) {
    if (c == u'\r' || c == u'\n' || (tab_too && c == u'\t')) return u' ';
    return c;
}

bool has_control(std::u16string_view v) {
    return std::any_of(v.begin(), v.end(), [](char16_t c) { return c < 0x20; });
}

template <class Lines>
void put_plain(Lines& lines, std::u16string_view v, bool tab_too) {
    if (!has_control(v)) {
        lines.text(v);
        return;
    }
    std::u16string safe(v);
    for (char16_t& c : safe) c = safe_char(c, tab_too);
    lines.text(safe);
}

template <class Lines>
void put_quoted(Lines& lines, std::u16string_view v) {
    lines.ascii('"');
    if (std::none_of(v.begin(), v.end(), [](char16_t c) { return c == u'"' || c < 0x20; })) {
        lines.text(v);
    } else {
        std::u16string quoted;
        for (char16_t c : v) {
            if (c == u'"') quoted += u'"';
            quoted += safe_char(c, false);
        }
        lines.text(quoted);
    }
    lines.ascii('"');
}

// Writes one line per row, put_row(lines, row) giving its fields, in the
// encoding of the context's format, with the mark when asked and progress.
template <class PutRow>
int write_lines(const RowList& rows, WriteContext& ctx, base::ByteSink& out, PutRow put_row) {
    auto run = [&](auto& lines) {
        WriteProgress progress(ctx, rows.size());
        if (ctx.write_head && !lines.write_mark()) return kWriteFailed;
        std::uint64_t done = 0;
        for (const table::PoiFields* row : rows) {
            put_row(lines, *row);
            if (!lines.end_line()) return kWriteFailed;
            progress.at(++done);
        }
        if (!lines.flush()) return kWriteFailed;
        progress.finish();
        return 0;
    };
    const TextEnc enc = write_encoding_of(ctx.format);
    if (enc == TextEnc::Utf8) {
        Utf8Lines lines(out);
        return run(lines);
    }
    WideLines lines(out, enc, ctx.options.ansi_code_page);
    return run(lines);
}

bool needs_quotes(std::u16string_view v) {
    // One pass without early exit: fields are short and this vectorises.
    bool found = false;
    for (char16_t c : v) found |= (c == u',') | (c == u'"');
    return found;
}

// ---------------------------------------------------------------- phonebook

std::u16string latin1(std::string_view bytes) {
    std::u16string s(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) s[i] = byte_at(bytes, i);
    return s;
}

// Parses one phonebook line starting at i (not at a line end); returns the
// position of its line end. fields[0..count) receive the raw field bytes;
// wide tells whether field 0 is in the ">>" form.
std::size_t parse_phonebook_line(std::string_view b, std::size_t i,
                                 std::vector<std::string>& fields, std::size_t& count) {
    const std::size_t n = b.size();
    count = 0;
    auto field = [&]() -> std::string& {
        if (fields.size() <= count) fields.emplace_back();
        return fields[count];
    };
    field().clear();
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
                field().clear();
                ++i;
                continue;
            }
            if (i + 1 < n) {
                field() += c;
                field() += b[i + 1];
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
            field().clear();
        } else {
            std::string& f = field();
            f += c;
            if (f.size() == 2 && f[0] == '>' && f[1] == '>') wide = true;
        }
    }
    ++count;
    return i;
}

}  // namespace

int read_comma(std::string_view image, ReadContext& ctx, RowSink& sink) {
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
        if (f.size() < 3) return;
        if (!header_checked) {
            header_checked = true;
            if (looks_like_header(f)) {
                map = map_columns(f);
                return;
            }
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
        if (name.empty() || sink.drop_duplicate(name)) return;
        const std::int32_t lon = asc ? dms_coord(lon_text, table::kAxisLongitude)
                                     : plain_coord(lon_text, table::kAxisLongitude);
        const std::int32_t lat = asc ? dms_coord(lat_text, table::kAxisLatitude)
                                     : plain_coord(lat_text, table::kAxisLatitude);
        add_row(sink, name, lon, lat, phone_text, memo_text, setup, buffers);
    });
    if (whole) progress.finish();
    return 0;
}

int read_tab(std::string_view image, ReadContext& ctx, RowSink& sink) {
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
        const std::u16string_view name = table::FieldCleaner().name(f[0], buffers.name);
        if (name.empty() || sink.drop_duplicate(name)) return;
        // Columns 2 and 3 follow the display order.
        const std::u16string_view lon_text = f.get(lng_first ? 1 : 2);
        const std::u16string_view lat_text = f.get(lng_first ? 2 : 1);
        add_row(sink, name, plain_coord(lon_text, table::kAxisLongitude),
                plain_coord(lat_text, table::kAxisLatitude), f.get(3), f.get(4), setup, buffers);
    });
    if (whole) progress.finish();
    return 0;
}

int read_phonebook(std::string_view image, ReadContext& ctx, RowSink& sink) {
    if (ctx.state != nullptr && ctx.mode == Mode::Open) ctx.state->kind = TableKind::Phonebook;
    ReaderSetup setup = reader_setup(ctx);
    if (ctx.state == nullptr) setup.kind = TableKind::Phonebook;

    ReadProgress progress(sink, image.size(), image.size());
    std::vector<std::string> fields;
    RowBuffers buffers;
    std::size_t count = 0;
    const std::size_t n = image.size();
    std::size_t i = 0;
    while (i < n) {
        if (!progress.at(i)) return 0;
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
        if (name.empty() || sink.drop_duplicate(name)) continue;

        std::u16string phone;
        if (count >= 2) phone = latin1(fields[1]);
        std::u16string memo;
        if (setup.take_memo) {
            const std::string keyword = count >= 3 ? table::normalize8(fields[2]) : std::string();
            int type = 0;  // general, also for a missing or unknown keyword
            for (int k = 0; k < table::kPhoneTypes; ++k) {
                if (keyword == strings::text(str::kPhoneKeywordDefault + k)) type = k;
            }
            memo = table::phone_type_text(type);
        }
        add_row(sink, name, kNoCoord, kNoCoord, phone, memo, setup, buffers);
    }
    progress.finish();
    return 0;
}

int write_comma(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const Flavour flavour = flavour_of(ctx.format, Flavour::Csv);
    return write_lines(rows, ctx, out, [&](auto& lines, const table::PoiFields& row) {
        const std::u16string_view name = cell(row.text.name());
        const std::u16string_view memo = cell(row.text.memo());
        const std::u16string_view phone = cell(row.text.phone());

        // Trailing empty fields are dropped. A memo that ends like a phone
        // number keeps its empty phone field, since a four-field line would
        // have that end split off as the phone when read.
        int last = 1;
        if (row.lon == kNoCoord && row.lat == kNoCoord) last = -1;
        if (row.lat == kNoCoord && row.lon != kNoCoord) last = 0;
        if (!name.empty()) last = 2;
        if (!memo.empty()) last = 3;
        if (!phone.empty() ||
            (!memo.empty() && phone_run_start(memo) != std::u16string_view::npos)) {
            last = 4;
        }

        auto text_field = [&](std::u16string_view v, bool always_quote) {
            if (v.empty()) return;
            if (always_quote || needs_quotes(v)) {
                put_quoted(lines, v);
            } else {
                put_plain(lines, v, false);
            }
        };
        for (int k = 0; k <= last; ++k) {
            if (k > 0) lines.ascii(',');
            switch (k) {
                case 0:
                    lines.coord(row.lon);
                    break;
                case 1:
                    lines.coord(row.lat);
                    break;
                case 2:
                    text_field(name, flavour != Flavour::Csv);
                    break;
                case 3:
                    text_field(memo, flavour != Flavour::Csv);
                    break;
                default:
                    text_field(phone, flavour == Flavour::Poi);
                    break;
            }
        }
    });
}

int write_tab(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const bool lng_first = ctx.options.lng_first;
    return write_lines(rows, ctx, out, [&](auto& lines, const table::PoiFields& row) {
        const std::int32_t second = lng_first ? row.lon : row.lat;
        const std::int32_t third = lng_first ? row.lat : row.lon;
        const std::u16string_view name = cell(row.text.name());
        const std::u16string_view phone = cell(row.text.phone());
        const std::u16string_view memo = cell(row.text.memo());
        int last = -1;
        if (!name.empty()) last = 0;
        if (second != kNoCoord) last = 1;
        if (third != kNoCoord) last = 2;
        if (!phone.empty()) last = 3;
        if (!memo.empty()) last = 4;

        for (int k = 0; k <= last; ++k) {
            if (k > 0) lines.ascii('\t');
            switch (k) {
                case 0:
                    put_plain(lines, name, true);
                    break;
                case 1:
                    lines.coord(second);
                    break;
                case 2:
                    lines.coord(third);
                    break;
                case 3:
                    put_plain(lines, phone, true);
                    break;
                default:
                    put_plain(lines, memo, true);
                    break;
            }
        }
    });
}

int write_phonebook(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    WriteProgress progress(ctx, rows.size());
    std::string chunk;
    std::u16string name;
    std::uint64_t done = 0;
    for (const table::PoiFields* row : rows) {
        progress.at(done++);
        const std::u16string_view phone = row->text.phone();
        if (phone.empty()) {
            // The device's phonebook has no entry without a number.
            ++ctx.left_out;
            continue;
        }
        name.assign(cell(row->text.name()));
        for (char16_t& c : name) {
            if (c == u'"') c = u'\'';
            c = safe_char(c, false);
        }
        chunk += '"';
        device::append_device_text(chunk, name, device::needs_wide_form(name));
        chunk += "\",\"";
        for (char16_t c :
             phone.substr(0, std::min<std::size_t>(phone.size(), table::kMaxPhoneChars))) {
            const char16_t s = c == u'"' ? u'\'' : safe_char(c, false);
            chunk += s < 0x100 ? static_cast<char>(s) : '?';
        }
        chunk += "\",\"";
        const int type = table::phone_type_index(row->text.memo());
        chunk += strings::text(str::kPhoneKeywordDefault + std::max(type, 0));
        chunk += "\"\r\n";
        if (chunk.size() >= kChunkUnits) {
            if (!out.write(chunk)) return kWriteFailed;
            chunk.clear();
        }
    }
    if (!chunk.empty() && !out.write(chunk)) return kWriteFailed;
    progress.finish();
    return 0;
}

}  // namespace orv::formats
