/*
 * Shows the core's POI table to Qt views without copying any rows: data reads each cell from the
 * app state on demand, and the DocumentListener callbacks turn the core's change notices into the
 * model's signals. The constructor records the row count and registers as listener, and the
 * destructor unregisters. shown_rows_ is the row count the views were last told and changes only
 * inside the begin/end pairs Qt requires. Cell changes are merged into one pending range and
 * reported once through a queued flush_changed.
 */
#include "gui/poi_model.h"

#include <QBrush>
#include <QColor>

#include "gui/qt_text.h"

namespace orv::gui {

PoiModel::PoiModel(app::AppState& app, QObject* parent) : QAbstractTableModel(parent), app_(app) {
    // The starting count must match the core before any view asks, since insert and remove notices
    // only adjust it.
    shown_rows_ = app_.table().size();
    app_.table().add_listener(this);
}

PoiModel::~PoiModel() {
    app_.table().remove_listener(this);
}

int PoiModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : shown_rows_;
}

int PoiModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : table::kColumnCount;
}

QVariant PoiModel::data(const QModelIndex& index, int role) const {
    const int r = index.row();
    const int c = index.column();
    // Rows are checked against the core's size, not shown_rows_, so a row the core no longer holds
    // returns an empty value even before the views are told.
    if (!index.isValid() || r < 0 || r >= app_.table().size()) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
            return qs(app_.cell_text(r, c));
        case Qt::ForegroundRole:
            if (app_.table().row_incomplete(r)) return QBrush(QColor(0xFF, 0, 0));
            return {};
        case Qt::TextAlignmentRole:
            if (c == table::kColDistance)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case BasePointRole:
            // When base_index is negative no row matches, so no row is marked.
            return r == app_.table().base_index();
        case PinnedRole:
            // Only row 0 can be the pinned base point.
            return r == 0 && app_.table().pinned();
        case SelectedRole:
            return app_.table().row(r).selected;
        default:
            return {};
    }
}

QVariant PoiModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal) return {};
    if (role == Qt::DisplayRole) return tr_id(app_.column_title_id(section));
    if (role == Qt::TextAlignmentRole) {
        if (section == table::kColDistance)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    }
    return {};
}

Qt::ItemFlags PoiModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    // Rows can be dragged (the view moves them itself).
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void PoiModel::refresh_headers() {
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, table::kColumnCount - 1);
}

// The core reports changes after it made them; the views learn of them here.
void PoiModel::rows_inserted(int first, int count) {
    if (count <= 0) return;
    // The count is changed between begin and end so that the views see the old count before and
    // the new one after; the range is inclusive, so first 5 and count 3 give rows 5..7.
    beginInsertRows(QModelIndex(), first, first + count - 1);
    shown_rows_ += count;
    endInsertRows();
    Q_EMIT documentChanged();
}

void PoiModel::rows_removed(int first, int count) {
    if (count <= 0) return;
    beginRemoveRows(QModelIndex(), first, first + count - 1);
    shown_rows_ -= count;
    endRemoveRows();
    Q_EMIT documentChanged();
}

void PoiModel::rows_changed(int first, int last) {
    // The range is clamped to the rows the views know: rows_changed(-3, 500) with 100 rows shown
    // marks rows 0..99.
    if (shown_rows_ == 0 || first > last) return;
    first = std::max(first, 0);
    last = std::min(last, shown_rows_ - 1);
    if (first <= last) {
        if (changed_first_ < 0) {
            changed_first_ = first;
            changed_last_ = last;
            // Only the first change of a batch posts the flush; later ones widen the pending
            // range, so the views hear once after the running command returns to the event loop.
            QMetaObject::invokeMethod(this, &PoiModel::flush_changed, Qt::QueuedConnection);
        } else {
            changed_first_ = std::min(changed_first_, first);
            changed_last_ = std::max(changed_last_, last);
        }
    }
    Q_EMIT documentChanged();
}

void PoiModel::flush_changed() {
    const int first = changed_first_;
    // Rows may have been removed before the flush runs, so the end is clamped again.
    const int last = std::min(changed_last_, shown_rows_ - 1);
    // Cleared before emitting, so a change made while the views react posts a new flush.
    changed_first_ = changed_last_ = -1;
    if (first >= 0 && first <= last) {
        Q_EMIT dataChanged(index(first, 0), index(last, table::kColumnCount - 1));
    }
}

void PoiModel::order_changed() {
    // A new order can move any row anywhere, so the views are reset instead of told of moves.
    table_reset();
}

void PoiModel::table_reset() {
    beginResetModel();
    shown_rows_ = app_.table().size();
    endResetModel();
    Q_EMIT documentChanged();
    // A reset loses the views' selection, so they are asked to read it again from the core.
    Q_EMIT coreSelectionChanged();
}

void PoiModel::selection_changed() {
    Q_EMIT coreSelectionChanged();
}

void PoiModel::fit_columns(unsigned column_mask, bool forced) {
    Q_EMIT fitColumnsRequested(column_mask, forced);
}

void PoiModel::scroll_to_middle(int row) {
    Q_EMIT scrollToMiddleRequested(row);
}

void PoiModel::make_visible(int row) {
    Q_EMIT makeVisibleRequested(row);
}

void PoiModel::status_text(int string_id) {
    Q_EMIT statusTextRequested(string_id);
}

}  // namespace orv::gui
