/*
 * Shows the user's stored base points in a five-column list and lets them be reordered, added from
 * the table, deleted, exported or inserted into the document as the base point. The entries live
 * in places_, which the constructor loads from the settings. Each edit of the list changes places_
 * first. Then fill() rebuilds every row from it, select_only() reselects a row and
 * update_buttons() recomputes which buttons apply. Every way of closing goes through finish(). It
 * saves the list only when places_.modified is set, always stores the dialog size, and ends the
 * dialog with kInserted or kClosed.
 */
#include "gui/base_points_dialog.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <array>

#include "app/base_point_list.h"
#include "app/command_table.h"
#include "app/commands.h"
#include "gui/dialog_texts.h"
#include "gui/icons.h"
#include "gui/qt_text.h"
#include "table/coord_text.h"

namespace orv::gui {

namespace {

// The five columns in the table's display order (the distance column left
// out), as table column indexes.
std::array<int, 5> list_columns(const app::AppState& app) {
    // Columns keep the order display_order() gives, with the distance column skipped. For example,
    // name, distance, latitude, longitude, phone, memo yields name, latitude, longitude, phone,
    // memo.
    const auto order = app.display_order();
    std::array<int, 5> out{};
    std::size_t k = 0;
    for (int c : order) {
        if (c != table::kColDistance) out[k++] = c;
    }
    return out;
}

QString column_text(const tools::BasePoint& p, int column, table::Notation n) {
    // Coordinates are formatted in the notation passed in, so the list follows the table's current
    // notation. Any column not named here falls through to the memo.
    switch (column) {
        case table::kColName:
            return qs(p.name);
        case table::kColLongitude:
            return qs(table::format_units(p.lon, table::kAxisLongitude, n));
        case table::kColLatitude:
            return qs(table::format_units(p.lat, table::kAxisLatitude, n));
        case table::kColPhone:
            return qs(p.phone);
        default:
            return qs(p.memo);
    }
}

// The dialog's size: the stored one, at least 360 × 360, at most up to the
// work area's edges.
QSize dialog_size(const app::StoredBasePoints& stored, const QWidget* parent) {
    // Each side is first raised to the minimum on its own, so a stored 200 × 500 becomes 360 ×
    // 500.
    QSize size(std::max(stored.width, app::kMinBasePointsDialogSize),
               std::max(stored.height, app::kMinBasePointsDialogSize));
    // Without a parent, the primary screen bounds the size. With no screen at all, only the
    // minimum applies.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QSize work = screen->availableGeometry().size();
        // boundedTo comes before expandedTo, so the minimum wins over the work area. For example,
        // a stored 2000 × 300 on a 1280 × 1000 work area gives 1280 × 360.
        size = size.boundedTo(work).expandedTo(
            QSize(app::kMinBasePointsDialogSize, app::kMinBasePointsDialogSize));
    }
    return size;
}

}  // namespace

