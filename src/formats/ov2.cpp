#include "formats/ov2.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "app/string_ids.h"
#include "app/strings.h"
#include "device/device_text.h"
#include "table/field_setters.h"

namespace orv::formats {

namespace {

using table::kNoCoord;
using table::TableKind;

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

constexpr int kFirstCameraKind = 129;
constexpr int kLastCameraKind = 140;
constexpr int kOtherCameraKind = 134;

// Grid of the skipper writer: cells of 0.05 degree, clusters of cells whose
// boxes come within 0.1 degree of each other.
constexpr std::int64_t kCellSize = 5000;
constexpr std::int64_t kClusterReach = 10000;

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

// ---------------------------------------------------------------------------
// Packed text code

struct PackedCode {
    char16_t ch;
    const char* bits;
};

// Character and bit pattern, in the order the decoder tries them; the first
// entry is the end mark. The code is prefix-free.
constexpr PackedCode kPackedCodes[] = {
    {0x0000, "1011"},
    {0x0020, "0010"},
    {0x0021, "01100001110111001001"},
    {0x0022, "010001100011"},
    {0x0023, "10101111110000100001110"},
    {0x0024, "101011111100001001100"},
    {0x0026, "0100010010"},
    {0x0027, "0100011010"},
    {0x0028, "01001010011"},
    {0x0029, "01100001100"},
    {0x002A, "101011111100000100"},
    {0x002B, "00001011011111"},
    {0x002C, "1010111011"},
    {0x002D, "01001011"},
    {0x002E, "0000110"},
    {0x002F, "0000001101"},
    {0x0030, "10101110001"},
    {0x0031, "00001011010"},
    {0x0032, "01000110111"},
    {0x0033, "10101110101"},
    {0x0034, "10101111111"},
    {0x0035, "010010100100"},
    {0x0036, "101000110110"},
    {0x0037, "101000110100"},
    {0x0038, "000010110110"},
    {0x0039, "101011100001"},
    {0x003A, "10101111110000011"},
    {0x003B, "00001011011101010100"},
    {0x003E, "10101111110000100001101"},
    {0x003F, "101011111100001010110"},
    {0x0040, "0000101101110111011110"},
    {0x0041, "1010110"},
    {0x0042, "00001010"},
    {0x0043, "00000010"},
    {0x0044, "01100011"},
    {0x0045, "010010101"},
    {0x0046, "010001000"},
    {0x0047, "01000111"},
    {0x0048, "10100000"},
    {0x0049, "0000101100"},
    {0x004A, "0100010011"},
    {0x004B, "000000111"},
    {0x004C, "10100001"},
    {0x004D, "00001110"},
    {0x004E, "0000001100"},
    {0x004F, "0100011001"},
    {0x0050, "01000101"},
    {0x0051, "1010111000000"},
    {0x0052, "01100000"},
    {0x0053, "0000100"},
    {0x0054, "000011111"},
    {0x0055, "01100001101"},
    {0x0056, "000011110"},
    {0x0057, "011000010"},
    {0x0058, "01001010010101"},
    {0x0059, "1010111111001"},
    {0x005A, "01000110000"},
    {0x005B, "000010110111010111"},
    {0x005C, "011000011101110010000"},
    {0x005D, "000010110111011100"},
    {0x005F, "0000101101110101011"},
    {0x0060, "011000011101110011"},
    {0x0061, "0011"},
    {0x0062, "101010"},
    {0x0063, "11010"},
    {0x0064, "01101"},
    {0x0065, "111"},
    {0x0066, "0100100"},
    {0x0067, "010011"},
    {0x0068, "000001"},
    {0x0069, "0111"},
    {0x006A, "000010111"},
    {0x006B, "0000000"},
    {0x006C, "00011"},
    {0x006D, "010000"},
    {0x006E, "1001"},
    {0x006F, "1000"},
    {0x0070, "011001"},
    {0x0071, "1010111001"},
    {0x0072, "0101"},
    {0x0073, "00010"},
    {0x0074, "1100"},
    {0x0075, "11011"},
    {0x0076, "1010011"},
    {0x0077, "10100010"},
    {0x0078, "1010001100"},
    {0x0079, "01100010"},
    {0x007A, "1010010"},
    {0x007B, "101011111100000101000010"},
    {0x007D, "101011111100000101000000"},
    {0x00AA, "1010111111011001"},
    {0x00BA, "0110000111011100101"},
    {0x00C0, "000010110111010110"},
    {0x00C1, "101011111101101"},
    {0x00C2, "000010110111011101010"},
    {0x00C3, "101011111100001001101"},
    {0x00C4, "1010001101010"},
    {0x00C5, "01100001110110"},
    {0x00C6, "1010111111000010100"},
    {0x00C7, "011000011101110010001"},
    {0x00C8, "0100101001010001"},
    {0x00C9, "1010111111011000"},
    {0x00CA, "10101111110000100000110"},
    {0x00CB, "00001011011101110100100"},
    {0x00CD, "01100001110111010"},
    {0x00CE, "00001011011101110100101"},
    {0x00CF, "101011111100001000010"},
    {0x00D1, "10101111110000101010"},
    {0x00D2, "000010110111011101000"},
    {0x00D3, "00001011011101110110"},
    {0x00D4, "101011111100001010111"},
    {0x00D6, "0100011011011"},
    {0x00D8, "011000011101111"},
    {0x00DA, "011000011101110001"},
    {0x00DB, "1010111111000001011011"},
    {0x00DC, "00001011011100"},
    {0x00DF, "101011110"},
    {0x00E0, "0110000111010"},
    {0x00E1, "010001101100"},
    {0x00E2, "010001101101001"},
    {0x00E3, "01000110110101"},
    {0x00E4, "1010111110"},
    {0x00E5, "1010001101011"},
    {0x00E6, "010001100010"},
    {0x00E7, "1010111000001"},
    {0x00E8, "101000110111"},
    {0x00E9, "1010001111"},
    {0x00EA, "0000101101110110"},
    {0x00EB, "10101111110001"},
    {0x00EC, "01001010010110"},
    {0x00ED, "10101110100"},
    {0x00EE, "00001011011101111"},
    {0x00EF, "01100001110111011"},
    {0x00F1, "1010111111010"},
    {0x00F2, "10101111110111"},
    {0x00F3, "01100001111"},
    {0x00F4, "00001011011110"},
    {0x00F5, "000010110111010100"},
    {0x00F6, "1010001110"},
    {0x00F8, "011000011100"},
    {0x00F9, "010001101101000"},
    {0x00FA, "01001010010111"},
    {0x00FB, "101011111100001011"},
    {0x00FC, "0100101000"},
    {0x00FD, "0100101001010000"},
    {0x00FF, "000010110111010101011"},
};
constexpr std::size_t kPackedCodeCount = sizeof(kPackedCodes) / sizeof(kPackedCodes[0]);
static_assert(kPackedCodeCount == 146);

// A binary trie of the code for decoding, and the code index of every
// Latin-1 character for encoding.
class PackedCodeTables {
  public:
    PackedCodeTables() {
        index_.fill(-1);
        nodes_.push_back(Node{});
        for (std::size_t e = 0; e < kPackedCodeCount; ++e) {
            int n = 0;
            for (const char* b = kPackedCodes[e].bits; *b != '\0'; ++b) {
                const int bit = *b == '1' ? 1 : 0;
                if (nodes_[n].next[bit] < 0) {
                    nodes_[n].next[bit] = static_cast<std::int16_t>(nodes_.size());
                    nodes_.push_back(Node{});
                }
                n = nodes_[n].next[bit];
            }
            nodes_[n].entry = static_cast<std::int16_t>(e);
            if (e != 0) index_[kPackedCodes[e].ch] = static_cast<std::int16_t>(e);
        }
    }
    struct Node {
        std::int16_t next[2] = {-1, -1};
        std::int16_t entry = -1;
    };
    const Node& node(int n) const { return nodes_[n]; }
    int index_of(char16_t c) const { return c < 0x100 ? index_[c] : -1; }

