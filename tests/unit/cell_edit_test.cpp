// In-place editing: typing filters, pickers, the commit rules and their
// messages, new rows, Esc and Tab.
#include "table/cell_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/edit_commands.h"

using namespace orv;
using namespace orv::table;

namespace {

// Coordinates are integer units of 1e-5 degree, as the expected texts show: 12151000 is displayed
// as "121.51000".
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// Clears first because some tests reload the same Document with another list. Rows go in through
// the bulk path, and the kind is set after finish_bulk.
void load(Document& d, std::vector<PoiFields> rows, TableKind kind = TableKind::Ordinary) {
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
    d.table().set_kind(kind);
}

// Row 0 is the only row with a phone and memo. Row 1 ("Shop") is the target of most commit cases,
// so the texts kept by refused cases ("121.51000", "25.04000", "Shop", "") come from it.
std::vector<PoiFields> sample() {
    return {poi(u"Home", 12150000, 2503000, u"02 1234", u"memo"), poi(u"Shop", 12151000, 2504000),
            poi(u"Park", 12000000, 2400000)};
}

// Whole observable state of a document: every row's fields plus the modified flag. The defaulted
// == lets refused commits and undo/redo be checked as "exactly as before".
struct Snap {
    std::vector<PoiFields> rows;
    bool modified;
    bool operator==(const Snap&) const = default;
};
Snap snap(const Document& d) {
    // Starts from the document's modified flag, then copies the fields of each row in table order.
    Snap s{{}, d.modified()};
    for (const PoiRow& r : d.table().rows()) s.rows.push_back(r.fields);
    return s;
}

// The texts in these tests are the Traditional Chinese ones.
class CellEdit : public ::testing::Test {
  protected:
    // Picker items, fixed names and new-row names are compared against the Traditional Chinese
    // strings. TearDown restores English so the language does not leak into other tests in the
    // binary.
    void SetUp() override { strings::set_language(strings::Language::ZhTW); }
    void TearDown() override { strings::set_language(strings::Language::En); }
};

}  // namespace

// Each case is one typed character offered to the editor's key filter for one column. Control
// characters such as backspace, Ctrl+V and Ctrl+Z pass so editing keys keep working, while Tab is
// refused.
TEST(CellEditFilter, TypedCharactersPerColumn) {
    struct Case {
        int column;
        char16_t c;
        bool accepted;
    };
    const Case cases[] = {
        // Longitude: its own hemisphere letters in either case, marks, signs.
        {kColLongitude, u'5', true},
        {kColLongitude, u'E', true},
        {kColLongitude, u'w', true},
        {kColLongitude, u'N', false},
        {kColLongitude, u's', false},
        {kColLongitude, u'\u00B0', true},
        {kColLongitude, u'\'', true},
        {kColLongitude, u'"', true},
        {kColLongitude, u' ', true},
        {kColLongitude, u'.', true},
        {kColLongitude, u'-', true},
        {kColLongitude, u',', false},
        {kColLongitude, u'x', false},
        {kColLongitude, u'\uFF11', false},  // full-width digit
        {kColLongitude, u'\u2032', false},  // other marks arrive only by pasting
        {kColLongitude, u'\b', true},
        {kColLongitude, u'\x16', true},  // Ctrl+V
        {kColLongitude, u'\t', false},
        {kColLatitude, u'n', true},
        {kColLatitude, u'S', true},
        {kColLatitude, u'E', false},
        // Phone.
        {kColPhone, u'#', true},
        {kColPhone, u'*', true},
        {kColPhone, u'+', true},
        {kColPhone, u' ', true},
        {kColPhone, u'9', true},
        {kColPhone, u'(', false},
        {kColPhone, u'.', false},
        {kColPhone, u'a', false},
        {kColPhone, u'\x1A', true},  // Ctrl+Z
        // Name refuses the two separator characters of the device formats.
        {kColName, u'>', false},
        {kColName, u'|', false},
        {kColName, u'a', true},
        {kColName, u'\u4E2D', true},
        // Memo takes everything.
        {kColMemo, u'>', true},
        {kColMemo, u'|', true},
    };
    // On failure, prints the column and the character's code point in hex.
    for (const Case& c : cases) {
        EXPECT_EQ(accepts_typed(c.column, c.c), c.accepted)
            << "column " << c.column << ", char U+" << std::hex << static_cast<int>(c.c);
    }
}

