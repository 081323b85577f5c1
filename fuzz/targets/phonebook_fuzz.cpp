// Phonebook reader; the rows read are written back and read again.
#include "formats/delimited.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    table::PoiTable table;
    fuzz::open_then_import(
        image, formats::kPhonebook, formats::read_phonebook, [](formats::ReadContext&) {}, &table);

    formats::WriteContext w;
    w.format = formats::kPhonebook;
    base::StringSink out;
    // The writer must succeed on whatever rows the reader produced from the fuzzed image.
    FUZZ_CHECK(formats::write_phonebook(fuzz::row_list(table), w, out).ok());
    table::PoiTable again;
    formats::DocumentFormatState state;
    FUZZ_CHECK(
        fuzz::read_once(out.out, formats::kPhonebook, formats::read_phonebook, again, state).ok());
    // Only rows with a phone number are expected back from the written phonebook, so again.size()
    // must equal the count of source rows whose phone is not empty.
    int with_phone = 0;
    for (const table::PoiRow& r : table.rows()) with_phone += r.phone().empty() ? 0 : 1;
    FUZZ_CHECK(again.size() == with_phone);
    return 0;
}