  private:
    std::vector<Node> nodes_;
    std::array<std::int16_t, 256> index_{};
};

const PackedCodeTables& packed_tables() {
    static const PackedCodeTables tables;
    return tables;
}

void decode_packed_into(const unsigned char* bytes, std::size_t size, std::size_t max_chars,
                        std::u16string& out) {
    const PackedCodeTables& t = packed_tables();
    const std::size_t total_bits = size * 8;
    std::size_t bit = 0;
    while (out.size() < max_chars) {
        int n = 0;
        for (;;) {
            if (bit >= total_bits) return;
            const int b = (bytes[bit >> 3] >> (bit & 7)) & 1;
            ++bit;
            n = t.node(n).next[b];
            if (n < 0) return;  // no code matches these bits
            if (t.node(n).entry >= 0) break;
        }
        const int entry = t.node(n).entry;
        if (entry == 0) return;  // end mark
        out += kPackedCodes[entry].ch;
    }
}

// ---------------------------------------------------------------------------
// Small text helpers

// Reads an integer the way a C "atoi" does: leading blanks, an optional
// sign, then digits; anything else ends the number; no digits give 0. The
// value saturates at the int32 range.
std::int64_t leading_integer(std::u16string_view s) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
    std::int64_t v = 0;
    for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
        v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), std::int64_t{1} << 32);
    }
    v = negative ? -v : v;
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

