// The table model: an adapter that shows the core's POI table to a QTableView.
// It keeps no rows of its own; every cell is asked of the core when drawn,
// and the core's change notices become the model's signals.
#pragma once

#include <QAbstractTableModel>

#include "app/app_state.h"
#include "table/document_listener.h"

namespace orv::gui {

class PoiModel : public QAbstractTableModel, public table::DocumentListener {
    Q_OBJECT
  public:
    // Extra data roles for the delegate.
    enum Role {
        BasePointRole = Qt::UserRole + 1,  // bool: the base-point row
        PinnedRole,                        // bool: the pinned base-point row
        SelectedRole,                      // bool: selected in the core
    };

    explicit PoiModel(app::AppState& app, QObject* parent = nullptr);
    ~PoiModel() override;

    app::AppState& app() { return app_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Column titles, sort marks and hidden columns may have changed.
    void refresh_headers();

    // ---- DocumentListener ----
    void rows_inserted(int first, int count) override;
    void rows_removed(int first, int count) override;
    void rows_changed(int first, int last) override;
    void order_changed() override;
    void table_reset() override;
    void selection_changed() override;
    void fit_columns(unsigned column_mask, bool forced) override;
    void scroll_to_middle(int row) override;
    void make_visible(int row) override;
    void status_text(int string_id) override;

  Q_SIGNALS:
    void coreSelectionChanged();
    // Anything that may change which commands are available.
    void documentChanged();
    void fitColumnsRequested(unsigned column_mask, bool forced);
    void scrollToMiddleRequested(int row);
    void makeVisibleRequested(int row);
    void statusTextRequested(int string_id);

  private:
    app::AppState& app_;
    int shown_rows_ = 0;  // the row count the views know
    // Rows whose cells changed since the views were last told: a command
    // that changes a million cells tells them once, when it has ended.
    int changed_first_ = -1;
    int changed_last_ = -1;
    void flush_changed();
};

}  // namespace orv::gui
