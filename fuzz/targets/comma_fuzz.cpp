// Comma-separated readers (csv, asc, poi). The first input byte picks the
// flavour (and encoding) and the ANSI code page; the rest is the file image.
#include "formats/delimited.h"
#include "fuzz_support.h"

using namespace orv;

namespace {
// Twelve flavours, picked by the first byte modulo 12.
constexpr formats::Format kFormats[] = {formats::kCsvAny,  formats::kAscAny,   formats::kPoiAny,
                                        formats::kCsvAnsi, formats::kCsvUtf16, formats::kCsvUtf8,
                                        formats::kAscAnsi, formats::kAscUtf16, formats::kAscUtf8,
                                        formats::kPoiAnsi, formats::kPoiUtf16, formats::kPoiUtf8};
// Picked by (first byte / 12) % 5: first byte 29 gives kFormats[5] and code page slot 2, which is
// 936.
constexpr int kCodePages[] = {1252, 950, 936, 1251, 932};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const formats::Format format = kFormats[data[0] % std::size(kFormats)];
    const int code_page = kCodePages[(data[0] / std::size(kFormats)) % std::size(kCodePages)];
    const std::string_view image(reinterpret_cast<const char*>(data) + 1, size - 1);
    table::PoiTable table;
    formats::Format refined = format;
    // Reads the image with read_comma under the chosen code page and fills table.
    fuzz::open_then_import(
        image, format,
        [&](std::string_view img, formats::ReadContext& ctx, formats::RowSink& sink) {
            const formats::Status rc = formats::read_comma(img, ctx, sink);
            // The reader may refine the format, but it must stay delimited and not tab; refined
            // keeps it for the write-back.
            FUZZ_CHECK(ctx.format.delimited_output() && ctx.format.codec != formats::Codec::Tab);
            refined = ctx.format;
            return rc;
        },
        [&](formats::ReadContext& ctx) { ctx.options.ansi_code_page = code_page; }, &table);

    // Writes the imported rows back in the refined flavour and code page, and the writer must
    // report success.
    formats::WriteContext w;
    w.format = refined;
    w.options.ansi_code_page = code_page;
    base::StringSink out;
    FUZZ_CHECK(formats::write_comma(fuzz::row_list(table), w, out).ok());
    return 0;
}