void append_decimal(std::u16string& out, std::uint32_t v) {
    char buf[16];
    int n = 0;
    do {
        buf[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    while (n > 0) out += static_cast<char16_t>(buf[--n]);
}

inline bool in_range(std::int64_t v, std::int64_t limit) {
    return v >= -limit && v <= limit;
}

// ---------------------------------------------------------------------------
// Reader

class Ov2Reader {
  public:
    Ov2Reader(std::string_view image, ReadContext& ctx, RowSink& sink)
        : image_(reinterpret_cast<const unsigned char*>(image.data())),
          size_(image.size()),
          ctx_(ctx),
          sink_(sink),
          state_(ctx.state != nullptr ? *ctx.state : local_state_) {
        text_.reserve(kMaxNameFieldChars + 2);
        memo_.reserve(kMaxMemoUnits + 1);
    }

    int run() {
        constexpr std::size_t kProgressStep = 64 * 1024;
        std::size_t p = 0;
        std::size_t next_report = kProgressStep;
        while (p < size_) {
            const unsigned char* rec = image_ + p;
            const std::size_t left = size_ - p;
            const std::uint8_t type = rec[0];
            const bool poi = type == kSimple || type == kExtended || type == kMasked ||
                             type == kCompact || type == kCoded;
            if (poi && state_.kind == TableKind::SpeedCamera) return str::kMsgFileIncompatible;
            if (left < 5) return str::kMsgFileCorrupt;
            std::size_t e;
            switch (type) {
                case kCompact:
                    e = 8 + std::size_t{rec[1]};
                    break;
                case kCoded:
                    e = 11 + std::size_t{rec[1]};
                    break;
                case kCamera:
                    e = kCameraSize;
                    break;
                default:
                    e = rd32u(rec + 1);
                    break;
            }
            if (left < e) return str::kMsgFileCorrupt;
            switch (type) {
                case kDeleted:
                    // A length below the 5-byte header would not move the
                    // reader on (or would land inside this header).
                    if (e < 5) return str::kMsgFileCorrupt;
                    break;
                case kSkipper:
                    if (e < kSkipperSize) return str::kMsgFileCorrupt;
                    east_ = std::max<std::int64_t>(east_, rd32(rec + 5));
                    west_ = std::min<std::int64_t>(west_, rd32(rec + 13));
                    skipper_seen_ = true;
                    e = kSkipperSize;  // go on with the records inside the block
                    break;
                case kSimple:
                    if (e < kMinSimple) return str::kMsgFileCorrupt;
                    simple(rec, e, true);
                    break;
                case kMasked:
                    if (e < kMinSimple) return str::kMsgFileCorrupt;
                    masked(rec, e);
                    break;
                case kExtended:
                    // The strings after the name are not taken, and no memo.
                    if (e < kMinSimple) return str::kMsgFileCorrupt;
                    simple(rec, e, false);
                    break;
                case kCompact:
                    compact(rec, e);
                    break;
                case kCoded:
                    if (e < kMinCoded) return str::kMsgFileCorrupt;
                    if (ctx_.mode == Mode::Open) state_.coded_records = true;
                    coded(rec, e);
                    break;
                case kCamera:
                    if (ctx_.mode == Mode::Open) {
                        state_.kind = TableKind::SpeedCamera;
                    } else if (state_.kind != TableKind::SpeedCamera) {
                        return str::kMsgFileIncompatible;
                    }
                    camera(rec);
                    break;
                case kStamp:
                    if (e != kStampSize) return str::kMsgFileCorrupt;
                    if (ctx_.mode == Mode::Open) {
                        FileStamp s;
                        std::memcpy(s.data(), rec, kStampSize);
                        state_.stamp = s;
                    }
                    break;
                default:
                    return str::kMsgFileUnreadable;
            }
            p += e;
            if (p >= next_report) {
                sink_.progress(p, size_);
                next_report = p + kProgressStep;
            }
        }
        if (size_ > 0) sink_.progress(size_, size_);
        return kOk;
    }

  private:
    // The name field of a simple record (from offset 13 to the record end):
    // decodes the combined name and phone into text_ and returns the offset
    // just past the terminating zero byte, or npos when the field has none.
    std::size_t decode_name_field(const unsigned char* f, std::size_t n) {
        text_.clear();
        if (n >= 2 && f[0] == '>' && f[1] == '>') {
            for (std::size_t q = 2;; q += 2) {
                if (q >= n) return std::u16string::npos;
                if (f[q] == 0) return q + 1;
                if (q + 1 >= n) return std::u16string::npos;  // a lone byte at the end
                if (text_.size() < kMaxNameFieldChars) {
                    text_ += device::decode_device_char(static_cast<std::uint16_t>(rd16(f + q)));
                }
            }
        }
        const void* zero = std::memchr(f, 0, n);
        const std::size_t len = zero != nullptr ? static_cast<const unsigned char*>(zero) - f : n;
        const std::size_t take = std::min(len, kMaxNameFieldChars);
        text_.resize(take);
        for (std::size_t i = 0; i < take; ++i) text_[i] = f[i];
        return zero != nullptr ? len + 1 : std::u16string::npos;
    }

    // A simple record image (type 2 layout) of length e. Memos are taken
    // only when allowed for the record type and no coded records were met.
    void simple(const unsigned char* rec, std::size_t e, bool memo_allowed) {
        const unsigned char* field = rec + kSimpleHeader;
        const std::size_t n = e - kSimpleHeader;
        const std::size_t end = decode_name_field(field, n);
        memo_.clear();
        if (memo_allowed && !state_.coded_records && end != std::u16string::npos) {
            const std::size_t units = (n - end) / 2;
            for (std::size_t i = 0; i < units && i < kMaxMemoUnits; ++i) {
                const char16_t c = static_cast<char16_t>(rd16(field + end + 2 * i));
                if (c == 0) break;
                memo_ += c;
            }
        }
        add_poi(rd32(rec + 5), rd32(rec + 9), memo_);
    }

    void masked(const unsigned char* rec, std::size_t e) {
        scratch_.assign(reinterpret_cast<const char*>(rec), e);
        // Everything from the name on is masked except the record's last byte.
        for (std::size_t i = kSimpleHeader; i + 1 < e; ++i) scratch_[i] ^= kMaskByte;
        simple(reinterpret_cast<const unsigned char*>(scratch_.data()), e, true);
    }

    void compact(const unsigned char* rec, std::size_t e) {
        const std::size_t k = rec[1];
        std::int64_t lon = rd24(rec + 2);
        // The 24-bit value holds the longitude only up to a multiple of
        // 8000000 around the globe; the skipper boxes read so far pick the
        // value that lies inside them. None fitting leaves the cell empty.
        if (skipper_seen_) {
            bool found = false;
            for (int i = 0; i < 9; ++i) {
                if (lon >= west_ && lon <= east_) {
                    found = true;
                    break;
                }
                lon -= 8000000;
                if (lon < -18000000) lon += 36000000;
            }
            if (!found) lon = kAbsentCoord;
        }
        const std::int64_t lat = static_cast<std::int64_t>(rd24(rec + 5)) - 8000000;
        // The name is read as the name field of a simple record: k bytes
        // and a terminator.
        scratch_.assign(reinterpret_cast<const char*>(rec + 8), std::min(k, e - 8));
        scratch_ += '\0';
        decode_name_field(reinterpret_cast<const unsigned char*>(scratch_.data()), scratch_.size());
        memo_.clear();
        add_poi(lon, lat, memo_);
    }

    void coded(const unsigned char* rec, std::size_t e) {
        const std::size_t c = std::size_t{rec[1]} - 3;  // e >= 16, so rec[1] >= 5
        const int coding = rec[10];
        std::uint32_t number = 0;
        text_.clear();
        // 16-bit device codes from offset `from`, never past the record end.
        auto units = [&](std::size_t from, std::size_t count) {
            for (std::size_t i = 0; i < count && from + 2 * i + 1 < e; ++i) {
                text_ += device::decode_device_char(
                    static_cast<std::uint16_t>(rd16(rec + from + 2 * i)));
            }
        };
        switch (coding) {
            case 5:
                units(12, c / 2 + 1);
                break;
            case 6:
                number = rd24(rec + 11);
                units(14, c / 2);
                break;
            case 7:
                number = rd24(rec + 12);
                units(15, c / 2);
                break;
            case 2:
                number = rd24(rec + 11);
                decode_packed_into(rec + 14, c, kMaxNameFieldChars + 1, text_);
                break;
            case 3:
                number = rd24(rec + 12);
                decode_packed_into(rec + 14, c, kMaxNameFieldChars + 1, text_);
                break;
            case 10: {
                number = rd24(rec + 11);
                const std::uint32_t base = rd16(rec + 14);
                for (std::size_t q = 16; q < e && text_.size() <= kMaxNameFieldChars;) {
                    const std::uint32_t b = rec[q++];
                    std::uint32_t ch;
                    if (b < 91) {
                        ch = b + 32;
                    } else if (b < 255) {
                        ch = base + (b - 91);
                    } else {
                        if (e - q < 2) break;  // an escape without its character
                        ch = rd16(rec + q);
                        q += 2;
                    }
                    text_ += static_cast<char16_t>(ch);
                }
                break;
            }
            default:
                return;  // a coding we do not know: the record is skipped
        }
        memo_.clear();
        if (coding != 5 && ctx_.mode != Mode::Import) append_decimal(memo_, number);
        add_poi(rd32(rec + 2), rd32(rec + 6), memo_);
    }

    void camera(const unsigned char* rec) {
        if (camera_name_.empty()) {
            camera_name_ = strings::text16(str::kSpeedCameraName);
            for (int i = 0; i < table::kCameraKinds; ++i)
                camera_texts_[i] = table::camera_kind_text(i);
        }
        int kind = rec[1];
        if (kind < kFirstCameraKind || kind > kLastCameraKind) kind = kOtherCameraKind;
        const int s = rec[10];
        int speed = 0;
        if (s != 0) speed = std::clamp(s * 5 / 10 * 10, 20, 140);
        memo_.clear();
        append_decimal(memo_, static_cast<std::uint32_t>(speed));
        table::PoiFields f;
        f.text = table::RowText(camera_name_, memo_, camera_texts_[kind - kFirstCameraKind]);
        f.lon = coord(rd32(rec + 2), table::kMaxLongitudeUnits);
        f.lat = coord(rd32(rec + 6), table::kMaxLatitudeUnits);
        sink_.add(std::move(f));
    }

    static std::int32_t coord(std::int64_t v, std::int64_t limit) {
        return in_range(v, limit) ? static_cast<std::int32_t>(v) : kNoCoord;
    }

    // One POI row from the combined text in text_ ("name>phone") and the
    // raw memo text.
    void add_poi(std::int64_t lon, std::int64_t lat, std::u16string_view memo) {
        const std::u16string_view combined = text_;
        const std::size_t gt = combined.find(u'>');
        const std::u16string name = table::check_name(combined.substr(0, gt));
        if (name.empty()) return;
        if (sink_.drop_duplicate(name)) return;
        std::u16string phone;
        if (gt != std::u16string_view::npos) {
            phone = table::phone_value(combined.substr(gt + 1), state_.kind);
        }
        std::u16string memo_text;
        if (!memo.empty()) memo_text = table::memo_value(memo, state_.kind);
        table::PoiFields f;
        f.text = table::RowText(name, phone, memo_text);
        f.lon = coord(lon, table::kMaxLongitudeUnits);
        f.lat = coord(lat, table::kMaxLatitudeUnits);
        sink_.add(std::move(f));
    }

    const unsigned char* image_;
    std::size_t size_;
    ReadContext& ctx_;
    RowSink& sink_;
    DocumentFormatState local_state_;
    DocumentFormatState& state_;
    // Running edges of the skipper boxes met so far.
    std::int64_t east_ = std::numeric_limits<std::int32_t>::min();
    std::int64_t west_ = std::numeric_limits<std::int32_t>::max();
    bool skipper_seen_ = false;
    // Buffers reused from record to record.
    std::u16string text_;
    std::u16string memo_;
    std::string scratch_;
    std::u16string camera_name_;
    std::array<std::u16string, table::kCameraKinds> camera_texts_;
};

// ---------------------------------------------------------------------------
// Record builders

enum class RecordKind { Simple, Coded, Camera };

class RecordBuilder {
  public:
    explicit RecordBuilder(RecordKind kind) : kind_(kind) {
        if (kind_ == RecordKind::Camera) {
            for (int i = 0; i < table::kCameraKinds; ++i)
                camera_texts_[i] = table::camera_kind_text(i);
        }
    }

    // Builds the record of a row at out (room for kMaxRecord bytes) and
    // returns its length.
    std::size_t build(const table::PoiFields& row, char* out) {
        switch (kind_) {
            case RecordKind::Camera:
                return camera(row, out);
            case RecordKind::Coded:
                return coded(row, out);
            case RecordKind::Simple:
                break;
        }
        return simple(row, out);
    }

  private:
    static std::u16string_view cut(std::u16string_view s, std::size_t n) {
        return s.substr(0, std::min(s.size(), n));
    }

    static std::size_t simple(const table::PoiFields& row, char* out) {
        const std::u16string_view name = cut(row.text.name(), table::kMaxNameChars);
        const std::u16string_view phone = cut(row.text.phone(), table::kMaxPhoneChars);
        const std::u16string_view memo = cut(row.text.memo(), table::kMaxMemoChars);
        char* p = out + kSimpleHeader;
        if (!device::needs_wide_form(name)) {
            for (char16_t c : name) *p++ = static_cast<char>(c);
            if (!phone.empty()) {
                *p++ = '>';
                for (char16_t c : phone) *p++ = static_cast<char>(c);
            }
        } else {
            *p++ = '>';
            *p++ = '>';
            auto put = [&p](char16_t c) {
                wr16(p, device::encode_device_char(c));
                p += 2;
            };
            for (char16_t c : name) put(c);
            if (!phone.empty()) {
                put(u'>');
                for (char16_t c : phone) put(c);
            }
        }
        *p++ = '\0';
        for (char16_t c : memo) {
            wr16(p, c);
            p += 2;
        }
        const std::size_t len = static_cast<std::size_t>(p - out);
        out[0] = static_cast<char>(kSimple);
        wr32(out + 1, static_cast<std::uint32_t>(len));
        wr32(out + 5, static_cast<std::uint32_t>(row.lon));
        wr32(out + 9, static_cast<std::uint32_t>(row.lat));
        return len;
    }

    static std::size_t coded(const table::PoiFields& row, char* out) {
        const std::u16string_view name = cut(row.text.name(), table::kMaxNameChars);
        const std::u16string_view phone = cut(row.text.phone(), table::kMaxPhoneChars);
        const std::u16string_view memo = row.text.memo();
        out[0] = static_cast<char>(kCoded);
        wr32(out + 2, static_cast<std::uint32_t>(row.lon));
        wr32(out + 6, static_cast<std::uint32_t>(row.lat));
        char* p;
        std::size_t b;
        if (!memo.empty()) {
            out[10] = 6;
            const auto number = static_cast<std::uint32_t>(leading_integer(memo));
            out[11] = static_cast<char>(number & 0xFF);
            out[12] = static_cast<char>((number >> 8) & 0xFF);
            out[13] = static_cast<char>((number >> 16) & 0xFF);
            p = out + 14;
            b = 3;
        } else {
            out[10] = 5;
            out[11] = 1;
            p = out + 12;
            b = 1;
        }
        std::size_t n = 0;
        auto put = [&](char16_t c) {
            if (n == kMaxCodedChars) return;
            wr16(p, device::encode_device_char(c));
            p += 2;
            b += 2;
            ++n;
        };
        for (char16_t c : name) put(c);
        if (!phone.empty()) {
            put(u'>');
            for (char16_t c : phone) put(c);
        }
        // A coded record is at least 16 bytes long; a one-character name
        // without memo would make 14. A NUL character fills the gap (the
        // reader drops control characters from names).
        while (11 + b < kMinCoded) {
            wr16(p, device::encode_device_char(u'\0'));
            p += 2;
            b += 2;
        }
        out[1] = static_cast<char>(b);
        return 11 + b;
    }

    std::size_t camera(const table::PoiFields& row, char* out) const {
        const std::u16string_view memo = row.text.memo();
        int kind = kOtherCameraKind;
        if (!memo.empty()) {
            int index = -1;
            for (int i = 0; i < table::kCameraKinds && index < 0; ++i) {
                if (camera_texts_[i] == memo) index = i;
            }
            if (index < 0) index = table::camera_kind_index(memo);  // the other language
            if (index >= 0) kind = kFirstCameraKind + index;
        }
        const std::u16string_view phone = row.text.phone();
        std::int64_t speed = 12;  // 60 km/h when no limit is given
        if (!phone.empty()) {
            const std::int64_t n = leading_integer(phone);
            speed = n == 0 ? 0 : std::clamp<std::int64_t>(n, 20, 140) / 5;
        }
        out[0] = static_cast<char>(kCamera);
        out[1] = static_cast<char>(kind);
        wr32(out + 2, static_cast<std::uint32_t>(row.lon));
        wr32(out + 6, static_cast<std::uint32_t>(row.lat));
        out[10] = static_cast<char>(speed);
        return kCameraSize;
    }

    RecordKind kind_;
    std::array<std::u16string, table::kCameraKinds> camera_texts_;
};

// ---------------------------------------------------------------------------
// Writer

// A growable byte buffer written through raw pointers.
class ByteBuffer {
  public:
    char* room(std::size_t n) {
        if (len_ + n > data_.size()) data_.resize(std::max(data_.size() * 2, len_ + n));
        return data_.data() + len_;
    }
    void grow(std::size_t n) { len_ += n; }
    std::size_t size() const { return len_; }
    char* at(std::size_t pos) { return data_.data() + pos; }
    void clear() { len_ = 0; }
    void reserve(std::size_t n) { data_.resize(std::max(data_.size(), n)); }

  private:
    std::vector<char> data_;
    std::size_t len_ = 0;
};

// Calls the progress callback when the percentage changes.
class WriteProgress {
  public:
    WriteProgress(const WriteContext& ctx, std::uint64_t total) : ctx_(ctx), total_(total) {}
    void row_done(std::uint64_t done) {
        if (!ctx_.progress || total_ == 0) return;
        const std::uint64_t pct = done * 100 / total_;
        if (pct != last_) {
            last_ = pct;
            ctx_.progress(done, total_);
        }
    }

  private:
    const WriteContext& ctx_;
    std::uint64_t total_;
    std::uint64_t last_ = ~std::uint64_t{0};
};

struct Box {
    std::int64_t east = -18000000, north = -9000000, west = 18000000, south = 9000000;
    void widen(const Box& o) {
        east = std::max(east, o.east);
        north = std::max(north, o.north);
        west = std::min(west, o.west);
        south = std::min(south, o.south);
    }
};

void write_skipper(char* p, std::size_t length, const Box& box) {
    p[0] = static_cast<char>(kSkipper);
    wr32(p + 1, static_cast<std::uint32_t>(length));
    wr32(p + 5, static_cast<std::uint32_t>(box.east));
    wr32(p + 9, static_cast<std::uint32_t>(box.north));
    wr32(p + 13, static_cast<std::uint32_t>(box.west));
    wr32(p + 17, static_cast<std::uint32_t>(box.south));
}

inline std::int64_t floor_div(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// An open-addressing map from a pair of grid numbers to an index.
class GridIndex {
  public:
    explicit GridIndex(std::size_t expected) {
        std::size_t cap = 16;
        while (cap < expected * 2) cap <<= 1;
        keys_.assign(cap, kEmpty);
        values_.assign(cap, 0);
    }
    // The index stored for (gx, gy), or -1; `insert` stores `value` when absent.
    std::int64_t find(std::int64_t gx, std::int64_t gy) const {
        const std::uint64_t key = make_key(gx, gy);
        for (std::size_t i = slot(key);; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key) return values_[i];
            if (keys_[i] == kEmpty) return -1;
        }
    }
    std::int64_t insert(std::int64_t gx, std::int64_t gy, std::uint32_t value) {
        if ((count_ + 1) * 2 > keys_.size()) rehash(keys_.size() * 2);
        const std::uint64_t key = make_key(gx, gy);
        std::size_t i = slot(key);
        for (; keys_[i] != kEmpty; i = (i + 1) & (keys_.size() - 1)) {
            if (keys_[i] == key) return values_[i];
        }
        keys_[i] = key;
        values_[i] = value;
        ++count_;
        return -1;
    }

  private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};
    // Grid numbers stay far inside +-2^30 (int32 units over 5000), so the
    // biased halves never make the all-ones key that marks an empty slot.
    static std::uint64_t make_key(std::int64_t gx, std::int64_t gy) {
        constexpr std::int64_t kBias = std::int64_t{1} << 30;
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(gx + kBias)) << 32) |
               static_cast<std::uint32_t>(gy + kBias);
    }
    std::size_t slot(std::uint64_t key) const {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & (keys_.size() - 1);
    }
    void rehash(std::size_t cap) {
        std::vector<std::uint64_t> keys(cap, kEmpty);
        std::vector<std::uint32_t> values(cap, 0);
        for (std::size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == kEmpty) continue;
            std::size_t j =
                static_cast<std::size_t>((keys_[i] * 0x9E3779B97F4A7C15ULL) >> 20) & (cap - 1);
            while (keys[j] != kEmpty) j = (j + 1) & (cap - 1);
            keys[j] = keys_[i];
            values[j] = values_[i];
        }
        keys_.swap(keys);
        values_.swap(values);
    }
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> values_;
    std::size_t count_ = 0;
};

