// Tab-separated reader (which hands phonebook files to the phonebook reader):
// Open with latitude first, Import with longitude first.
#include "formats/delimited.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    table::PoiTable table;
    // refined starts as kTabAny and takes the format the reader settled on, overwritten on each
    // call of the reader, so it holds the last one.
    formats::Format refined = formats::kTabAny;
    fuzz::open_then_import(
        image, formats::kTabAny,
        [&](std::string_view img, formats::ReadContext& ctx, formats::RowSink& sink) {
            const formats::Status rc = formats::read_tab(img, ctx, sink);
            // The reader must either hand the file over as a phonebook or settle on a tab codec
            // with delimited output, never leave it at some other format.
            FUZZ_CHECK(ctx.format == formats::kPhonebook ||
                       (ctx.format.codec == formats::Codec::Tab && ctx.format.delimited_output()));
            refined = ctx.format;
            return rc;
        },
        [](formats::ReadContext& ctx) {
            // The setup runs before each read: Open reads latitude first, Import longitude first.
            ctx.options.lng_first = ctx.mode == formats::Mode::Import;
        },
        &table);

    formats::WriteContext w;
    w.format = refined;
    base::StringSink out;
    // The writer follows the refined format, so a file detected as a phonebook goes to the
    // phonebook writer.
    const formats::Status rc = refined == formats::kPhonebook
                                   ? formats::write_phonebook(fuzz::row_list(table), w, out)
                                   : formats::write_tab(fuzz::row_list(table), w, out);
    FUZZ_CHECK(rc.ok());
    return 0;
}
