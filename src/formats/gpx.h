// GPX (GPS exchange waypoints): a reader over a real XML parser, with a
// shortcut for waypoints of the most common shape that gives what the parser
// gives, and a writer that emits one fixed template per row.
//
// The reader accepts any well-formed spelling: attributes in any order and
// quoting, extra attributes and elements, CDATA, character references,
// namespace prefixes (elements are matched on their local names, in any
// case), UTF-8 or UTF-16, or Latin-1 and Windows code pages when declared.
// HTML entity names that XML does not declare ("&nbsp;" and the Latin-1 names)
// are read as their characters, "&nbsp;" as a plain space. Waypoints without
// a name give no row.
//
// Field mapping:
//   name           <name>
//   longitude      lon attribute of <wpt>
//   latitude       lat attribute of <wpt>
//   phone          <cmt>
//   memo           <desc>
#pragma once

#include <string_view>

#include "formats/codec.h"

namespace orv::formats {

// 0, or 14224 when the image is not XML or a waypoint is damaged (rows
// handed to the sink before the fault stay there).
Status read_gpx(std::string_view image, ReadContext& ctx, RowSink& sink);

// 0, or 14221 at the first failed write. Rows without a longitude or
// latitude cannot be written; they are left out and counted in ctx.left_out.
Status write_gpx(const RowList& rows, WriteContext& ctx, base::ByteSink& out);

}  // namespace orv::formats
