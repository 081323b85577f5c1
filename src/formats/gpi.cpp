#include "formats/gpi.h"

#include <array>
#include <cstring>
#include <string>

#include "base/string_ids.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_setters.h"

namespace orv::formats {

namespace {

// File header: offsets from the start of the file. H, the header shift, is
// the length value at offset 22 minus 6 (it is the length of a file-name text
// whose usual value is 6).
constexpr std::size_t kMinImage = 71;
constexpr std::size_t kSignatureAt = 8;
// Header versions 00 and 01 share the fields read here.
constexpr std::string_view kSignature = "GRMREC0";
constexpr std::size_t kVersionAt = 15;
constexpr std::size_t kFirstHeaderLengthAt = 4;
constexpr std::size_t kShiftLengthAt = 22;
constexpr std::ptrdiff_t kPoiMarkAt = 38;      // + H
constexpr std::ptrdiff_t kCodePageAt = 46;     // + H
constexpr std::ptrdiff_t kGroupAt = 50;        // + H: the record that holds every POI
constexpr std::ptrdiff_t kTextCountAt = 62;    // + H: byte count of the group's texts
constexpr std::ptrdiff_t kTextMarkAt = 66;     // + H: optional language code and a text length
constexpr std::ptrdiff_t kFirstRecordAt = 70;  // + H (+ that text's length)

// Waypoint record: type 2, flags 8, the length of the record after its
// 12-byte head, latitude and longitude, then the name as a text list (a byte
// count, then per language a two-letter code, a length and the text). A
// comment, when present, follows later as another text list.
constexpr char kWaypointMark[4] = {2, 0, 8, 0};
constexpr std::size_t kHead = 12;
constexpr std::size_t kLatAt = 12;
constexpr std::size_t kLonAt = 16;
constexpr std::size_t kNameMarkAt = 27;
constexpr std::size_t kNameAt = 31;
constexpr std::uint16_t kGroupType = 9;

// Stored angles are in units of 360/2^32 degree.
constexpr double kUnitsPerStoredDegree = 11930464.711111112;

constexpr int kUtf8CodePage = 65001;
constexpr std::size_t kMaxCommentLines = 8;
constexpr std::size_t kMaxLineBytes = 255;
constexpr int kPhoneRun = 7;

class Image {
  public:
    explicit Image(std::string_view b) : b_(b) {}
    std::size_t size() const { return b_.size(); }
    std::uint8_t u8(std::size_t at) const { return static_cast<std::uint8_t>(b_[at]); }
    std::uint16_t u16(std::size_t at) const {
        return static_cast<std::uint16_t>(u8(at) | (u8(at + 1) << 8));
    }
    std::uint32_t u32(std::size_t at) const {
        return static_cast<std::uint32_t>(u16(at)) |
               (static_cast<std::uint32_t>(u16(at + 2)) << 16);
    }
    std::int32_t i32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    bool has(std::size_t at, std::string_view what) const {
        return at + what.size() <= b_.size() && b_.compare(at, what.size(), what) == 0;
    }
    bool is_waypoint(std::size_t at) const {
        return at + 4 <= b_.size() && std::memcmp(b_.data() + at, kWaypointMark, 4) == 0;
    }
    // The next waypoint mark at or after `from`; size() when there is none.
    std::size_t find_waypoint(std::size_t from) const {
        while (from + 4 <= b_.size()) {
            const void* hit = std::memchr(b_.data() + from, kWaypointMark[0], b_.size() - from);
            if (hit == nullptr) break;
            from = static_cast<std::size_t>(static_cast<const char*>(hit) - b_.data());
            if (is_waypoint(from)) return from;
            ++from;
        }
        return b_.size();
    }
    std::string_view bytes(std::size_t at, std::size_t n) const { return b_.substr(at, n); }
    // Whether two upper-case ASCII letters (a language code: "EN", "DE",
    // "ZH", ...) stand at `at`.
    bool is_language(std::size_t at) const {
        return at + 2 <= b_.size() && upper(b_[at]) && upper(b_[at + 1]);
    }

