/*
 * Converts text between UTF-8, UTF-16 and legacy code pages. The UTF-8 and UTF-16 conversions are
 * hand-written: ASCII runs go through the block helpers of base/text_scan, common two- and
 * three-byte forms are decoded inline, and the rest goes through utf8_sequence, with each invalid
 * byte turned into U+FFFD. Code-page conversion uses iconv with UTF-16LE as the Unicode side.
 * Descriptors come from one process-wide cache, and every caller of converter holds g_mutex,
 * because conversions change a descriptor's shift state. CodePageCover builds, once per code page,
 * a table of the Basic Multilingual Plane units the encoder accepts.
 */
#include "base/text_codec.h"

#include <errno.h>
#include <iconv.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "base/text_scan.h"

namespace orv::base {

namespace {

// Decodes one UTF-8 sequence at i; returns its length, or 0 when invalid.
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t len;
    char32_t min;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if ((c & 0xE0) == 0xC0) {
        len = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        len = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (i + len > s.size()) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        const unsigned char d = static_cast<unsigned char>(s[i + k]);
        if ((d & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (d & 0x3F);
    }
    // The min check refuses overlong forms, for example C0 80 decoding to 0. Values past U+10FFFF
    // and surrogates are refused as well, so only shortest-form scalar values pass.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

}  // namespace

void assign_utf8(std::u16string& out, std::string_view s) {
    // Never more units than bytes: write in place, then trim.
    out.resize(s.size());
    char16_t* o = out.data();
    for (std::size_t i = 0; i < s.size();) {
        // Sixteen bytes at a time while they are ASCII (eight near the end).
        // The block is stored widened whole: there is room, as no unit is
        // ahead of its byte.
        if (i + 8 <= s.size()) {
            const std::size_t block = i + 16 <= s.size() ? 16 : 8;
            // The returned count advances both input and output. When it falls short of the block,
            // the byte at i is handled singly below.
            const std::size_t ascii = scan::widen_ascii_block(s.data() + i, block, o);
            o += ascii;
            i += ascii;
            if (ascii == block) continue;
        }
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            *o++ = static_cast<char16_t>(c);
            ++i;
            continue;
        }
        // Two- and three-byte sequences straight; the rest, and anything
        // doubtful, through the full check.
        auto follow = [&](std::size_t k) {
            return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80;
        };
        // Lead bytes C2 to DF cannot be overlong, so one continuation byte is enough. C0 and C1
        // fall through to utf8_sequence, which refuses them.
        if (c >= 0xC2 && c < 0xE0 && follow(i + 1)) {
            *o++ = static_cast<char16_t>(((c & 0x1F) << 6) | (s[i + 1] & 0x3F));
            i += 2;
            continue;
        }
        if ((c & 0xF0) == 0xE0 && follow(i + 1) && follow(i + 2)) {
            const char32_t v = ((c & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            // Overlong three-byte forms (below 0x800) and surrogates skip this path. utf8_sequence
            // then refuses them.
            if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
                *o++ = static_cast<char16_t>(v);
                i += 3;
                continue;
            }
        }
        char32_t cp;
        const std::size_t len = utf8_sequence(s, i, cp);
        // Each byte that cannot start a valid sequence gets its own U+FFFD. E4 B8 41 thus gives
        // two replacements and 'A'.
        if (len == 0) {
            *o++ = u'\uFFFD';
            ++i;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
            *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            i += len;
        } else {
            *o++ = static_cast<char16_t>(cp);
            i += len;
        }
    }
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::u16string utf8_to_utf16(std::string_view s) {
    std::u16string out;
    assign_utf8(out, s);
    return out;
}

// Writes the UTF-8 of n units from o onward and returns the new end. Callers size the buffer as
// append_utf8 does, since ASCII runs are copied in blocks.
char* write_utf8(const char16_t* t, std::size_t n, char* o) {
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t run = scan::copy_ascii_run(t + i, n - i, o, false);
        o += run;
        i += run;
        if (i == n) break;
        char32_t cp = t[i];
        if (cp < 0x80) {
            *o++ = static_cast<char>(cp);
            continue;
        }
        // A high surrogate followed by a low one consumes both units: D83D DE00 gives 0x10000 +
        // 0xF400 + 0x200 = 0x1F600. Any unpaired surrogate becomes U+FFFD, which takes three
        // bytes.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && t[i + 1] >= 0xDC00 &&
            t[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        // The lead byte and middle bytes come first, and the last six bits are written after the
        // branch for every length. For example, U+00E9 gives C3 A9.
        if (cp < 0x800) {
            *o++ = static_cast<char>(0xC0 | (cp >> 6));
        } else if (cp < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (cp >> 12));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        } else {
            *o++ = static_cast<char>(0xF0 | (cp >> 18));
            *o++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        }
        *o++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return o;
}

void append_utf8(std::string& out, std::u16string_view t) {
    // At most three bytes per unit (a surrogate pair takes four for two),
    // and room for the block copy: write in place, then trim.
    const std::size_t start = out.size();
    out.resize(start + 3 * t.size() + 8);
    char* o = write_utf8(t.data(), t.size(), out.data() + start);
    out.resize(static_cast<std::size_t>(o - out.data()));
}

std::string utf16_to_utf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    append_utf8(out, text);
    return out;
}

// Uses the decoder's rules: overlongs, surrogates and values past U+10FFFF fail. Empty input
// counts as valid.
bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t len = utf8_sequence(s, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

bool has_non_ascii(std::string_view s) {
    // Eight bytes at a time: whole file images go through here.
    std::size_t i = 0;
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        // Any byte with its high bit set makes the masked word nonzero, whatever the byte order of
        // the load.
        if ((w & 0x8080808080808080ull) != 0) return true;
    }
    for (; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) >= 0x80) return true;
    }
    return false;
}

// Counts valid multibyte sequences and the bytes that start no valid sequence; ASCII bytes count
// in neither.
Utf8Census utf8_census(std::string_view s) {
    Utf8Census c;
    std::size_t i = 0;
    const std::size_t n = s.size();
    while (i < n) {
        // ASCII eight bytes at a time: whole file images go through here.
        if (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, s.data() + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        char32_t cp;
        const std::size_t len = utf8_sequence(s, i, cp);
        if (len == 0) {
            // The scan moves on one byte at a time, so a broken sequence counts once per bad byte.
            ++c.invalid;
            ++i;
        } else {
            ++c.sequences;
            i += len;
        }
    }
    return c;
}

bool reads_as_utf8(std::string_view bytes) {
    // Pure ASCII says nothing about the encoding and returns false. Otherwise invalid bytes may be
    // at most an eighth of the valid sequences, by integer division: 16 sequences allow 2, and 7
    // allow none.
    if (!has_non_ascii(bytes)) return false;
    const Utf8Census c = utf8_census(bytes);
    return c.sequences > 0 && c.sequences / 8 >= c.invalid;
}

std::u16string utf16be_to_utf16(std::string_view b) {
    std::u16string out;
    out.reserve(b.size() / 2);
    // A trailing odd byte is dropped.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        out += static_cast<char16_t>((static_cast<unsigned char>(b[i]) << 8) |
                                     static_cast<unsigned char>(b[i + 1]));
    }
    return out;
}

