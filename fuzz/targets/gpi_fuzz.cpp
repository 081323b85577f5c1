// GPI reader (read only).
#include "formats/gpi.h"
#include "fuzz_support.h"

using namespace orv;

// No setup callback or table is passed, unlike the GPX and KML targets, so only the read itself
// runs.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    fuzz::open_then_import(image, formats::kGpi, formats::read_gpi);
    return 0;
}
