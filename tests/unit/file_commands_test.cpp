// The file commands over the central load/save routine, with scripted answers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "app/app_state.h"
#include "app/commands.h"
#include "base/string_ids.h"
#include "formats/format_registry.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::app;
using base::DuplicateChoice;
using formats::Mode;
using table::PoiFields;
using table::RowText;

namespace {

// Answers from a script and a record of what was asked and shown.
struct ScriptedUi : Ui {
    // Queued answers are used front first; once the queue is empty, ask_duplicate answers Keep.
    std::deque<base::DuplicateChoice> duplicates;
    std::deque<UnsavedChoice> unsaved;
    bool read_only_answer = false;
    std::vector<int> messages;
    std::vector<std::string> message_args;
    std::vector<std::vector<std::string>> all_args;
    // The counters let tests check how many times each question was asked.
    int duplicate_questions = 0, read_only_questions = 0;
    int save_as_calls = 0;
    // Left unset, the dialog counts as cancelled and choose_path_and_save_as returns false.
    std::function<bool()> save_as;  // what the Save As dialog does
    // Each busy call is recorded in order, so one save that shows the window busy gives {true,
    // false}.
    std::vector<bool> busy_calls;

    void busy(bool on) override { busy_calls.push_back(on); }

    bool choose_path_and_save_as() override {
        ++save_as_calls;
        return save_as ? save_as() : false;
    }

    base::DuplicateChoice ask_duplicate(std::u16string_view) override {
        ++duplicate_questions;
        base::DuplicateChoice c = duplicates.empty() ? base::DuplicateChoice::Keep : duplicates.front();
        if (!duplicates.empty()) duplicates.pop_front();
        return c;
    }
    bool ask_read_only_retry(const std::string&) override {
        ++read_only_questions;
        return read_only_answer;
    }
    UnsavedChoice ask_unsaved(bool, const std::string&) override {
        // With no answer queued the unsaved-work question answers Cancel, which stops whatever
        // asked it.
        UnsavedChoice c = unsaved.empty() ? UnsavedChoice::Cancel : unsaved.front();
        if (!unsaved.empty()) unsaved.pop_front();
        return c;
    }
    using orv::base::FileUi::message;
    void message(int id, const std::vector<std::string>& args, bool) override {
        messages.push_back(id);
        // message_args keeps just the first argument, or an empty string, while all_args keeps
        // every argument, one entry per message.
        message_args.push_back(args.empty() ? std::string() : args[0]);
        all_args.push_back(args);
    }
};

PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

void fill(AppState& app, std::vector<PoiFields> rows) {
    // kNew starts a fresh document; after the bulk load the modified flag is forced on so the
    // document has unsaved work, as if typed in.
    app.execute(cmd::kNew);
    for (auto& r : rows) app.table().append_bulk(std::move(r));
    app.table().finish_bulk();
    app.doc().set_modified(true);
}

std::vector<PoiFields> sample() {
    // The sample mixes non-ASCII names, negative longitudes, two rows named Dup and one row whose
    // longitude is kNoCoord, which KML and GPX leave out.
    return {poi(u"Café du Nord", 233000, 4886000, u"+33 1 23", u"open late"),
            poi(u"台北車站", 12151700, 2504780), poi(u"Dup", -7400000, 4070000),
            poi(u"Dup", -7400100, 4070100, u"", u"second"),
            poi(u"No coords", table::kNoCoord, 100)};
}

std::vector<PoiFields> rows_of(const AppState& app) {
    std::vector<PoiFields> out;
    for (const auto& r : app.table().rows()) out.push_back(r.fields);
    return out;
}

}  // namespace

