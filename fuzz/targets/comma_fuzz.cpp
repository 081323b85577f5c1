// Comma-separated readers (csv, asc, poi). The first input byte picks the
// flavour index and the ANSI code page; the rest is the file image.
#include "formats/delimited.h"
#include "fuzz_support.h"

using namespace orv;

namespace {
constexpr int kIndexes[] = {6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr int kCodePages[] = {1252, 950, 936, 1251, 932};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int index = kIndexes[data[0] % std::size(kIndexes)];
    const int code_page = kCodePages[(data[0] / std::size(kIndexes)) % std::size(kCodePages)];
    const std::string_view image(reinterpret_cast<const char*>(data) + 1, size - 1);
    table::PoiTable table;
    int refined = index;
    fuzz::open_then_import(
        image, index,
        [&](std::string_view img, formats::ReadContext& ctx, formats::RowSink& sink) {
            const int rc = formats::read_comma(img, ctx, sink);
            FUZZ_CHECK(ctx.format_index >= 10 && ctx.format_index <= 18);
            refined = ctx.format_index;
            return rc;
        },
        [&](formats::ReadContext& ctx) { ctx.options.ansi_code_page = code_page; }, &table);

    formats::WriteContext w;
    w.format_index = refined;
    w.options.ansi_code_page = code_page;
    base::StringSink out;
    FUZZ_CHECK(formats::write_comma(fuzz::row_list(table), w, out) == 0);
    return 0;
}
