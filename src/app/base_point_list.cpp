/*
 * Reads and writes the personal base-point list through an IniStore that is loaded from the
 * settings file on every call. Each save loads the whole file, changes one part and writes it all
 * back, so the other keys and sections are kept. With no file name, loads give an empty store and
 * saves write nothing. insert_personal_base_point reads the stored list and may insert a pinned
 * row 0 without an undo record. It then makes row 0 the base point.
 */
#include "app/base_point_list.h"

#include <algorithm>
#include <optional>
#include <string>

namespace orv::app {

namespace {

// An empty file name gives an empty store, so every lookup in it finds nothing.
base::IniStore load_store(const Settings& settings) {
    base::IniStore store;
    if (!settings.file.empty()) store.load_file(settings.file);
    return store;
}

void save_store(const Settings& settings, const base::IniStore& store) {
    if (!settings.file.empty()) store.save_file(settings.file);
}

}  // namespace

StoredBasePoints load_base_points(const Settings& settings) {
    const BasePointSettings s = read_base_points(load_store(settings));
    return StoredBasePoints{tools::parse_base_points(s.entries), s.width, s.height};
}

void save_base_points(const Settings& settings, const std::vector<tools::BasePoint>& places) {
    // The file is loaded first so that writing the list leaves every other key in place.
    base::IniStore store = load_store(settings);
    write_base_point_list(store, tools::format_base_points(places));
    save_store(settings, store);
}

void save_insert_list(Settings& settings, int number) {
    // The number is kept in range 1 to kMaxBasePoints, so 0 is saved as 1.
    settings.insert_list = std::clamp(number, 1, kMaxBasePoints);
    base::IniStore store = load_store(settings);
    write_insert_list(store, settings.insert_list);
    save_store(settings, store);
}

void save_base_points_size(const Settings& settings, int width, int height) {
    base::IniStore store = load_store(settings);
    write_base_points_size(store, width, height);
    save_store(settings, store);
}

bool insert_personal_base_point(table::Document& doc, Settings& settings) {
    table::PoiTable& t = doc.table();
    // The pinned flag is cleared whether or not a row gets inserted below.
    t.set_pinned(false);
    bool inserted = false;
    if (settings.flag(Flag::AutoBp)) {
        const base::IniStore store = load_store(settings);
        // The remembered number, or the nearest key below it that exists.
        int k = std::clamp(settings.insert_list, 1, kMaxBasePoints);
        std::optional<std::string> value;
        // Example: with insert_list 5, where keys 5 and 4 are missing and 3 exists, the loop finds
        // key 3 and still decrements k to 2. The increment on the next line restores 3. If no key
        // exists, k ends at 0 and becomes 1, and value stays empty.
        for (; k >= 1 && !value; --k) value = store.find(kSectionBasePoints, base_point_key(k));
        ++k;
        tools::BasePoint place;
        if (value && tools::parse_base_point(*value, place)) {
            table::UndoLog& log = doc.undo_log();
            const table::UndoLog::Mode mode = log.mode();
            // Undo logging is switched off only around the insertion, and the earlier mode is put
            // back.
            log.set_mode(table::UndoLog::Mode::Off);
            doc.insert_pinned_row(tools::pinned_fields(place, t.kind()));
            log.set_mode(mode);
            inserted = true;
            // Remembers the lower number that was actually used, so the next read finds it
            // directly.
            if (k != settings.insert_list) save_insert_list(settings, k);
        }
    }
    // Row 0 is made the base point even when nothing was inserted.
    t.set_base_point(0);
    return inserted;
}

}  // namespace orv::app
