/*
 * Keeps the fixed table of map regions, handed out whole for the preferences list or one at a time
 * by a stored setting index.
 */
#include "map/map_region.h"

#include <array>

#include "base/string_ids.h"

namespace orv::map {
namespace {

// The array position is the stored index, so Taiwan is 0 and Spain is 8; moving an entry changes
// what saved settings select.
constexpr std::array<MapRegion, kMapRegionCount> kRegions{{
    {str::kMapRegionTaiwan, str::kMapLangTaiwan, 23.70, 120.96, 7},
    {str::kMapRegionChina, str::kMapLangChina, 35.00, 104.20, 4},
    {str::kMapRegionUsa, str::kMapLangUsa, 39.50, -98.35, 4},
    {str::kMapRegionUk, str::kMapLangUk, 54.00, -2.50, 5},
    {str::kMapRegionAustralia, str::kMapLangAustralia, -25.30, 133.80, 4},
    {str::kMapRegionFrance, str::kMapLangFrance, 46.60, 2.40, 5},
    {str::kMapRegionGermany, str::kMapLangGermany, 51.20, 10.40, 5},
    {str::kMapRegionJapan, str::kMapLangJapan, 36.20, 138.30, 5},
    {str::kMapRegionSpain, str::kMapLangSpain, 40.20, -3.70, 5},
}};

}  // namespace

std::span<const MapRegion> map_regions() { return kRegions; }

const MapRegion& map_region(int index) {
    // For example, -1 and 9 both give Taiwan.
    if (index < 0 || index >= kMapRegionCount) index = 0;
    return kRegions[static_cast<std::size_t>(index)];
}

}  // namespace orv::map
