/*
 * Converts text between UTF-16 and the device's forms. encode_device_char and decode_device_char
 * map single units, and the field and file-name functions build on them. A text field is either
 * raw Latin-1 bytes or ">>" followed by little-endian 16-bit codes. A file name keeps its folder
 * part and writes each character at or above U+0100 as '}' plus three base-41 digits of its code.
 */
#include "device/device_text.h"

namespace orv::device {

std::uint16_t encode_device_char(char16_t ch) {
    std::uint16_t u = ch;
    // Latin-1 units go to 0x2100 plus their value, so 'A' (0x41) becomes 0x2141.
    if (u < 0x100) return static_cast<std::uint16_t>(0x2100 + u);
    // Adding 0xB000 wraps to subtracting 0x5000, which closes the uncarried gap U+A001..U+F000.
    // decode_device_char adds 0x5000 back above 0xA000.
    if (u > 0xF000) u = static_cast<std::uint16_t>(u + 0xB000);
    const std::uint16_t v = static_cast<std::uint16_t>(u + 0x1EEC);
    // Splits into a quotient that becomes the high byte and a remainder of 0..212 that becomes the
    // low byte. For U+0100: v = 8172, q = 38, r = 78, and r becomes 79 below.
    const std::uint16_t q = v / 213;
    std::uint16_t r = v % 213;
    std::uint16_t w;
    if (r < 0x23) {
        // Borrows one from the high byte, so the low byte lands at 0xD7..0xF9. The -2 in
        // decode_device_char for low bytes above 0x5C undoes the 215 - 213 excess.
        w = static_cast<std::uint16_t>(q * 256 + r - 0x29);
    } else {
        // Skipping makes the low byte never 0x26 or 0x5D.
        if (r >= 0x5C) {
            r += 2;
        } else if (r > 0x25) {
            r += 1;
        }
        w = static_cast<std::uint16_t>(q * 256 + r);
    }
    // Lowers the high byte once or twice. U+0100 gives 0x264F, then 0x254F, then 0x244F. The
    // decoder's thresholds are one high byte lower so that it can undo this.
    if (w < 0x5E00) w -= 0x100;
    if (w < 0x2700) w -= 0x100;
    return w;
}

char16_t decode_device_char(std::uint16_t a) {
    // The unsigned wrap makes this a single range test for 0x2100..0x21FF.
    if (static_cast<std::uint16_t>(a - 0x2100) <= 0xFF) return static_cast<char16_t>(a - 0x2100);
    std::uint16_t c = a;
    if (c < 0x2600) c += 0x100;
    if (c < 0x5D00) c += 0x100;
    const std::uint16_t hi = c / 256, lo = c % 256;
    std::uint16_t e = static_cast<std::uint16_t>(hi * 213 + lo - 0x1EEC);
    if (lo > 0x5C) {
        e -= 2;
    } else if (lo > 0x25) {
        e -= 1;
    }
    if (e > 0xA000) e = static_cast<std::uint16_t>(e + 0x5000);
    return static_cast<char16_t>(e);
}

std::u16string decode_device_text(std::string_view b) {
    std::u16string out;
    // Only a leading ">>" selects the 16-bit form. Anything else is read as one Latin-1 character
    // per byte.
    if (b.size() >= 2 && b[0] == '>' && b[1] == '>') {
        out.reserve((b.size() - 2) / 2);
        for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
            const auto code = static_cast<std::uint16_t>(static_cast<unsigned char>(b[i]) |
                                                         (static_cast<unsigned char>(b[i + 1]) << 8));
            out += decode_device_char(code);
        }
    } else {
        out.reserve(b.size());
        for (char c : b) out += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return out;
}

bool needs_wide_form(std::u16string_view text) {
    for (char16_t c : text) {
        if (c >= 0x100) return true;
    }
    return false;
}

std::u16string carried_text(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (!uncarried_unit(c)) {
            out += c;
            continue;
        }
        out += u'?';
        // A high surrogate and the low one after it are one character.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
    }
    return out;
}

bool append_device_text(std::string& out, std::u16string_view text, bool wide) {
    if (!wide) {
        // The narrow form keeps only each unit's low byte, so the caller must choose wide for text
        // holding anything at or above U+0100.
        for (char16_t c : text) out += static_cast<char>(static_cast<unsigned char>(c));
        return false;
    }
    std::u16string replaced;
    // The copy in replaced has to outlive the loop, because text then views it.
    const bool replace = any_uncarried(text);
    if (replace) {
        replaced = carried_text(text);
        text = replaced;
    }
    out += ">>";
    for (char16_t c : text) {
        const std::uint16_t code = encode_device_char(c);
        // Low byte first, matching decode_device_text.
        out += static_cast<char>(code & 0xFF);
        out += static_cast<char>(code >> 8);
    }
    return replace;
}

std::string encode_device_text(std::u16string_view text, bool wide) {
    std::string out;
    // Room for ">>" plus two bytes per unit, or one byte per unit in the narrow form.
    out.reserve(wide ? 2 + 2 * text.size() : text.size());
    append_device_text(out, text, wide);
    return out;
}

namespace {

std::size_t name_start(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

// The inverse of kNameAlphabet. Lowercase letters are also accepted as the same digits.
int digit_value(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    switch (c) {
        case u'{': return 36;
        case u'-': return 37;
        case u'+': return 38;
        case u'=': return 39;
        case u'}': return 40;
        default: return -1;
    }
}

}  // namespace

std::u16string encode_device_name(std::u16string_view path) {
    const std::size_t start = name_start(path);
    std::u16string out(path.substr(0, start));
    for (char16_t c : path.substr(start)) {
        if (c < 0x100) {
            out += c;
            continue;
        }
        const std::uint16_t code = encode_device_char(c);
        out += u'}';
        // 1681 is 41 squared, so these are the three base-41 digits. U+0100 has code 9295, which
        // gives 5, 21 and 29, written "}5LT".
        out += kNameAlphabet[code / 1681];
        out += kNameAlphabet[(code / 41) % 41];
        out += kNameAlphabet[code % 41];
    }
    return out;
}

std::u16string decode_device_name(std::u16string_view path) {
    const std::size_t start = name_start(path);
    std::u16string out(path.substr(0, start));
    const std::size_t n = path.size();
    std::size_t i = start;
    // A '}' needs three digits after it: the last three characters are copied.
    while (i + 3 < n) {
        const char16_t c = path[i];
        if (c == u'}') {
            const int d1 = digit_value(path[i + 1]), d2 = digit_value(path[i + 2]),
                      d3 = digit_value(path[i + 3]);
            // A '}' without three valid digits after it is copied as it stands.
            if (d1 >= 0 && d2 >= 0 && d3 >= 0) {
                const int value = d1 * 1681 + d2 * 41 + d3;
                out += decode_device_char(static_cast<std::uint16_t>(value));
                i += 4;
                continue;
            }
        }
        out += c;
        ++i;
    }
    out.append(path.substr(i));
    return out;
}

}  // namespace orv::device