TEST(FileCommands, SaveAsThenOpenEveryWritableFormat) {
    test::TempDir dir;
    struct C {
        const char* file;
        formats::Format chosen;  // the save dialog's entry
        std::size_t rows_back;
    } cases[] = {{"a.ov2", formats::kOv2, 5},      {"b.csv", formats::kCsvUtf8, 5},
                 {"c.asc", formats::kAscUtf16, 5}, {"d.poi", formats::kPoiUtf16, 5},
                 {"e.txt", formats::kTabUtf8, 5},  {"f.kml", formats::kKml, 4},
                 {"g.gpx", formats::kGpx, 4}};
    // Every format is saved from one AppState and opened in another; the KML and GPX cases expect
    // 4 rows back instead of 5 because of the row without a longitude.
    for (const C& c : cases) {
        SCOPED_TRACE(c.file);
        ScriptedUi ui;
        AppState app;
        app.set_ui(&ui);
        fill(app, sample());
        const auto before = rows_of(app);
        ASSERT_TRUE(app.save_as((dir / c.file).string(), c.chosen));
        EXPECT_FALSE(app.dirty());
        EXPECT_EQ(app.file().path, (dir / c.file).string());
        // The title is the file name without folder or extension.
        EXPECT_EQ(app.display_title(), std::filesystem::path(c.file).stem().string());

        AppState back;
        back.set_ui(&ui);
        ASSERT_TRUE(back.open_by_name((dir / c.file).string()));
        EXPECT_FALSE(back.dirty());
        const auto got = rows_of(back);
        ASSERT_EQ(got.size(), c.rows_back);
        // Every row that came back is one of the rows written.
        for (const auto& r : got)
            EXPECT_NE(std::find(before.begin(), before.end(), r), before.end());
        if (c.rows_back < before.size()) {
            // The row without a coordinate was left out and the user was told.
            EXPECT_EQ(app.last_left_out(), 1u);
            // messages and all_args grow together, one entry per message, so the found message's
            // index picks out its arguments.
            const auto it =
                std::find(ui.messages.begin(), ui.messages.end(), str::kMsgLeftOutNoCoordinates);
            ASSERT_NE(it, ui.messages.end());
            // The count and the file name fill the message's two places.
            const auto& args = ui.all_args[it - ui.messages.begin()];
            ASSERT_EQ(args.size(), 2u);
            EXPECT_EQ(args[0], "1");
            EXPECT_EQ(args[1], app.display_name((dir / c.file).string()));
        }
    }
}

TEST(FileCommands, DuplicateDecisionsDuringOpen) {
    test::TempDir dir;
    // The saved names run A, A, B, A, B, so the three later copies are duplicates.
    const std::string path = (dir / "dups.ov2").string();
    {
        AppState app;
        fill(app,
             {poi(u"A", 1, 1), poi(u"A", 2, 2), poi(u"B", 3, 3), poi(u"A", 4, 4), poi(u"B", 5, 5)});
        ASSERT_TRUE(app.save_as(path, formats::kOv2));
    }
    struct C {
        std::deque<base::DuplicateChoice> answers;
        int rows, questions;
        bool dropped_message;
    } cases[] = {
        {{base::DuplicateChoice::KeepAll}, 5, 1, false},
        {{base::DuplicateChoice::DropAll}, 2, 1, true},
        {{base::DuplicateChoice::Drop, base::DuplicateChoice::Keep, base::DuplicateChoice::Drop}, 3, 3, true},
    };
    for (const C& c : cases) {
        ScriptedUi ui;
        ui.duplicates = c.answers;
        AppState app;
        app.set_ui(&ui);
        // CheckName is turned on so Open asks about duplicate names. With answers Drop, Keep, Drop
        // the second A is dropped, the third A kept and the second B dropped, leaving A, B, A: 3
        // rows after 3 questions.
        app.settings().set_flag(Flag::CheckName, true);
        ASSERT_TRUE(app.open_by_name(path));
        EXPECT_EQ(app.table().size(), c.rows);
        EXPECT_EQ(ui.duplicate_questions, c.questions);
        const bool shown = std::find(ui.messages.begin(), ui.messages.end(),
                                     str::kMsgDuplicatesDropped) != ui.messages.end();
        EXPECT_EQ(shown, c.dropped_message);
        // Dropping rows during Open leaves the document modified.
        EXPECT_EQ(app.dirty(), c.dropped_message);
    }
}

