// The map regions of the "Google Maps Lang" setting (0..8): each picks the
// map page's language and the view it opens on before any marker is shown.
#pragma once

#include <span>
#include <string_view>

namespace orv::map {

struct MapRegion {
    int name_id;        // string id of the region's name (the preferences list)
    int language_id;    // string id of the page language code ("zh-TW", "en", ...)
    double latitude;    // centre of the first view
    double longitude;
    int zoom;           // zoom level of the first view
};

inline constexpr int kMapRegionCount = 9;

std::span<const MapRegion> map_regions();
// The region of a stored index; out-of-range indexes give region 0.
const MapRegion& map_region(int index);

}  // namespace orv::map