  private:
    static bool upper(char c) { return c >= 'A' && c <= 'Z'; }
    std::string_view b_;
};

// Where a text of a text list lies in the image.
struct TextAt {
    std::size_t at = 0, len = 0;
};

// The language codes in the order a text is chosen: the program's language,
// then English; failing both, the list's first text.
struct LanguageChoice {
    std::string_view preferred;
    int rank(std::string_view code) const {
        if (code == preferred) return 0;
        return code == "EN" ? 1 : 2;
    }
};

LanguageChoice program_language_choice() {
    return LanguageChoice{strings::language() == strings::Language::ZhTW ? "ZH" : "EN"};
}

// A text list whose first language code is at `at`, inside [at, limit). Its
// byte count (the four bytes before `at`) bounds the entries when the first
// entry fits in it; otherwise the first entry alone is the list, as files
// with a single language have been read (`cut` then tells whether that
// entry runs past `limit`; the text stops there).
struct TextList {
    TextAt chosen;
    std::size_t end = 0;  // where the list ends
    bool found = false;
    bool cut = false;
};

TextList text_list(const Image& img, std::size_t at, std::size_t limit,
                   const LanguageChoice& choice) {
    TextList out;
    if (at + 4 > limit) return out;
    const std::uint64_t first_end = std::uint64_t{at} + 4 + img.u16(at + 2);
    const std::uint64_t counted = at >= 4 ? std::uint64_t{at} + img.u32(at - 4) : 0;
    if (counted < first_end || counted > limit) {
        out.found = true;
        out.cut = first_end > limit;
        out.end = static_cast<std::size_t>(std::min<std::uint64_t>(first_end, limit));
        out.chosen = TextAt{at + 4, out.end - (at + 4)};
        return out;
    }
    out.end = static_cast<std::size_t>(counted);
    int best = 3;
    for (std::size_t q = at; q + 4 <= out.end && img.is_language(q);) {
        const std::size_t len = img.u16(q + 2);
        if (q + 4 + len > out.end) break;
        const int rank = choice.rank(img.bytes(q, 2));
        if (rank < best) {
            best = rank;
            out.chosen = TextAt{q + 4, len};
            out.found = true;
        }
        q += 4 + len;
    }
    return out;
}

bool is_break(char c) {
    return c == '\r' || c == '\n';
}

// Drops a UTF-8 sequence cut off at the end of the bytes.
std::string_view drop_cut_sequence(std::string_view s) {
    std::size_t k = s.size();
    std::size_t cont = 0;
    while (k > 0 && cont < 3 && (static_cast<unsigned char>(s[k - 1]) & 0xC0) == 0x80) {
        --k;
        ++cont;
    }
    if (k == 0) return s;
    const unsigned char lead = static_cast<unsigned char>(s[k - 1]);
    std::size_t need = 0;
    if (lead >= 0xF0) {
        need = 3;
    } else if (lead >= 0xE0) {
        need = 2;
    } else if (lead >= 0xC0) {
        need = 1;
    }
    return (need > cont) ? s.substr(0, k - 1) : s;
}

// The texts of one file, in its code page.
class Decoder {
  public:
    explicit Decoder(int code_page) : code_page_(code_page) {}
    std::u16string operator()(std::string_view bytes) const {
        if (code_page_ == kUtf8CodePage) return base::utf8_to_utf16(bytes);
        return base::decode_code_page(bytes, code_page_);
    }
    // A comment line: cut to 255 bytes, control bytes and blanks trimmed at
    // both ends, then decoded.
    std::u16string line(std::string_view bytes) const {
        if (bytes.size() > kMaxLineBytes) {
            bytes = bytes.substr(0, kMaxLineBytes);
            if (code_page_ == kUtf8CodePage) bytes = drop_cut_sequence(bytes);
        }
        while (!bytes.empty() && static_cast<unsigned char>(bytes.front()) <= 0x20) {
            bytes.remove_prefix(1);
        }
        while (!bytes.empty() && static_cast<unsigned char>(bytes.back()) <= 0x20) {
            bytes.remove_suffix(1);
        }
        return (*this)(bytes);
    }