class Ov2Writer {
  public:
    Ov2Writer(const RowList& rows, WriteContext& ctx, ByteSink& out)
        : rows_(rows),
          ctx_(ctx),
          out_(out),
          state_(ctx.state != nullptr ? *ctx.state : local_state_),
          builder_(state_.kind == TableKind::SpeedCamera ? RecordKind::Camera
                   : state_.coded_records                ? RecordKind::Coded
                                                         : RecordKind::Simple),
          progress_(ctx, rows.size()) {}

    int run() {
        bool all_coords = !rows_.empty();
        for (const table::PoiFields* r : rows_) {
            if (r->lon == kNoCoord || r->lat == kNoCoord) {
                all_coords = false;
                break;
            }
        }
        const std::optional<FileStamp> stamp = stamp_to_write();
        return ctx_.options.optimise && all_coords ? with_skippers(stamp) : plain(stamp);
    }

  private:
    std::optional<FileStamp> stamp_to_write() {
        if (state_.kind == TableKind::SpeedCamera) {
            if (state_.stamp && stamp_valid(*state_.stamp, kStampCheckCamera)) return state_.stamp;
            return kDefaultCameraStamp;
        }
        if (!ctx_.options.signal_mark) return std::nullopt;
        if (state_.stamp && stamp_valid(*state_.stamp, kStampCheckOrdinary)) return state_.stamp;
        state_.stamp = make_fresh_stamp(ctx_.random_byte);
        return state_.stamp;
    }

