// GPX reader; the rows read are written back as GPX and read again;
// reading on two threads gives the same as on one.
#include "formats/gpx.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    table::PoiTable table;
    fuzz::open_then_import(
        image, formats::kGpx, formats::read_gpx, [](formats::ReadContext&) {}, &table);
    fuzz::check_two_threads(image, formats::kGpx, formats::read_gpx);

    formats::WriteContext w;
    w.format = formats::kGpx;
    base::StringSink out;
    FUZZ_CHECK(formats::write_gpx(fuzz::row_list(table), w, out).ok());
    table::PoiTable again;
    formats::DocumentFormatState state;
    FUZZ_CHECK(fuzz::read_once(out.out, formats::kGpx, formats::read_gpx, again, state).ok());
    FUZZ_CHECK(again.size() == fuzz::rows_with_coords(table));
    return 0;
}
