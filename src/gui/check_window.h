// The check-results window of the POI check: a modeless window beside the
// main window that lists one group of suspicious rows at a time (rows with
// an empty coordinate, rows near each other, rows with similar names), with
// buttons to delete rows, go to a row in the table, continue with the next
// group or stop. The table stays editable meanwhile; every change of a
// listed row shows in the list at once.
#pragma once

#include <QDialog>
#include <filesystem>
#include <memory>
#include <unordered_map>
#include <vector>

#include "table/document_listener.h"
#include "tools/check_results.h"
#include "tools/check_scan.h"

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::app {
class AppState;
}

namespace orv::gui {

class MainWindow;
class PoiView;
class StatusBar;
struct ToolContext;

class CheckWindow : public QDialog, public table::DocumentListener {
    Q_OBJECT
  public:
    // Takes the snapshot of the table's rows; the window stays hidden until
    // scan_on() finds a group.
    CheckWindow(const ToolContext& context, tools::CheckOptions options);
    ~CheckWindow() override;

    // Scans on to the next group and shows it. At the end of the check the
    // window closes (with message 14300 when every phase ran to its end, and
    // without one after Esc).
    void scan_on();
    // Whether the check is still running (the window is not closing).
    bool running() const { return running_; }
    // Cancel: saves the placement and closes the window.
    void cancel();

    QTreeWidget* list() const { return list_; }
    const tools::CheckScan& scan() const { return *scan_; }

  protected:
    // Esc and the close box act as Cancel.
    void reject() override;
    // Coming to the front cancels a cell edit running in the table.
    void changeEvent(QEvent* event) override;

  private:
    // ---- the buttons ----
    void delete_selected();
    void delete_all();
    void go_to();
    void continue_check();
    // Deletes the rows of these ids from the table as one undo step.
    void delete_rows(const std::vector<std::uint32_t>& ids);

    // ---- the list ----
    void build_controls();
    void show_group();
    void add_item(const tools::CheckItem& item, int row);
    void set_item_distance(QTreeWidgetItem* item, std::int32_t key);
    void apply_columns();
    void fit_list_columns();
    void sort_by(int column);
    void reset_sort();
    void update_buttons();
    void list_selection_changed();
    std::vector<std::uint32_t> selected_ids() const;
    QTreeWidgetItem* item_of(std::uint32_t row_id) const;
    void remove_item(std::uint32_t row_id);
    void recompute_distances(std::uint32_t changed_id);
    void clear_distances();

    // ---- the scan ----
    tools::CheckPhase phase_to_scan() const;
    void show_scan_status(tools::CheckPhase phase);
    void finish();
    void save_placement() const;
    void restore_placement();

    // ---- table notifications ----
    void check_cell_changed(std::uint32_t row_id, int column) override;
    void check_row_deleted(std::uint32_t row_id) override;
    void check_rows_exchanged(int a, int b) override;
    void check_notation_changed() override;
    void page_unit_changed() override;
    void rows_inserted(int first, int count) override;
    void rows_removed(int first, int count) override;
    void order_changed() override;
    void table_reset() override;

    MainWindow* main_;
    app::AppState& app_;
    PoiView* view_;
    StatusBar* status_;
    std::filesystem::path settings_file_;
    std::unique_ptr<tools::CheckScan> scan_;
    bool first_scan_ = true;
    bool running_ = true;
    bool registered_ = false;
    tools::CheckPhase shown_phase_ = tools::CheckPhase::EmptyCoordinates;
    std::uint32_t head_id_ = 0;  // the head of a near-distance group (0: none)
    int sort_column_ = -1;
    bool sort_ascending_ = true;
    bool filling_ = false;  // the list is being filled or reordered: no table sync
    bool bulk_delete_ = false;  // delete_rows tells the scan once, at its end

    QTreeWidget* list_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* delete_all_ = nullptr;
    QPushButton* go_to_ = nullptr;
    QPushButton* continue_ = nullptr;
    QPushButton* cancel_ = nullptr;
    std::unordered_map<std::uint32_t, QTreeWidgetItem*> items_;
};

// Closes the check-results window as Cancel does, when it is open (before a
// new document is started or a file is opened).
void close_check_window(ToolContext& context);

}  // namespace orv::gui