BasePointsDialog::BasePointsDialog(app::AppState& app, QWidget* parent)
    : Faded<QDialog>(parent), app_(app) {
    setObjectName(QStringLiteral("basePointsDialog"));
    setWindowTitle(qs(app::dialog_title(app::cmd::kMyBasePoints, strings::language())));
    setWindowIcon(toolbar_icon(app::command_image(app::cmd::kMyBasePoints)));

    const app::StoredBasePoints stored = app::load_base_points(app_.settings());
    places_.entries = stored.places;
    // insert_list is stored one-based, since insert_place saves entry + 1. Subtracting one and
    // clamping to 0..kMaxBasePoints-1 always gives an index in range, even for a stored 0.
    places_.current = std::clamp(app_.settings().insert_list - 1, 0, tools::kMaxBasePoints - 1);

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("basePointList"));
    list_->setColumnCount(5);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setAllColumnsShowFocus(true);
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->header()->setStretchLastSection(false);
    QStringList titles;
    // Header titles come from string ids offset from kColName by the table column index, so they
    // follow the same reordering as the rows.
    for (int c : list_columns(app_)) titles << tr_id(str::kColName + c);
    list_->setHeaderLabels(titles);

    // The order of these calls sets the order of buttons_, which is both the order of the side
    // column and the order of the width pass.
    add_button(kSetBase, "設基準點(&S)", "&Set as Base Point");
    add_button(kMoveUp, "往上移動(&U)", "Move &Up");
    add_button(kMoveDown, "往下移動(&W)", "Move Do&wn");
    add_button(kAdd, "新增(&A)", "&Add");
    add_button(kDelete, "刪除(&D)", "&Delete");
    add_button(kDeleteAll, "全部刪除(&L)", "De&lete All");
    add_button(kExportAll, "全部匯出(&E)", "&Export All");
    // OK and Cancel take their texts from the shared dialog texts just below, so they pass no
    // language pair.
    add_button(kOk, nullptr, nullptr);
    add_button(kCancel, nullptr, nullptr);
    button(kOk)->setText(dialog_text(DialogText::Ok));
    button(kCancel)->setText(dialog_text(DialogText::Cancel));
    button(kOk)->setDefault(true);

    // One width for the column, with room around the longest text.
    int widest = 0;
    // The widest size hint sets every button's minimum; hints of 90 and 120 give each button 132.
    for (QPushButton* b : buttons_) widest = std::max(widest, b->sizeHint().width());
    for (QPushButton* b : buttons_) b->setMinimumWidth(widest + 12);
    auto* column = new QVBoxLayout;
    for (QPushButton* b : buttons_) {
        // The gap sets OK and Cancel apart from the list actions. It works because OK is the first
        // button added after the action buttons.
        if (b == button(kOk)) column->addSpacing(16);
        column->addWidget(b);
    }
    column->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(list_, 1);
    layout->addLayout(column);

    connect(button(kSetBase), &QPushButton::clicked, this, &BasePointsDialog::insert_place);
    connect(button(kMoveUp), &QPushButton::clicked, this, [this] { move_place(true); });
    connect(button(kMoveDown), &QPushButton::clicked, this, [this] { move_place(false); });
    connect(button(kAdd), &QPushButton::clicked, this, &BasePointsDialog::add_places);
    connect(button(kDelete), &QPushButton::clicked, this, &BasePointsDialog::delete_places);
    connect(button(kDeleteAll), &QPushButton::clicked, this, &BasePointsDialog::delete_all);
    connect(button(kExportAll), &QPushButton::clicked, this, &BasePointsDialog::export_all);
    connect(button(kOk), &QPushButton::clicked, this, &BasePointsDialog::ok);
    connect(button(kCancel), &QPushButton::clicked, this, &BasePointsDialog::reject);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &BasePointsDialog::update_buttons);
    // A double-click inserts only when exactly one row is selected, the same rule insert_place
    // checks.
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (selected_entries().size() == 1) insert_place();
    });

    // fill() must run before select_only(), which finds rows by index in list_. The min() moves a
    // remembered index past the end of a shorter list onto its last row.
    fill();
    if (places_.size() > 0) select_only(std::min(places_.current, places_.size() - 1));
    fit_columns();
    update_buttons();
    resize(dialog_size(stored, parent));
}

void BasePointsDialog::add_button(int id, const char* zh, const char* en) {
    // A null zh leaves the text empty for the caller to set. The id is kept in the controlId
    // property, which button() looks up.
    auto* b = new QPushButton(zh ? in_language(zh, en) : QString(), this);
    b->setObjectName(QStringLiteral("button%1").arg(id));
    b->setProperty("controlId", id);
    // With auto-default off on every button, Enter goes to the button made default explicitly, OK.
    b->setAutoDefault(false);
    buttons_.push_back(b);
}

QPushButton* BasePointsDialog::button(int id) const {
    // Searches the buttons in turn by controlId and returns nullptr for an id never added.
    for (QPushButton* b : buttons_) {
        if (b->property("controlId").toInt() == id) return b;
    }
    return nullptr;
}

// ---- the list ----

void BasePointsDialog::fill() {
    // The blocker keeps clear() and the refill from emitting itemSelectionChanged, so
    // update_buttons() never sees a half-built list. Callers run it themselves afterwards.
    const QSignalBlocker block(list_);
    list_->clear();
    const auto columns = list_columns(app_);
    const table::Notation n = app_.notation();
    for (const tools::BasePoint& p : places_.entries) {
        auto* item = new QTreeWidgetItem(list_);
        for (int i = 0; i < 5; ++i) {
            // List column i shows table column columns[i], matching the header labels set in the
            // constructor.
            item->setText(i, column_text(p, columns[static_cast<std::size_t>(i)], n));
        }
    }
}

