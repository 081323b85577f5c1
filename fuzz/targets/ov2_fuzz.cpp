// OV2 reader: Open, then Import against the state the Open left; the rows read
// are written back as OV2 and read once more.
#include "formats/ov2.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    formats::DocumentFormatState state;
    table::PoiTable table;
    fuzz::open_then_import(
        image, formats::kOv2, formats::read_ov2, [](formats::ReadContext&) {}, &table, &state);

    // What was read can be written, and what was written can be read.
    formats::WriteContext w;
    w.state = &state;
    // Skipper trees for one input in eight: their writer works on a fixed
    // grid whatever the row count, which would halve the executions.
    w.options.optimise = (size & 7) == 1;
    w.options.signal_mark = (size & 2) != 0;
    w.random_byte = [] { return std::uint8_t{120}; };
    base::StringSink out;
    FUZZ_CHECK(formats::write_ov2(fuzz::row_list(table), w, out).ok());
    table::PoiTable again;
    formats::DocumentFormatState again_state;
    FUZZ_CHECK(fuzz::read_once(out.out, formats::kOv2, formats::read_ov2, again, again_state).ok());
    FUZZ_CHECK(again.size() == table.size());

    // The packed text decoder on its own.
    const std::u16string text = formats::decode_packed_text(image);
    FUZZ_CHECK(text.size() <= 275);
    return 0;
}
