// Device file names and device text fields. The first byte picks what the
// rest is: a file name in UTF-16LE or UTF-8, or the bytes of a text field.
// Encoding what was decoded gives the text back where the code is inverse.
#include "device/device_text.h"
#include "fuzz_support.h"

using namespace orv;

namespace {

bool invertible(char16_t c) {
    return c <= 0xA000 || c >= 0xF001;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    // A device text field.
    const std::u16string field = device::decode_device_text(bytes);
    const bool wide = bytes.size() >= 2 && bytes[0] == '>' && bytes[1] == '>';
    FUZZ_CHECK(field.size() == (wide ? (bytes.size() - 2) / 2 : bytes.size()));
    if (!wide) FUZZ_CHECK(device::encode_device_text(field, false) == bytes);

    // A file name.
    const std::u16string path =
        (data[0] & 1) ? base::utf16le_to_utf16(bytes) : base::utf8_to_utf16(bytes);
    const std::u16string decoded = device::decode_device_name(path);
    FUZZ_CHECK(decoded.size() <= path.size());
    const std::u16string encoded = device::encode_device_name(path);

    bool all_invertible = true;
    for (char16_t c : path) {
        if (invertible(c)) {
            FUZZ_CHECK(device::decode_device_char(device::encode_device_char(c)) == c);
        } else {
            all_invertible = false;
        }
    }
    // Names without '}' come back from their device form unchanged.
    if (all_invertible && path.find(u'}') == std::u16string::npos) {
        FUZZ_CHECK(device::decode_device_name(encoded) == path, path);
        FUZZ_CHECK(device::decode_device_text(device::encode_device_text(path, true)) == path,
                   path);
    }
    return 0;
}