  private:
    int code_page_;
};

// Splits comment text into at most eight lines at CR and LF (a run of breaks
// ends one line). Text that starts with a line break gives no lines.
std::size_t split_lines(std::string_view text,
                        std::array<std::string_view, kMaxCommentLines>& lines) {
    if (text.empty() || is_break(text.front())) return 0;
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < text.size() && n < kMaxCommentLines) {
        std::size_t j = i;
        while (j < text.size() && !is_break(text[j])) ++j;
        lines[n++] = text.substr(i, j - i);
        while (j < text.size() && is_break(text[j])) ++j;
        i = j;
    }
    return n;
}

// The phone part of a line: from the first digit of the first run of seven
// digits to the end of the line. Blanks, '#', ')', '*', '+' and '-' neither
// extend nor break a run; any other character breaks it.
std::u16string_view phone_in(std::u16string_view line) {
    int run = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char16_t c = line[i];
        if (c >= u'0' && c <= u'9') {
            if (run == 0) start = i;
            if (++run == kPhoneRun) return line.substr(start);
        } else if (c != u' ' && c != u'#' && c != u')' && c != u'*' && c != u'+' && c != u'-') {
            run = 0;
        }
    }
    return {};
}

std::int32_t coordinate(std::int32_t stored, int axis) {
    return table::validate(stored / kUnitsPerStoredDegree, axis).value_or(table::kNoCoord);
}

class GpiReader {
  public:
    GpiReader(const Image& img, const ReadContext& ctx, RowSink& sink, int code_page)
        : img_(img), sink_(sink), decode_(code_page), choice_(program_language_choice()) {
        if (ctx.state != nullptr) {
            kind_ = ctx.state->kind;
            memo_allowed_ = !ctx.state->coded_records;
        }
    }

    // Scans from p for waypoint records and follows each to the next record.
    // A waypoint is read whenever its whole record lies inside the image, the
    // last one of a file without a trailer record included; a record whose
    // head or length runs past the end means the file was cut off: it is
    // refused, never followed.
    int run(std::size_t p) {
        const std::size_t size = img_.size();
        while (p + 4 <= size) {
            if (!img_.is_waypoint(p)) {
                p = img_.find_waypoint(p + 1);
                continue;
            }
            if (p + kHead > size) return str::kMsgFileCorrupt;
            const std::uint64_t next = std::uint64_t{p} + kHead + img_.u32(p + 4);
            if (next > size) return str::kMsgFileCorrupt;
            waypoint(p, static_cast<std::size_t>(next));
            sink_.progress(next, size);
            if (sink_.stop_requested()) {
                stopped_ = true;
                return 0;
            }
            p = static_cast<std::size_t>(next);
        }
        return 0;
    }
    // Whether reading stopped early at the user's request.
    bool stopped() const { return stopped_; }

  private:
    // Reads the waypoint record [p, end). A record without a usable name
    // gives no row.
    void waypoint(std::size_t p, std::size_t end) {
        if (end - p <= kNameAt || !img_.is_language(p + kNameMarkAt)) return;
        const TextList names = text_list(img_, p + kNameMarkAt, end, choice_);
        const TextAt n = names.chosen;
        if (!names.found || names.cut || n.len == 0 || img_.u8(n.at) == 0) return;
        // A name longer than any cell would only be cut afterwards.
        const std::u16string name =
            table::check_name(decode_(img_.bytes(n.at, std::min<std::size_t>(n.len, 1024))));
        if (name.empty() || sink_.drop_duplicate(name)) return;
        const std::size_t name_end = names.end;

        table::PoiFields f;
        f.lat = coordinate(img_.i32(p + kLatAt), table::kAxisLatitude);
        f.lon = coordinate(img_.i32(p + kLonAt), table::kAxisLongitude);

        std::u16string phone;
        std::u16string memo;
        comment(name_end, end, phone, memo);
        f.text = table::RowText(name, table::phone_value(phone, kind_),
                                memo_allowed_ ? table::memo_value(memo, kind_) : std::u16string());
        sink_.add(std::move(f));
    }

    // Whether a comment's text list starts at q: an "EN" text, or a text
    // in any language whose list's byte count (just before it, after the
    // name) covers the first entry and stays inside the record.
    bool comment_at(std::size_t q, std::size_t from, std::size_t end) const {
        if (img_.has(q, "EN")) return true;
        if (q < from + 4 || q + 4 > end || !img_.is_language(q)) return false;
        const std::uint64_t counted = std::uint64_t{q} + img_.u32(q - 4);
        return counted >= std::uint64_t{q} + 4 + img_.u16(q + 2) && counted <= end;
    }

