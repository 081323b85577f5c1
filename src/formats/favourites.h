// The favourites of older navigation devices that show up as a drive: the
// fixed-layout entries of their "MapSettings.cfg" file, read into the POI table
// (favourites, and on request home and recent destinations).
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "formats/codec.h"

namespace orv::formats {

// The layout of one entry as the scan recognises it (offsets from its first byte).
inline constexpr std::size_t kFavEntrySpan = 30;  // bytes that must remain after an entry start
inline constexpr int kFavKindFavourite = 3;
inline constexpr int kFavKindHome = 4;

struct FavouritesOptions {
    // Also read home and recent destinations, with the category text as memo.
    bool include_home_recent = false;
};

// Scans the image for entries and hands each new one to the sink, after the
// sink's name check. During Open it marks the document as the favourites list.
// An entry whose position (and, with home and recent destinations, category)
// equals that of the first row this read produced with the same name is left
// out. Never fails: a file without entries gives no rows, a cut-off entry ends
// the scan and keeps the rows before it. Returns 0.
Status read_favourites(std::string_view image, ReadContext& ctx, RowSink& sink,
                       const FavouritesOptions& options);
// The reader as the registry calls it: home and recent destinations when
// the read options ask for them (FormatOptions::favourites_home_recent).
Status read_favourites(std::string_view image, ReadContext& ctx, RowSink& sink);

// The file the favourites of a device folder are read from: the folder's
// "MapSettings.cfg", or an entry of the folder that matches that name ignoring
// case (device drives are often mounted with lower-case names).
std::filesystem::path favourites_file_in(const std::filesystem::path& folder);
// True when the path names an existing file that is not a folder.
bool favourites_file_available(const std::filesystem::path& file);
// Every settings file under `root`, down to `max_depth` folder levels below it
// (0: only the root itself), names matched ignoring case. Hidden folders and
// symbolic links to folders are not entered; unreadable folders are skipped.
// Sorted by path.
std::vector<std::filesystem::path> find_favourites_files(const std::filesystem::path& root,
                                                         int max_depth = 2);

}  // namespace orv::formats
