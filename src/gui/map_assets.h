// Where the map page's assets (Leaflet, markercluster, our page script and
// style) are found at run time.
#pragma once

#include <QString>
#include <QUrl>

namespace orv::gui {

// The first folder holding orvane-map.js of: the environment's
// ORVANE_MAP_DIR; <program folder>/../share/orvane/map (installed); the
// build tree's copy (compiled in). Empty when none holds it.
QString map_assets_dir();
// The folder as a file URL ending in "/" (empty when there is none).
QUrl map_assets_url();

}  // namespace orv::gui
