/*
 * drop_rows runs one move or copy inside a single begin_command. It records the selected rows'
 * ids, inserts copies of their fields one after another from the drop position, then, when moving,
 * deletes the originals found again by id. Ids are used because every insert and delete shifts
 * indexes. A moved base row is tracked by id as well, and its new position is recorded as a
 * BasePoint undo record in the same step.
 */
#include "gui/row_drop.h"

#include <algorithm>
#include <vector>

#include "app/string_ids.h"

namespace orv::gui {

int drop_rows(table::Document& doc, int drop_row, bool copy) {
    table::PoiTable& t = doc.table();
    const std::vector<int> selected = t.selected_rows();
    if (selected.empty()) return 0;
    t.notify([copy](table::DocumentListener& l) {
        l.status_text(copy ? str::kProgressCopying : str::kProgressMoving);
    });
    // Rows are followed by their stable ids while indexes shift.
    std::vector<std::uint32_t> ids;
    ids.reserve(selected.size());
    for (int r : selected) ids.push_back(t.row(r).id);
    // 0 stands for no base point here and in new_base_id.
    const std::uint32_t base_id = t.base_index() >= 0 ? t.row(t.base_index()).id : 0;

    doc.begin_command();
    int at = std::clamp(drop_row, 0, t.size());
    // When the table is pinned, a drop at the top lands after row 0 instead.
    if (at == 0 && t.pinned()) at = 1;
    std::uint32_t new_base_id = 0;
    for (std::uint32_t id : ids) {
        const int source = t.find_id(id);
        // A row whose id is no longer found is skipped.
        if (source < 0) continue;
        table::PoiFields fields = t.row(source).fields;
        // The copy's source is deselected so that only the copies stay selected; a moved source is
        // deleted later anyway.
        if (copy) t.select(source, false);
        const int inserted = doc.insert_row(at, std::move(fields), true);
        if (!copy && id == base_id) new_base_id = t.row(inserted).id;
        // Each copy goes right after the previous one, so the rows keep their order: ids A and B
        // dropped at 2 land at 2 and 3.
        at = inserted + 1;
    }
    if (!copy) {
        for (std::uint32_t id : ids) {
            const int source = t.find_id(id);
            if (source >= 0) doc.delete_row(source);
        }
        if (new_base_id != 0) {
            // The base point follows its row, within the same undo step.
            const int before = t.base_index();
            t.set_base_point(t.find_id(new_base_id));
            doc.undo_log().record(
                table::UndoRecord{table::UndoKind::BasePoint, before, t.base_index(), 0, {}});
        }
    }
    // The current base point is set again when distances are shown.
    if (t.show_distance()) t.set_base_point(t.base_index());
    const int first = t.first_selected();
    if (first >= 0) {
        t.set_focus(first);
        t.notify([first](table::DocumentListener& l) { l.make_visible(first); });
    }
    doc.set_modified(true);
    // Every selected id is counted, including any skipped above.
    return static_cast<int>(ids.size());
}

}  // namespace orv::gui
