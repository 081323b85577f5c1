#include "formats/xml_fields.h"

#include <algorithm>
#include <iterator>

#include "base/strings.h"
#include "table/coord_text.h"
#include "table/field_setters.h"
#include "base/ascii.h"

namespace orv::formats::xml {

table::FieldCleaner field_cleaner(const ReadContext& ctx) {
    if (ctx.state == nullptr) return {};
    return table::FieldCleaner(ctx.state->kind, !ctx.state->coded_records);
}

namespace {

bool is_letter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c >= 0x80;
}

bool phone_punctuation(char16_t c) {
    switch (c) {
        case u' ':
        case u'\t':
        case u'+':
        case u'-':
        case u'*':
        case u'#':
        case u'(':
        case u')':
        case u'.':
        case u'/':
            return true;
        default:
            return false;
    }
}

}  // namespace

bool is_phone_number(std::u16string_view text) {
    // The usual phone: digits and punctuation only, three digits or more
    // (or digits alone). One pass decides it.
    std::size_t plain_digits = 0;
    bool plain = true;
    for (char16_t c : text) {
        if (base::is_digit(c)) {
            ++plain_digits;
        } else if (!phone_punctuation(c)) {
            plain = false;
            break;
        }
    }
    if (plain) {
        if (plain_digits >= 3 || plain_digits == text.size()) {
            // Punctuation only counts when digits stand around it somewhere.
            return plain_digits > 0;
        }
        return false;
    }
    std::size_t first = std::u16string_view::npos, last = 0, digits = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (base::is_digit(text[i])) {
            if (first == std::u16string_view::npos) first = i;
            last = i;
            ++digits;
        }
    }
    // Fewer than three digits make a number only on their own ("85").
    if (digits < 3 && digits != text.size()) return false;
    for (std::size_t i = first; i < last; ++i) {
        if (!base::is_digit(text[i]) && !phone_punctuation(text[i])) return false;
    }
    if (first > 0 && is_letter(text[first - 1])) return false;
    if (last + 1 < text.size() && is_letter(text[last + 1])) return false;
    const auto letter = [](char16_t c) { return is_letter(c); };
    const bool labelled = std::any_of(text.begin(), text.begin() + first, letter) ||
                          std::any_of(text.begin() + last + 1, text.end(), letter);
    return !labelled || digits >= 5;
}

void settle_phone(std::u16string& phone, std::u16string& memo, bool join,
                  const table::FieldCleaner& rules) {
    if (phone.empty() || rules.kind() == table::TableKind::SpeedCamera ||
        is_phone_number(phone)) {
        return;
    }
    if (memo.empty()) {
        memo.swap(phone);
    } else if (join) {
        phone += u'\n';
        phone += memo;
        memo.swap(phone);
    }
    phone.clear();
}

// The coordinate setter for ASCII text. The usual spelling, an optional '-',
// one to four digits and an optional fraction, is converted here with exact
// decimal arithmetic; the setter rounds half away from zero after a
// conversion to binary, which can differ from the exact result only when the
// digits after the fifth decimal are within a hair of one half: those values,
// and every other spelling, go through the setter itself.
std::int32_t coord_from(std::string_view text, int axis) {
    const auto digit = [](char c) { return base::is_digit(c); };
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    std::int64_t units = 0;
    const std::size_t int_start = i;
    while (i < text.size() && digit(text[i])) {
        if (i - int_start < 4) units = units * 10 + (text[i] - '0');
        ++i;
    }
    const std::size_t int_digits = i - int_start;
    bool fast = int_digits >= 1 && int_digits <= 4;
    std::size_t frac_digits = 0;
    int beyond = 0;  // the three digits after the fifth decimal
    if (fast && i < text.size()) {
        fast = text[i] == '.' && i + 1 < text.size();
        for (++i; fast && i < text.size(); ++i, ++frac_digits) {
            if (!digit(text[i])) {
                fast = false;
            } else if (frac_digits < 5) {
                units = units * 10 + (text[i] - '0');
            } else if (frac_digits < 8) {
                beyond = beyond * 10 + (text[i] - '0');
            }
        }
    }
    if (fast) {
        for (std::size_t k = frac_digits; k < 5; ++k) units *= 10;
        for (std::size_t k = std::max<std::size_t>(frac_digits, 5); k < 8; ++k) beyond *= 10;
        fast = beyond != 499 && beyond != 500;
        if (beyond > 500) ++units;
    }
    if (fast) {
        const std::int64_t limit =
            axis == table::kAxisLongitude ? table::kMaxLongitudeUnits : table::kMaxLatitudeUnits;
        if (units > limit) return table::kNoCoord;
        return static_cast<std::int32_t>(negative ? -units : units);
    }
    char16_t small[48];
    std::u16string big;
    char16_t* w = small;
    if (text.size() > std::size(small)) {
        big.resize(text.size());
        w = big.data();
    }
    for (std::size_t k = 0; k < text.size(); ++k) w[k] = static_cast<unsigned char>(text[k]);
    return table::coord_value(std::u16string_view(w, text.size()), axis);
}

// "<br" (any case), optional blanks, an optional '/', then '>': the tag's

Template::Template(int id) {
    const std::string& t = strings::text(id);
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = t.find("%s", start);
        if (p == std::string::npos) break;
        pieces_.push_back(std::string_view(t).substr(start, p - start));
        start = p + 2;
    }
    pieces_.push_back(std::string_view(t).substr(start));
}

void append_degrees(std::string& out, std::int32_t units) {
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint32_t mag = static_cast<std::uint32_t>(units);
    if (units < 0) mag = 0u - mag;
    std::uint32_t frac = mag % 100000u;
    for (int i = 0; i < 5; ++i) {
        *--p = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    *--p = '.';
    std::uint32_t whole = mag / 100000u;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (units < 0) *--p = '-';
    out.append(p, end);
}

}  // namespace orv::formats::xml