// picker_for gives a picker only for SpeedCamera phone/memo and Phonebook memo. Every other kind
// and column combination is typed text.
TEST_F(CellEdit, PickersOfTheSpecialLists) {
    EXPECT_EQ(picker_for(TableKind::SpeedCamera, kColPhone), Picker::SpeedLimit);
    EXPECT_EQ(picker_for(TableKind::SpeedCamera, kColMemo), Picker::CameraKind);
    EXPECT_EQ(picker_for(TableKind::Phonebook, kColMemo), Picker::PhoneType);
    EXPECT_EQ(picker_for(TableKind::Phonebook, kColPhone), Picker::None);
    EXPECT_EQ(picker_for(TableKind::Ordinary, kColMemo), Picker::None);

    // The 14 speed limits run from "0" to "140" with "80" at index 7. A text not in the list, such
    // as "65" or an empty one, maps to the default index (the one holding "60").
    const auto limits = picker_items(Picker::SpeedLimit);
    ASSERT_EQ(limits.size(), 14u);
    EXPECT_EQ(limits.front(), u"0");
    EXPECT_EQ(limits[1], u"20");
    EXPECT_EQ(limits.back(), u"140");
    EXPECT_EQ(limits[static_cast<std::size_t>(picker_default(Picker::SpeedLimit))], u"60");
    EXPECT_EQ(picker_index(Picker::SpeedLimit, u"80"), 7);
    EXPECT_EQ(picker_index(Picker::SpeedLimit, u"65"), picker_default(Picker::SpeedLimit));
    EXPECT_EQ(picker_index(Picker::SpeedLimit, u""), picker_default(Picker::SpeedLimit));

    // The camera kinds and phone types are localized lists. The PhoneType list is compared whole,
    // so its order matters.
    const auto kinds = picker_items(Picker::CameraKind);
    ASSERT_EQ(kinds.size(), 12u);
    EXPECT_EQ(kinds.front(), u"固定式");
    EXPECT_EQ(kinds.back(), u"無閘門平交道");
    EXPECT_EQ(picker_index(Picker::CameraKind, u"流動式"), 1);
    const auto types = picker_items(Picker::PhoneType);
    EXPECT_EQ(types, (std::vector<std::u16string>{u"一般", u"手機", u"職場", u"住家"}));
    EXPECT_EQ(picker_index(Picker::PhoneType, u"住家"), 3);

    // A picker column uses the picker's prompt and any other column uses its own. A speed camera's
    // name keeps the plain name prompt even though its name is fixed.
    EXPECT_EQ(prompt_id(TableKind::SpeedCamera, kColPhone), str::kPromptSpeedLimit);
    EXPECT_EQ(prompt_id(TableKind::SpeedCamera, kColMemo), str::kPromptCameraKind);
    EXPECT_EQ(prompt_id(TableKind::Phonebook, kColMemo), str::kPromptPhoneType);
    EXPECT_EQ(prompt_id(TableKind::Ordinary, kColLatitude), str::kPromptLatitude);
    EXPECT_EQ(prompt_id(TableKind::SpeedCamera, kColName), str::kPromptName);
}

