// KML reader; the rows read are written back as KML and read again;
// reading on two threads gives the same as on one.
#include "formats/kml.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    table::PoiTable table;
    fuzz::open_then_import(
        image, formats::kKml, formats::read_kml, [](formats::ReadContext&) {}, &table);
    fuzz::check_two_threads(image, formats::kKml, formats::read_kml);

    formats::WriteContext w;
    w.format = formats::kKml;
    base::StringSink out;
    FUZZ_CHECK(formats::write_kml(fuzz::row_list(table), w, out).ok());
    table::PoiTable again;
    formats::DocumentFormatState state;
    FUZZ_CHECK(fuzz::read_once(out.out, formats::kKml, formats::read_kml, again, state).ok());
    FUZZ_CHECK(again.size() == fuzz::rows_with_coords(table));
    return 0;
}
