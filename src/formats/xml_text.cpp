#include "formats/xml_text.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "base/text_codec.h"
#include "base/text_scan.h"

namespace orv::formats::xml {

namespace {

// ---------------------------------------------------------------------------
// HTML named character references.
//
// KML descriptions are HTML, and files written by hand or by web tools often
// carry "&nbsp;" or "&eacute;" outside CDATA. XML declares only five entities;
// the parser would keep the others as literal text. They are replaced before
// parsing: "&nbsp;" by a plain space, the Latin-1 and common typographic names
// by their characters. Unknown names stay as they are.

struct NamedChar {
    std::string_view name;
    char32_t cp;
};

// Latin-1 names for U+00A1..U+00FF in code-point order.
constexpr std::array<std::string_view, 95> kLatin1Names = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
    "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
    "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
    "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
    "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr NamedChar kOtherNames[] = {
    {"nbsp", U' '},     {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},   {"hellip", 0x2026},
    {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},
    {"trade", 0x2122}};

constexpr std::size_t kMaxEntityName = 6;

const std::vector<NamedChar>& entity_table() {
    static const std::vector<NamedChar> table = [] {
        std::vector<NamedChar> t;
        for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
            t.push_back({kLatin1Names[i], static_cast<char32_t>(0xA1 + i)});
        }
        for (const NamedChar& n : kOtherNames) t.push_back(n);
        std::sort(t.begin(), t.end(),
                  [](const NamedChar& a, const NamedChar& b) { return a.name < b.name; });
        return t;
    }();
    return table;
}

char32_t lookup_entity(std::string_view name) {
    const std::vector<NamedChar>& t = entity_table();
    auto it = std::lower_bound(t.begin(), t.end(), name,
                               [](const NamedChar& a, std::string_view b) { return a.name < b; });
    return (it != t.end() && it->name == name) ? it->cp : 0;
}

// Writes cp (below U+10000) as UTF-8; returns the byte count.
std::size_t put_utf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

pugi::xml_node next_after(pugi::xml_node n, pugi::xml_node root) {
    while (n && n != root) {
        if (pugi::xml_node s = n.next_sibling()) return s;
        n = n.parent();
    }
    return {};
}

// The encoding named in the XML declaration, in lower case; empty when none.
std::string declared_encoding(std::string_view image) {
    if (image.starts_with("\xEF\xBB\xBF")) image.remove_prefix(3);
    if (!image.starts_with("<?xml")) return {};
    image = image.substr(0, std::min<std::size_t>(image.size(), 1024));
    const std::size_t end = image.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = image.substr(0, end);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) return {};
    const std::size_t close = decl.find(decl[at], at + 1);
    if (close == std::string_view::npos) return {};
    std::string name(decl.substr(at + 1, close - at - 1));
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

}  // namespace

// Every name in the table is at least three letters, so "&name;" is
// at least five bytes and its character at most three: the output never grows.
std::size_t replace_html_entities(std::string_view in, char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    const std::size_t n = in.size();
    while (i < n) {
        const void* hit = std::memchr(in.data() + i, '&', n - i);
        const std::size_t amp =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) : n;
        std::memcpy(out + o, in.data() + i, amp - i);
        o += amp - i;
        i = amp;
        if (i >= n) break;
        std::size_t k = i + 1;
        while (k < n && k - i - 1 <= kMaxEntityName && base::is_ascii_alnum(in[k])) ++k;
        if (k < n && in[k] == ';' && k > i + 1) {
            const char32_t cp = lookup_entity(in.substr(i + 1, k - i - 1));
            if (cp != 0) {
                o += put_utf8(out + o, cp);
                i = k + 1;
                continue;
            }
        }
        out[o++] = '&';
        ++i;
    }
    return o;
}

bool is_element(pugi::xml_node n, std::string_view want) {
    return n.type() == pugi::node_element && local_is(n.name(), want);
}

pugi::xml_node child_element(pugi::xml_node parent, std::string_view want) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is_element(c, want)) return c;
    }
    return {};
}

pugi::xml_node next_in_order(pugi::xml_node n, pugi::xml_node root) {
    if (pugi::xml_node c = n.first_child()) return c;
    return next_after(n, root);
}

pugi::xml_node descendant_element(pugi::xml_node root, std::string_view want) {
    for (pugi::xml_node n = root.first_child(); n; n = next_in_order(n, root)) {
        if (is_element(n, want)) return n;
    }
    return {};
}

// The image in UTF-8: UTF-16 files (told by their byte-order mark or their
// first character) and files declared in Latin-1 or a Windows code page are
// converted; anything else is taken as UTF-8. Empty `out` means "as it is".
void to_utf8(std::string_view image, std::string& out) {
    const auto u16 = [&](std::string_view bytes, bool big_endian) {
        std::string le(bytes);
        if (big_endian) {
            for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
        }
        out = base::utf16_to_utf8(base::utf16le_to_utf16(le));
    };
    if (image.starts_with("\xFF\xFE")) return u16(image.substr(2), false);
    if (image.starts_with("\xFE\xFF")) return u16(image.substr(2), true);
    if (image.size() >= 2 && image[0] == '<' && image[1] == '\0') return u16(image, false);
    if (image.size() >= 2 && image[0] == '\0' && image[1] == '<') return u16(image, true);
    const std::string enc = declared_encoding(image);
    if (enc == "iso-8859-1" || enc == "latin1" || enc == "latin-1" || enc == "l1") {
        std::u16string wide(image.size(), u'\0');
        for (std::size_t i = 0; i < image.size(); ++i) {
            wide[i] = static_cast<unsigned char>(image[i]);
        }
        out = base::utf16_to_utf8(wide);
        return;
    }
    for (const char* prefix : {"windows-", "cp"}) {
        const std::string_view p(prefix);
        if (enc.size() == p.size() + 4 && enc.starts_with(p) &&
            enc.compare(p.size(), 3, "125") == 0 && enc.back() >= '0' && enc.back() <= '8') {
            out = base::utf16_to_utf8(base::decode_code_page(image, 1250 + (enc.back() - '0')));
            return;
        }
    }
}