// LocalTime is read as month, day, hour (0-23), minute, second. Month, day and hour are unpadded,
// while minutes and seconds take two digits. The clock is 12-hour: {12,5,15,7,9} gives "12/5 PM
// 3:07:09", hour 0 gives "AM 12", hour 12 gives "PM 12" and 11:59:59 is still AM. Speed cameras
// get the fixed name with no time.
TEST_F(CellEdit, NewRowNamesCarryTheLocalTime) {
    struct Case {
        TableKind kind;
        LocalTime t;
        std::u16string name;
    };
    const Case cases[] = {
        {TableKind::Ordinary, {12, 5, 15, 7, 9}, u"新景點 12/5 PM 3:07:09"},
        {TableKind::Ordinary, {1, 31, 0, 0, 0}, u"新景點 1/31 AM 12:00:00"},
        {TableKind::Ordinary, {6, 1, 12, 30, 5}, u"新景點 6/1 PM 12:30:05"},
        {TableKind::Ordinary, {6, 1, 11, 59, 59}, u"新景點 6/1 AM 11:59:59"},
        {TableKind::Phonebook, {3, 4, 23, 5, 6}, u"新記錄 3/4 PM 11:05:06"},
        {TableKind::SpeedCamera, {3, 4, 23, 5, 6}, u"測速照相"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(new_row_name(c.kind, c.t), c.name);
    }
}

// Tab follows the order the columns are shown in, not their index. It skips the distance column
// and any column the table kind lacks, and wraps from the last editable column to the first and
// back.
TEST(CellEditColumns, TabMovesInDisplayOrderOverEditableColumns) {
    struct Case {
        TableKind kind;
        bool favourites;
        bool lng_first;
        int from;
        bool backwards;
        int to;
    };
    const Case cases[] = {
        // Latitude is shown before longitude unless "Lng First".
        {TableKind::Ordinary, false, false, kColName, false, kColLatitude},
        {TableKind::Ordinary, false, false, kColLatitude, false, kColLongitude},
        {TableKind::Ordinary, false, false, kColLongitude, false, kColPhone},
        {TableKind::Ordinary, false, true, kColName, false, kColLongitude},
        // Cyclic, over the distance column.
        {TableKind::Ordinary, false, false, kColMemo, false, kColName},
        {TableKind::Ordinary, false, false, kColName, true, kColMemo},
        {TableKind::Ordinary, false, true, kColLatitude, true, kColLongitude},
        // A favourites list has no memo; a phonebook no coordinates.
        {TableKind::Ordinary, true, false, kColPhone, false, kColName},
        {TableKind::Ordinary, true, false, kColMemo, false, kColName},
        {TableKind::Ordinary, true, false, kColName, true, kColPhone},
        {TableKind::Phonebook, false, false, kColName, false, kColPhone},
        {TableKind::Phonebook, false, true, kColPhone, true, kColName},
        {TableKind::Phonebook, false, false, kColMemo, false, kColName},
    };
    // An empty PoiTable is enough here: the order depends only on kind, the favourites flag and
    // lng_first.
    for (const Case& c : cases) {
        PoiTable t;
        t.set_kind(c.kind);
        t.set_favourites(c.favourites);
        EXPECT_EQ(next_edit_column(t, c.lng_first, c.from, c.backwards), c.to)
            << "from " << c.from << (c.backwards ? " back" : "") << ", kind "
            << static_cast<int>(c.kind) << (c.favourites ? " favourites" : "");
    }
}

// A request for a column that cannot be edited (distance, -1, memo of a favourites list, latitude
// of a phonebook) falls back to the name column. editor_limit caps input at 255 for name and memo,
// 23 for coordinates and 18 for phone.
TEST(CellEditColumns, EditRequestsLandOnEditableColumns) {
    PoiTable t;
    EXPECT_EQ(edit_column(t, kColDistance), kColName);  // F2 after sorting by distance
    EXPECT_EQ(editor_limit(edit_column(t, kColDistance)), 255);
    EXPECT_EQ(edit_column(t, -1), kColName);
    EXPECT_EQ(edit_column(t, kColMemo), kColMemo);
    t.set_favourites(true);
    EXPECT_EQ(edit_column(t, kColMemo), kColName);
    t.set_kind(TableKind::Phonebook);
    EXPECT_EQ(edit_column(t, kColLatitude), kColName);
    EXPECT_EQ(editor_limit(kColLongitude), 23);
    EXPECT_EQ(editor_limit(kColPhone), 18);
    EXPECT_EQ(editor_limit(kColMemo), 255);
}

// Each case commits one text to one cell of a fresh sample document. It then checks the status,
// the message id (0 when none) and the cell text read back in decimal notation. The refused-case
// texts show the old value stayed.
TEST_F(CellEdit, CommitRulesAndMessages) {
    struct Case {
        const char* what;
        TableKind kind;
        bool pinned;
        int row;
        int column;
        std::u16string text;
        CommitStatus status;
        int message;
        std::u16string stored;  // the cell's text afterwards (decimal notation)
    };
    // 300 characters is over the 255 name limit. The "name cut to 255" case expects truncation,
    // not a refusal.
    const std::u16string long_name(300, u'x');
    // Notable cases: " 121 30 " is degrees and minutes, 30' = 0.5 degree, so it becomes 121.50000.
    // A blank coordinate clears the cell except on the pinned row. Trimming removes U+3000 and
    // U+200E too. A speed camera's name is replaced by the fixed name unless the row is pinned,
    // and the pinned row still refuses an empty one.
    const Case cases[] = {
        {"longitude with a latitude letter", TableKind::Ordinary, false, 1, kColLongitude, u"25N",
         CommitStatus::Refused, str::kMsgBadLongitude, u"121.51000"},
        {"latitude with a longitude letter", TableKind::Ordinary, false, 1, kColLatitude, u"121E",
         CommitStatus::Refused, str::kMsgBadLatitude, u"25.04000"},
        {"latitude out of range", TableKind::Ordinary, false, 1, kColLatitude, u"90.00001",
         CommitStatus::Refused, str::kMsgBadLatitude, u"25.04000"},
        {"longitude in degrees and minutes", TableKind::Ordinary, false, 1, kColLongitude,
         u" 121 30 ", CommitStatus::Applied, 0, u"121.50000"},
        {"empty coordinate", TableKind::Ordinary, false, 1, kColLatitude, u"  ",
         CommitStatus::Applied, 0, u""},
        {"empty coordinate of the pinned row", TableKind::Ordinary, true, 0, kColLongitude, u"",
         CommitStatus::Refused, str::kMsgBasePointCoordinateEmpty, u"121.50000"},
        {"empty name", TableKind::Ordinary, false, 1, kColName, u" \u3000 ", CommitStatus::Refused,
         str::kMsgNameEmpty, u"Shop"},
        {"name with >", TableKind::Ordinary, false, 1, kColName, u"a>b", CommitStatus::Refused,
         str::kMsgNameBadChars, u"Shop"},
        {"name with |", TableKind::Phonebook, false, 1, kColName, u"a|b", CommitStatus::Refused,
         str::kMsgNameBadChars, u"Shop"},
        {"name trimmed", TableKind::Ordinary, false, 1, kColName, u"  Store\u200E ",
         CommitStatus::Applied, 0, u"Store"},
        {"name cut to 255", TableKind::Ordinary, false, 1, kColName, long_name,
         CommitStatus::Applied, 0, std::u16string(255, u'x')},
        {"speed camera name is fixed", TableKind::SpeedCamera, false, 1, kColName, u"Anything",
         CommitStatus::Applied, 0, u"測速照相"},
        {"speed camera name is fixed even when empty", TableKind::SpeedCamera, false, 1, kColName,
         u"", CommitStatus::Applied, 0, u"測速照相"},
        {"pinned speed camera row keeps its name", TableKind::SpeedCamera, true, 0, kColName,
         u"My home", CommitStatus::Applied, 0, u"My home"},
        {"pinned speed camera row needs a name", TableKind::SpeedCamera, true, 0, kColName, u"",
         CommitStatus::Refused, str::kMsgNameEmpty, u"Home"},
        {"phone", TableKind::Ordinary, false, 1, kColPhone, u"02 2882-5252 # 7",
         CommitStatus::Applied, 0, u"02 2882-5252 # 7"},
        {"phone with a slash", TableKind::Ordinary, false, 1, kColPhone, u"02/2882",
         CommitStatus::Refused, str::kMsgBadPhone, u""},
        {"speed limit from the picker", TableKind::SpeedCamera, false, 1, kColPhone, u"80",
         CommitStatus::Applied, 0, u"80"},
        {"memo as typed", TableKind::Ordinary, false, 1, kColMemo, u"a > b | c",
         CommitStatus::Applied, 0, u"a > b | c"},
        {"camera kind from the picker", TableKind::SpeedCamera, false, 1, kColMemo, u"流動式",
         CommitStatus::Applied, 0, u"流動式"},
        {"phone type from the picker", TableKind::Phonebook, false, 1, kColMemo, u"手機",
         CommitStatus::Applied, 0, u"手機"},
    };
    // Fresh Document per case so no commit sees an earlier case's change or undo step. All pinned
    // cases edit row 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d, sample(), c.kind);
        if (c.pinned) d.table().set_pinned(true);
        const Snap before = snap(d);
        const CommitResult r = commit(d, c.row, c.column, c.text, EditOptions{});
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(d.table().cell_text(c.row, c.column, Notation{}), c.stored);
        // A refusal must leave rows and modified flag identical and push no undo step.
        if (c.status == CommitStatus::Refused) {
            EXPECT_EQ(snap(d), before);
            EXPECT_FALSE(d.can_undo());
        } else {
            // The only applied pinned case may leave modified unset, so for it only the undo step
            // is required.
            EXPECT_TRUE(d.modified() || c.pinned);
            EXPECT_TRUE(d.can_undo());
        }
    }
}

