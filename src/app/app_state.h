// The headless state of the running program: settings, the open document and
// its file state, and the dispatch of command ids to the code that carries
// them out. The desktop program and the tests drive the program through this.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "app/settings.h"
#include "formats/codec.h"
#include "base/file_ui.h"
#include "base/strings.h"
#include "table/cell_edit.h"
#include "table/document.h"
#include "tools/find_replace.h"

namespace orv::table {
class ClipboardPort;
}

namespace orv::app {

// What the file layer knows about the open document.
struct FileState {
    std::string path;        // empty: untitled
    formats::Format format;  // the codec that reads and writes it (OV2 at first)
    bool coded_records = false;
    std::optional<formats::FileStamp> stamp;
    // The title of a document without a file: a POI set opened from the
    // navigation device, or the favourites read from a device's drive;
    // empty: "Untitled".
    std::string name;
};

// The answers the program asks of its user, beyond those of file operations.
enum class UnsavedChoice { Save, Discard, Cancel };
class Ui : public base::FileUi {
  public:
    // Unsaved work: with nothing worth saving (an empty table) the question
    // is only whether to discard (Discard or Cancel); otherwise whether to
    // save first.
    virtual UnsavedChoice ask_unsaved(bool nothing_to_save, const std::string& display_title) {
        (void)nothing_to_save, (void)display_title;
        return UnsavedChoice::Discard;
    }
    // Save As, for a document that Save cannot write where it came from (it
    // has no file yet, or its format has no writer): asks for a file and a
    // format and saves there (AppState::save_as). True when it was saved;
    // false when the user cancelled or the save failed.
    virtual bool choose_path_and_save_as() { return false; }
    // A long operation the window did not start itself begins (true) or ends
    // (false): the save run from the unsaved-work question.
    virtual void busy(bool on) { (void)on; }
};

// What Save (command 1005) did.
enum class SaveOutcome { Saved, NeedsSaveAs, Failed };

struct CommandState {
    bool enabled = false;
    bool checked = false;
};

// What the core cannot find out by itself about the program's surroundings;
// the desktop program keeps these current, the command states read them.
struct HostState {
    bool device_present = false;     // a network device answers
    bool device_can_dump = false;    // its kind allows screen dumps
    bool tomtom_home = false;        // the device maker's desktop service is installed
    bool google_earth = false;       // Google Earth is available
    bool map_page = false;           // the map page's file name is set
    bool sibling_window = false;     // a window of the sibling route editor exists
    bool check_window_open = false;  // the check-results window is open
    bool find_text = false;          // the find text is not empty
};

// The POI check's options as last confirmed in its dialog: kept while the
// program runs, never saved.
struct CheckChoices {
    std::int64_t distance = 50;  // the typed value
    bool large_unit = false;     // km or mi; else m or ft
    bool similar_names = true;
    bool near_distances = true;
    bool empty_coordinates = true;
};

// A cell to open the editor on, asked for by add, insert and edit.
struct EditRequest {
    int row = 0;
    int column = 0;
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
    // Whether a command is available now, and whether its menu item is checked
    // (command_table.h has the rules).
    CommandState command_state(int command_id) const;

    // ---- editing ----
    // The clipboard the edit commands use (the desktop program's, or a test's);
    // without one, copy and cut report the clipboard busy and paste is off.
    void set_clipboard(table::ClipboardPort* clipboard) { clipboard_ = clipboard; }
    table::ClipboardPort* clipboard() const { return clipboard_; }
    // Add (1016), insert (1017) and edit (1019) leave the cell to open the
    // editor on; the desktop program takes it after execute().
    std::optional<EditRequest> take_edit_request() {
        std::optional<EditRequest> r = edit_request_;
        edit_request_.reset();
        return r;
    }
    // How cell commits write and check values under the current settings.
    table::EditOptions edit_options() const;
    HostState host;
    CheckChoices check_choices;

    // ---- find and replace ----
    // The texts and flags of the find and replace dialogs, kept while the
    // program runs (never saved). Setting them keeps host.find_text, which
    // enables find next and replace match, true exactly while the find text
    // is not empty.
    const tools::FindState& find_state() const { return find_; }
    void set_find_state(tools::FindState state) {
        find_ = std::move(state);
        host.find_text = !find_.find_text.empty();
    }

    // The interface language (the process-wide string table) and the order
    // the table's texts sort in follow `lang`. The state takes the string
    // table's language when it is made.
    void set_language(strings::Language lang);

    // Copies the document's display state into the settings (before writing
    // them at exit).
    void sync_settings();

    // ---- files ----
    void set_ui(Ui* ui) { ui_ = ui ? ui : &default_ui_; }
    Ui& ui() { return *ui_; }
    // The display title of a path: its name without folder and extension,
    // device names decoded.
    static std::string display_name(const std::string& path);
    // Asks to keep unsaved work; true when the caller may go on: the work was
    // saved (through Save As when Save cannot write it), or the user chose to
    // discard it.
    bool ask_keep_unsaved();
    // The central load/save routine: reads into or writes from the document.
    // Returns success; messages went to the Ui.
    bool load_save(formats::Mode mode, const std::string& path, formats::Format format);
    // The file commands after their dialogs: the chosen path and the format
    // of the chosen filter entry (formats::format_from_open_position(),
    // formats::format_from_save_position()).
    bool open_file(const std::string& path, formats::Format format);
    bool import_file(const std::string& path, formats::Format format);
    bool save_as(const std::string& path, formats::Format chosen);
    bool export_file(const std::string& path, formats::Format chosen);
    SaveOutcome save();
    // Open a file named on the command line, dropped or chosen from the recent
    // list: the format from the extension.
    bool open_by_name(const std::string& path);
    // Open Favorites: reads a device's favourites file (with home and
    // recent destinations when asked) as a new document named "Favorites"
    // that has no file of its own and is saved as OV2.
    bool open_favourites(const std::string& path, bool include_home_recent);
    // Rows the last write left out because the format cannot carry them.
    std::uint64_t last_left_out() const { return last_left_out_; }
    bool auto_save_running = false;

    // Refresh flags that the view consumes.
    bool title_refresh = true;
    bool status_reset = false;

    // How files are written and read with the current settings.
    formats::FormatOptions format_options() const;

  private:
    // What a command group made of a command id: run it, refused it (the
    // command did nothing), or left it to another group.
    enum class Ran { Done, Refused, NotMine };
    Ran run_view_command(int id);
    Ran run_edit_command(int id);
    void new_document();
    void toggle_notation(Flag f);
    void undo_or_redo(bool undo);
    void add_recent(const std::string& path);
    bool write_document(formats::Mode mode, const std::string& path, formats::Format format);
    bool read_document(formats::Mode mode, const std::string& path, formats::Format format);

    Ui default_ui_;
    Ui* ui_ = &default_ui_;
    std::uint64_t last_left_out_ = 0;
    std::string written_path_;  // where the last write went (device names may differ)
    bool favourites_home_recent_ = false;  // the favourites being read include home and recent

    Settings settings_;
    table::Document doc_;
    FileState file_;
    table::ClipboardPort* clipboard_ = nullptr;
    std::optional<EditRequest> edit_request_;
    tools::FindState find_;
};

}  // namespace orv::app
