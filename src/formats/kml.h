// KML (Google Earth placemarks): a reader over a real XML parser and a writer
// that emits one fixed template per row.
//
// The reader accepts any well-formed spelling: attributes in any order and
// quoting, extra attributes and elements, CDATA, character references,
// namespace prefixes (elements are matched on their local names, in any
// case), UTF-8 or UTF-16, or Latin-1 and Windows code pages when declared.
// HTML entity names that XML does not declare ("&nbsp;" and the Latin-1 names)
// are read as their characters, "&nbsp;" as a plain space. Placemarks without a
// point or without a name give no row.
//
// Field mapping:
//   name           <name>
//   longitude      first number of <coordinates>
//   latitude       second number of <coordinates>
//   phone          first line of <description>
//   memo           rest of <description>
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// 0, or 14224 when the image is not XML or a placemark is damaged (rows
// handed to the sink before the fault stay there).
Status read_kml(std::string_view image, ReadContext& ctx, RowSink& sink);

// 0, or 14221 at the first failed write. Rows without a longitude or
// latitude cannot be written; they are left out and counted in ctx.left_out.
Status write_kml(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