// Commit compares the parsed value, not the typed text. "E 121.5" equals the stored 12150000,
// "25.03" equals 2503000, and " Home " trims to "Home". Unchanged counts as accepted() but neither
// marks the document nor adds an undo step.
TEST_F(CellEdit, UnchangedCommitIsNoStepAndNoModification) {
    Document d;
    load(d, sample());
    // The same value in another notation is no change.
    for (auto [column, text] : {std::pair{kColLongitude, u"E 121.5"},
                                {kColLatitude, u"25.03"},
                                {kColName, u" Home "},
                                {kColPhone, u"02 1234"}}) {
        const CommitResult r = commit(d, 0, column, text, EditOptions{});
        EXPECT_EQ(r.status, CommitStatus::Unchanged) << column;
        EXPECT_TRUE(r.accepted());
    }
    EXPECT_FALSE(d.modified());
    EXPECT_FALSE(d.can_undo());
}

TEST_F(CellEdit, DuplicateNameAsksAndOkAccepts) {
    Document d;
    load(d, sample());
    // The second EditOptions field turns on the duplicate-name check ("Check Name").
    EditOptions check{Notation{}, true};
    // NeedsConfirm is not accepted(): the name stays "Shop" and no step is recorded until commit
    // is repeated.
    CommitResult r = commit(d, 1, kColName, u"Home", check);
    EXPECT_EQ(r.status, CommitStatus::NeedsConfirm);
    EXPECT_EQ(r.message, str::kMsgNameExists);
    EXPECT_FALSE(r.accepted());
    EXPECT_EQ(d.table().row(1).name(), u"Shop");
    EXPECT_FALSE(d.can_undo());
    // Case matters; the row's own name is no duplicate.
    EXPECT_EQ(commit(d, 1, kColName, u"home", check).status, CommitStatus::Applied);
    EXPECT_EQ(commit(d, 0, kColName, u"Home", check).status, CommitStatus::Unchanged);
    // OK: commit again accepting the duplicate.
    r = commit(d, 1, kColName, u"Home", check, true);
    EXPECT_EQ(r.status, CommitStatus::Applied);
    EXPECT_EQ(d.table().row(1).name(), u"Home");
    // Without "Check Name" nobody asks.
    EXPECT_EQ(commit(d, 2, kColName, u"Home", EditOptions{}).status, CommitStatus::Applied);
}