TEST(FileCommands, FailedOpenLeavesAnEmptyUntitledDocument) {
    test::TempDir dir;
    // A five-byte file that the ov2 reader reports as corrupt.
    test::write_file(dir / "bad.ov2", std::string("\x02\xFF\x00\x00\x00", 5));
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    // Clearing the modified flag means Open does not ask about unsaved work; ScriptedUi's default
    // Cancel answer would otherwise stop it.
    app.doc().set_modified(false);
    EXPECT_FALSE(app.open_by_name((dir / "bad.ov2").string()));
    EXPECT_TRUE(app.table().empty());
    EXPECT_FALSE(app.dirty());
    EXPECT_TRUE(app.file().path.empty());
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back(), str::kMsgFileCorrupt);
    // The argument is the display name "bad", without folder or extension.
    EXPECT_EQ(ui.message_args.back(), "bad");

    // A missing file gets a different message from a corrupt one.
    EXPECT_FALSE(app.open_by_name((dir / "missing.ov2").string()));
    EXPECT_EQ(ui.messages.back(), str::kMsgCannotOpenFile);
}

TEST(FileCommands, ImportIsOneUndoStepAndSelectsTheNewRows) {
    test::TempDir dir;
    const std::string path = (dir / "more.csv").string();
    // Two CSV rows of longitude, latitude and name.
    test::write_file(path, "1.5,2.5,One\r\n3.5,4.5,Two\r\n");
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, {poi(u"Existing", 0, 0)});
    // The document starts clean with only row 0 selected, so the test can see Import set the
    // modified flag and move the selection to the new rows.
    app.doc().set_modified(false);
    app.table().select_only(0);
    ASSERT_TRUE(app.import_file(path, formats::kCsvAny));
    ASSERT_EQ(app.table().size(), 3);
    EXPECT_FALSE(app.table().row(0).selected);
    EXPECT_TRUE(app.table().row(1).selected && app.table().row(2).selected);
    EXPECT_TRUE(app.dirty());
    EXPECT_TRUE(app.file().path.empty());  // Import keeps the document's name
    // One undo removes both imported rows and clears the modified flag again.
    ASSERT_TRUE(app.execute(cmd::kUndo));
    EXPECT_EQ(app.table().size(), 1);
    EXPECT_FALSE(app.dirty());
    EXPECT_FALSE(app.doc().can_undo());
}

TEST(FileCommands, SaveNeedsSaveAsForUntitledAndGpi) {
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    // An untitled document cannot be saved in place; neither can one held as a GPI file.
    EXPECT_EQ(app.save(), SaveOutcome::NeedsSaveAs);
    app.file().path = "/tmp/x.gpi";
    app.file().format = formats::kGpi;
    EXPECT_EQ(app.save(), SaveOutcome::NeedsSaveAs);
}

