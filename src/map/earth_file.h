// The hand-off to the desktop's KML viewer (command 1046): the rows it
// shows, written as KML into a file that the desktop then opens.
#pragma once

#include <cstdint>
#include <filesystem>

#include "formats/codec.h"
#include "table/poi_table.h"

namespace orv::map {

// The selected rows when at least one is selected, else every row but the
// pinned base-point row; in table order.
formats::RowList earth_rows(const table::PoiTable& table);

// Writes earth_rows() as KML to `path`, replacing what was there. Returns 0,
// 14220 when the file cannot be created or replaced, or 14221 when writing
// failed. `written` (when given) receives the number of placemarks written
// (rows without both coordinates are left out).
int write_earth_file(const table::PoiTable& table, const std::filesystem::path& path,
                     std::uint64_t* written = nullptr);

}  // namespace orv::map