// For each kind of cell, undo must restore the exact earlier snapshot, including a modified flag
// that was already set, and redo must reproduce the committed one. The distance column is shown
// with row 0 as base point while its coordinates and memo are edited.
TEST_F(CellEdit, CommitsAreUndoable) {
    struct Case {
        const char* what;
        int row, column;
        std::u16string text;
    };
    const Case cases[] = {{"name", 1, kColName, u"Renamed"},
                          {"longitude", 2, kColLongitude, u"W 73.5"},
                          {"clear latitude", 0, kColLatitude, u""},
                          {"phone", 2, kColPhone, u"+886 2"},
                          {"memo", 0, kColMemo, u""}};
    for (const Case& c : cases) {
        for (bool modified_before : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (modified_before ? " (modified)" : ""));
            Document d;
            load(d, sample());
            d.table().set_show_distance(true);
            d.table().set_base_point(0);
            d.set_modified(modified_before);
            const Snap before = snap(d);
            ASSERT_EQ(commit(d, c.row, c.column, c.text, EditOptions{}).status,
                      CommitStatus::Applied);
            const Snap after = snap(d);
            ASSERT_NE(after, before);
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(snap(d), before);
            ASSERT_TRUE(d.redo());
            EXPECT_EQ(snap(d), after);
        }
    }
}

