// The screenshots the simulator serves: a picture drawn from a seed, written
// as the device writes its screenshots (a 24-bit BMP for kind 1, a PNG for
// kind 2). The PNG uses stored deflate blocks: no compression library needed.
#include <array>
#include <cstdint>
#include <string>

#include "devsim/simulator.h"

namespace orv::devsim {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 272;

// Red, green and blue of a pixel: a gradient with a band whose place follows the seed.
std::array<std::uint8_t, 3> pixel(int x, int y, int seed) {
    const bool band = ((x + seed * 37) / 40) % 4 == 0;
    return {static_cast<std::uint8_t>(x * 255 / kWidth), static_cast<std::uint8_t>(y * 255 / kHeight),
            static_cast<std::uint8_t>(band ? 220 : 60 + seed * 20)};
}

void put16(std::string& s, std::uint32_t v) {
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
void put32be(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

std::uint32_t crc32(std::string_view data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char ch : data) {
        crc ^= static_cast<std::uint8_t>(ch);
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::uint32_t adler32(std::string_view data) {
    std::uint32_t a = 1, b = 0;
    for (char ch : data) {
        a = (a + static_cast<std::uint8_t>(ch)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

void chunk(std::string& png, std::string_view type, std::string_view data) {
    put32be(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type) + std::string(data);
    png += typed;
    put32be(png, crc32(typed));
}

}  // namespace

std::string screenshot_bmp(int seed) {
    const int row = (kWidth * 3 + 3) / 4 * 4;
    const std::uint32_t image = static_cast<std::uint32_t>(row * kHeight);
    std::string bmp = "BM";
    put32(bmp, 54 + image);
    put32(bmp, 0);
    put32(bmp, 54);
    put32(bmp, 40);
    put32(bmp, kWidth);
    put32(bmp, kHeight);
    put16(bmp, 1);
    put16(bmp, 24);
    put32(bmp, 0);
    put32(bmp, image);
    put32(bmp, 2835);
    put32(bmp, 2835);
    put32(bmp, 0);
    put32(bmp, 0);
    for (int y = kHeight - 1; y >= 0; --y) {  // bottom-up
        for (int x = 0; x < kWidth; ++x) {
            const auto p = pixel(x, y, seed);
            bmp.push_back(static_cast<char>(p[2]));
            bmp.push_back(static_cast<char>(p[1]));
            bmp.push_back(static_cast<char>(p[0]));
        }
        bmp.append(static_cast<std::size_t>(row - kWidth * 3), '\0');
    }
    return bmp;
}

std::string screenshot_png(int seed) {
    std::string raw;  // filter byte 0, then RGB, per row
    raw.reserve(static_cast<std::size_t>((kWidth * 3 + 1) * kHeight));
    for (int y = 0; y < kHeight; ++y) {
        raw.push_back('\0');
        for (int x = 0; x < kWidth; ++x) {
            for (std::uint8_t c : pixel(x, y, seed)) raw.push_back(static_cast<char>(c));
        }
    }
    std::string z = "\x78\x01";  // deflate, no compression
    for (std::size_t at = 0; at < raw.size(); at += 65535) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? '\x01' : '\x00');
        put16(z, static_cast<std::uint32_t>(n));
        put16(z, static_cast<std::uint32_t>(~n & 0xFFFF));
        z.append(raw, at, n);
    }
    put32be(z, adler32(raw));
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string head;
    put32be(head, kWidth);
    put32be(head, kHeight);
    head += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
    chunk(png, "IHDR", head);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

}  // namespace orv::devsim
