// The packed text code of coded OV2 records, for the reader: a fixed prefix
// code over Latin-1 characters, read least significant bit first. The public
// decode_packed_text() and encode_packed_text() (formats/ov2.h) use the same
// tables.
#pragma once

#include <cstddef>
#include <string>

namespace orv::formats::ov2 {

// Appends the characters packed in bytes[0, size) to out, until out holds
// max_chars characters, the end mark, bits that match no code, or the end of
// the bytes.
void decode_packed_into(const unsigned char* bytes, std::size_t size, std::size_t max_chars,
                        std::u16string& out);

}  // namespace orv::formats::ov2