TEST_F(CellEdit, BeginEditGivesTextPickerAndPrompt) {
    Document d;
    load(d, sample());
    d.table().select(0, true);
    d.table().select(2, true);
    // Notation{true, true} is degrees-minutes-seconds with a compass letter, so 12150000 is shown
    // as E 121° 30' 00.00".
    const EditorSetup s = begin_edit(d, 0, kColLongitude, Notation{true, true}, LocalTime{});
    EXPECT_EQ(d.table().selected_count(), 0);  // editing deselects the rows
    EXPECT_EQ(s.column, kColLongitude);
    EXPECT_EQ(s.limit, 23);
    EXPECT_EQ(s.picker, Picker::None);
    EXPECT_EQ(s.text, u"E 121° 30' 00.00\"");
    EXPECT_EQ(s.prompt, str::kPromptLongitude);
    // Committing selects the row again.
    EXPECT_EQ(commit(d, 0, kColLongitude, s.text, EditOptions{Notation{true, true}}).status,
              CommitStatus::Unchanged);
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{0});

    // Reloads a one-row speed camera list. Its memo "流動式" makes the camera-kind picker preselect
    // index 1.
    load(d, {poi(u"測速照相", 1, 1, u"80", u"流動式")}, TableKind::SpeedCamera);
    const EditorSetup p = begin_edit(d, 0, kColMemo, Notation{}, LocalTime{});
    EXPECT_EQ(p.picker, Picker::CameraKind);
    EXPECT_EQ(p.items.size(), 12u);
    EXPECT_EQ(p.selected, 1);
    // A begin_edit on the distance column opens the name column instead.
    const EditorSetup q = begin_edit(d, 0, kColDistance, Notation{}, LocalTime{});
    EXPECT_EQ(q.column, kColName);
    EXPECT_EQ(q.text, u"測速照相");  // an existing row keeps its text
}

