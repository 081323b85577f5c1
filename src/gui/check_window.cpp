/*
 * Runs a tools::CheckScan over the table one group at a time and shows each group in a list.
 * scan_on runs the scan with events pumped until it finds a group, finishes or is stopped.
 * show_group then fills the list and shows the window, and Continue clears the list and scans on.
 * As a table listener, the window passes edits, deletions and exchanges to the scan and keeps the
 * list's items up to date through items_, which maps row ids to items, and head_id_, the
 * near-distances head. finish stops listening, hides the window and deletes it later; cancel,
 * Continue and destruction while showing a group save the window's place in the settings file.
 */
#include "gui/check_window.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>

#include "app/app_state.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "gui/cell_editor.h"
#include "gui/dialog_texts.h"
#include "gui/main_window.h"
#include "gui/poi_view.h"
#include "gui/prompts.h"
#include "gui/pump.h"
#include "gui/qt_text.h"
#include "gui/status_bar.h"
#include "gui/tool_commands.h"
#include "gui/window_effects.h"
#include "table/coord_text.h"

namespace orv::gui {

namespace {

using tools::CheckPhase;

// Each item keeps its row id and its distance key as data on column 0.
constexpr int kIdRole = Qt::UserRole;
constexpr int kKeyRole = Qt::UserRole + 1;
// The list's margin on every side; the buttons are a third of it apart.
constexpr int kMargin = 9;

std::uint32_t id_of(const QTreeWidgetItem* item) {
    return item->data(0, kIdRole).toUInt();
}

std::int32_t key_of(const QTreeWidgetItem* item) {
    return item->data(0, kKeyRole).toInt();
}

// SimilarNames and any other value share the title after the switch.
int phase_title(CheckPhase phase) {
    switch (phase) {
        case CheckPhase::EmptyCoordinates:
            return str::kCheckEmptyCoordinates;
        case CheckPhase::NearDistances:
            return str::kCheckNearDistances;
        case CheckPhase::SimilarNames:
            break;
    }
    return str::kCheckSimilarNames;
}

int phase_progress(CheckPhase phase) {
    switch (phase) {
        case CheckPhase::EmptyCoordinates:
            return str::kProgressCheckEmptyCoordinates;
        case CheckPhase::NearDistances:
            return str::kProgressCheckNearDistances;
        case CheckPhase::SimilarNames:
            break;
    }
    return str::kProgressCheckSimilarNames;
}

// Auto-default is off, so Enter in the list presses no button.
QPushButton* make_button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The scan works on the table with the options given. Without a main window, settings_file_ stays
// empty and the window's place is neither read nor saved. registered_ tracks the listener so
// finish and the destructor remove it only once.
CheckWindow::CheckWindow(const ToolContext& context, tools::CheckOptions options)
    : QDialog(context.window),
      main_(context.window),
      app_(*context.app),
      view_(context.view),
      status_(context.status),
      settings_file_(context.window ? context.window->settings_file() : std::filesystem::path()),
      scan_(std::make_unique<tools::CheckScan>(context.app->table(), options)) {
    setObjectName(QStringLiteral("checkWindow"));
    setModal(false);
    setMinimumSize(app::kMinCheckWidth, app::kMinCheckHeight);
    build_controls();
    restore_placement();
    app_.table().add_listener(this);
    registered_ = true;
    app_.host.check_window_open = true;
}

CheckWindow::~CheckWindow() {
    // Destroyed with the main window while showing a group: the place is
    // kept as when it closes.
    if (running_ && isVisible()) save_placement();
    if (registered_) app_.table().remove_listener(this);
    app_.host.check_window_open = false;
}

void CheckWindow::build_controls() {
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("checkResults"));
    // The list has one column per table column with the same indices, so the table's column
    // constants address both.
    list_->setColumnCount(table::kColumnCount);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setSectionsClickable(true);
    list_->header()->setStretchLastSection(false);
    list_->headerItem()->setTextAlignment(table::kColDistance, Qt::AlignRight | Qt::AlignVCenter);
    delete_ = make_button(this, "deleteButton", in_language("刪除(&D)", "&Delete"));
    delete_all_ = make_button(this, "deleteAllButton", in_language("全部刪除(&A)", "Delete &All"));
    go_to_ = make_button(this, "goToButton", in_language("到(&G)", "&Go To"));
    continue_ = make_button(this, "continueButton", in_language("繼續(&C)", "&Continue"));
    cancel_ = make_button(this, "cancelButton", dialog_text(DialogText::Cancel));

    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(kMargin / 3);
    for (QPushButton* b : {delete_, delete_all_, go_to_}) buttons->addWidget(b);
    buttons->addSpacing(kMargin / 3);
    buttons->addWidget(continue_);
    buttons->addWidget(cancel_);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    layout->setSpacing(kMargin);
    layout->addWidget(list_, 1);
    layout->addLayout(buttons);

