// The packed text code: its table of characters and bit patterns, a trie
// built from it for decoding, and an index for encoding.
#include "formats/ov2_packed_text.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "formats/ov2.h"

namespace orv::formats {

namespace ov2 {

namespace {

// bits is the pattern as '0'/'1' characters, its first character being the first bit read from the
// stream.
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
// Trie links and entry numbers are held in int16 fields; the assert stops the build when the
// table's size changes without this count being updated.
static_assert(kPackedCodeCount == 146);

// A binary trie of the code for decoding, and the code index of every
// Latin-1 character for encoding.
class PackedCodeTables {
  public:
    // Each pattern is walked from the root, adding a child node where a branch is missing, so
    // patterns that share a prefix share nodes.
    PackedCodeTables() {
        // -1 marks Latin-1 characters absent from the table, which the encoder then rejects.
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
            // The node where a pattern ends records its entry; since the code is prefix-free, no
            // other pattern passes through that node.
            nodes_[n].entry = static_cast<std::int16_t>(e);
            // The end mark is left out of the index, so U+0000 in a text has no code and encoding
            // fails.
            if (e != 0) index_[kPackedCodes[e].ch] = static_cast<std::int16_t>(e);
        }
    }
    struct Node {
        std::int16_t next[2] = {-1, -1};
        std::int16_t entry = -1;
    };
    const Node& node(int n) const { return nodes_[n]; }
    // Characters above U+00FF never have a code.
    int index_of(char16_t c) const { return c < 0x100 ? index_[c] : -1; }

  private:
    std::vector<Node> nodes_;
    std::array<std::int16_t, 256> index_{};
};

// Built once, on first use; C++ makes the initialisation of a function-local static safe against
// concurrent first calls.
const PackedCodeTables& packed_tables() {
    static const PackedCodeTables tables;
    return tables;
}

}  // namespace

// Each character restarts at the root and takes one bit at a time until a node carries an entry.
void decode_packed_into(const unsigned char* bytes, std::size_t size, std::size_t max_chars,
                        std::u16string& out) {
    const PackedCodeTables& t = packed_tables();
    const std::size_t total_bits = size * 8;
    std::size_t bit = 0;
    // The limit is checked before each character, so at most max_chars are appended even when the
    // bits go on.
    while (out.size() < max_chars) {
        int n = 0;
        for (;;) {
            // A code cut short by the end of the bytes yields nothing; the characters already
            // decoded stay in out.
            if (bit >= total_bits) return;
            // Stream bit k is bit k mod 8 of byte k / 8: byte 0x06 yields the bits 0, 1, 1, 0, 0,
            // 0, 0, 0 in that order.
            const int b = (bytes[bit >> 3] >> (bit & 7)) & 1;
            ++bit;
            n = t.node(n).next[b];
            if (n < 0) return;  // no code matches these bits
            // The first node with an entry is the only possible match, because the code is
            // prefix-free.
            if (t.node(n).entry >= 0) break;
        }
        const int entry = t.node(n).entry;
        if (entry == 0) return;  // end mark
        out += kPackedCodes[entry].ch;
    }
}

}  // namespace ov2

std::u16string decode_packed_text(std::string_view bytes, std::size_t max_chars) {
    std::u16string out;
    // The view's chars are passed as unsigned char, the type decode_packed_into reads.
    ov2::decode_packed_into(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                            max_chars, out);
    return out;
}

std::optional<std::string> encode_packed_text(std::u16string_view text) {
    const ov2::PackedCodeTables& t = ov2::packed_tables();
    std::string out;
    // bit counts positions over the whole output and is shared by every put() call, so codes run
    // across byte boundaries without gaps.
    std::size_t bit = 0;
    auto put = [&](const char* bits) {
        for (const char* b = bits; *b != '\0'; ++b, ++bit) {
            // A zero byte is appended at each byte boundary before its first bit is set, so
            // out.back() always exists; unused high bits of the last byte stay zero.
            if ((bit & 7) == 0) out += '\0';
            // Bits are set least significant first, as the decoder reads them: pattern "110"
            // starting at bit 6 sets bits 6 and 7 of the current byte, then appends a new byte
            // whose bit 0 stays clear.
            if (*b == '1') out.back() = static_cast<char>(out.back() | (1 << (bit & 7)));
        }
    };
    for (char16_t c : text) {
        const int e = t.index_of(c);
        // The whole text is rejected at its first character without a code.
        if (e < 0) return std::nullopt;
        put(ov2::kPackedCodes[e].bits);
    }
    // The end mark always follows the text, so an empty text yields just the mark's bits.
    put(ov2::kPackedCodes[0].bits);
    return out;
}

}  // namespace orv::formats
