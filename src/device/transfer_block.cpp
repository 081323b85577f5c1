/*
 * Encodes and decodes transfer blocks as little-endian UTF-16 text. encode_block writes each
 * record's fields through put_string, which ends every field with a zero unit, and closes the
 * block with one more zero unit. decode_block reads the same layout back through UnitReader, which
 * keeps a unit position over the given bytes and reports when a unit or string runs past their
 * end. fields_of picks three or five fields per record from the block kind, so both directions
 * agree on the record shape.
 */
#include "device/transfer_block.h"

#include <cstdint>

namespace orv::device {

namespace {

// Low byte first: u'A' (0x0041) becomes the bytes 0x41, 0x00.
void put_unit(std::string& out, char16_t u) {
    out.push_back(static_cast<char>(u & 0xFF));
    out.push_back(static_cast<char>(u >> 8));
}

void put_string(std::string& out, std::u16string_view s) {
    for (char16_t u : s) {
        // A zero unit inside a text would end it early: a blank stands in.
        put_unit(out, u == 0 ? u' ' : u);
    }
    put_unit(out, 0);
}

// Only drag blocks carry phone and memo; route and sibling drag blocks both have three fields.
int fields_of(BlockKind kind) {
    return kind == BlockKind::Drag ? 5 : 3;
}

// Reads units from a byte range, never past its end.
class UnitReader {
  public:
    // The unit count rounds down, so a 7-byte range holds 3 units and its last byte is never read.
    explicit UnitReader(std::string_view bytes) : bytes_(bytes), units_(bytes.size() / 2) {}

    bool at_end() const { return pos_ >= units_; }
    // No bounds check here: callers pass only indices below units_.
    char16_t unit(std::size_t i) const {
        const auto lo = static_cast<unsigned char>(bytes_[2 * i]);
        const auto hi = static_cast<unsigned char>(bytes_[2 * i + 1]);
        return static_cast<char16_t>(lo | (hi << 8));
    }
    // The next unit; false at the end.
    bool next_unit(char16_t& u) {
        if (at_end()) return false;
        u = unit(pos_++);
        return true;
    }
    // The next string up to its zero unit; false when the memory ends first.
    bool next_string(std::u16string& s) {
        s.clear();
        // Scans from pos_ without moving it until a zero unit is found; on running out pos_ goes
        // to the end, so every later read fails too.
        for (std::size_t i = pos_; i < units_; ++i) {
            const char16_t u = unit(i);
            if (u == 0) {
                pos_ = i + 1;
                return true;
            }
            s.push_back(u);
        }
        pos_ = units_;
        return false;
    }

  private:
    std::string_view bytes_;
    std::size_t units_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string encode_block(BlockKind kind, std::span<const TransferRecord> records) {
    std::string out;
    const int fields = fields_of(kind);
    for (const TransferRecord& r : records) {
        // Skipped because an empty name is how decode_block recognizes the end of a route or drag
        // block.
        if (r.name.empty()) continue;
        // The unit 1 is the non-zero marker every sibling drag record starts with.
        if (kind == BlockKind::SiblingDrag) put_unit(out, 1);
        put_string(out, r.name);
        put_string(out, r.lon);
        put_string(out, r.lat);
        if (fields == 5) {
            put_string(out, r.phone);
            put_string(out, r.memo);
        }
    }
    // The closing zero unit is read as an empty name in route and drag blocks, and as the zero
    // lead unit in sibling drag blocks.
    put_unit(out, 0);
    return out;
}

std::vector<TransferRecord> decode_block(BlockKind kind, std::string_view bytes) {
    std::vector<TransferRecord> records;
    UnitReader in(bytes);
    const int fields = fields_of(kind);
    for (;;) {
        if (kind == BlockKind::SiblingDrag) {
            char16_t lead = 0;
            // A missing or zero lead unit ends a sibling drag block.
            if (!in.next_unit(lead) || lead == 0) break;
        }
        TransferRecord r;
        // Any failed read breaks out before push_back, so the partial record r is dropped and only
        // complete records are returned.
        if (!in.next_string(r.name) || r.name.empty()) break;
        if (!in.next_string(r.lon) || !in.next_string(r.lat)) break;
        if (fields == 5 && (!in.next_string(r.phone) || !in.next_string(r.memo))) break;
        records.push_back(std::move(r));
    }
    return records;
}

}  // namespace orv::device