    connect(delete_, &QPushButton::clicked, this, &CheckWindow::delete_selected);
    connect(delete_all_, &QPushButton::clicked, this, &CheckWindow::delete_all);
    connect(go_to_, &QPushButton::clicked, this, &CheckWindow::go_to);
    connect(continue_, &QPushButton::clicked, this, &CheckWindow::continue_check);
    connect(cancel_, &QPushButton::clicked, this, &CheckWindow::cancel);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &CheckWindow::list_selection_changed);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { go_to(); });
    // A header click runs the window's own sort_by rather than QTreeWidget's sorting.
    connect(list_->header(), &QHeaderView::sectionClicked, this, &CheckWindow::sort_by);
}

// ---- placement ----

void CheckWindow::restore_placement() {
    // A missing file leaves the store empty; read_check_poi and place_check_window then decide the
    // place. Without any screen, a 1024 by 768 area is used.
    base::IniStore store;
    if (!settings_file_.empty()) store.load_file(settings_file_);
    QScreen* screen = main_ ? main_->screen() : QGuiApplication::primaryScreen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    // QRect's right and bottom are inclusive, so 1 is added to give the work area's far edges.
    const app::WorkArea work{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
    const app::Placement p = app::place_check_window(app::read_check_poi(store), work);
    move(p.left, p.top);
    resize(p.width, p.height);
}

void CheckWindow::save_placement() const {
    if (settings_file_.empty()) return;
    base::IniStore store;
    // The file is loaded first so that its other entries are written back unchanged.
    store.load_file(settings_file_);
    app::write_check_poi(store, pos().x(), pos().y(), width(), height());
    store.save_file(settings_file_);
}

// ---- the scan ----

// The phase the next scan starts in (the scan itself may move on to later
// phases; the status text follows it).
CheckPhase CheckWindow::phase_to_scan() const {
    // The first scan starts with the first ticked check in the order empty coordinates, near
    // distances, similar names. After the empty-coordinates phase, the next scan starts with near
    // distances if ticked and otherwise similar names. In any other phase it goes on where it is.
    // For example, a first scan with only similar names ticked starts in SimilarNames.
    const tools::CheckOptions& o = scan_->options();
    if (first_scan_ && o.empty_coordinates) return CheckPhase::EmptyCoordinates;
    if ((first_scan_ || scan_->phase() == CheckPhase::EmptyCoordinates) && o.near_distances)
        return CheckPhase::NearDistances;
    if (first_scan_ || scan_->phase() == CheckPhase::EmptyCoordinates)
        return CheckPhase::SimilarNames;
    return scan_->phase();
}

void CheckWindow::show_scan_status(CheckPhase phase) {
    shown_phase_ = phase;
    if (status_) status_->show_marquee(tr_id(phase_progress(phase)));
}

void CheckWindow::scan_on() {
    tools::CheckScan::Result result = tools::CheckScan::Result::Finished;
    {
        // The modal scope, busy state and paused list updates last only for the scan itself, and
        // end before a group or message is shown.
        ModalScope modal;
        LongOperation busy;
        list_->setUpdatesEnabled(false);
        show_scan_status(phase_to_scan());
        first_scan_ = false;
        result = scan_->next([this] {
            // The scan may move into later phases while it runs, so the status text is changed
            // whenever its phase differs from the one shown.
            if (scan_->phase() != shown_phase_) show_scan_status(scan_->phase());
            return !pump(true);
        });
        list_->setUpdatesEnabled(true);
    }
    if (status_) status_->end_progress();
    app_.status_reset = true;
    switch (result) {
        case tools::CheckScan::Result::Group:
            show_group();
            break;
        case tools::CheckScan::Result::Finished:
            finish();
            // The window has already been hidden and scheduled for deletion, so the message is
            // parented to the main window.
            show_message(main_, str::kMsgCheckDone, QString(), PromptIcon::Information);
            break;
        case tools::CheckScan::Result::Stopped:
            finish();
            break;
    }
}

void CheckWindow::finish() {
    // running_ is cleared first, so cancel and close_check_window do nothing for a window that is
    // finishing.
    running_ = false;
    if (registered_) {
        app_.table().remove_listener(this);
        registered_ = false;
    }
    app_.host.check_window_open = false;
    app_.status_reset = true;
    hide();
    if (main_) main_->update_command_states();
    // deleteLater lets the current slot or scan return before the window is destroyed.
    deleteLater();
}

void CheckWindow::cancel() {
    if (!running_) return;
    if (isVisible()) save_placement();
    finish();
}

// Esc and the close box act as Cancel.
void CheckWindow::reject() {
    cancel();
}

void CheckWindow::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // When this window becomes active, a running cell edit in the main window is cancelled, not
    // committed.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !main_) return;
    if (CellEditor* editor = main_->cell_editor(); editor && editor->active()) editor->cancel();
}