TEST(FileCommands, SaveAsGpiWritesOv2AndExportWritesTheSelection) {
    test::TempDir dir;
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    // Save As to a .gpi name writes x.ov2 beside it and records the file as ov2, even though kGpx
    // was the chosen entry.
    ASSERT_TRUE(app.save_as((dir / "x.gpi").string(), formats::kGpx));
    EXPECT_TRUE(std::filesystem::exists(dir / "x.ov2"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x.gpi"));
    EXPECT_EQ(app.file().format, formats::kOv2);

    app.table().select_only(1);
    app.doc().set_modified(true);
    // Export writes only the selected row, row 1: its units 12151700 and 2504780 appear as
    // 121.51700 and 25.04780, on a single line; the document's path and modified flag stay as they
    // were.
    ASSERT_TRUE(app.export_file((dir / "one.csv").string(), formats::kOv2));
    EXPECT_TRUE(app.dirty());  // Export changes nothing
    EXPECT_EQ(app.file().path, (dir / "x.ov2").string());
    const std::string csv = test::read_file(dir / "one.csv");
    EXPECT_NE(csv.find("121.51700,25.04780,"), std::string::npos);
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
}

TEST(FileCommands, ReadOnlyTargetAsksBeforeOverwriting) {
    test::TempDir dir;
    const std::string path = (dir / "ro.ov2").string();
    // The target is made read-only with mode 0444: declining the question leaves "old" in place
    // and shows no message, accepting overwrites it, and the question is asked both times.
    test::write_file(path, "old");
    ::chmod(path.c_str(), 0444);
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    ui.read_only_answer = false;
    EXPECT_FALSE(app.save_as(path, formats::kOv2));
    EXPECT_EQ(test::read_file(path), "old");
    EXPECT_TRUE(ui.messages.empty());  // cancelled quietly
    ui.read_only_answer = true;
    EXPECT_TRUE(app.save_as(path, formats::kOv2));
    EXPECT_EQ(ui.read_only_questions, 2);
    EXPECT_NE(test::read_file(path), "old");
}

// A file named by a relative path (as on the command line, "orvane
// sample.ov2") is kept and listed under its absolute path, so that changing
// the current folder later does not change which file the document and the
// recent list name.
TEST(FileCommands, RelativePathsAreKeptAbsolute) {
    // The current folder is set back before the first ASSERT, since a failed ASSERT returns from
    // the test and would leave later tests in the temporary folder.
    test::TempDir dir;
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The expected absolute path is built after the change of folder, so it names the temporary
    // folder.
    const std::string abs = (std::filesystem::current_path() / "sample.ov2").string();
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    // RecentFile is turned on so both Save As and Open add the file to the recent list.
    app.settings().set_flag(Flag::RecentFile, true);
    fill(app, sample());
    const bool saved = app.save_as("./sample.ov2", formats::kOv2);
    AppState back;
    back.set_ui(&ui);
    back.settings().set_flag(Flag::RecentFile, true);
    const bool opened = back.open_by_name("sample.ov2");
    std::filesystem::current_path(before);
    ASSERT_TRUE(saved);
    ASSERT_TRUE(opened);
    EXPECT_EQ(app.file().path, abs);
    EXPECT_EQ(back.file().path, abs);
    ASSERT_FALSE(app.settings().recent.empty());
    EXPECT_EQ(app.settings().recent.front(), abs);
    ASSERT_FALSE(back.settings().recent.empty());
    EXPECT_EQ(back.settings().recent.front(), abs);
}

// Save on a document opened through a symbolic link updates the file the
// link names; the link stays a link.
TEST(FileCommands, SaveThroughASymbolicLinkUpdatesTheRealFile) {
    test::TempDir dir;
    const std::string real = (dir / "real.ov2").string();
    const std::string link = (dir / "link.ov2").string();
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    ASSERT_TRUE(app.save_as(real, formats::kOv2));
    // The link's target is relative, so it resolves to real.ov2 in the same folder.
    std::filesystem::create_symlink("real.ov2", link);
    AppState linked;
    linked.set_ui(&ui);
    ASSERT_TRUE(linked.open_by_name(link));
    // The real file's content is kept before the save so the test can show that saving through the
    // link rewrote it.
    const std::string before = test::read_file(real);
    linked.table().append_bulk(poi(u"Added", 100, 200));
    linked.table().finish_bulk();
    linked.doc().set_modified(true);
    ASSERT_EQ(linked.save(), SaveOutcome::Saved);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_NE(test::read_file(real), before);
    EXPECT_NE(test::read_file(real).find("Added"), std::string::npos);
}

TEST(FileCommands, TranslateNameSavesUnderTheDeviceName) {
    test::TempDir dir;
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    // With TranslateName on, Save As writes under a different name: the file under the chosen
    // name, pre-written here, no longer exists afterwards, while the title still shows the chosen
    // name.
    app.settings().set_flag(Flag::TranslateName, true);
    fill(app, sample());
    const std::string chosen = (dir / "中文.ov2").string();
    test::write_file(chosen, "stale copy under the plain name");
    ASSERT_TRUE(app.save_as(chosen, formats::kOv2));
    EXPECT_TRUE(std::filesystem::exists(dir / "}J+O}O9W.ov2"));
    EXPECT_FALSE(std::filesystem::exists(chosen));
    EXPECT_EQ(app.file().path, (dir / "}J+O}O9W.ov2").string());
    EXPECT_EQ(app.display_title(), "中文");
}

TEST(FileCommands, UnsavedWorkPrompt) {
    test::TempDir dir;
    const std::string path = (dir / "k.ov2").string();
    ScriptedUi ui;
    AppState app;
    app.set_ui(&ui);
    fill(app, sample());
    ASSERT_TRUE(app.save_as(path, formats::kOv2));
    // begin_command followed by set_text makes an undoable edit that leaves unsaved work. Cancel
    // stops the Open and keeps the edit; Save writes it first, so the reopened file still has
    // "Edited" and is clean.
    app.doc().begin_command();
    app.doc().set_text(0, table::kColName, u"Edited");
    ui.unsaved = {UnsavedChoice::Cancel};
    EXPECT_FALSE(app.open_by_name(path));
    EXPECT_EQ(app.table().row(0).name(), u"Edited");
    ui.unsaved = {UnsavedChoice::Save};
    EXPECT_TRUE(app.open_by_name(path));
    EXPECT_EQ(app.table().row(0).name(), u"Edited");  // saved, then reopened
    EXPECT_FALSE(app.dirty());
}

namespace {
// Reports Esc from the given check on (0: never).
struct EscUi : ScriptedUi {
    // checks counts every cancel_requested call; from call esc_at on, each answer is true.
    int checks = 0;
    int esc_at = 0;
    bool cancel_requested() override {
        ++checks;
        return esc_at > 0 && checks >= esc_at;
    }
};

// Names are ASCII, so widening each char to char16_t gives the same text; the coordinates differ
// per row while phone and memo repeat.
std::vector<PoiFields> many_rows(int n) {
    std::vector<PoiFields> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::string name = "POI " + std::to_string(i);
        rows.push_back(poi(std::u16string(name.begin(), name.end()), 100000 + i, 5000000 + i,
                           u"02 2882 5252", u"memo"));
    }
    return rows;
}
}  // namespace

// Esc during a long load: the reader stops between records. Import keeps the
// rows read so far as its one undo step; Open ends in an empty untitled
// document, without a message, as a failed open does.
TEST(FileCommands, EscStopsLoadingInEveryWrittenFormat) {
    // 20000 rows give each reader enough records to reach the third Esc check.
    constexpr int kRows = 20000;
    test::TempDir dir;
    struct C {
        const char* file;
        formats::Format chosen;  // the save dialog's entry
        // The written format and the reading format can differ, as with CSV written as UTF-8 and
        // read as any CSV.
        formats::Format read;    // how Import and Open read it
    } cases[] = {{"a.ov2", formats::kOv2, formats::kOv2},
                 {"b.csv", formats::kCsvUtf8, formats::kCsvAny},
                 {"c.txt", formats::kTabUtf8, formats::kTabAny},
                 {"d.txt", formats::kPhonebook, formats::kPhonebook},
                 {"e.kml", formats::kKml, formats::kKml},
                 {"f.gpx", formats::kGpx, formats::kGpx}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = (dir / c.file).string();
        {
            ScriptedUi ui;
            AppState writer;
            writer.set_ui(&ui);
            fill(writer, many_rows(kRows));
            ASSERT_TRUE(writer.save_as(path, c.chosen));
        }
        // Without Esc every row arrives.
        {
            EscUi ui;
            AppState app;
            app.set_ui(&ui);
            ASSERT_TRUE(app.import_file(path, c.read));
            EXPECT_EQ(app.table().size(), kRows);
            EXPECT_GT(ui.checks, 0);
        }
        // Esc at the third check: Import keeps what it read.
        {
            EscUi ui;
            ui.esc_at = 3;
            AppState app;
            app.set_ui(&ui);
            fill(app, {poi(u"Existing", 0, 0)});
            app.doc().set_modified(false);
            EXPECT_FALSE(app.import_file(path, c.read));
            // The reader stops at the first true answer and asks no more, so the count stays 3.
            EXPECT_EQ(ui.checks, 3);  // never asked again once stopped
            // kept counts the imported rows after "Existing"; the first is "POI 0" and the last is
            // "POI kept-1", so rows arrive in file order with none skipped.
            const int kept = app.table().size() - 1;
            EXPECT_GT(kept, 0);
            EXPECT_LT(kept, kRows);
            EXPECT_EQ(app.table().row(1).name(), u"POI 0");
            EXPECT_EQ(
                app.table().row(kept).name(), u"POI " + [&] {
                    const std::string s = std::to_string(kept - 1);
                    return std::u16string(s.begin(), s.end());
                }());
            EXPECT_TRUE(app.dirty());
            EXPECT_TRUE(ui.messages.empty());
            // One undo removes the partial import and clears the modified flag.
            ASSERT_TRUE(app.execute(cmd::kUndo));
            ASSERT_EQ(app.table().size(), 1);
            EXPECT_EQ(app.table().row(0).name(), u"Existing");
            EXPECT_FALSE(app.dirty());
        }
        // Esc during Open: nothing of the file stays under its name.
        {
            EscUi ui;
            ui.esc_at = 3;
            AppState app;
            app.set_ui(&ui);
            // An Open stopped by Esc ends as an empty, untitled, unmodified document, shows no
            // message and adds nothing to the recent list.
            EXPECT_FALSE(app.open_file(path, c.read));
            EXPECT_TRUE(app.table().empty());
            EXPECT_TRUE(app.file().path.empty());
            EXPECT_FALSE(app.dirty());
            EXPECT_TRUE(ui.messages.empty());
            EXPECT_TRUE(app.settings().recent.empty());
        }
    }
}

// Unsaved work: Save writes in place, or through Save As when the document
// has no file; a cancelled Save As keeps the caller from going on.
TEST(FileCommands, KeepUnsavedWorkOutcomes) {
    test::TempDir dir;
    struct C {
        const char* what;
        UnsavedChoice choice;
        bool titled;        // the document has a file of its own
        bool dialog_saves;  // the Save As dialog chooses a file (else cancelled)
        bool goes_on;
        int save_as_calls;
        bool dirty_after;
        std::vector<bool> busy_calls;  // the save the core runs shows the window busy
    } cases[] = {
        {"save an untitled document",
         UnsavedChoice::Save,
         false,
         true,
         true,
         1,
         false,
         {true, false}},
        {"save as cancelled", UnsavedChoice::Save, false, false, false, 1, true, {true, false}},
        {"save a document with a file",
         UnsavedChoice::Save,
         true,
         true,
         true,
         0,
         false,
         {true, false}},
        {"discard", UnsavedChoice::Discard, false, true, true, 0, true, {}},
        {"cancel", UnsavedChoice::Cancel, false, true, false, 0, true, {}},
    };
    int n = 0;
    for (const C& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own file names, so a file written by an earlier case cannot satisfy
        // the exists check.
        const std::string own = (dir / ("own" + std::to_string(n) + ".ov2")).string();
        const std::string chosen = (dir / ("chosen" + std::to_string(n) + ".ov2")).string();
        ++n;
        ScriptedUi ui;
        AppState app;
        app.set_ui(&ui);
        fill(app, sample());
        if (c.titled) {
            ASSERT_TRUE(app.save_as(own, formats::kOv2));
        }
        app.doc().begin_command();
        app.doc().set_text(0, table::kColName, u"Edited");
        ASSERT_TRUE(app.dirty());
        ui.unsaved = {c.choice};
        // The dialog callback saves through the same app, as a real Save As dialog would; when
        // dialog_saves is false it returns false without writing.
        ui.save_as = [&] { return c.dialog_saves && app.save_as(chosen, formats::kOv2); };

        // ask_keep_unsaved returns whether the caller may go on: Save followed by a cancelled Save
        // As, and Cancel, both return false.
        EXPECT_EQ(app.ask_keep_unsaved(), c.goes_on);
        EXPECT_EQ(ui.save_as_calls, c.save_as_calls);
        // Every Save answer, the cancelled Save As included, shows the window busy once; Discard
        // and Cancel never do.
        EXPECT_EQ(ui.busy_calls, c.busy_calls);
        EXPECT_EQ(app.dirty(), c.dirty_after);
        EXPECT_EQ(std::filesystem::exists(chosen), c.save_as_calls == 1 && c.dialog_saves);
        // A clean document must have been saved, so the file is reopened in a fresh AppState to
        // check that the edit was written.
        if (!c.dirty_after) {
            // What was saved is the edited document.
            const std::string saved = c.titled ? own : chosen;
            EXPECT_EQ(app.file().path, saved);
            AppState back;
            ASSERT_TRUE(back.open_file(saved, formats::kOv2));
            EXPECT_EQ(back.table().row(0).name(), u"Edited");
        }
    }
}
