/*
 * Converts POI rows to and from a binary record block and a plain-text form for the clipboard. A
 * block is a little-endian int32 record count followed by records, each made of five int32 lengths
 * and then the UTF-16LE strings those lengths cover. The sibling variant reads only the first
 * three strings of a record and then two more bytes. Plain text has a leading byte order mark,
 * tab-separated fields and CRLF line ends, and a trailing NUL that the clipboard conversions
 * strip. MemoryClipboard keeps one MIME-to-bytes map and refuses a put while busy is set.
 */
#include "table/clipboard.h"

#include <algorithm>
#include <cstdint>

#include "base/text_codec.h"
#include "table/coord_text.h"

namespace orv::table {

namespace {

// Writes the low byte first: 258 becomes 02 01 00 00.
void put_int32(std::string& out, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) out += static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Each unit goes low byte then high byte, and two zero bytes end the string; this is the
// terminator encode_records counts in each length.
void put_string(std::string& out, std::u16string_view s) {
    for (char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    out += '\0';
    out += '\0';
}

// Reads little-endian values from a byte block, refusing to pass its end.
class Reader {
  public:
    explicit Reader(std::string_view bytes) : b_(bytes) {}
    std::size_t left() const { return b_.size() - pos_; }
    bool int32(std::int32_t& v) {
        if (left() < 4) return false;
        std::uint32_t u = 0;
        for (int i = 0; i < 4; ++i) u |= static_cast<std::uint32_t>(byte(pos_ + i)) << (8 * i);
        pos_ += 4;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    // A string of `units` UTF-16 units; the text ends at the first NUL.
    bool string(std::int64_t units, std::u16string& s) {
        // Fails before reading anything when the units would pass the end, so a corrupt length
        // cannot overrun the block.
        if (units < 0 || static_cast<std::uint64_t>(units) * 2 > left()) return false;
        s.clear();
        bool ended = false;
        // Every unit is consumed even after the first NUL, keeping the position in step with the
        // length field; units after the NUL are dropped from the text.
        for (std::int64_t i = 0; i < units; ++i) {
            const auto c = static_cast<char16_t>(byte(pos_) | (byte(pos_ + 1) << 8));
            pos_ += 2;
            if (c == 0) ended = true;
            if (!ended) s += c;
        }
        return true;
    }
    bool skip(std::size_t n) {
        if (n > left()) return false;
        pos_ += n;
        return true;
    }

  private:
    unsigned byte(std::size_t i) const { return static_cast<unsigned char>(b_[i]); }
    std::string_view b_;
    std::size_t pos_ = 0;
};

// Empty or truncated input, a negative count, or any length that runs past the end yields nullopt
// rather than a partial list; a count of zero gives an empty vector.
std::optional<std::vector<ClipRecord>> decode(std::string_view bytes, bool sibling) {
    Reader in(bytes);
    std::int32_t n = 0;
    if (!in.int32(n) || n < 0) return std::nullopt;
    std::vector<ClipRecord> out;
    // Every record needs at least its 20-byte header.
    out.reserve(std::min<std::size_t>(static_cast<std::size_t>(n), in.left() / 20));
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t len[5];
        for (std::int32_t& l : len) {
            if (!in.int32(l)) return std::nullopt;
        }
        ClipRecord r;
        std::u16string* field[5] = {&r.name, &r.lon, &r.lat, &r.phone, &r.memo};
        // Sibling records read all five lengths but the strings of only the first three, leaving
        // phone and memo empty.
        const int used = sibling ? 3 : 5;
        for (int i = 0; i < used; ++i) {
            if (!in.string(len[i], *field[i])) return std::nullopt;
        }
        if (sibling && !in.skip(2)) return std::nullopt;
        out.push_back(std::move(r));
    }
    return out;
}

std::u16string coord_text(std::int32_t units) {
    return units == kNoCoord ? std::u16string() : plain_decimal(units);
}

}  // namespace

std::string_view own_mime(TableKind kind) {
    return kind == TableKind::SpeedCamera ? kMimeSpeedCamera : kMimePoi;
}

std::string encode_records(const std::vector<ClipRecord>& records) {
    std::string out;
    // Estimates the block size: 4 bytes of count, then per record 20 bytes of lengths plus two
    // bytes for every unit, including the five terminators.
    std::size_t size = 4;
    for (const ClipRecord& r : records) {
        size += 20 + 2 * (r.name.size() + r.lon.size() + r.lat.size() + r.phone.size() +
                          r.memo.size() + 5);
    }
    out.reserve(size);
    put_int32(out, static_cast<std::int32_t>(records.size()));
    for (const ClipRecord& r : records) {
        for (const std::u16string* s : {&r.name, &r.lon, &r.lat, &r.phone, &r.memo}) {
            // Each length counts the string's units plus its NUL terminator, so an empty string is
            // written as length 1.
            put_int32(out, static_cast<std::int32_t>(s->size() + 1));
        }
        for (const std::u16string* s : {&r.name, &r.lon, &r.lat, &r.phone, &r.memo}) {
            put_string(out, *s);
        }
    }
    return out;
}

std::optional<std::vector<ClipRecord>> decode_records(std::string_view bytes) {
    return decode(bytes, false);
}

std::optional<std::vector<ClipRecord>> decode_sibling_records(std::string_view bytes) {
    return decode(bytes, true);
}

ClipRecord clip_record(const PoiTable& table, int row) {
    const PoiRow& r = table.row(row);
    return ClipRecord{std::u16string(r.name()), coord_text(r.fields.lon), coord_text(r.fields.lat),
                      std::u16string(r.phone()), std::u16string(r.memo())};
}

std::u16string plain_text(const PoiTable& table, const std::vector<int>& rows, bool lng_first) {
    // Phonebook rows leave out both coordinate fields.
    const bool coords = table.kind() != TableKind::Phonebook;
    std::u16string out(1, u'\uFEFF');
    std::vector<std::u16string> fields;
    for (int row : rows) {
        const PoiRow& r = table.row(row);
        fields.clear();
        fields.emplace_back(r.name());
        if (coords) {
            std::u16string lon = coord_text(r.fields.lon), lat = coord_text(r.fields.lat);
            fields.push_back(lng_first ? std::move(lon) : std::move(lat));
            fields.push_back(lng_first ? std::move(lat) : std::move(lon));
        }
        fields.emplace_back(r.phone());
        fields.emplace_back(r.memo());
        std::size_t n = fields.size();
        while (n > 0 && fields[n - 1].empty()) --n;
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) out += u'\t';
            out += fields[i];
        }
        out += u"\r\n";
    }
    out += u'\0';
    return out;
}

std::string text_to_clipboard(std::u16string_view text) {
    // Removes the NUL that plain_text appends, so it does not reach the UTF-8 bytes.
    if (!text.empty() && text.back() == u'\0') text.remove_suffix(1);
    return base::utf16_to_utf8(text);
}

std::u16string text_from_clipboard(std::string_view bytes) {
    std::u16string s = base::utf8_to_utf16(bytes);
    // Text after the first NUL is discarded, then one leading byte order mark is removed.
    if (const std::size_t nul = s.find(u'\0'); nul != std::u16string::npos) s.resize(nul);
    if (!s.empty() && s.front() == u'\uFEFF') s.erase(0, 1);
    return s;
}

// Replaces the whole map at once; while busy is set, put returns false and leaves the old data in
// place.
bool MemoryClipboard::put(const std::map<std::string, std::string>& mime_to_bytes) {
    if (busy) return false;
    data = mime_to_bytes;
    return true;
}

std::optional<std::string> MemoryClipboard::get(const std::string& mime) {
    auto it = data.find(mime);
    if (it == data.end()) return std::nullopt;
    return it->second;
}

}  // namespace orv::table