void CheckWindow::continue_check() {
    save_placement();
    if (main_) main_->activateWindow();
    hide();
    reset_sort();
    // Items of the old group are dropped before scanning; head_id_ is reset because the next group
    // may not be a near-distance one.
    items_.clear();
    list_->clear();
    head_id_ = 0;
    scan_on();
}

// ---- showing a group ----

void CheckWindow::show_group() {
    // rows starts each id at -1 and one pass over the table fills in the rows found; add_item
    // skips ids left at -1.
    const tools::CheckGroup& group = scan_->group();
    const table::PoiTable& t = app_.table();
    // The rows of the group's items, found in one pass over the table.
    std::unordered_map<std::uint32_t, int> rows;
    for (const tools::CheckItem& item : group.items) rows.emplace(item.row_id, -1);
    for (int r = 0; r < t.size(); ++r) {
        const auto it = rows.find(t.row(r).id);
        if (it != rows.end()) it->second = r;
    }
    // filling_ keeps the list's selection changes during the fill from moving the table's
    // selection.
    filling_ = true;
    list_->clear();
    items_.clear();
    head_id_ = 0;
    for (const tools::CheckItem& item : group.items) add_item(item, rows[item.row_id]);
    filling_ = false;
    setWindowTitle(tr_id(phase_title(group.phase)));
    apply_columns();
    fit_list_columns();
    // filling_ is already off here, so selecting the first item also selects its row in the table.
    if (list_->topLevelItemCount() > 0) {
        QTreeWidgetItem* first = list_->topLevelItem(0);
        list_->setCurrentItem(first);
        first->setSelected(true);
    }
    update_buttons();
    // The fade only runs when the window was hidden; otherwise it is just raised and activated.
    if (!isVisible()) show_fading(this, kDialogAlpha);
    raise();
    activateWindow();
    list_->setFocus();
}

// Texts come from the table for every column before the distance. In the near phase the item
// carries the scan's key and the head key marks head_id_; in other phases the key is 0.
void CheckWindow::add_item(const tools::CheckItem& item, int row) {
    if (row < 0) return;
    auto* it = new QTreeWidgetItem;
    it->setData(0, kIdRole, item.row_id);
    for (int c = 0; c < table::kColDistance; ++c) it->setText(c, qs(app_.cell_text(row, c)));
    it->setTextAlignment(table::kColDistance, Qt::AlignRight | Qt::AlignVCenter);
    if (scan_->phase() == CheckPhase::NearDistances) {
        if (item.key == tools::kHeadKey) head_id_ = item.row_id;
        set_item_distance(it, item.key);
    } else {
        it->setData(0, kKeyRole, 0);
    }
    list_->addTopLevelItem(it);
    items_[item.row_id] = it;
}

void CheckWindow::set_item_distance(QTreeWidgetItem* item, std::int32_t key) {
    item->setData(0, kKeyRole, key);
    // The head row and a row with no distance show an empty distance cell.
    const bool shown = key != tools::kHeadKey && key != tools::kNoDistanceKey;
    item->setText(table::kColDistance,
                  shown ? qs(table::distance_text(key, app_.metric())) : QString());
}

