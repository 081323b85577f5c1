#include "app/app_state.h"

#include <filesystem>

#include "app/commands.h"
#include "app/string_ids.h"
#include "app/strings.h"

namespace orv::app {

using table::DocumentListener;
using table::TableKind;

AppState::AppState(Settings settings) : settings_(std::move(settings)) {
    new_document();
}

std::string AppState::display_title() const { return display_name(file_.path); }

table::Notation AppState::notation() const {
    return table::Notation{settings_.flag(Flag::DmsFormat), settings_.flag(Flag::CompassDirection)};
}

std::array<int, table::kColumnCount> AppState::display_order() const {
    using namespace table;
    if (lng_first())
        return {kColDistance, kColName, kColLongitude, kColLatitude, kColPhone, kColMemo};
    return {kColDistance, kColName, kColLatitude, kColLongitude, kColPhone, kColMemo};
}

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
    if (column == table::kColLongitude || column == table::kColLatitude) return phonebook;
    if (column == table::kColDistance) return phonebook || !table().show_distance();
    return false;
}

std::u16string AppState::cell_text(int row, int column) const {
    if (column == table::kColDistance) return table().distance_cell_text(row, metric());
    return table().cell_text(row, column, notation());
}

void AppState::new_document() {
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
    if (!table().empty()) {
        const int last = table().size() - 1;
        table().notify([&](DocumentListener& l) { l.rows_changed(0, last); });
    }
    table().notify([](DocumentListener& l) {
        l.fit_columns(
            table::column_bit(table::kColLongitude) | table::column_bit(table::kColLatitude),
            false);
        l.check_notation_changed();
    });
}

void AppState::sync_settings() {
    settings_.set_flag(Flag::ShowDistance, table().show_distance());
    settings_.adjacent_distance = table().adjacent();
}

CommandState AppState::command_state(int id) const {
    const auto& t = table();
    const bool phonebook = t.kind() == TableKind::Phonebook;
    const int real_rows = t.size() - (t.pinned() ? 1 : 0);
    const int current = doc_.current_column();
    switch (id) {
        case cmd::kNew:
            return {true, false};
        case cmd::kUndo:
            return {doc_.can_undo(), false};
        case cmd::kRedo:
            return {doc_.can_redo(), false};
        case cmd::kMoveUp:
            return {doc_.can_move_up(), false};
        case cmd::kMoveDown:
            return {doc_.can_move_down(), false};
        case cmd::kSortAscending:
        case cmd::kSortDescending:
            return {doc_.can_sort(), false};
        case cmd::kLngFirst:
            return {!phonebook, lng_first()};
        case cmd::kDmsFormat:
            return {!phonebook, settings_.flag(Flag::DmsFormat)};
        case cmd::kCompassDirection:
            return {true, settings_.flag(Flag::CompassDirection)};
        case cmd::kFitColumns:
            return {true, false};
        case cmd::kClearColumn:
            return {current >= 1 && current <= 4 && !t.empty(), false};
        case cmd::kClearMemoColumn:
            return {
                current == 4 && t.kind() == TableKind::Ordinary && !t.favourites() && !t.empty(),
                false};
        case cmd::kShowDistance:
            return {!phonebook, t.show_distance()};
        case cmd::kMetricUnit:
            return {!phonebook, metric()};
        case cmd::kAdjacentDistance:
            return {t.show_distance(), t.adjacent()};
        case cmd::kBaseDistance:
            return {t.show_distance(), !t.adjacent()};
        case cmd::kSortColumnAscending:
        case cmd::kSortColumnDescending: {
            const bool ok = real_rows >= 2 && current >= 0 &&
                            !(current == table::kColDistance && t.base_index() < 0);
            return {ok, false};
        }
        default:
            return {false, false};
    }
}

bool AppState::execute(int id) {
    if (!command_state(id).enabled) return false;
    auto& t = table();
    switch (id) {
        case cmd::kNew:
            new_document();
            break;
        case cmd::kUndo:
            doc_.undo();
            break;
        case cmd::kRedo:
            doc_.redo();
            break;
        case cmd::kMoveUp:
            doc_.move_selected(true);
            break;
        case cmd::kMoveDown:
            doc_.move_selected(false);
            break;
        case cmd::kSortAscending:
            doc_.sort(table::kColName, true);
            break;
        case cmd::kSortDescending:
            doc_.sort(table::kColName, false);
            break;
        case cmd::kSortColumnAscending:
            doc_.sort(doc_.current_column(), true);
            break;
        case cmd::kSortColumnDescending:
            doc_.sort(doc_.current_column(), false);
            break;
        case cmd::kLngFirst:
            settings_.set_flag(Flag::LngFirst, !lng_first());
            t.notify([](DocumentListener& l) {
                l.page_display_order_changed();
                l.fit_columns(table::column_bit(table::kColLongitude) |
                                  table::column_bit(table::kColLatitude),
                              false);
            });
            break;
        case cmd::kDmsFormat:
            toggle_notation(Flag::DmsFormat);
            break;
        case cmd::kCompassDirection:
            toggle_notation(Flag::CompassDirection);
            break;
        case cmd::kFitColumns:
            t.notify([](DocumentListener& l) {
                l.status_text(str::kProgressFittingColumns);
                l.fit_columns(table::kFitAll, true);
            });
            break;
        case cmd::kShowDistance:
            doc_.toggle_distance();
            settings_.set_flag(Flag::ShowDistance, t.show_distance());
            break;
        case cmd::kMetricUnit:
            settings_.set_flag(Flag::MetricUnit, !metric());
            // Distance texts are built from the stored metres in the current
            // unit; the base point is set again so every row is redrawn.
            if (t.show_distance()) t.set_base_point(t.base_index());
            t.notify([](DocumentListener& l) {
                l.fit_columns(table::column_bit(table::kColDistance), true);
                l.page_unit_changed();
            });
            break;
        case cmd::kAdjacentDistance:
        case cmd::kBaseDistance: {
            const bool adjacent = id == cmd::kAdjacentDistance;
            settings_.adjacent_distance = adjacent;
            t.set_adjacent(adjacent);
            if (t.base_index() >= 0) t.recompute_all();
            break;
        }
        default:
            return false;
    }
    title_refresh = true;
    status_reset = true;
    return true;
}

}  // namespace orv::app
