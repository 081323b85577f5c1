// Favourites reader, with favourites only and with home and recent
// destinations (the size's lowest bit picks).
#include "formats/favourites.h"
#include "fuzz_support.h"

using namespace orv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view image(reinterpret_cast<const char*>(data), size);
    const formats::FavouritesOptions options{(size & 1) != 0};
    fuzz::open_then_import(
        image, formats::kFavourites,
        [&](std::string_view img, formats::ReadContext& ctx, formats::RowSink& sink) {
            const formats::Status rc = formats::read_favourites(img, ctx, sink, options);
            FUZZ_CHECK(rc.ok());
            FUZZ_CHECK(ctx.mode != formats::Mode::Open || ctx.state->favourites);
            return rc;
        });
    return 0;
}