// The columns in the table's order, titled as the table titles them; the
// coordinates are hidden in a phonebook, the distance outside the near phase.
void CheckWindow::apply_columns() {
    QHeaderView* h = list_->header();
    QStringList titles;
    for (int c = 0; c < table::kColumnCount; ++c) titles << tr_id(app_.column_title_id(c));
    list_->setHeaderLabels(titles);
    const int order[] = {table::kColName,
                         app_.lng_first() ? table::kColLongitude : table::kColLatitude,
                         app_.lng_first() ? table::kColLatitude : table::kColLongitude,
                         table::kColPhone,
                         table::kColMemo,
                         table::kColDistance};
    // Sections are moved into the order built above. With longitude first that is name, longitude,
    // latitude, phone, memo, distance.
    for (int pos = 0; pos < table::kColumnCount; ++pos) {
        const int from = h->visualIndex(order[pos]);
        if (from != pos) h->moveSection(from, pos);
    }
    const bool phonebook = app_.table().kind() == table::TableKind::Phonebook;
    list_->setColumnHidden(table::kColLongitude, phonebook);
    list_->setColumnHidden(table::kColLatitude, phonebook);
    list_->setColumnHidden(table::kColDistance, scan_->phase() != CheckPhase::NearDistances);
}

void CheckWindow::fit_list_columns() {
    for (int c = 0; c < table::kColumnCount; ++c) {
        if (list_->isColumnHidden(c)) continue;
        list_->resizeColumnToContents(c);
        // The name column gets 4 px more than its contents.
        if (c == table::kColName) list_->setColumnWidth(c, list_->columnWidth(c) + 4);
    }
}

// ---- sorting ----

void CheckWindow::sort_by(int column) {
    // Clicking the same column again reverses the direction, while a new column keeps the
    // direction in use. Rows are built from the shown texts and keys and ordered by
    // tools::sort_check_items with the document's name order.
    if (list_->topLevelItemCount() < 2) return;
    sort_ascending_ = column == sort_column_ ? !sort_ascending_ : sort_ascending_;
    sort_column_ = column;
    std::vector<tools::CheckListItem> rows;
    rows.reserve(static_cast<std::size_t>(list_->topLevelItemCount()));
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list_->topLevelItem(i);
        tools::CheckListItem row;
        row.row_id = id_of(it);
        row.key = key_of(it);
        for (int c = 0; c < table::kColumnCount; ++c)
            row.texts[static_cast<std::size_t>(c)] = u16(it->text(c));
        rows.push_back(std::move(row));
    }
    tools::sort_check_items(rows, column, sort_ascending_, app_.doc().name_order());
    const std::vector<std::uint32_t> selected = selected_ids();
    QTreeWidgetItem* current = list_->currentItem();
    filling_ = true;
    // takeChildren only detaches the items; items_ still points to them, and they are added back
    // in the sorted order.
    const QList<QTreeWidgetItem*> taken = list_->invisibleRootItem()->takeChildren();
    (void)taken;
    for (const tools::CheckListItem& row : rows) list_->addTopLevelItem(items_.at(row.row_id));
    // Detaching the items cleared the selection, so it is restored by row id.
    for (std::uint32_t id : selected) items_.at(id)->setSelected(true);
    // NoUpdate makes the old item current again without changing the restored selection.
    if (current) list_->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
    filling_ = false;
    list_->header()->setSortIndicatorShown(true);
    list_->header()->setSortIndicator(column,
                                      sort_ascending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void CheckWindow::reset_sort() {
    sort_column_ = -1;
    list_->header()->setSortIndicatorShown(false);
}

// ---- selection and buttons ----

std::vector<std::uint32_t> CheckWindow::selected_ids() const {
    std::vector<std::uint32_t> ids;
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = list_->topLevelItem(i);
        if (it->isSelected()) ids.push_back(id_of(it));
    }
    return ids;
}

// Null for a row the list does not show.
QTreeWidgetItem* CheckWindow::item_of(std::uint32_t row_id) const {
    const auto it = items_.find(row_id);
    return it == items_.end() ? nullptr : it->second;
}

