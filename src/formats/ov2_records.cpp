// The device character tables and the file stamp record.
#include "formats/ov2_records.h"

#include <chrono>
#include <random>

#include "device/device_text.h"
#include "formats/ov2.h"

namespace orv::formats {

namespace ov2 {

// Builds the lookup tables and the stamp record used for OV2 files. DeviceCharTables fills one
// 65536-entry table per direction from the device conversion, so every 16-bit value has an entry,
// and device_chars builds it once and shares it. windows_1252_byte inverts kWindows1252High for
// 8-bit names. make_fresh_stamp writes a stamp whose check value, as stamp_check_value computes
// it, comes out the same for every draw.
DeviceCharTables::DeviceCharTables() : encode_(0x10000), decode_(0x10000) {
    for (std::uint32_t c = 0; c < 0x10000; ++c) {
        encode_[c] = device::encode_device_char(static_cast<char16_t>(c));
        decode_[c] = device::decode_device_char(static_cast<std::uint16_t>(c));
    }
}

// A function-local static is built on the first call, with its initialization serialized across
// threads by the language, and then shared read-only.
const DeviceCharTables& device_chars() {
    static const DeviceCharTables tables;
    return tables;
}

const char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 0x98
};

int windows_1252_byte(char16_t c) {
    // Characters below 0x100 map to their own byte, 0x80..0x9F included, which then stand for the
    // control characters of that value.
    if (c < 0x100) return c;
    if (c > 0x2122) return -1;  // past the last of them (CJK text ends here)
    for (int i = 0; i < 32; ++i) {
        if (kWindows1252High[i] == c) return 0x80 + i;
    }
    return -1;
}

}  // namespace ov2

const FileStamp kDefaultCameraStamp = {0x64, 0x15, 0x00, 0x00, 0x00, 0x56, 0x33,
                                       0xA2, 0x0B, 0x01, 0x00, 0x00, 0x00, 0x01,
                                       0x00, 0x00, 0xB1, 0x00, 0x00, 0x00, 0x00};

int stamp_check_value(const FileStamp& s) {
    int sum = 0;
    for (int i = 5; i <= 14; ++i) sum += s[i];
    return sum - s[16];
}

bool stamp_valid(const FileStamp& s, int check) {
    return s[0] == ov2::kStamp && ov2::rd32u(s.data() + 1) == ov2::kStampSize &&
           stamp_check_value(s) == check;
}

std::uint8_t fresh_stamp_byte() {
    thread_local std::mt19937 rng{std::random_device{}()};
    // Each thread has one generator, seeded once, and the result is always 1..255, never zero.
    return static_cast<std::uint8_t>(1 + rng() % 255);
}

FileStamp make_fresh_stamp(const std::function<std::uint8_t()>& random_byte) {
    std::mt19937 engine(
        static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::steady_clock::now().time_since_epoch())
                                       .count()));
    std::uniform_int_distribution<int> dist(1, 255);
    auto fallback = [&]() { return static_cast<std::uint8_t>(dist(engine)); };
    FileStamp s{};
    s[0] = ov2::kStamp;
    ov2::wr32(reinterpret_cast<char*>(s.data() + 1), ov2::kStampSize);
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
        // This keeps the byte sum between 264 and 518, so byte 16 below lands in 1..255.
        if (518 - sum >= 0 && 518 - sum <= 254) break;
    }
    for (int i = 0; i < 4; ++i) s[5 + i] = r[i];
    s[14] = 0x80;
    // The check value is then sum + 128 - (255 - (518 - sum)) = 391 for any draw. For example, a
    // sum of 400 gives byte 16 = 137, and 400 + 128 - 137 = 391.
    s[16] = static_cast<std::uint8_t>(255 - (518 - sum));
    return s;
}

}  // namespace orv::formats