void BasePointsDialog::select_only(int entry) {
    QTreeWidgetItem* item = list_->topLevelItem(entry);
    // topLevelItem gives null for an index with no row, such as a negative one or one past the
    // end, and then nothing stays selected.
    if (!item) {
        list_->clearSelection();
        return;
    }
    // Alone, whatever modifier keys are held while the dialog opens.
    list_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    list_->scrollToItem(item);
}

std::vector<int> BasePointsDialog::selected_entries() const {
    std::vector<int> rows;
    for (QTreeWidgetItem* item : list_->selectedItems()) {
        rows.push_back(list_->indexOfTopLevelItem(item));
    }
    // Sorting returns rows in ascending order whatever order selectedItems() uses, so sel[0] is
    // the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void BasePointsDialog::fit_columns() {
    for (int i = 0; i < list_->columnCount(); ++i) list_->resizeColumnToContents(i);
}

void BasePointsDialog::update_buttons() {
    const std::vector<int> sel = selected_entries();
    const bool one = sel.size() == 1;
    const int n = places_.size();
    button(kSetBase)->setEnabled(one);
    // sel[0] is read only when exactly one row is selected, so an empty selection is never
    // indexed. With 4 entries and row 3 selected, Move Down is off.
    button(kMoveUp)->setEnabled(one && sel[0] > 0);
    button(kMoveDown)->setEnabled(one && sel[0] + 1 < n);
    button(kAdd)->setEnabled(places_.can_add(app_.table()));
    button(kDelete)->setEnabled(!sel.empty());
    button(kDeleteAll)->setEnabled(n > 0);
    button(kExportAll)->setEnabled(places_.can_export());
    // OK is enabled only after a change to places_.
    button(kOk)->setEnabled(places_.modified);
}

// ---- the buttons ----

void BasePointsDialog::insert_place() {
    const std::vector<int> sel = selected_entries();
    if (sel.size() != 1) return;
    const int entry = sel[0];
    // The chosen entry is inserted into the document and remembered as current. Its position is
    // saved one-based before closing with kInserted, the result run_my_base_points checks.
    tools::insert_base_point(app_.doc(), places_.entries[static_cast<std::size_t>(entry)]);
    places_.current = entry;
    app::save_insert_list(app_.settings(), entry + 1);
    finish(kInserted);
}

void BasePointsDialog::move_place(bool up) {
    const std::vector<int> sel = selected_entries();
    if (sel.size() != 1) return;
    // move returns the entry's new index, and that row is reselected after the rebuild.
    const int to = places_.move(sel[0], up);
    fill();
    // Up to three entries beyond stay in view.
    const int beyond = std::clamp(up ? to - 3 : to + 3, 0, places_.size() - 1);
    list_->scrollToItem(list_->topLevelItem(beyond));
    select_only(to);
    update_buttons();
}

void BasePointsDialog::add_places() {
    const int first = places_.take_from(app_.table());
    fill();
    // A negative result from take_from selects nothing.
    if (first >= 0) select_only(first);
    fit_columns();
    update_buttons();
}

void BasePointsDialog::delete_places() {
    // remove takes the sorted selected indexes and returns the row to select next. select_only()
    // clears the selection when that row does not exist.
    const int next = places_.remove(selected_entries());
    fill();
    select_only(next);
    update_buttons();
}

void BasePointsDialog::delete_all() {
    // No row is selected afterwards, so every button that needs a selection turns off.
    places_.clear();
    fill();
    update_buttons();
}

void BasePointsDialog::export_all() {
    tools::export_base_points(app_.doc(), places_.entries);
    // Only the flags and the button states change; the list itself is left as it was.
    places_.exported = true;
    app_.title_refresh = true;
    update_buttons();
}

void BasePointsDialog::ok() {
    // OK stores the current entry one-based. finish() then saves the list, since OK is enabled
    // only when places_ is modified.
    app_.settings().insert_list = places_.current + 1;
    finish(kClosed);
}

void BasePointsDialog::reject() {
    places_.modified = false;  // Cancel keeps the stored list
    finish(kClosed);
}

void BasePointsDialog::finish(int result) {
    // The list is saved only when modified, but the size always is, so the next open restores it
    // through dialog_size.
    if (places_.modified) app::save_base_points(app_.settings(), places_.entries);
    app::save_base_points_size(app_.settings(), width(), height());
    done(result);
}

}  // namespace orv::gui
