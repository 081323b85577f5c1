// Garmin POI files (GPI), read only. After a check of the file header the
// reader scans for waypoint records and takes name, position and comment from
// each; categories, icons, alerts and other records are stepped over.
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// 0; 14224 for an image too short for its header or a waypoint record whose
// length points past the end of the image (rows read before it stay); 14219
// when the header does not mark a GPI POI file.
Status read_gpi(std::string_view image, ReadContext& ctx, RowSink& sink);

}  // namespace orv::formats