std::u16string utf16le_to_utf16(std::string_view b) {
    std::u16string out;
    out.reserve(b.size() / 2);
    // A trailing odd byte is dropped.
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        out += static_cast<char16_t>(static_cast<unsigned char>(b[i]) |
                                     (static_cast<unsigned char>(b[i + 1]) << 8));
    }
    return out;
}

// Writes each unit low byte first, the byte order the iconv descriptors are opened with.
void append_utf16le(std::string& out, std::u16string_view text) {
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
}

// This is the name handed to iconv_open; for example, 437 gives "CP437".
std::string code_page_name(int code_page) {
    return "CP" + std::to_string(code_page);
}

namespace {

bool valid(iconv_t cd) {
    // iconv_open reports failure as (iconv_t)-1.
    return cd != reinterpret_cast<iconv_t>(-1);
}

// iconv descriptors are costly to open: one per direction and code page is
// kept (a failed open too, so that it is not tried again), and every one is
// closed when the program ends. Code page numbers are 16-bit: others, which
// only damaged files name, are refused without asking iconv, which also
// bounds the cache.
class ConverterCache {
  public:
    ConverterCache() = default;
    ConverterCache(const ConverterCache&) = delete;
    ConverterCache& operator=(const ConverterCache&) = delete;
    ~ConverterCache() {
        for (const auto& [key, cd] : cds_) {
            if (valid(cd)) iconv_close(cd);
        }
    }
    // Keyed by code page and direction; to_unicode selects code page to UTF-16LE.
    iconv_t get(int code_page, bool to_unicode) {
        if (code_page <= 0 || code_page > 0xFFFF) return reinterpret_cast<iconv_t>(-1);
        const auto key = std::make_pair(code_page, to_unicode);
        const auto found = cds_.find(key);
        if (found != cds_.end()) return found->second;
        const std::string name = code_page_name(code_page);
        iconv_t cd = to_unicode ? iconv_open("UTF-16LE", name.c_str())
                                : iconv_open(name.c_str(), "UTF-16LE");
        cds_.emplace(key, cd);
        return cd;
    }

