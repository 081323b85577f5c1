/*
 * Turns one row into the bytes of one OV2 record, in the shape that the record kind chooses.
 * record_kind() picks that kind from the document state, and RecordBuilder::build() dispatches to
 * simple(), coded() or camera(). simple() stores the name and phone as bytes or as 16-bit codes,
 * followed by the memo. coded() stores 16-bit character codes and a number read from the memo.
 * camera() turns the memo into a camera kind and the phone into a speed, using leading_integer()
 * for the numbers.
 */
#include "formats/ov2_build.h"

#include <limits>

namespace orv::formats::ov2 {

namespace {

namespace scan = base::scan;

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
        // Capping at 2^32 keeps v * 10 inside int64 however many digits follow, yet stays beyond
        // int32, so the clamp saturates: "99999999999" returns 2147483647, and "-12abc" returns
        // -12.
        v = std::min<std::int64_t>(v * 10 + (s[i] - u'0'), std::int64_t{1} << 32);
    }
    v = negative ? -v : v;
    return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                    std::numeric_limits<std::int32_t>::max());
}

}  // namespace

// A speed-camera table gets camera records even when the coded flag is set.
RecordKind record_kind(const DocumentFormatState& state) {
    return state.kind == table::TableKind::SpeedCamera ? RecordKind::Camera
           : state.coded_records                       ? RecordKind::Coded
                                                       : RecordKind::Simple;
}

RecordBuilder::RecordBuilder(RecordKind kind) : kind_(kind) {
    if (kind_ == RecordKind::Camera) {
        for (int i = 0; i < table::kCameraKinds; ++i) camera_texts_[i] = table::camera_kind_text(i);
    }
}

std::size_t RecordBuilder::simple(const RecordFields& row, char* out) {
    std::u16string_view name = cut(row.name, table::kMaxNameChars);
    const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
    const std::u16string_view memo = cut(row.memo, table::kMaxMemoChars);
    // The header is filled in last, once the length is known.
    char* p = out + kSimpleHeader;
    const bool above = scan::any_above_latin1(name);
    const bool wide = above && beyond_8bit(name);
    // A name above Latin-1 that Windows-1252 holds is written as those bytes, plain Latin-1 is
    // narrowed, and anything else takes the ">>"-marked 16-bit form.
    if (above && !wide) {
        for (char16_t c : name) *p++ = static_cast<char>(windows_1252_byte(c));
        if (!phone.empty()) {
            *p++ = '>';
            p = scan::narrow_latin1(phone, p);
        }
    } else if (!wide) {
        p = scan::narrow_latin1(name, p);
        if (!phone.empty()) {
            *p++ = '>';
            p = scan::narrow_latin1(phone, p);
        }
    } else {
        // Only the 16-bit form can hold characters that the code cannot
        // carry (they are all above U+00FF).
        name = carried_name(name);
        *p++ = '>';
        *p++ = '>';
        auto put = [&p, this](char16_t c) {
            wr16(p, chars_.encode(c));
            p += 2;
        };
        for (char16_t c : name) put(c);
        if (!phone.empty()) {
            put(u'>');
            for (char16_t c : phone) put(c);
        }
    }
    *p++ = '\0';
    p = scan::store_utf16le(memo, p);
    // The length includes the header: name "Cafe" with no phone or memo gives the header plus 4
    // bytes plus the NUL.
    const std::size_t len = static_cast<std::size_t>(p - out);
    out[0] = static_cast<char>(kSimple);
    wr32(out + 1, static_cast<std::uint32_t>(len));
    wr32(out + 5, static_cast<std::uint32_t>(row.lon));
    wr32(out + 9, static_cast<std::uint32_t>(row.lat));
    return len;
}

std::size_t RecordBuilder::coded(const RecordFields& row, char* out) {
    const std::u16string_view name = carried_name(cut(row.name, table::kMaxNameChars));
    const std::u16string_view phone = cut(row.phone, table::kMaxPhoneChars);
    const std::u16string_view memo = row.memo;
    out[0] = static_cast<char>(kCoded);
    // Byte 1 will hold b, the count of bytes from offset 11 on, and byte 10 holds 6 when a memo
    // number follows, else 5.
    wr32(out + 2, static_cast<std::uint32_t>(row.lon));
    wr32(out + 6, static_cast<std::uint32_t>(row.lat));
    char* p;
    std::size_t b;
    if (!memo.empty()) {
        out[10] = 6;
        // Only the low 24 bits are kept: memo "1234 rd" gives 0xD2 0x04 0x00, and "-1" gives three
        // 0xFF bytes.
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
        // Characters past kMaxCodedChars are dropped, so a long name can crowd out the phone; the
        // padding below is not counted here.
        if (n == kMaxCodedChars) return;
        wr16(p, chars_.encode(c));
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
        wr16(p, chars_.encode(u'\0'));
        p += 2;
        b += 2;
    }
    // b is known only after the characters, so it is stored last; the record is 11 fixed bytes
    // plus b.
    out[1] = static_cast<char>(b);
    return 11 + b;
}

std::size_t RecordBuilder::camera(const RecordFields& row, char* out) const {
    const std::u16string_view memo = row.memo;
    int kind = kOtherCameraKind;
    if (!memo.empty()) {
        int index = -1;
        for (int i = 0; i < table::kCameraKinds && index < 0; ++i) {
            if (camera_texts_[i] == memo) index = i;
        }
        // The kind stays kOtherCameraKind when neither lookup matches.
        if (index < 0) index = table::camera_kind_index(memo);  // the other language
        if (index >= 0) kind = kFirstCameraKind + index;
    }
    const std::u16string_view phone = row.phone;
    std::int64_t speed = 12;  // 60 km/h when no limit is given
    if (!phone.empty()) {
        const std::int64_t n = leading_integer(phone);
        // The limit is stored in 5 km/h steps: "50" gives 10, "7" or "-30" are raised to 20 and
        // give 4, and "300" gives 28. A phone without leading digits parses as 0, as does "0", and
        // stores 0.
        speed = n == 0 ? 0 : std::clamp<std::int64_t>(n, 20, 140) / 5;
    }
    out[0] = static_cast<char>(kCamera);
    out[1] = static_cast<char>(kind);
    wr32(out + 2, static_cast<std::uint32_t>(row.lon));
    wr32(out + 6, static_cast<std::uint32_t>(row.lat));
    out[10] = static_cast<char>(speed);
    return kCameraSize;
}

}  // namespace orv::formats::ov2
