#include "table/coord_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/ascii.h"
#include "table/text_norm.h"

namespace orv::table {

namespace {

constexpr char16_t kDegreeSign = u'\u00B0';
// Half of a hundredth of an arc second in degrees: added before the
// truncations of the DMS writer so that they round the hundredths.
constexpr double kHalfHundredthSecond = 1.388888888888889e-6;
// Values in (-kZeroBand, 0] are written and stored as 0 (never "-0.00000").
constexpr double kZeroBand = 0.000005;

using base::is_digit;

double fix_negative_zero(double x) {
    return (x > -kZeroBand && x <= 0.0) ? 0.0 : x;
}

char16_t compass_letter(int axis, bool negative) {
    if (axis == kAxisLongitude) return negative ? u'W' : u'E';
    return negative ? u'S' : u'N';
}

bool takes_letters(int axis) {
    return axis == kAxisLongitude || axis == kAxisLatitude;
}

// Writes v (>= 0) in decimal; returns the new end.
char16_t* put_uint(char16_t* p, unsigned long long v) {
    char16_t tmp[24];
    int k = 0;
    do {
        tmp[k++] = static_cast<char16_t>(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (k > 0) *p++ = tmp[--k];
    return p;
}

char16_t* put_2digits(char16_t* p, int v) {
    *p++ = static_cast<char16_t>(u'0' + v / 10);
    *p++ = static_cast<char16_t>(u'0' + v % 10);
    return p;
}

// The DMS body "D° MM' SS.hh"" of a non-negative value given as whole units,
// with the writer's double arithmetic.
char16_t* put_dms(char16_t* p, long long n) {
    const double c = static_cast<double>(n) / kUnitsPerDegree + kHalfHundredthSecond;
    const long long d = static_cast<long long>(c);
    const double mf = (c - static_cast<double>(d)) * 60.0;
    const int m = static_cast<int>(mf);
    const double sf = (mf - m) * 60.0;
    const int s = static_cast<int>(sf);
    const int h = static_cast<int>((sf - s) * 100.0);
    p = put_uint(p, static_cast<unsigned long long>(d));
    *p++ = kDegreeSign;
    *p++ = u' ';
    p = put_2digits(p, m);
    *p++ = u'\'';
    *p++ = u' ';
    p = put_2digits(p, s);
    *p++ = u'.';
    p = put_2digits(p, h);
    *p++ = u'"';
    return p;
}

// Sign or compass prefix; returns the new end.
char16_t* put_prefix(char16_t* p, bool negative, int axis, Notation n) {
    if (n.compass && takes_letters(axis)) {
        *p++ = compass_letter(axis, negative);
        *p++ = u' ';
    } else if (negative) {
        *p++ = u'-';
    }
    return p;
}

std::u16string widen(const char* s, std::size_t len) {
    std::u16string out(len, u'\0');
    for (std::size_t i = 0; i < len; ++i) out[i] = static_cast<unsigned char>(s[i]);
    return out;
}

// "%.5f" of x (no negative zero).
std::string printf_5f(double x) {
    x = fix_negative_zero(x);
    char buf[64];
    int len = std::snprintf(buf, sizeof buf, "%.5f", x);
    if (len < 0) return {};
    if (static_cast<std::size_t>(len) < sizeof buf) return std::string(buf, len);
    std::string big(static_cast<std::size_t>(len) + 1, '\0');
    std::snprintf(big.data(), big.size(), "%.5f", x);
    big.resize(static_cast<std::size_t>(len));
    return big;
}

std::u16string printf_5f16(double x) {
    std::string s = printf_5f(x);
    return widen(s.data(), s.size());
}

// Converts an ASCII run of digits with at most one '.' (and at least one
// digit) to a double, correctly rounded.
double digits_to_double(const char16_t* b, const char16_t* e) {
    const std::size_t len = static_cast<std::size_t>(e - b);
    char small[64] = {};
    std::string big;
    char* buf = small;
    if (len > sizeof small) {
        big.resize(len);
        buf = big.data();
    }
    bool nonzero_int_part = false;
    bool in_fraction = false;
    for (std::size_t i = 0; i < len; ++i) {
        buf[i] = static_cast<char>(b[i]);
        if (b[i] == u'.') in_fraction = true;
        if (!in_fraction && b[i] != u'0' && b[i] != u'.') nonzero_int_part = true;
    }
    double v = 0.0;
    const auto res = std::from_chars(buf, buf + len, v, std::chars_format::fixed);
    if (res.ec == std::errc::result_out_of_range) {
        return nonzero_int_part ? std::numeric_limits<double>::infinity() : 0.0;
    }
    if (res.ec != std::errc()) return 0.0;
    return v;
}

// Strips the compass prefix of a cell text. Returns the rest and sets
// `negative` for a southern or western letter.
std::u16string_view strip_compass(std::u16string_view text, bool& negative) {
    negative = false;
    if (text.empty()) return text;
    const char16_t c = text[0];
    if (c == u'-' || c == u'+' || c == u'.' || is_digit(c)) return text;
    negative = (c == u'S' || c == u'W');
    text.remove_prefix(1);
    while (!text.empty() && text[0] == u' ') text.remove_prefix(1);
    return text;
}

double read_stripped(std::u16string_view text, bool dms) {
    if (!dms) return read_decimal(text);
    bool negative = false;
    if (!text.empty() && text[0] == u'-') {
        negative = true;
        text.remove_prefix(1);
    }
    double v = read_decimal(text);
    const std::size_t b1 = text.find(u' ');
    if (b1 != std::u16string_view::npos) {
        v += read_decimal(text.substr(b1 + 1)) / 60.0;
        const std::size_t b2 = text.find(u' ', b1 + 1);
        if (b2 != std::u16string_view::npos) v += read_decimal(text.substr(b2 + 1)) / 3600.0;
    }
    return negative ? -v : v;
}

// ---- user-text parser ----

enum class Mark { kNone, kDegree, kMinute, kSecond };

// U+0092 and U+0094 are what the Windows-1252 right single and double
// quotation marks become when text is mis-converted; they count as the marks.
Mark mark_of(char16_t c) {
    switch (c) {
        case u'\u00B0':
        case u'\u02DA':
        case u'\u2218':
        case u'\u309C':
        case u'\uFF9F':
            return Mark::kDegree;
        case u'\'':
        case u'\u0092':
        case u'\u00B4':
        case u'\u2019':
        case u'\u2032':
        case u'\uFF07':
        case u'\u3001':
            return Mark::kMinute;
        case u'"':
        case u'\u0094':
        case u'\u201D':
        case u'\u301E':
        case u'\uFF02':
        case u'\u2033':
            return Mark::kSecond;
        default:
            return Mark::kNone;
    }
}

bool is_hemisphere(char16_t c) {
    return c == u'E' || c == u'W' || c == u'S' || c == u'N';
}
int hemisphere_sign(char16_t c) {
    return (c == u'E' || c == u'N') ? 1 : -1;
}

bool letter_allowed(char16_t c, int axis) {
    if (axis == kAxisLongitude) return c == u'E' || c == u'W';
    if (axis == kAxisLatitude) return c == u'N' || c == u'S';
    return true;
}

}  // namespace

std::int64_t round_half_away(double v) {
    if (std::isnan(v)) return 0;
    constexpr double kLimit = 9.0e18;
    if (v >= kLimit) return static_cast<std::int64_t>(kLimit);
    if (v <= -kLimit) return -static_cast<std::int64_t>(kLimit);
    return std::llround(v);
}

std::u16string format_degrees(double degrees, int axis, Notation n) {
    double x = fix_negative_zero(degrees);
    const bool negative = x < 0.0;
    if (negative) x = -x;
    char16_t head[4];
    char16_t* hp = put_prefix(head, negative, axis, n);
    std::u16string out(head, hp);
    if (n.dms) {
        // The unit count the writer rounds to; clamped so that absurd values
        // cannot overflow the conversion.
        double scaled = x * kUnitsPerDegree + 0.5;
        if (!(scaled >= 0.0)) scaled = 0.0;
        if (scaled > 9.0e15) scaled = 9.0e15;
        char16_t body[48];
        char16_t* end = put_dms(body, static_cast<long long>(scaled));
        out.append(body, end);
    } else {
        std::string s = printf_5f(x);
        out.reserve(out.size() + s.size());
        for (char c : s) out.push_back(static_cast<unsigned char>(c));
    }
    return out;
}

std::u16string format_units(std::int32_t units, int axis, Notation n) {
    char16_t buf[kMaxCoordTextUnits];
    return std::u16string(buf, format_units_to(buf, units, axis, n));
}

std::size_t format_units_to(char16_t (&buf)[kMaxCoordTextUnits], std::int32_t units, int axis,
                            Notation n) {
    if (units == kNoCoord) return 0;
    const bool negative = units < 0;
    const std::uint32_t mag =
        negative ? static_cast<std::uint32_t>(-static_cast<std::int64_t>(units)) : units;
    char16_t* p = put_prefix(buf, negative, axis, n);
    if (n.dms) {
        // |units| / 100000 read back through (int)(x * 100000 + 0.5) is |units|
        // again, so the writer's arithmetic can start from the count directly.
        p = put_dms(p, mag);
    } else {
        p = put_uint(p, mag / 100000u);
        *p++ = u'.';
        const std::uint32_t frac = mag % 100000u;
        std::uint32_t div = 10000;
        for (int i = 0; i < 5; ++i, div /= 10) {
            *p++ = static_cast<char16_t>(u'0' + (frac / div) % 10);
        }
    }
    return static_cast<std::size_t>(p - buf);
}

std::optional<std::int32_t> validate(double value, int axis, bool in_units) {
    if (!std::isfinite(value)) return std::nullopt;
    const std::int64_t u = round_half_away(in_units ? value : value * kUnitsPerDegree);
    std::int64_t limit = std::numeric_limits<std::int32_t>::max();
    if (axis == kAxisLongitude) limit = kMaxLongitudeUnits;
    if (axis == kAxisLatitude) limit = kMaxLatitudeUnits;
    if (u > limit || u < -limit) return std::nullopt;
    return static_cast<std::int32_t>(u);
}

std::optional<std::u16string> format_validated(double value, int axis, Notation n, bool in_units) {
    // The text is written from the rounded value, so text and range check
    // always agree on the stored unit.
    auto u = validate(value, axis, in_units);
    if (!u) return std::nullopt;
    return format_units(*u, axis, n);
}

double read_decimal(std::u16string_view text, std::size_t* consumed) {
    std::size_t i = 0;
    const std::size_t len = text.size();
    while (i < len && text[i] == u' ') ++i;
    bool negative = false;
    if (i < len && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    const std::size_t start = i;
    bool digit = false;
    while (i < len && is_digit(text[i])) {
        ++i;
        digit = true;
    }
    if (i < len && text[i] == u'.') {
        ++i;
        while (i < len && is_digit(text[i])) {
            ++i;
            digit = true;
        }
    }
    if (!digit) {
        if (consumed) *consumed = 0;
        return 0.0;
    }
    if (consumed) *consumed = i;
    const double v = digits_to_double(text.data() + start, text.data() + i);
    // Adding +0.0 turns "-0" into plain zero.
    return (negative ? -v : v) + 0.0;
}

namespace {

// Whether text holds only what the cell reader's own forms are made of:
// digits, blanks, signs, the point, the degree sign and ASCII minute and
// second marks (a leading compass letter is stripped before). Anything else
// (a trailing hemisphere letter, a typographic mark, a mark without a blank
// after it) is read by the user-text parser.
bool plain_cell_form(std::u16string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (is_digit(c) || c == u' ' || c == u'.' || c == u'-' || c == u'+') continue;
        if (c != kDegreeSign && c != u'\'' && c != u'"') return false;
        if (i + 1 < text.size() && text[i + 1] != u' ') return false;
    }
    return true;
}

}  // namespace

double read_cell(std::u16string_view text, Notation n) {
    if (!text.empty()) {
        // Text from files and other programs: "5.678 W", "12°30′15″S".
        bool negative = false;
        if (!plain_cell_form(strip_compass(text, negative))) {
            if (const auto degrees = parse_user_degrees(text, kAxisNumber)) return *degrees;
        }
    }
    bool negative = false;
    std::u16string_view rest = strip_compass(text, negative);
    const double v = read_stripped(rest, n.dms);
    return negative ? -v : v;
}

std::int32_t read_cell_units(std::u16string_view text, Notation n) {
    std::int64_t u = round_half_away(read_cell(text, n) * kUnitsPerDegree);
    // Keep clear of kNoCoord: garbage text must never read as "empty".
    constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
    if (u > kMax) u = kMax;
    if (u < -kMax) u = -kMax;
    return static_cast<std::int32_t>(u);
}

std::u16string reformat_cell(std::u16string_view text, int axis, Notation from, Notation to) {
    if (text.empty()) return {};  // an empty cell means "no coordinate" and stays empty
    return format_degrees(read_cell(text, from), axis, to);
}

std::u16string to_plain_decimal(std::u16string_view text, Notation n) {
    if (text.empty()) return {};
    if (n.dms) return printf_5f16(read_cell(text, n));
    if (n.compass) {
        bool negative = false;
        std::u16string_view rest = strip_compass(text, negative);
        std::u16string out;
        if (negative && !rest.empty() && rest[0] != u'-') {
            // Never "-0.00000": a zero keeps no sign.
            if (read_decimal(rest) != 0.0) out.push_back(u'-');
        }
        out.append(rest);
        return out;
    }
    return std::u16string(text);
}

std::u16string plain_decimal(std::int32_t units) {
    return format_units(units, kAxisNumber, Notation{});
}

std::string plain_decimal8(std::int32_t units) {
    if (units == kNoCoord) return {};
    std::u16string w = plain_decimal(units);
    return std::string(w.begin(), w.end());
}

namespace {

// Whether every character of s (upper-cased here) may stand in a coordinate
// typed for this axis: digits, signs, the point, blanks, degree, minute and
// second marks, and the axis's hemisphere letters.
bool only_coordinate_characters(std::u16string& s, int axis) {
    for (char16_t& c : s) {
        if (is_digit(c)) continue;
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c == u'-' || c == u'+' || c == u'.' || c == u' ') continue;
        if (is_hemisphere(c)) {
            if (!letter_allowed(c, axis)) return false;
            continue;
        }
        if (mark_of(c) == Mark::kNone) return false;
    }
    return true;
}

// The numbers of a typed coordinate after its leading letter and sign: up to
// three (degrees, minutes, seconds), each ended by a blank, a mark naming its
// slot, or a trailing hemisphere letter.
class DegreeSlots {
  public:
    DegreeSlots(const std::u16string& s, std::size_t from) : s_(s), i_(from) {}

    // Reads to the end; false when the text is no coordinate.
    bool read() {
        for (; i_ < s_.size(); ++i_) {
            if (!step(s_[i_])) return false;
        }
        if (!end_number()) return false;
        return !pending_ || place_next(pending_value_);
    }
    double degrees() const { return slot_[0] + slot_[1] / 60.0 + slot_[2] / 3600.0; }
    int trailing_sign() const { return trailing_sign_; }

  private:
    bool step(char16_t c) {
        if (is_digit(c) || c == u'.') {
            if (after_letter_) return false;
            if (!in_number_) {
                in_number_ = true;
                num_start_ = i_;
            }
            return true;
        }
        if (!end_number()) return false;
        if (c == u' ') return place_pending();
        if (is_hemisphere(c)) {
            if (!place_pending()) return false;
            if (trailing_sign_ == 0) trailing_sign_ = hemisphere_sign(c);
            after_letter_ = true;
            return true;
        }
        const Mark m = mark_of(c);
        if (m == Mark::kNone || after_letter_) return false;  // a sign inside the number
        if (!pending_) return true;                           // a mark with no number
        const int k = m == Mark::kDegree ? 0 : (m == Mark::kMinute ? 1 : 2);
        if (filled_[k]) {
            // The mark names a slot already taken: it is ignored and the number
            // goes to the next free slot as if a blank had ended it.
            if (!place_next(pending_value_)) return false;
        } else {
            slot_[k] = pending_value_;
            filled_[k] = true;
        }
        pending_ = false;
        return true;
    }
    bool place_pending() {
        if (pending_ && !place_next(pending_value_)) return false;
        pending_ = false;
        return true;
    }
    bool place_next(double v) {
        for (int k = 0; k < 3; ++k) {
            if (!filled_[k]) {
                slot_[k] = v;
                filled_[k] = true;
                return true;
            }
        }
        return false;  // a fourth number has nowhere to go
    }
    bool end_number() {
        if (!in_number_) return true;
        in_number_ = false;
        int dots = 0;
        bool digit = false;
        for (std::size_t k = num_start_; k < i_; ++k) {
            if (s_[k] == u'.')
                ++dots;
            else
                digit = true;
        }
        if (dots > 1 || !digit) return false;
        pending_value_ = digits_to_double(s_.data() + num_start_, s_.data() + i_);
        pending_ = true;
        return true;
    }

    const std::u16string& s_;
    std::size_t i_;
    double slot_[3] = {0.0, 0.0, 0.0};
    bool filled_[3] = {false, false, false};
    int trailing_sign_ = 0;
    bool after_letter_ = false;  // only blanks and letters may follow a trailing letter
    std::size_t num_start_ = 0;
    bool in_number_ = false;
    bool pending_ = false;  // a finished number not yet placed
    double pending_value_ = 0.0;
};

}  // namespace

std::optional<double> parse_user_degrees(std::u16string_view text, int axis) {
    if (text.empty()) return std::nullopt;
    std::u16string s = normalize(text);
    if (s.empty() || !only_coordinate_characters(s, axis)) return std::nullopt;

    const std::size_t len = s.size();
    std::size_t i = 0;
    auto skip_blanks = [&] {
        while (i < len && s[i] == u' ') ++i;
    };
    int leading_sign = 0;
    if (is_hemisphere(s[0])) {
        leading_sign = hemisphere_sign(s[0]);
        ++i;
        skip_blanks();
        if (i == len) return std::nullopt;
    }
    bool minus = false;
    if (s[i] == u'+' || s[i] == u'-') {
        minus = s[i] == u'-';
        ++i;
        skip_blanks();
        if (i == len) return std::nullopt;
    }
    if (!is_digit(s[i]) && s[i] != u'.') return std::nullopt;

    DegreeSlots slots(s, i);
    if (!slots.read()) return std::nullopt;
    double value = slots.degrees();
    int sign = leading_sign != 0 ? leading_sign : slots.trailing_sign();
    if (sign == 0) sign = minus ? -1 : 1;
    if (sign < 0) value = -value;
    if (!std::isfinite(value)) return std::nullopt;
    return fix_negative_zero(value);
}

std::optional<std::int32_t> parse_user_units(std::u16string_view text, int axis) {
    auto deg = parse_user_degrees(text, axis);
    if (!deg) return std::nullopt;
    return validate(*deg, axis);
}

std::optional<std::u16string> parse_user_text(std::u16string_view text, int axis, Notation n) {
    auto deg = parse_user_degrees(text, axis);
    if (!deg) return std::nullopt;
    if (!takes_letters(axis)) return printf_5f16(*deg);
    return format_validated(*deg, axis, n);
}

NumberCheck is_number(std::u16string_view text) {
    const std::u16string s = normalize(text);
    NumberCheck r;
    bool dot = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (is_digit(c)) {
            r.has_digit = true;
        } else if (c == u'.' && !dot) {
            dot = true;
        } else if (!((c == u'+' || c == u'-') && i == 0)) {
            r.has_digit = false;
            return r;
        }
    }
    r.is_number = true;
    return r;
}

std::u16string distance_text(std::int32_t metres, bool metric) {
    char buf[48];
    int len;
    if (metric) {
        if (metres < 1000) {
            len = std::snprintf(buf, sizeof buf, "%d    m", metres);
        } else {
            len = std::snprintf(buf, sizeof buf, "%.1f  km", metres / 1000.0);
        }
    } else if (metres <= 160) {
        len = std::snprintf(buf, sizeof buf, "%d    ft", static_cast<int>(metres * 3.28084));
    } else {
        len = std::snprintf(buf, sizeof buf, "%.1f  mi", metres / 1609.344);
    }
    if (len < 0) return {};
    return widen(buf, static_cast<std::size_t>(len));
}

}  // namespace orv::table
