/*
 * Chooses the rows to hand to the KML viewer and writes them through the KML writer into an
 * atomically replaced file, reporting how many placemarks went out.
 */
#include "map/earth_file.h"

#include "base/file_io.h"
#include "formats/format_registry.h"
#include "formats/kml.h"

namespace orv::map {

formats::RowList earth_rows(const table::PoiTable& t) {
    formats::RowList rows;
    const bool selection = t.selected_count() > 0;
    for (int r = 0; r < t.size(); ++r) {
        // With 5 rows, none selected and the table pinned, rows 1 to 4 are taken; with any
        // selection, only the selected rows are taken.
        if (selection ? t.row(r).selected : !(t.pinned() && r == 0))
            rows.push_back(&t.row(r).fields);
    }
    return rows;
}

int write_earth_file(const table::PoiTable& t, const std::filesystem::path& path,
                     std::uint64_t* written) {
    const formats::RowList rows = earth_rows(t);
    formats::DocumentFormatState state;
    state.kind = t.kind();
    state.favourites = t.favourites();
    formats::WriteContext ctx;
    ctx.mode = formats::Mode::Export;
    ctx.format = formats::kKml;
    ctx.state = &state;
    const base::AtomicWriteResult w = base::write_file_atomic(path, [&](base::ByteSink& out) {
        return formats::write_kml(rows, ctx, out).message_id();
    });
    // left_out counts the rows the writer skipped; when the write fails the count is 0.
    if (written != nullptr) *written = w.message == 0 ? rows.size() - ctx.left_out : 0;
    return w.message;
}

}  // namespace orv::map
