// Garmin POI files (GPI), read only. After a check of the file header
// (versions 00 and 01) the reader scans for waypoint records and takes name,
// position and comment from each; categories, icons, alerts and other
// records are stepped over. Texts in several languages give the one in the
// program's language, else English, else the first.
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// 0; 14224 for an image too short for its header, or cut off: a waypoint
// record whose head or length runs past the end of the image, or a POI group
// record (the one holding every waypoint) that does (rows read before stay);
// 14219 when the header does not mark a GPI POI file.
Status read_gpi(std::string_view image, ReadContext& ctx, RowSink& sink);

}  // namespace orv::formats