TEST_F(CellEdit, NewRowNamedBecomesOneStepEscRemovesIt) {
    const LocalTime now{12, 5, 15, 7, 9};
    Document d;
    load(d, sample());

    // Esc on the unnamed row: gone, nothing to undo, not modified.
    int r = add_row(d);
    ASSERT_EQ(r, 3);
    EXPECT_TRUE(is_unnamed_new_row(d, r));
    EditorSetup s = begin_edit(d, r, kColName, Notation{}, now);
    EXPECT_EQ(s.text, u"新景點 12/5 PM 3:07:09");
    // Esc on the pending row removes it without an undo step or modification, and selects the row
    // that is now last.
    cancel(d, r);
    EXPECT_EQ(d.table().size(), 3);
    EXPECT_FALSE(d.can_undo());
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{2});  // the row now last

    // Esc on an existing row keeps its text.
    s = begin_edit(d, 1, kColName, Notation{}, now);
    cancel(d, 1);
    EXPECT_EQ(d.table().row(1).name(), u"Shop");

    // Naming the row makes the insert one step; undo removes the row.
    d.table().select_only(1);
    r = insert_row(d);
    ASSERT_EQ(r, 1);
    s = begin_edit(d, r, kColName, Notation{}, now);
    // Naming the row makes the insertion and the name one undo step. One undo removes the row and
    // clears both modified and can_undo, and redo brings back the named row.
    const CommitResult c = commit(d, r, kColName, s.text, EditOptions{});
    EXPECT_EQ(c.status, CommitStatus::Applied);
    EXPECT_EQ(d.table().row(1).name(), u"新景點 12/5 PM 3:07:09");
    EXPECT_TRUE(d.modified());
    EXPECT_FALSE(is_unnamed_new_row(d, r));
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().size(), 3);
    EXPECT_FALSE(d.modified());
    EXPECT_FALSE(d.can_undo());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.table().row(1).name(), u"新景點 12/5 PM 3:07:09");
}

TEST_F(CellEdit, RefusedNameKeepsTheNewRowPending) {
    Document d;
    load(d, sample());
    const int r = add_row(d);
    begin_edit(d, r, kColName, Notation{}, LocalTime{});
    // An empty name is refused, but the row stays pending, so Esc still removes it and leaves
    // exactly the sample rows.
    EXPECT_EQ(commit(d, r, kColName, u"", EditOptions{}).message, str::kMsgNameEmpty);
    EXPECT_TRUE(is_unnamed_new_row(d, r));
    cancel(d, r);
    EXPECT_EQ(snap(d).rows, sample());
    EXPECT_FALSE(d.can_undo());
}

TEST_F(CellEdit, SpecialListRowsStartWithTheirDefaults) {
    Document d;
    load(d, sample(), TableKind::SpeedCamera);
    // New speed camera rows start with the picker defaults, phone "60" and memo "固定式", and propose
    // the fixed name. Cancelling leaves the document unmodified.
    int r = add_row(d);
    EXPECT_EQ(d.table().row(r).phone(), u"60");
    EXPECT_EQ(d.table().row(r).memo(), u"固定式");
    EditorSetup s = begin_edit(d, r, kColName, Notation{}, LocalTime{});
    EXPECT_EQ(s.text, u"測速照相");
    cancel(d, r);
    EXPECT_FALSE(d.modified());
    EXPECT_EQ(d.table().size(), 3);

    load(d, sample(), TableKind::Phonebook);
    // A phonebook row starts with phone type "一般" and an empty phone. {1,2,3,4,5} gives "新記錄 1/2
    // AM 3:04:05".
    r = add_row(d);
    EXPECT_EQ(d.table().row(r).memo(), u"一般");
    EXPECT_EQ(d.table().row(r).phone(), u"");
    s = begin_edit(d, r, kColName, Notation{}, LocalTime{1, 2, 3, 4, 5});
    EXPECT_EQ(s.text, u"新記錄 1/2 AM 3:04:05");
    ASSERT_EQ(commit(d, r, kColName, s.text, EditOptions{}).status, CommitStatus::Applied);
    // Undo and redo bring the row back with its default phone type.
    ASSERT_TRUE(d.undo());
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(d.table().row(r).memo(), u"一般");
}