    int plain(const std::optional<FileStamp>& stamp) {
        constexpr std::size_t kChunk = 1 << 20;
        ByteBuffer buf;
        buf.reserve(kChunk + kMaxRecord);
        if (stamp) {
            std::memcpy(buf.room(kStampSize), stamp->data(), kStampSize);
            buf.grow(kStampSize);
        }
        std::uint64_t done = 0;
        for (const table::PoiFields* r : rows_) {
            if (buf.size() + kMaxRecord > kChunk) {
                if (!out_.write(buf.at(0), buf.size())) return str::kMsgDiskError;
                buf.clear();
            }
            buf.grow(builder_.build(*r, buf.room(kMaxRecord)));
            progress_.row_done(++done);
        }
        if (buf.size() > 0 && !out_.write(buf.at(0), buf.size())) return str::kMsgDiskError;
        return kOk;
    }

    struct Cell {
        std::int64_t ox, oy;
        Box box;
        std::uint32_t first = 0;  // into cell_rows_
        std::uint32_t count = 0;
        int cluster = -1;  // the cluster the cell was put in, -1 when free
    };
    struct Cluster {
        std::uint32_t first;  // into members_
        std::uint32_t count;
        Box box;
        std::uint64_t rows = 0;
    };

    void make_cells() {
        const std::size_t n = rows_.size();
        GridIndex index(n < 1024 ? 1024 : n / 4);
        std::vector<std::uint32_t> cell_of(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::int64_t x = rows_[i]->lon, y = rows_[i]->lat;
            const std::int64_t gx = floor_div(x, kCellSize), gy = floor_div(y, kCellSize);
            std::int64_t c = index.insert(gx, gy, static_cast<std::uint32_t>(cells_.size()));
            if (c < 0) {
                c = static_cast<std::int64_t>(cells_.size());
                cells_.push_back(Cell{gx * kCellSize, gy * kCellSize, Box{}, 0, 0, -1});
            }
            Cell& cell = cells_[static_cast<std::size_t>(c)];
            cell.box.widen(Box{x, y, x, y});
            ++cell.count;
            cell_of[i] = static_cast<std::uint32_t>(c);
        }
        // The rows of each cell in table order, all cells in one array.
        std::uint32_t offset = 0;
        for (Cell& c : cells_) {
            c.first = offset;
            offset += c.count;
            c.count = 0;
        }
        cell_rows_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            Cell& c = cells_[cell_of[i]];
            cell_rows_[c.first + c.count++] = static_cast<std::uint32_t>(i);
        }
        // One unit of margin around every cell box.
        for (Cell& c : cells_) {
            c.box.east += 1;
            c.box.north += 1;
            c.box.west -= 1;
            c.box.south -= 1;
        }
    }

    // Cells whose boxes, each grown by 0.1 degree, overlap a cell's grown
    // box join that cell's cluster. Cell boxes lie within their 0.05-degree
    // square (plus the margin), so two grown boxes can only overlap when
    // the squares are at most five apart on each axis; cells are looked up
    // in blocks of 8 x 8 squares to find such neighbours.
    void make_clusters() {
        if (cells_.size() < 2) return;
        constexpr std::int64_t kBlock = 8;
        const std::size_t nc = cells_.size();
        GridIndex blocks(nc < 1024 ? 1024 : nc / 8);
        std::vector<std::uint32_t> heads;
        std::vector<std::int64_t> next(nc, -1);
        // Each block's list runs in creation order: build it back to front.
        for (std::size_t i = nc; i-- > 0;) {
            const Cell& c = cells_[i];
            const std::int64_t bx = floor_div(c.ox / kCellSize, kBlock);
            const std::int64_t by = floor_div(c.oy / kCellSize, kBlock);
            const std::int64_t h = blocks.insert(bx, by, static_cast<std::uint32_t>(heads.size()));
            if (h < 0) {
                heads.push_back(static_cast<std::uint32_t>(i));
            } else {
                next[i] = heads[static_cast<std::size_t>(h)];
                heads[static_cast<std::size_t>(h)] = static_cast<std::uint32_t>(i);
            }
        }
        std::vector<std::uint32_t> joining;
        for (std::size_t j = 0; j < nc; ++j) {
            if (cells_[j].cluster >= 0) continue;
            const Box gj = grown(cells_[j].box);
            const std::int64_t bx = floor_div(cells_[j].ox / kCellSize, kBlock);
            const std::int64_t by = floor_div(cells_[j].oy / kCellSize, kBlock);
            joining.clear();
            for (std::int64_t dx = -1; dx <= 1; ++dx) {
                for (std::int64_t dy = -1; dy <= 1; ++dy) {
                    const std::int64_t h = blocks.find(bx + dx, by + dy);
                    if (h < 0) continue;
                    for (std::int64_t k = heads[static_cast<std::size_t>(h)]; k >= 0;
                         k = next[static_cast<std::size_t>(k)]) {
                        const auto ku = static_cast<std::size_t>(k);
                        if (ku <= j || cells_[ku].cluster >= 0) continue;
                        if (overlap(gj, grown(cells_[ku].box)))
                            joining.push_back(static_cast<std::uint32_t>(ku));
                    }
                }
            }
            if (joining.empty()) continue;
            std::sort(joining.begin(), joining.end());
            const int id = static_cast<int>(clusters_.size());
            Cluster cl{static_cast<std::uint32_t>(members_.size()), 0, cells_[j].box, 0};
            auto add = [&](std::size_t c) {
                cells_[c].cluster = id;
                cl.box.widen(cells_[c].box);
                cl.rows += cells_[c].count;
                members_.push_back(static_cast<std::uint32_t>(c));
                ++cl.count;
            };
            add(j);
            for (std::uint32_t k : joining) add(k);
            clusters_.push_back(cl);
        }
    }

    static Box grown(const Box& b) {
        return Box{b.east + kClusterReach, b.north + kClusterReach, b.west - kClusterReach,
                   b.south - kClusterReach};
    }
    // Whether two rectangles share an area (touching edges do not count).
    static bool overlap(const Box& a, const Box& b) {
        return std::max(a.west, b.west) < std::min(a.east, b.east) &&
               std::max(a.south, b.south) < std::min(a.north, b.north);
    }

    // Writes a cell's records, under its own skipper when it holds three or
    // more rows; returns the bytes written.
    std::size_t write_cell(const Cell& c) {
        const std::size_t start = buf_.size();
        const bool own_skipper = c.count >= 3;
        if (own_skipper) {
            buf_.room(kSkipperSize);
            buf_.grow(kSkipperSize);
        }
        for (std::uint32_t i = 0; i < c.count; ++i) {
            const std::uint32_t row = cell_rows_[c.first + i];
            buf_.grow(builder_.build(*rows_[row], buf_.room(kMaxRecord)));
            progress_.row_done(++done_);
        }
        const std::size_t length = buf_.size() - start;
        if (own_skipper) write_skipper(buf_.at(start), length, c.box);
        return length;
    }

    int with_skippers(const std::optional<FileStamp>& stamp) {
        make_cells();
        make_clusters();
        // Room for the stamp and the root skipper in front of the blocks;
        // which of the two are written is known only at the end.
        constexpr std::size_t kFront = kStampSize + kSkipperSize;
        buf_.reserve(kFront + rows_.size() * 64);
        buf_.room(kFront);
        buf_.grow(kFront);
        Box root;
        std::size_t root_length = kSkipperSize;
        for (Cluster& cl : clusters_) {
            if (cl.count <= 2 && cl.rows <= 2) {
                // Too small to be worth a skipper: its cells go with the free ones.
                for (std::uint32_t m = 0; m < cl.count; ++m)
                    cells_[members_[cl.first + m]].cluster = -1;
                continue;
            }
            const std::size_t start = buf_.size();
            buf_.room(kSkipperSize);
            buf_.grow(kSkipperSize);
            for (std::uint32_t m = 0; m < cl.count; ++m) write_cell(cells_[members_[cl.first + m]]);
            const std::size_t length = buf_.size() - start;
            write_skipper(buf_.at(start), length, cl.box);
            root.widen(cl.box);
            root_length += length;
        }
        for (const Cell& c : cells_) {
            if (c.cluster >= 0) continue;
            root_length += write_cell(c);
            root.widen(c.box);
        }
        std::size_t begin = kStampSize;
        write_skipper(buf_.at(begin), root_length, root);
        // A root that holds exactly one block is left out.
        const char* first = buf_.at(kFront);
        if (buf_.size() > kFront && first[0] == static_cast<char>(kSkipper) &&
            rd32u(reinterpret_cast<const unsigned char*>(first) + 1) + kSkipperSize ==
                root_length) {
            begin = kFront;
        }
        if (stamp) {
            begin -= kStampSize;
            std::memcpy(buf_.at(begin), stamp->data(), kStampSize);
        }
        if (!out_.write(buf_.at(begin), buf_.size() - begin)) return str::kMsgDiskError;
        return kOk;
    }

    const RowList& rows_;
    WriteContext& ctx_;
    ByteSink& out_;
    DocumentFormatState local_state_;
    DocumentFormatState& state_;
    RecordBuilder builder_;
    WriteProgress progress_;
    std::uint64_t done_ = 0;
    ByteBuffer buf_;
    std::vector<Cell> cells_;
    std::vector<std::uint32_t> cell_rows_;
    std::vector<Cluster> clusters_;
    std::vector<std::uint32_t> members_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Public pieces