void CheckWindow::update_buttons() {
    const int selected = static_cast<int>(list_->selectedItems().size());
    delete_->setEnabled(selected > 0);
    delete_all_->setEnabled(list_->topLevelItemCount() > 0);
    // Go To needs exactly one selected item.
    go_to_->setEnabled(selected == 1);
}

// One item selected: its row becomes the table's only selected row, focused
// and scrolled into view.
void CheckWindow::list_selection_changed() {
    update_buttons();
    // The buttons follow every selection change, but the table's selection is only changed outside
    // fills.
    if (filling_) return;
    const QList<QTreeWidgetItem*> selected = list_->selectedItems();
    if (selected.size() != 1) return;
    table::PoiTable& t = app_.table();
    // find_id gives a negative row when the row is no longer in the table, and then nothing is
    // selected.
    const int r = t.find_id(id_of(selected.front()));
    if (r < 0) return;
    t.select_only(r);
    if (view_) {
        view_->sync_selection_from_core();
        view_->make_visible(r);
    }
}

void CheckWindow::go_to() {
    if (list_->selectedItems().size() != 1) return;
    if (main_) {
        main_->raise();
        main_->activateWindow();
    }
    if (view_) view_->setFocus();
}

// ---- deleting ----

void CheckWindow::delete_selected() {
    delete_rows(selected_ids());
}

void CheckWindow::delete_all() {
    // Selecting every item makes delete all the same as deleting a full selection.
    list_->selectAll();
    delete_rows(selected_ids());
}

void CheckWindow::delete_rows(const std::vector<std::uint32_t>& ids) {
    // An empty id list deletes nothing and leaves the table's selection as it was.
    if (ids.empty()) return;
    table::Document& doc = app_.doc();
    table::PoiTable& t = doc.table();
    const std::unordered_set<std::uint32_t> gone(ids.begin(), ids.end());
    // Every item going at once (delete all) empties the list in one step
    // rather than item by item as the table's notices arrive.
    if (gone.size() >= items_.size()) {
        // The previous filling_ is restored, since this may run while another fill is under way.
        const bool was_filling = filling_;
        filling_ = true;
        list_->clear();
        items_.clear();
        head_id_ = 0;
        filling_ = was_filling;
    }
    // The rows are selected and deleted in one pass and one undo step. The
    // document deletes the pinned base-point row by clearing its flag, and
    // that alone does not count as a change of the document.
    t.select_all(false);
    t.set_focus(-1);
    bool any = false;
    for (int r = 0; r < t.size(); ++r) {
        if (gone.count(t.row(r).id) == 0) continue;
        t.select(r, true);
        any = true;
    }
    // When none of the ids is still in the table, no deletion and no undo step happen.
    if (!any) return;
    // Each deletion told to the scan costs a search of its ids; thousands of
    // rows from the empty-coordinates group are told as one change instead.
    bulk_delete_ = scan_->phase() == CheckPhase::EmptyCoordinates && gone.size() > 256;
    doc.delete_selected();  // the notices take the items out of the list and the scan
    if (bulk_delete_) scan_->table_changed();
    bulk_delete_ = false;
    // With fewer than two items left, sorting no longer applies and the indicator goes.
    if (list_->topLevelItemCount() < 2) reset_sort();
    fit_list_columns();
    update_buttons();
    list_->setFocus();
    app_.title_refresh = true;
    if (view_) view_->sync_selection_from_core();
    if (main_) main_->refresh_now();
}

void CheckWindow::remove_item(std::uint32_t row_id) {
    const auto it = items_.find(row_id);
    if (it == items_.end()) return;
    QTreeWidgetItem* item = it->second;
    items_.erase(it);
    // Losing the head row leaves the group without a reference for distances.
    if (row_id == head_id_) head_id_ = 0;
    // Losing a selected item changes the list's selection; the table's
    // selection is not made to follow that.
    const bool was_filling = filling_;
    filling_ = true;
    delete item;
    filling_ = was_filling;
    update_buttons();
}

// ---- distances of a near-distance group ----

