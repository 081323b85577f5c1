// The OV2 record layout that the reader and the writer share: record types,
// sizes and limits, little-endian byte access, and the device character
// codes by table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace orv::formats::ov2 {

constexpr int kOk = 0;

// Record types.
constexpr std::uint8_t kDeleted = 0;
constexpr std::uint8_t kSkipper = 1;
constexpr std::uint8_t kSimple = 2;
constexpr std::uint8_t kExtended = 3;
constexpr std::uint8_t kMasked = 15;
constexpr std::uint8_t kCompact = 23;
constexpr std::uint8_t kCoded = 29;
constexpr std::uint8_t kCamera = 30;
constexpr std::uint8_t kStamp = 100;

constexpr std::size_t kSkipperSize = 21;
constexpr std::size_t kStampSize = 21;
constexpr std::size_t kSimpleHeader = 13;  // type, length, longitude, latitude
constexpr std::size_t kMinSimple = 15;
constexpr std::size_t kMinCoded = 16;
constexpr std::size_t kCameraSize = 11;
// Name field limits: the reader takes at most this many name characters;
// the writer never produces more (255 name + '>' + 18 phone).
constexpr std::size_t kMaxNameFieldChars = 274;
constexpr std::size_t kMaxMemoUnits = 255;
// The largest record any builder makes: a simple record with a 16-bit name
// field of 274 characters and a memo of 255 units.
constexpr std::size_t kMaxRecord = kSimpleHeader + 2 + 2 * kMaxNameFieldChars + 1 + 2 * 255;
// Coded records carry at most this many characters of name and phone.
constexpr std::size_t kMaxCodedChars = 126;
constexpr std::uint8_t kMaskByte = 0x6B;
constexpr std::int32_t kAbsentCoord = std::numeric_limits<std::int32_t>::min();

// Speed-camera kinds as stored in the record; kinds outside the range read
// as the "other" kind.
constexpr int kFirstCameraKind = 129;
constexpr int kLastCameraKind = 140;
constexpr int kOtherCameraKind = 134;

inline std::uint32_t rd16(const unsigned char* p) {
    return p[0] | (p[1] << 8);
}
inline std::uint32_t rd24(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16);
}
inline std::uint32_t rd32u(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::int32_t rd32(const unsigned char* p) {
    return static_cast<std::int32_t>(rd32u(p));
}

inline void wr16(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void wr32(char* p, std::uint32_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>((v >> 8) & 0xFF);
    p[2] = static_cast<char>((v >> 16) & 0xFF);
    p[3] = static_cast<char>((v >> 24) & 0xFF);
}

// 8-bit names are Windows-1252 text, as other Windows tools write them:
// bytes 0x80..0x9F are the euro sign, curly quotes, dashes and so on, the
// other bytes Latin-1. The five bytes that Windows-1252 leaves undefined
// read as the control characters of their value.
extern const char16_t kWindows1252High[32];
// Whether any byte of the name lies in 0x80..0x9F.
inline bool any_windows_1252_high(const unsigned char* bytes, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // As signed bytes, 0x80..0x9F are the values below -96 (0xA0).
    const __m128i limit = _mm_set1_epi8(static_cast<char>(0xA0));
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        seen = _mm_or_si128(seen, _mm_cmplt_epi8(v, limit));
    }
    if (_mm_movemask_epi8(seen) != 0) return true;
#endif
    bool any = false;
    for (; i < n; ++i) any |= static_cast<unsigned char>(bytes[i] - 0x80) < 0x20;
    return any;
}
// The byte of a character in an 8-bit name, or -1 when it has none.
int windows_1252_byte(char16_t c);

// Device character codes by table: the conversion involves a division per
// character, and a million-row file holds tens of millions of characters.
class DeviceCharTables {
  public:
    DeviceCharTables();
    std::uint16_t encode(char16_t c) const { return encode_[c]; }
    char16_t decode(std::uint32_t code) const { return decode_[code & 0xFFFF]; }

  private:
    std::vector<std::uint16_t> encode_;
    std::vector<char16_t> decode_;
};

// The tables, made on first use.
const DeviceCharTables& device_chars();

}  // namespace orv::formats::ov2
