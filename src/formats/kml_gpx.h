// KML (Google Earth placemarks) and GPX (GPS exchange waypoints): readers over
// a real XML parser and writers that emit one fixed template per row.
//
// The readers accept any well-formed spelling: attributes in any order and
// quoting, extra attributes and elements, CDATA, character references,
// namespace prefixes (elements are matched on their local names, in any
// case), UTF-8 or UTF-16, or Latin-1 and Windows code pages when declared.
// HTML entity names that XML does not declare ("&nbsp;" and the Latin-1 names)
// are read as their characters, "&nbsp;" as a plain space. Placemarks without a
// point and waypoints or placemarks without a name give no row.
//
// Field mapping:   KML                              GPX
//   name           <name>                           <name>
//   longitude      first number of <coordinates>    lon attribute of <wpt>
//   latitude       second number of <coordinates>   lat attribute of <wpt>
//   phone          first line of <description>      <cmt>
//   memo           rest of <description>            <desc>
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// Readers: 0, or 14224 when the image is not XML or a placemark or waypoint is
// damaged (rows handed to the sink before the fault stay there).
int read_kml(std::string_view image, ReadContext& ctx, RowSink& sink);
int read_gpx(std::string_view image, ReadContext& ctx, RowSink& sink);

// Writers: 0, or 14221 at the first failed write. Rows without a longitude or
// latitude cannot be written; they are left out and counted in ctx.left_out.
int write_kml(const RowList& rows, WriteContext& ctx, base::ByteSink& out);
int write_gpx(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