  private:
    std::map<std::pair<int, bool>, iconv_t> cds_;
};

// The cache has no lock of its own. This mutex guards it, the descriptors and the cover tables.
std::mutex g_mutex;

iconv_t converter(int code_page, bool to_unicode) {
    // Constructed on the first call and destroyed at program exit, when its destructor closes the
    // descriptors.
    static ConverterCache cache;
    return cache.get(code_page, to_unicode);
}

}  // namespace

bool code_page_supported(int code_page) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // Checks only the decoding direction. The open also leaves that descriptor cached for
    // decode_code_page.
    return valid(converter(code_page, true));
}

std::u16string decode_code_page(std::string_view bytes, int code_page) {
    std::u16string out;
    // Pure ASCII is widened without iconv or the lock, so it decodes the same for every code page,
    // including unsupported ones.
    if (!has_non_ascii(bytes)) {
        out.resize(bytes.size());
        for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<char16_t>(bytes[i]);
        return out;
    }

    std::lock_guard<std::mutex> lock(g_mutex);
    iconv_t cd = converter(code_page, true);
    if (!valid(cd)) {
        // Without a converter, each byte becomes the unit of equal value, as in Latin-1.
        out.reserve(bytes.size());
        for (char c : bytes) out += static_cast<char16_t>(static_cast<unsigned char>(c));
        return out;
    }
    // Clears any shift state left by an earlier conversion on this shared descriptor.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // When the buffer fills (E2BIG), its contents are already appended, and the loop calls iconv
    // again on the remaining input.
    std::string buf(bytes.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t in_left = bytes.size();
    std::string utf16;
    while (in_left > 0) {
        char* o = buf.data();
        std::size_t o_left = buf.size();
        const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        utf16.append(buf.data(), buf.size() - o_left);
        // On a bad sequence iconv leaves in at the bad byte. The replacement goes in as the two
        // bytes of one UTF-16LE unit, and the reset clears partial state before resuming.
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // An invalid or incomplete sequence: one replacement, skip a byte.
            utf16 += "\xFD\xFF";
            ++in;
            --in_left;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return utf16le_to_utf16(utf16);
}

std::string encode_code_page(std::u16string_view text, int code_page, std::size_t* replaced) {
    std::string out;
    // The OR of all units stays below 0x80 only if every unit is ASCII. Such text is written byte
    // for byte without iconv or the lock.
    char16_t all = 0;
    for (char16_t c : text) all |= c;
    if (all < 0x80) {
        out.resize(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) out[i] = static_cast<char>(text[i]);
        return out;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    iconv_t cd = converter(code_page, false);
    if (!valid(cd)) {
        // Units below 0x100 become their low byte and others become '?'. *replaced is added to,
        // not reset, so callers start it at zero.
        for (char16_t c : text) {
            out += c < 0x100 ? static_cast<char>(c) : '?';
            if (c >= 0x100 && replaced != nullptr) ++*replaced;
        }
        return out;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string src;
    append_utf16le(src, text);
    char* in = src.data();
    std::size_t in_left = src.size();
    std::string buf(text.size() * 4 + 16, '\0');
    while (in_left > 0) {
        char* o = buf.data();
        std::size_t o_left = buf.size();
        const std::size_t r = iconv(cd, &in, &in_left, &o, &o_left);
        out.append(buf.data(), buf.size() - o_left);
        // One '?' stands for the refused input, and the input moves on by one UTF-16LE unit (two
        // bytes).
        if (r == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            // A character the code page cannot hold (or a lone surrogate).
            out += '?';
            if (replaced != nullptr) ++*replaced;
            in += 2;
            in_left = in_left >= 2 ? in_left - 2 : 0;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    // Flush any shift state.
    char* o = buf.data();
    std::size_t o_left = buf.size();
    // Null input with an output buffer makes iconv write whatever returns the code page to its
    // initial state.
    iconv(cd, nullptr, nullptr, &o, &o_left);
    out.append(buf.data(), buf.size() - o_left);
    return out;
}

namespace {

// The table of one code page: true for each unit of the Basic Multilingual
// Plane it carries. Each unit is converted on its own (a stream of the whole
// plane is far slower: iconv resumes slowly after each refused unit), about
// a hundredth of a second per code page.
std::unique_ptr<std::vector<bool>> make_cover(iconv_t cd) {
    // Units below 0x80 are never tested and stay true; surrogates are marked false.
    auto table = std::make_unique<std::vector<bool>>(0x10000, true);
    for (char32_t c = 0x80; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) {
            (*table)[c] = false;
            continue;
        }
        // The unit is passed as two little-endian bytes, matching the encoder's input. iconv
        // returns the count of irreversible conversions rather than an error, so such units count
        // as carried.
        char unit[2] = {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        char* in = unit;
        std::size_t in_left = 2;
        char bytes[16];
        char* o = bytes;
        std::size_t o_left = sizeof bytes;
        if (iconv(cd, &in, &in_left, &o, &o_left) == static_cast<std::size_t>(-1)) {
            (*table)[c] = false;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return table;
}

}  // namespace

// Tables are built once per code page under g_mutex and kept for the whole process, so bmp_ stays
// valid for every instance. An unsupported code page stores null.
CodePageCover::CodePageCover(int code_page) : code_page_(code_page), bmp_(nullptr) {
    static std::map<int, std::unique_ptr<std::vector<bool>>> tables;
    std::lock_guard<std::mutex> lock(g_mutex);
    auto found = tables.find(code_page);
    if (found == tables.end()) {
        iconv_t cd = converter(code_page, false);
        found = tables.emplace(code_page, valid(cd) ? make_cover(cd) : nullptr).first;
    }
    bmp_ = found->second.get();
}

bool CodePageCover::carries(std::u16string_view text) const {
    for (const char16_t c : text) {
        if (c < 0x80) continue;
        // The table covers only the Basic Multilingual Plane. So the first surrogate sends the
        // whole text through the encoder, and its replacement count decides the answer.
        if (c >= 0xD800 && c <= 0xDFFF) {
            // Characters beyond the plane: as the encoder writes them.
            std::size_t replaced = 0;
            (void)encode_code_page(text, code_page_, &replaced);
            return replaced == 0;
        }
        // With no table, a unit passes only below 0x100, the same rule as the encoder's fallback.
        if (bmp_ == nullptr ? c >= 0x100 : !(*bmp_)[c]) return false;
    }
    return true;
}

}  // namespace orv::base
