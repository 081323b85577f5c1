// Writing comma-separated, ASC, Opel Navi and tab-separated text and the
// phonebook, in the ANSI code page, UTF-16 or UTF-8.
#include "formats/delimited.h"


#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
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

// ---------------------------------------------------------------- writing

// Whether a row's written texts hold a character the code page cannot carry.
bool loses_characters(const table::PoiFields& row, const base::CodePageCover& cover);

// Lines built as UTF-16 and converted chunk by chunk: ANSI and UTF-16 output.
// In ANSI output, the rows holding characters the code page cannot carry
// (written as '?') are counted; the rows of a chunk are looked at only when
// its conversion replaced a character, so output the code page carries costs
// nothing more.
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
            std::size_t replaced = 0;
            bytes_ = base::encode_code_page(chunk_, code_page_, &replaced);
            if (replaced != 0) count_replaced_rows();
            rows_.clear();
        }
        chunk_.clear();
        return out_.write(bytes_.data(), bytes_.size());
    }

    // The row whose line was just built (before end_line()).
    void row_done(const table::PoiFields& row) {
        if (enc_ == TextEnc::Ansi) rows_.push_back(&row);
    }
    std::uint64_t replaced_rows() const { return replaced_rows_; }

  private:
    void count_replaced_rows() {
        if (!cover_) cover_.emplace(code_page_);
        for (const table::PoiFields* row : rows_) {
            if (loses_characters(*row, *cover_)) ++replaced_rows_;
        }
    }

    base::ByteSink& out_;
    TextEnc enc_;
    int code_page_;
    std::u16string chunk_;
    std::string bytes_;
    std::vector<const table::PoiFields*> rows_;  // the rows of the chunk (ANSI)
    std::optional<base::CodePageCover> cover_;
    std::uint64_t replaced_rows_ = 0;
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
    // UTF-8 carries every character.
    void row_done(const table::PoiFields&) {}
    std::uint64_t replaced_rows() const { return 0; }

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

// Whether any unit of the texts is beyond ASCII. One pass without early
// exit: fields are short and this vectorises.
bool beyond_ascii(std::u16string_view a, std::u16string_view b, std::u16string_view c) {
    char16_t all = 0;
    for (char16_t u : a) all |= u;
    for (char16_t u : b) all |= u;
    for (char16_t u : c) all |= u;
    return all >= 0x80;
}

// Only rows with non-ASCII text are looked at closely.
bool loses_characters(const table::PoiFields& row, const base::CodePageCover& cover) {
    const std::u16string_view name = cell(row.text.name());
    const std::u16string_view phone = cell(row.text.phone());
    const std::u16string_view memo = cell(row.text.memo());
    if (!beyond_ascii(name, phone, memo)) return false;
    return !cover.carries(name) || !cover.carries(phone) || !cover.carries(memo);
}

// Writes one line per row, put_row(lines, row) giving its fields, in the
// encoding of the context's format, with the mark when asked and progress.
// In the ANSI code page, rows with characters it cannot carry are counted in
// ctx.replaced.
template <class PutRow>
Status write_lines(const RowList& rows, WriteContext& ctx, base::ByteSink& out, PutRow put_row) {
    const TextEnc enc = write_encoding_of(ctx.format);
    auto run = [&](auto& lines) {
        WriteProgress progress(ctx, rows.size());
        if (ctx.write_head && !lines.write_mark()) return kWriteFailed;
        std::uint64_t done = 0;
        for (const table::PoiFields* row : rows) {
            put_row(lines, *row);
            lines.row_done(*row);
            if (!lines.end_line()) return kWriteFailed;
            progress.at(++done);
        }
        if (!lines.flush()) return kWriteFailed;
        progress.finish();
        return 0;
    };
    if (enc == TextEnc::Utf8) {
        Utf8Lines lines(out);
        return Status::message(run(lines));
    }
    WideLines lines(out, enc, ctx.options.ansi_code_page);
    const int rc = run(lines);
    ctx.replaced += lines.replaced_rows();
    return Status::message(rc);
}

bool needs_quotes(std::u16string_view v) {
    // One pass without early exit: fields are short and this vectorises.
    bool found = false;
    for (char16_t c : v) found |= (c == u',') | (c == u'"');
    return found;
}

}  // namespace

Status write_comma(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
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

Status write_tab(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
    const bool lng_first = ctx.options.lng_first;
    return write_lines(rows, ctx, out, [&](auto& lines, const table::PoiFields& row) {
        const std::int32_t second = lng_first ? row.lon : row.lat;
        const std::int32_t third = lng_first ? row.lat : row.lon;
        const std::u16string_view name = cell(row.text.name());
        const std::u16string_view phone = cell(row.text.phone());
        const std::u16string_view memo = cell(row.text.memo());
        int last = -1;
        if (!name.empty()) last = 0;
        // A first line that starts with a quote and holds no tab is taken
        // for a phonebook: a name starting with one is followed by a tab.
        const bool wrapped = tab_name_wrapped(name);
        if (wrapped || (!name.empty() && name.front() == u'"')) last = 1;
        if (second != kNoCoord) last = 1;
        if (third != kNoCoord) last = 2;
        if (!phone.empty()) last = 3;
        if (!memo.empty()) last = 4;

        for (int k = 0; k <= last; ++k) {
            if (k > 0) lines.ascii('\t');
            switch (k) {
                case 0:
                    if (wrapped) lines.ascii('"');
                    put_plain(lines, name, true);
                    if (wrapped) lines.ascii('"');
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

Status write_phonebook(const RowList& rows, WriteContext& ctx, base::ByteSink& out) {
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
        if (device::append_device_text(chunk, name, device::needs_wide_form(name))) ++ctx.replaced;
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
            if (!out.write(chunk)) return Status::message(kWriteFailed);
            chunk.clear();
        }
    }
    if (!chunk.empty() && !out.write(chunk)) return Status::message(kWriteFailed);
    progress.finish();
    return Status();
}

}  // namespace orv::formats