// After a coordinate of a listed row changed: the head's change moves every
// other item, another row's change only its own.
void CheckWindow::recompute_distances(std::uint32_t changed_id) {
    // Nothing happens without a head or when the head's row is gone. Distances come from
    // tools::check_distance_key between the head's fields and each row's fields.
    if (head_id_ == 0) return;
    const table::PoiTable& t = app_.table();
    const int head_row = t.find_id(head_id_);
    if (head_row < 0) return;
    const table::PoiFields& head = t.row(head_row).fields;
    const auto update = [&](QTreeWidgetItem* item) {
        const int r = t.find_id(id_of(item));
        if (r >= 0) set_item_distance(item, tools::check_distance_key(head, t.row(r).fields));
    };
    if (changed_id != head_id_) {
        if (QTreeWidgetItem* item = item_of(changed_id)) update(item);
        return;
    }
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        if (id_of(item) != head_id_) update(item);
    }
}

// Every item gets the no-distance key, which shows an empty distance cell.
void CheckWindow::clear_distances() {
    head_id_ = 0;
    for (int i = 0; i < list_->topLevelItemCount(); ++i)
        set_item_distance(list_->topLevelItem(i), tools::kNoDistanceKey);
}

// ---- table notifications ----

void CheckWindow::check_cell_changed(std::uint32_t row_id, int column) {
    // The scan hears of every change, but the list only changes for a shown row and for columns
    // before the distance.
    scan_->cell_changed(row_id, column);
    QTreeWidgetItem* item = item_of(row_id);
    if (!item || column < 0 || column >= table::kColDistance) return;
    const int r = app_.table().find_id(row_id);
    if (r < 0) return;
    item->setText(column, qs(app_.cell_text(r, column)));
    const bool coordinate = column == table::kColLongitude || column == table::kColLatitude;
    if (coordinate && scan_->phase() == CheckPhase::NearDistances) recompute_distances(row_id);
}

// A deleted row leaves the scan and the list; when it was the row the group
// was found for, the group's distances lose their reference.
void CheckWindow::check_row_deleted(std::uint32_t row_id) {
    // Whether the deleted row sits at the scan's position is read before row_deleted, which may
    // change the snapshot and position.
    const std::vector<std::uint32_t>& snapshot = scan_->snapshot();
    const int at = scan_->position();
    const bool anchor = at >= 0 && at < static_cast<int>(snapshot.size()) &&
                        snapshot[static_cast<std::size_t>(at)] == row_id;
    // A large delete in the empty-coordinates phase tells the scan once,
    // afterwards (the next phase starts from the first row anyway).
    if (!bulk_delete_) scan_->row_deleted(row_id);
    remove_item(row_id);
    if (anchor && scan_->phase() == CheckPhase::NearDistances) clear_distances();
}

// Rows out of range are ignored; the scan gets the two rows' ids, not their positions.
void CheckWindow::check_rows_exchanged(int a, int b) {
    const table::PoiTable& t = app_.table();
    if (a < 0 || b < 0 || a >= t.size() || b >= t.size()) return;
    // The list's items name their rows by id, which moves with the row.
    scan_->rows_exchanged(t.row(a).id, t.row(b).id);
}

void CheckWindow::check_notation_changed() {
    const table::PoiTable& t = app_.table();
    // Only the coordinate texts depend on the notation, so only those two columns are rebuilt.
    for (const auto& [id, item] : items_) {
        const int r = t.find_id(id);
        if (r < 0) continue;
        for (int c : {table::kColLongitude, table::kColLatitude})
            item->setText(c, qs(app_.cell_text(r, c)));
    }
}

void CheckWindow::page_unit_changed() {
    if (scan_->phase() != CheckPhase::NearDistances) return;
    // The stored keys are kept and only their text is rebuilt in the new unit.
    for (const auto& [id, item] : items_) set_item_distance(item, key_of(item));
}

void CheckWindow::rows_inserted(int, int) {
    // Inserted rows, a new order and a reset only tell the scan the table changed; the list is
    // left as it is.
    scan_->table_changed();
}

// Removed rows were reported one by one as deleted (check_row_deleted).
void CheckWindow::rows_removed(int, int) {}

void CheckWindow::order_changed() {
    scan_->table_changed();
}

void CheckWindow::table_reset() {
    scan_->table_changed();
}

void close_check_window(ToolContext& context) {
    // Only a window still running is cancelled, which saves its place when visible.
    if (auto* w = qobject_cast<CheckWindow*>(context.check_window.data()); w && w->running())
        w->cancel();
}

}  // namespace orv::gui
