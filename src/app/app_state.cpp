/*
 * AppState holds the settings, the document (doc_, whose table() is used throughout) and the file
 * state, and turns command ids into actions. execute first asks command_state whether an id is
 * enabled, then offers it to run_view_command and, when that group answers NotMine, to
 * run_edit_command; only Done sets the title and status refresh flags. The display helpers read
 * the settings flags and the table's kind on every call, so they follow toggles without stored
 * copies. Changes that only alter how cells are drawn reach the view through table().notify
 * callbacks on the document listeners, not as undo steps.
 */
#include "app/app_state.h"

#include <filesystem>

#include "app/command_table.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "table/clipboard.h"
#include "table/edit_commands.h"

namespace orv::app {

using table::DocumentListener;
using table::TableKind;

// new_document runs after settings_ has been moved in, so the first empty document already takes
// its distance options from the settings.
AppState::AppState(Settings settings) : settings_(std::move(settings)) {
    doc_.name_order().set_language(strings::language());
    new_document();
}

// The string table and the document's name order change together; changing only one would sort
// names by a different language from the one shown.
void AppState::set_language(strings::Language lang) {
    strings::set_language(lang);
    doc_.name_order().set_language(lang);
}

std::string AppState::display_title() const {
    // With no path but a device name, the title is built from the device name plus .ov2 so
    // display_name treats it like a file path.
    if (file_.path.empty() && !file_.device_name.empty())
        return display_name(file_.device_name + ".ov2");
    return display_name(file_.path);
}

table::Notation AppState::notation() const {
    return table::Notation{settings_.flag(Flag::DmsFormat), settings_.flag(Flag::CompassDirection)};
}

std::array<int, table::kColumnCount> AppState::display_order() const {
    using namespace table;
    // Only the two coordinate columns swap: with LngFirst on, the order is distance, name,
    // longitude, latitude, phone, memo.
    if (lng_first())
        return {kColDistance, kColName, kColLongitude, kColLatitude, kColPhone, kColMemo};
    return {kColDistance, kColName, kColLatitude, kColLongitude, kColPhone, kColMemo};
}

// Phone and memo hold other data in speed-camera and phonebook lists, so their titles depend on
// the table kind; any column not named, distance included, gets the distance title.
int AppState::column_title_id(int column) const {
    const TableKind kind = table().kind();
    switch (column) {
        case table::kColName:
            return str::kColName;
        case table::kColLongitude:
            return str::kColLongitude;
        case table::kColLatitude:
            return str::kColLatitude;
        case table::kColPhone:
            return kind == TableKind::SpeedCamera ? str::kColSpeedLimit : str::kColPhone;
        case table::kColMemo:
            if (kind == TableKind::SpeedCamera) return str::kColCamera;
            if (kind == TableKind::Phonebook) return str::kColIcon;
            return str::kColMemo;
        default:
            return str::kColDistance;
    }
}

bool AppState::column_hidden(int column) const {
    const bool phonebook = table().kind() == TableKind::Phonebook;
    // A phonebook hides both coordinates and the distance whatever the distance option says; other
    // lists hide the distance only while show_distance is off.
    if (column == table::kColLongitude || column == table::kColLatitude) return phonebook;
    if (column == table::kColDistance) return phonebook || !table().show_distance();
    return false;
}

std::u16string AppState::cell_text(int row, int column) const {
    // Distance text depends on the unit, every other cell on the notation.
    if (column == table::kColDistance) return table().distance_cell_text(row, metric());
    return table().cell_text(row, column, notation());
}

void AppState::new_document() {
    // The table is cleared first so the display options below apply to the fresh table; file_
    // returns to its defaults and both refresh flags are set so the view redraws title and status.
    doc_.clear();
    table().set_show_distance(settings_.flag(Flag::ShowDistance));
    table().set_adjacent(settings_.adjacent_distance);
    file_ = FileState{};
    title_refresh = true;
    status_reset = true;
    table().notify([](DocumentListener& l) { l.fit_columns(table::kFitAll, false); });
}

void AppState::toggle_notation(Flag f) {
    settings_.set_flag(f, !settings_.flag(f));
    // Cells hold values; only their text changes. Not an undo step, and the
    // document is not modified.
    table().notify([](DocumentListener& l) { l.page_notation_changed(); });
    // rows_changed is sent only when rows exist; on an empty table last would be -1.
    if (!table().empty()) {
        const int last = table().size() - 1;
        table().notify([&](DocumentListener& l) { l.rows_changed(0, last); });
    }
    // Only the two coordinate columns are refitted, since no other column's text depends on the
    // notation.
    table().notify([](DocumentListener& l) {
        l.fit_columns(
            table::column_bit(table::kColLongitude) | table::column_bit(table::kColLatitude),
            false);
        l.check_notation_changed();
    });
}

// "Show Distance" is not copied from the table: the option follows the
// toggle and its undo and redo, while a phonebook only hides the column.
void AppState::sync_settings() {
    settings_.adjacent_distance = table().adjacent();
}

void AppState::undo_or_redo(bool undo) {
    // The table's state is read before the undo or redo so that a change made by that step can be
    // seen; a phonebook is left out because it hides the column without that being the option.
    const bool shown = table().show_distance();
    if (undo) {
        doc_.undo();
    } else {
        doc_.redo();
    }
    // Undoing or redoing the distance toggle switches the option with it.
    if (table().show_distance() != shown && table().kind() != TableKind::Phonebook)
        settings_.set_flag(Flag::ShowDistance, table().show_distance());
}

CommandState AppState::command_state(int id) const {
    return app::command_state(*this, id);
}

table::EditOptions AppState::edit_options() const {
    return table::EditOptions{notation(), settings_.flag(Flag::CheckName)};
}

bool AppState::execute(int id) {
    // A disabled command is refused before either group sees it; false also comes back when a
    // group refuses the id or neither knows it, and then the refresh flags stay as they were.
    if (!command_state(id).enabled) return false;
    Ran ran = run_view_command(id);
    if (ran == Ran::NotMine) ran = run_edit_command(id);
    if (ran != Ran::Done) return false;
    title_refresh = true;
    status_reset = true;
    return true;
}

// New, undo and redo, moving and sorting rows, and the display options.
AppState::Ran AppState::run_view_command(int id) {
    auto& t = table();
    switch (id) {
        case cmd::kNew:
            new_document();
            return Ran::Done;
        case cmd::kUndo:
        case cmd::kRedo:
            undo_or_redo(id == cmd::kUndo);
            return Ran::Done;
        case cmd::kMoveUp:
            doc_.move_selected(true);
            return Ran::Done;
        case cmd::kMoveDown:
            doc_.move_selected(false);
            return Ran::Done;
        case cmd::kSortAscending:
            doc_.sort(table::kColName, true);
            return Ran::Done;
        case cmd::kSortDescending:
            doc_.sort(table::kColName, false);
            return Ran::Done;
        case cmd::kSortColumnAscending:
            doc_.sort(doc_.current_column(), true);
            return Ran::Done;
        case cmd::kSortColumnDescending:
            doc_.sort(doc_.current_column(), false);
            return Ran::Done;
        case cmd::kLngFirst:
            // Only the display order and the fit of the coordinate columns change; the table and
            // its undo history are untouched.
            settings_.set_flag(Flag::LngFirst, !lng_first());
            t.notify([](DocumentListener& l) {
                l.page_display_order_changed();
                l.fit_columns(table::column_bit(table::kColLongitude) |
                                  table::column_bit(table::kColLatitude),
                              false);
            });
            return Ran::Done;
        case cmd::kDmsFormat:
            toggle_notation(Flag::DmsFormat);
            return Ran::Done;
        case cmd::kCompassDirection:
            toggle_notation(Flag::CompassDirection);
            return Ran::Done;
        case cmd::kFitColumns:
            t.notify([](DocumentListener& l) {
                l.status_text(str::kProgressFittingColumns);
                l.fit_columns(table::kFitAll, true);
            });
            return Ran::Done;
        case cmd::kShowDistance:
            // The toggle goes through the document, which is what lets undo_or_redo switch it
            // back; the option then copies the table's new state.
            doc_.toggle_distance();
            settings_.set_flag(Flag::ShowDistance, t.show_distance());
            return Ran::Done;
        case cmd::kMetricUnit:
            settings_.set_flag(Flag::MetricUnit, !metric());
            // Distance texts are built from the stored metres in the current
            // unit; the base point is set again so every row is redrawn.
            if (t.show_distance()) t.set_base_point(t.base_index());
            t.notify([](DocumentListener& l) {
                l.fit_columns(table::column_bit(table::kColDistance), true);
                l.page_unit_changed();
            });
            return Ran::Done;
        case cmd::kAdjacentDistance:
        case cmd::kBaseDistance: {
            const bool adjacent = id == cmd::kAdjacentDistance;
            // The saved setting and the table switch together; distances are recomputed only while
            // a base point is set (base_index() of 0 or more).
            settings_.adjacent_distance = adjacent;
            t.set_adjacent(adjacent);
            if (t.base_index() >= 0) t.recompute_all();
            return Ran::Done;
        }
        default:
            return Ran::NotMine;
    }
}

// Adding, editing and deleting rows, the clipboard and the selection.
AppState::Ran AppState::run_edit_command(int id) {
    auto& t = table();
    switch (id) {
        case cmd::kAddPoi:
            // The editor opens on the name column of the new row; the view collects this with
            // take_edit_request after execute.
            edit_request_ = EditRequest{table::add_row(doc_), table::kColName};
            return Ran::Done;
        case cmd::kInsertPoi: {
            // insert_row can answer with a negative row, and then the command is refused and no
            // edit request is left.
            const int r = table::insert_row(doc_);
            if (r < 0) return Ran::Refused;
            edit_request_ = EditRequest{r, table::kColName};
            return Ran::Done;
        }
        case cmd::kEditPoi:
            // Edit opens on the first selected row, in the column edit_column derives from the
            // current one.
            edit_request_ =
                EditRequest{t.first_selected(), table::edit_column(t, doc_.current_column())};
            return Ran::Done;
        case cmd::kDeletePoi:
            table::delete_rows(doc_);
            return Ran::Done;
        case cmd::kCut:
        case cmd::kCopy: {
            // Without a clipboard the message stays the busy text; a result of 0 from the table
            // call means nothing to report, and no message is shown.
            int m = str::kMsgClipboardBusy;
            if (clipboard_ != nullptr) {
                m = id == cmd::kCut ? table::cut_rows(doc_, lng_first(), *clipboard_)
                                    : table::copy_rows(t, lng_first(), *clipboard_);
            }
            if (m != 0) ui_->message(m, std::string(), false);
            return Ran::Done;
        }
        case cmd::kPaste: {
            // With Check Name on, duplicate names are put to the user through ask_duplicate; rows
            // left out are reported by count, e.g. 2 skipped gives the duplicates-dropped text
            // with "2".
            const table::PasteResult r = table::paste_rows(
                doc_, *clipboard_, settings_.flag(Flag::CheckName),
                [this](std::u16string_view name) { return ui_->ask_duplicate(name); });
            if (r.skipped > 0) {
                ui_->message(str::kMsgDuplicatesDropped, std::to_string(r.skipped), false);
            }
            return Ran::Done;
        }
        case cmd::kCopyCoordinates: {
            int m = str::kMsgClipboardBusy;
            if (clipboard_ != nullptr) m = table::copy_coordinates(t, notation(), *clipboard_);
            if (m != 0) ui_->message(m, std::string(), false);
            return Ran::Done;
        }
        case cmd::kPasteCoordinates: {
            // Only the plain-text clipboard entry is read; when it is absent the command is
            // refused, so execute returns false without refreshing.
            const auto bytes = clipboard_->get(std::string(table::kMimeText));
            if (!bytes) return Ran::Refused;
            table::paste_coordinates(doc_, table::text_from_clipboard(*bytes), lng_first());
            return Ran::Done;
        }
        case cmd::kSelectAll:
            table::select_all(t);
            return Ran::Done;
        case cmd::kInvertSelection:
            table::invert_selection(t);
            return Ran::Done;
        default:
            // Unknown ids go back as NotMine, which execute turns into false when both groups give
            // that answer.
            return Ran::NotMine;
    }
}

}  // namespace orv::app
