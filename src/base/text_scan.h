// The text-scanning kernels the readers and writers spend their time in.
// Each kernel comes twice: `name_scalar`, a unit at a time, which is the
// reference and the tail of the fast version; and `name`, which takes blocks
// of eight or sixteen at a time with SSE2 where the processor has it and
// hands the rest to the scalar version. tests/unit/text_scan_test.cpp runs
// both on random input and requires the same result.
//
// They are inline: they run once or more per field of a million-row file,
// and a call per field would cost more than the work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::base::scan {

// ---------------------------------------------------------------- UTF-16 runs

// Whether any unit of s is U+0100 or above (an OV2 name then needs 16-bit
// codes).
inline bool any_above_latin1_scalar(std::u16string_view s) {
    for (char16_t c : s) {
        if (c >= 0x100) return true;
    }
    return false;
}
inline bool any_above_latin1(std::u16string_view s) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF00));
    __m128i seen = _mm_setzero_si128();
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        seen = _mm_or_si128(seen, _mm_and_si128(v, high));
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(seen, _mm_setzero_si128())) != 0xFFFF) return true;
#endif
    return any_above_latin1_scalar(s.substr(i));
}

// Whether any unit of s lies in lo .. lo + count - 1 (count >= 1; the range
// may not wrap past U+FFFF).
inline bool any_in_range_scalar(std::u16string_view s, char16_t lo, char16_t count) {
    for (char16_t c : s) {
        if (static_cast<char16_t>(c - lo) < count) return true;
    }
    return false;
}
inline bool any_in_range(std::u16string_view s, char16_t lo, char16_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // c - lo < count, unsigned, as a signed compare with both sides moved
    // by 0x8000.
    const __m128i base = _mm_set1_epi16(static_cast<short>(lo));
    const __m128i flip = _mm_set1_epi16(static_cast<short>(0x8000));
    const __m128i limit = _mm_set1_epi16(static_cast<short>(count ^ 0x8000));
    __m128i seen = _mm_setzero_si128();
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        const __m128i moved = _mm_xor_si128(_mm_sub_epi16(v, base), flip);
        seen = _mm_or_si128(seen, _mm_cmplt_epi16(moved, limit));
    }
    if (_mm_movemask_epi8(seen) != 0) return true;
#endif
    return any_in_range_scalar(s.substr(i), lo, count);
}

// Narrowing: units below U+0100 as bytes, at p; returns the end. (Units
// above U+00FF are the caller's to rule out.)
inline char* narrow_latin1_scalar(std::u16string_view s, char* p) {
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = static_cast<char>(s[i]);
    return p + s.size();
}
inline char* narrow_latin1(std::u16string_view s, char* p) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packus_epi16(v, v));
    }
#endif
    return narrow_latin1_scalar(s.substr(i), p + i);
}

// Widening: n bytes at f as the units U+0000..U+00FF, at out.
inline void widen_latin1_scalar(const unsigned char* f, std::size_t n, char16_t* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = f[i];
}
inline void widen_latin1(const unsigned char* f, std::size_t n, char16_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(f + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, _mm_setzero_si128()));
    }
#endif
    widen_latin1_scalar(f + i, n - i, out + i);
}

// Zero search: how many of the n 16-bit values at f come before the first
// zero one (n when none is zero).
inline std::size_t units_before_zero_scalar(const unsigned char* f, std::size_t n) {
    std::size_t i = 0;
    while (i < n && (f[2 * i] | f[2 * i + 1]) != 0) ++i;
    return i;
}
inline std::size_t units_before_zero(const unsigned char* f, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 2 * i));
        const int zero = _mm_movemask_epi8(_mm_cmpeq_epi16(v, _mm_setzero_si128()));
        if (zero != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(zero))) / 2;
    }
#endif
    return i + units_before_zero_scalar(f + 2 * i, n - i);
}

// UTF-16 copy in: n 16-bit little-endian values from f as units at out.
// (Copied in blocks by hand, as store_utf16le() below: an inline copy of an
// unknown, short length starts slowly.)
inline void load_utf16le_scalar(const unsigned char* f, std::size_t n, char16_t* out) {
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char16_t>(f[2 * i] | f[2 * i + 1] << 8);
}
inline void load_utf16le(const unsigned char* f, std::size_t n, char16_t* out) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // (SSE2 exists only on little-endian processors: the units are copied
    // as they are.)
    for (; i + 8 <= n; i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 2 * i)));
    }
#endif
    load_utf16le_scalar(f + 2 * i, n - i, out + i);
}

// UTF-16 copy out: units as 16-bit little-endian values, at p; returns the
// end. (Texts are short, and the compiler's inline copy of an unknown length
// starts slowly.)
inline char* store_utf16le_scalar(std::u16string_view s, char* p) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        p[2 * i] = static_cast<char>(s[i] & 0xFF);
        p[2 * i + 1] = static_cast<char>(s[i] >> 8);
    }
    return p + 2 * s.size();
}
inline char* store_utf16le(std::u16string_view s, char* p) {
    std::size_t i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= s.size(); i += 8) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 2 * i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i)));
    }
#endif
    return store_utf16le_scalar(s.substr(i), p + 2 * i);
}

// ---------------------------------------------------------------- ASCII runs

