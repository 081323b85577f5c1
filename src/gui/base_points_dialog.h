// Dialog 6012 "My base points": the user's own list of places kept in the
// settings file, with nine buttons in a column at the right. Choosing a place
// inserts it into the table as the pinned row 0, the base point; the list can
// take places from the table's selected rows and give all of them back as new
// rows.
#pragma once

#include <QDialog>

#include "app/app_state.h"
#include "gui/window_effects.h"
#include "tools/base_points.h"

class QPushButton;
class QTreeWidget;

namespace orv::gui {

class BasePointsDialog : public Faded<QDialog> {
    Q_OBJECT
  public:
    // What exec() returns.
    static constexpr int kInserted = 1;  // a place was inserted into the table
    static constexpr int kClosed = 2;    // OK or Cancel: the table is as it was

    // Control ids of the buttons.
    static constexpr int kSetBase = 5451;
    static constexpr int kMoveUp = 5452;
    static constexpr int kMoveDown = 5453;
    static constexpr int kAdd = 5454;
    static constexpr int kDelete = 5455;
    static constexpr int kDeleteAll = 5456;
    static constexpr int kExportAll = 5457;
    static constexpr int kOk = 1;
    static constexpr int kCancel = 2;

    explicit BasePointsDialog(app::AppState& app, QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    QPushButton* button(int id) const;
    const tools::BasePointList& places() const { return places_; }

    // Esc and the close box act as Cancel.
    void reject() override;

  private:
    void add_button(int id, const char* zh, const char* en);
    void fill();
    void select_only(int entry);
    std::vector<int> selected_entries() const;
    void update_buttons();
    void fit_columns();
    // Ends the dialog: the list saved when it changed, the size always.
    void finish(int result);

    void insert_place();
    void move_place(bool up);
    void add_places();
    void delete_places();
    void delete_all();
    void export_all();
    void ok();

    app::AppState& app_;
    tools::BasePointList places_;
    QTreeWidget* list_ = nullptr;
    std::vector<QPushButton*> buttons_;
};

}  // namespace orv::gui