std::u16string decode_packed_text(std::string_view bytes, std::size_t max_chars) {
    std::u16string out;
    decode_packed_into(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                       max_chars, out);
    return out;
}

std::optional<std::string> encode_packed_text(std::u16string_view text) {
    const PackedCodeTables& t = packed_tables();
    std::string out;
    std::size_t bit = 0;
    auto put = [&](const char* bits) {
        for (const char* b = bits; *b != '\0'; ++b, ++bit) {
            if ((bit & 7) == 0) out += '\0';
            if (*b == '1') out.back() = static_cast<char>(out.back() | (1 << (bit & 7)));
        }
    };
    for (char16_t c : text) {
        const int e = t.index_of(c);
        if (e < 0) return std::nullopt;
        put(kPackedCodes[e].bits);
    }
    put(kPackedCodes[0].bits);
    return out;
}

const FileStamp kDefaultCameraStamp = {0x64, 0x15, 0x00, 0x00, 0x00, 0x56, 0x33,
                                       0xA2, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x01,
                                       0x00, 0x00, 0xB1, 0x00, 0x00, 0x00, 0x00};

int stamp_check_value(const FileStamp& s) {
    int sum = 0;
    for (int i = 5; i <= 14; ++i) sum += s[i];
    return sum - s[16];
}