// Decodes the XML entities and numeric references of raw markup text (the
// HTML inside a CDATA section of a KML description).
void append_unescaped(std::string& out, std::string_view s) {
    static constexpr struct {
        std::string_view name;
        char c;
    } kXml[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, amp - i));
        i = amp + 1;
        // A reference is at most ten bytes: the search for its ';' looks no
        // further, so that a long run of '&' is read in linear time.
        const std::size_t semi = s.substr(i, 11).find(';');
        if (semi == std::string_view::npos) {
            out += '&';
            continue;
        }
        const std::string_view name = s.substr(i, semi);
        bool done = false;
        for (const auto& e : kXml) {
            if (name == e.name) {
                out += e.c;
                done = true;
            }
        }
        if (!done && name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t cp = 0;
            bool ok = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                const char c = name[k];
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) ok = false;
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
                if (cp > 0x10FFFF) ok = false;
            }
            if (ok && cp != 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                char buf[4];
                if (cp < 0x10000) {
                    out.append(buf, put_utf8(buf, cp));
                } else {
                    out += static_cast<char>(0xF0 | (cp >> 18));
                    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                }
                done = true;
            }
        }
        if (done) {
            i += semi + 1;
        } else {
            out += '&';
        }
    }
}

// The character data of an element and its descendants in document order,
// at most about `cap` bytes. A single text child is returned as a view into the
// parse buffer; otherwise the pieces are gathered in `scratch`.
std::string_view element_text(pugi::xml_node e, std::string& scratch, std::size_t cap,
                              unsigned flags) {
    if (!e) return {};
    const pugi::xml_node first = e.first_child();
    if (!first) return {};
    if (!first.next_sibling() && (first.type() == pugi::node_pcdata ||
                                  (first.type() == pugi::node_cdata && !(flags & kDecodeCdata)))) {
        const char* v = first.value();
        return {v, std::strlen(v)};
    }
    scratch.clear();
    for (pugi::xml_node n = first; n && scratch.size() < cap; n = next_in_order(n, e)) {
        const pugi::xml_node_type type = n.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            const std::string_view v(n.value(), std::strlen(n.value()));
            if (type == pugi::node_cdata && (flags & kDecodeCdata)) {
                append_unescaped(scratch, v.substr(0, cap));
            } else {
                scratch.append(v.substr(0, cap - scratch.size()));
            }
        } else if ((flags & kBreakAsLf) && is_element(n, "br")) {
            scratch += '\n';
        }
    }
    return scratch;
}

// UTF-8 to at most max_units UTF-16 units, into `out` (whose storage is
// reused from row to row). Only a prefix of the bytes is converted: a unit
// never takes more than three bytes, so 3 * max_units + 3 bytes always yield
// enough units (a sequence cut at the end lands beyond the limit).
void decode(std::string_view utf8, std::size_t max_units, std::u16string& out) {
    base::assign_utf8(out, utf8.substr(0, std::min(utf8.size(), 3 * max_units + 3)));
    if (out.size() > max_units) out.resize(max_units);
}

// Appends text as UTF-8 with the markup characters escaped; at most
// max_units units (a surrogate pair is never split). Control characters that
// XML cannot carry are dropped.
void append_escaped(std::string& out, std::u16string_view t, std::size_t max_units) {
    if (t.size() > max_units) {
        std::size_t n = max_units;
        if (n > 0 && t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
        t = t.substr(0, n);
    }
    // No unit takes more than six bytes ("&quot;"; a surrogate pair takes
    // four). Fields are short: they are built on the stack and appended, so
    // the output needs no zero-filled room first.
    char stack[6 * 256 + 8];
    std::string heap;
    char* const begin = t.size() <= 256 ? stack : (heap.resize(6 * t.size() + 8), heap.data());
    char* p = begin;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t run = base::scan::copy_ascii_run(t.data() + i, t.size() - i, p, true);
        p += run;
        i += run;
        if (i == t.size()) break;
        char32_t cp = t[i];
        if (cp < 0x80) {
            switch (cp) {
                case '&':
                    std::memcpy(p, "&amp;", 5);
                    p += 5;
                    break;
                case '<':
                    std::memcpy(p, "&lt;", 4);
                    p += 4;
                    break;
                case '>':
                    std::memcpy(p, "&gt;", 4);
                    p += 4;
                    break;
                case '"':
                    std::memcpy(p, "&quot;", 6);
                    p += 6;
                    break;
                default:
                    if (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r') {
                        *p++ = static_cast<char>(cp);
                    }
            }
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
            t[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate
        p += put_utf8(p, cp);
    }
    out.append(begin, static_cast<std::size_t>(p - begin));
}

}  // namespace orv::formats::xml
