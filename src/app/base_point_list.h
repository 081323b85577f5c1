// The personal base-point list in the settings file, and inserting its
// remembered place after a file has been read ("Auto BP").
#pragma once

#include <vector>

#include "app/settings.h"
#include "table/document.h"
#include "tools/base_points.h"

namespace orv::app {

// The places of [Base Points] in the settings file (none without a file),
// with the dialog's size.
struct StoredBasePoints {
    std::vector<tools::BasePoint> places;
    int width = kMinBasePointsDialogSize;
    int height = kMinBasePointsDialogSize;
};
StoredBasePoints load_base_points(const Settings& settings);

// Rewrites the list in the settings file ("Insert List" and the size kept).
void save_base_points(const Settings& settings, const std::vector<tools::BasePoint>& places);
// Remembers the place last inserted (1-based) and writes "Insert List".
void save_insert_list(Settings& settings, int number);
void save_base_points_size(const Settings& settings, int width, int height);

// After a file has been opened (not imported) with the distance column shown
// and the table not a phonebook: with "Auto BP" on, the stored place numbered
// "Insert List" (or the nearest existing one below it) becomes the pinned row
// 0; then row 0 is the base point. Not recorded for undo: it is part of
// reading the file. Returns whether a row was inserted.
bool insert_personal_base_point(table::Document& doc, Settings& settings);

}  // namespace orv::app