bool stamp_valid(const FileStamp& s, int check) {
    return s[0] == kStamp && rd32u(s.data() + 1) == kStampSize && stamp_check_value(s) == check;
}

FileStamp make_fresh_stamp(const std::function<std::uint8_t()>& random_byte) {
    std::mt19937 engine(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count()));
    std::uniform_int_distribution<int> dist(1, 255);
    auto fallback = [&]() { return static_cast<std::uint8_t>(dist(engine)); };
    FileStamp s{};
    s[0] = kStamp;
    wr32(reinterpret_cast<char*>(s.data() + 1), kStampSize);
    // Four random bytes whose sum lets byte 16 balance the check value.
    // An injected source that never gets there is given a bounded number
    // of tries before the built-in generator takes over.
    std::uint8_t r[4];
    int sum = 0;
    for (int attempt = 0;; ++attempt) {
        const bool injected = random_byte && attempt < 1000;
        sum = 0;
        for (std::uint8_t& b : r) {
            b = injected ? random_byte() : fallback();
            sum += b;
        }
        if (518 - sum >= 0 && 518 - sum <= 254) break;
    }
    for (int i = 0; i < 4; ++i) s[5 + i] = r[i];
    s[14] = 0x80;
    s[16] = static_cast<std::uint8_t>(255 - (518 - sum));
    return s;
}

int read_ov2(std::string_view image, ReadContext& ctx, RowSink& sink) {
    return Ov2Reader(image, ctx, sink).run();
}

int write_ov2(const RowList& rows, WriteContext& ctx, ByteSink& out) {
    return Ov2Writer(rows, ctx, out).run();
}

}  // namespace orv::formats
