// The headless state of the running program: settings, the open document and
// its file state, and the dispatch of command ids to the code that carries
// them out. The desktop program and the tests drive the program through this.
#pragma once

#include <array>
#include <string>

#include "app/settings.h"
#include "table/document.h"

namespace orv::app {

// What the file layer knows about the open document.
struct FileState {
    std::string path;      // empty: untitled
    int format_index = 1;  // the codec that reads and writes it (1: OV2)
    bool coded_records = false;
};

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

class AppState {
  public:
    explicit AppState(Settings settings = Settings());

    Settings& settings() { return settings_; }
    const Settings& settings() const { return settings_; }
    table::Document& doc() { return doc_; }
    const table::Document& doc() const { return doc_; }
    table::PoiTable& table() { return doc_.table(); }
    const table::PoiTable& table() const { return doc_.table(); }
    FileState& file() { return file_; }
    const FileState& file() const { return file_; }

    // The file's name, or the untitled text.
    std::string display_title() const;
    bool dirty() const { return doc_.modified(); }

    // Display options as the table's text needs them.
    table::Notation notation() const;
    bool metric() const { return settings_.flag(Flag::MetricUnit); }
    bool lng_first() const { return settings_.flag(Flag::LngFirst); }
    // Columns in display order: the distance column first, then name and the
    // two coordinates in the chosen order, phone, memo.
    std::array<int, table::kColumnCount> display_order() const;
    // String id of a column's title for the current list kind.
    int column_title_id(int column) const;
    // A column is hidden (width 0): the coordinates and distance of a
    // phonebook, the distance column while it is off.
    bool column_hidden(int column) const;
    // A cell's text as shown (coordinates in the current notation, distance in
    // the current unit).
    std::u16string cell_text(int row, int column) const;

    // Carries out a command; false when the id is not handled here or the
    // command is disabled now.
    bool execute(int command_id);
    // Whether a command is available now, and whether its menu item is checked.
    CommandState command_state(int command_id) const;

    // Copies the document's display state into the settings (before writing
    // them at exit).
    void sync_settings();

    // Refresh flags that the view consumes.
    bool title_refresh = true;
    bool status_reset = false;

  private:
    void new_document();
    void toggle_notation(Flag f);

    Settings settings_;
    table::Document doc_;
    FileState file_;
};

}  // namespace orv::app
