// Add Favorite: one POI handed to the device maker's desktop application as
// a new favourite, through its URL scheme.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orv::app {

class AppState;

// The scheme the desktop application registers ("tomtomhome").
inline constexpr std::string_view kFavouriteScheme = "tomtomhome";

// "tomtomhome:geo:lat=LAT&long=LON&name=NAME" for a name and a position in
// 1/100000 degree: the coordinates as plain signed degrees with five
// decimals; in the name every "%" and "&" becomes a blank first, then the
// blank, "#" and every UTF-8 byte of 0x80 or above are written as %XX.
std::string favourite_link(std::u16string_view name, std::int32_t lon, std::int32_t lat);

// The link for the first selected row; empty when no row is selected or it
// lacks a coordinate.
std::string favourite_link(const AppState& app);

}  // namespace orv::app