    // The comment is the first text list after the name; its text in the
    // chosen language gives the memo (its own length bounds it). The phone
    // is looked for in it and in the rest of the record, where the contact
    // data of the waypoint is kept.
    void comment(std::size_t from, std::size_t end, std::u16string& phone, std::u16string& memo) {
        std::size_t q = from;
        while (q + 2 <= end && !comment_at(q, from, end)) ++q;
        if (q + 4 > end) return;
        const TextList list = text_list(img_, q, end, choice_);
        if (!list.found) return;
        const TextAt chosen = list.chosen;
        const std::string_view rest = img_.bytes(chosen.at, end - chosen.at);
        const std::string_view text = rest.substr(0, chosen.len);

        std::array<std::string_view, kMaxCommentLines> lines;
        const std::size_t text_lines = split_lines(text, lines);
        for (std::size_t i = 0; i < text_lines && memo.size() < table::kMaxMemoChars; ++i) {
            const std::u16string line = decode_.line(lines[i]);
            if (line.empty()) continue;
            if (!memo.empty()) memo += u'&';
            memo += line;
            if (memo.size() > table::kMaxMemoChars) memo.resize(table::kMaxMemoChars);
        }
        const std::size_t rest_lines = split_lines(rest, lines);
        for (std::size_t i = 0; i < rest_lines; ++i) {
            const std::u16string line = decode_.line(lines[i]);
            const std::u16string_view found = phone_in(line);
            if (!found.empty()) {
                phone = found;
                break;
            }
        }
    }

    const Image& img_;
    RowSink& sink_;
    Decoder decode_;
    LanguageChoice choice_;
    table::TableKind kind_ = table::TableKind::Ordinary;
    bool memo_allowed_ = true;
    bool stopped_ = false;
};

// The end of the group record that holds every POI, when the header is
// followed by one (type 9 with the 12-byte head); 0 otherwise.
std::uint64_t group_end(const Image& img, std::size_t group) {
    if (group + kHead > img.size() || img.u16(group) != kGroupType || img.u16(group + 2) != 8)
        return 0;
    return std::uint64_t{group} + kHead + img.u32(group + 4);
}

}  // namespace

Status read_gpi(std::string_view image, ReadContext& ctx, RowSink& sink) {
    const Image img(image);
    if (img.size() < kMinImage) return Status::message(str::kMsgFileCorrupt);
    const char version = image[kVersionAt];
    if (!img.has(kSignatureAt, kSignature) || (version != '0' && version != '1'))
        return Status::message(str::kMsgFileUnreadable);
    std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(img.u16(kShiftLengthAt)) - 6;
    // A version 01 header may hold more after its file name: its own length
    // then places the second header.
    if (version == '1' && !img.has(static_cast<std::size_t>(kPoiMarkAt + shift), "POI"))
        shift = static_cast<std::ptrdiff_t>(img.u32(kFirstHeaderLengthAt)) - 22;
    // shift >= -22 and a fixed header offset is at least 38, so every header
    // offset below stays positive; the "POI" check keeps them in the image.
    const auto at = [shift](std::ptrdiff_t offset) {
        return static_cast<std::size_t>(offset + shift);
    };
    if (!img.has(at(kPoiMarkAt), "POI")) return Status::message(str::kMsgFileUnreadable);
    if (at(kFirstRecordAt) > img.size()) return Status::message(str::kMsgFileCorrupt);
    const int code_page = static_cast<int>(img.u32(at(kCodePageAt)));
    std::size_t first = at(kFirstRecordAt);
    if (img.is_language(at(kTextMarkAt))) {
        // The group's texts, in one language or several.
        const std::uint64_t counted = std::uint64_t{at(kTextMarkAt)} + img.u32(at(kTextCountAt));
        const std::uint64_t first_end = std::uint64_t{first} + img.u16(at(kTextMarkAt) + 2);
        // A byte count that disagrees with the first text leaves that text
        // alone, as files with a single language have been read.
        const bool count_agrees = counted >= first_end && counted <= img.size();
        const std::uint64_t texts_end = count_agrees ? counted : first_end;
        if (texts_end > img.size()) return Status::message(str::kMsgFileCorrupt);
        first = static_cast<std::size_t>(texts_end);
    }
    GpiReader reader(img, ctx, sink, code_page);
    const int rc = reader.run(first);
    // The group holds every waypoint: one running past the end means the
    // file was cut off, even where the cut falls between two waypoints.
    if (rc == 0 && !reader.stopped() && group_end(img, at(kGroupAt)) > img.size())
        return Status::message(str::kMsgFileCorrupt);
    return Status::message(rc);
}

}  // namespace orv::formats