// The units of a field that the field setters may change: controls (tab, CR
// and LF among them), a unit in the range of the invisible marks
// (U+200C..U+206F; the caller looks closer at those) and, in names, '>' and
// '|'. Returns the index of the first such unit, or s.size().
inline std::size_t first_to_look_at_scalar(std::u16string_view s, bool name) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        if (c < 0x20 || (c >= 0x200C && c <= 0x206F)) return i;
        if (name && (c == u'>' || c == u'|')) return i;
    }
    return s.size();
}
inline std::size_t first_to_look_at(std::u16string_view s, bool name) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= s.size(); i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + i));
        __m128i look = _mm_cmpeq_epi16(_mm_subs_epu16(v, _mm_set1_epi16(0x1F)), zero);
        const __m128i marks = _mm_sub_epi16(v, _mm_set1_epi16(0x200C));
        look = _mm_or_si128(look, _mm_cmpeq_epi16(_mm_subs_epu16(marks, _mm_set1_epi16(0x63)), zero));
        if (name) {
            look = _mm_or_si128(look, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
            look = _mm_or_si128(look, _mm_cmpeq_epi16(v, _mm_set1_epi16('|')));
        }
        const int mask = _mm_movemask_epi8(look);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    return i + first_to_look_at_scalar(s.substr(i), name);
}

// Narrowing an ASCII run: copies the units of text from the start as bytes
// to out while they are ASCII (and, for markup, need no escaping: no control,
// '&', '<', '>' or '"'); returns how many were copied. The SSE2 version may
// write up to eight bytes past the run: out must have room for n bytes.
inline std::size_t copy_ascii_run_scalar(const char16_t* text, std::size_t n, char* out, bool markup) {
    std::size_t i = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i];
        if (c >= 0x80) break;
        if (markup && (c < 0x20 || c == u'&' || c == u'<' || c == u'>' || c == u'"')) break;
        out[i] = static_cast<char>(c);
    }
    return i;
}
inline std::size_t copy_ascii_run(const char16_t* text, std::size_t n, char* out, bool markup) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // Eight units at a time: the block is stored narrowed, and the run ends
    // at its first unit that does not belong.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        __m128i stop = _mm_xor_si128(_mm_cmpeq_epi16(_mm_and_si128(v, high), zero), _mm_set1_epi16(-1));
        if (markup) {
            stop = _mm_or_si128(stop, _mm_cmplt_epi16(v, _mm_set1_epi16(0x20)));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16('&')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16('<')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16('>')));
            stop = _mm_or_si128(stop, _mm_cmpeq_epi16(v, _mm_set1_epi16('"')));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(v, v));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask))) / 2;
    }
#endif
    return i + copy_ascii_run_scalar(text + i, n - i, out + i, markup);
}

// Widening an ASCII block: at most `block` bytes (16 or 8, fewer than the
// bytes left at s are not asked for) widened to units at o, the whole block
// stored; returns how many of them, from the first, are ASCII. The UTF-8
// decoder moves on by that many and decodes the byte after them itself.
inline std::size_t widen_ascii_block_scalar(const char* s, std::size_t block, char16_t* o) {
    std::size_t ascii = block;
    for (std::size_t k = 0; k < block; ++k) {
        const auto c = static_cast<unsigned char>(s[k]);
        o[k] = c;
        if (c >= 0x80 && ascii == block) ascii = k;
    }
    return ascii;
}
inline std::size_t widen_ascii_block(const char* s, std::size_t block, char16_t* o) {
#if defined(__SSE2__)
    const auto* at = reinterpret_cast<const __m128i*>(s);
    // (The eight-byte load leaves the upper half zero.)
    const __m128i v = block == 16 ? _mm_loadu_si128(at) : _mm_loadl_epi64(at);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_unpacklo_epi8(v, zero));
    if (block == 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 8), _mm_unpackhi_epi8(v, zero));
    const int high = _mm_movemask_epi8(v);
    return high == 0 ? block : static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(high)));
#else
    return widen_ascii_block_scalar(s, block, o);
#endif
}

// ---------------------------------------------------------------- markup runs

// Where a plain run of markup text from k ends: at the byte `end`, or npos
// when a byte before it is not plain or the text ends first. Not plain are
// '<' and '&' (markup and references: anything an XML parser would change)
// and control characters; tab and line feed are plain when `spacing` says so
// (element text, but not attribute values, which XML normalises).
inline std::size_t plain_run_end_scalar(std::string_view s, std::size_t k, char end, bool spacing) {
    for (; k < s.size() && s[k] != end; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[k]);
        const bool allowed = spacing && (c == '\t' || c == '\n');
        if ((c < 0x20 && !allowed) || c == '<' || c == '&') return std::string_view::npos;
    }
    return k < s.size() ? k : std::string_view::npos;
}
inline std::size_t plain_run_end(std::string_view s, std::size_t k, char end, bool spacing) {
#if defined(__SSE2__)
    const __m128i e = _mm_set1_epi8(end), lt = _mm_set1_epi8('<'), amp = _mm_set1_epi8('&');
    const __m128i controls = _mm_set1_epi8(0x1F);
    // (Without spacing, the two compare with `end`, which is no control
    // character: they then allow nothing.)
    const __m128i tab = _mm_set1_epi8(spacing ? '\t' : end);
    const __m128i lf = _mm_set1_epi8(spacing ? '\n' : end);
    for (; k + 16 <= s.size(); k += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data() + k));
        const __m128i control = _mm_cmpeq_epi8(_mm_min_epu8(v, controls), v);
        const __m128i allowed = _mm_or_si128(_mm_cmpeq_epi8(v, tab), _mm_cmpeq_epi8(v, lf));
        const __m128i stop =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, e), _mm_andnot_si128(allowed, control)),
                         _mm_or_si128(_mm_cmpeq_epi8(v, lt), _mm_cmpeq_epi8(v, amp)));
        const int mask = _mm_movemask_epi8(stop);
        if (mask != 0) {
            k += static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
            return s[k] == end ? k : std::string_view::npos;
        }
    }
#endif
    return plain_run_end_scalar(s, k, end, spacing);
}

}  // namespace orv::base::scan
