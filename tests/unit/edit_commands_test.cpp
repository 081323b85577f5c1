// Row commands: add, insert, delete, cut, copy, paste, coordinates and
// selection.
#include "table/edit_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/field_setters.h"

using namespace orv;
using namespace orv::table;
using base::DuplicateChoice;

namespace {

// Coordinates are whole numbers of degrees times 100000, so 12150000 is 121.50000 as the copy test
// shows.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// The kind is set only after the bulk load is finished, and clear() first drops any earlier rows
// and state.
void load(Document& d, std::vector<PoiFields> rows, TableKind kind = TableKind::Ordinary) {
    d.clear();
    for (auto& r : rows) d.table().append_bulk(std::move(r));
    d.table().finish_bulk();
    d.table().set_kind(kind);
}

// Gamma has no longitude and Delta lies west (negative longitude); only Alpha and Delta carry
// phone or memo text.
std::vector<PoiFields> sample() {
    return {poi(u"Alpha", 12150000, 2503000, u"02 1234", u"memo a"),
            poi(u"Beta", 12151000, 2504000), poi(u"Gamma", kNoCoord, 2500000),
            poi(u"Delta", -7300000, 4000000, u"", u"west")};
}

std::vector<std::u16string> names(const Document& d) {
    std::vector<std::u16string> out;
    for (const PoiRow& r : d.table().rows()) out.emplace_back(r.name());
    return out;
}

// Defaulted equality compares rows, the modified and pinned flags and the base index together, so
// undo checks cover the flags as well as the rows.
struct Snap {
    std::vector<PoiFields> rows;
    bool modified, pinned;
    int base;
    bool operator==(const Snap&) const = default;
};
Snap snap(const Document& d) {
    Snap s{{}, d.modified(), d.table().pinned(), d.table().base_index()};
    for (const PoiRow& r : d.table().rows()) s.rows.push_back(r.fields);
    return s;
}

// A pinned base point at row 0, as "Auto BP" inserts it.
void pin_home(Document& d) {
    // Undo recording is off while the pinned row goes in, so pinning leaves no undo step; the drop
    // tests rely on can_undo being false after one undo.
    d.table().set_show_distance(true);
    d.undo_log().set_mode(UndoLog::Mode::Off);
    d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
    d.undo_log().set_mode(UndoLog::Mode::NewStep);
    d.table().set_base_point(0);
}

// Turns a braced list into a vector so ClipRecord literals can be written inline.
std::vector<ClipRecord> records(std::initializer_list<ClipRecord> r) {
    return r;
}

// Records the questions about duplicates and answers from a script.
struct Answers {
    std::vector<base::DuplicateChoice> script;
    std::vector<std::u16string> asked;
    // The answer is picked by question index and falls back to Keep once the script runs out; with
    // the script {Keep, DropAll} the first question gets Keep and the second DropAll.
    DuplicateQuestion fn() {
        return [this](std::u16string_view name) {
            asked.emplace_back(name);
            const std::size_t i = asked.size() - 1;
            return i < script.size() ? script[i] : base::DuplicateChoice::Keep;
        };
    }
};

}  // namespace

TEST(EditCommands, AddAndInsertPositions) {
    Document d;
    load(d, sample());
    // With four rows, add_row puts the new row at index 4; cancel_new_row removes it again.
    EXPECT_EQ(add_row(d), 4);
    d.cancel_new_row(4);
    // Insert needs exactly one selected row and goes before it.
    d.table().select(1, true);
    d.table().select(2, true);
    // Two rows are selected, so insert refuses and returns -1.
    EXPECT_EQ(insert_row(d), -1);
    d.table().select_only(2);
    // The new row goes before row 2 and becomes the only selected row.
    EXPECT_EQ(insert_row(d), 2);
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{2});
    d.cancel_new_row(2);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
    // Never above the pinned base point.
    pin_home(d);
    d.table().select_only(0);
    // With the pinned row selected, the new row goes below it at 1 and the base point stays on row
    // 0.
    EXPECT_EQ(insert_row(d), 1);
    EXPECT_EQ(d.table().base_index(), 0);
    d.cancel_new_row(1);
    d.clear();
    EXPECT_EQ(add_row(d), 0);  // an empty table
}

TEST(EditCommands, CopyPutsOwnFormatAndText) {
    Document d;
    load(d, sample());
    d.table().select(0, true);
    d.table().select(3, true);
    MemoryClipboard clip;
    // A stale entry shows that copying clears the clipboard before writing its two formats.
    clip.data["stale"] = "x";
    EXPECT_EQ(copy_rows(d.table(), false, clip), 0);
    ASSERT_EQ(clip.data.size(), 2u);  // the clipboard was emptied first
    const auto recs = decode_records(clip.data.at(std::string(kMimePoi)));
    ASSERT_TRUE(recs.has_value());
    // The record format keeps longitude before latitude, each with five decimals.
    EXPECT_EQ(*recs, records({{u"Alpha", u"121.50000", u"25.03000", u"02 1234", u"memo a"},
                              {u"Delta", u"-73.00000", u"40.00000", u"", u"west"}}));
    // The plain text puts latitude before longitude, separates fields with tabs and ends each row
    // with CRLF; Delta's empty phone leaves two tabs in a row.
    EXPECT_EQ(
        text_from_clipboard(clip.data.at(std::string(kMimeText))),
        u"Alpha\t25.03000\t121.50000\t02 1234\tmemo a\r\nDelta\t40.00000\t-73.00000\t\twest\r\n");
    EXPECT_FALSE(d.modified());

    // A speed-camera table copies under its own MIME type and writes no POI format.
    load(d, {poi(u"測速照相", 1, 2, u"60", u"固定式")}, TableKind::SpeedCamera);
    d.table().select_all(true);
    EXPECT_EQ(copy_rows(d.table(), false, clip), 0);
    EXPECT_EQ(clip.data.count(std::string(kMimeSpeedCamera)), 1u);
    EXPECT_EQ(clip.data.count(std::string(kMimePoi)), 0u);
}

TEST(EditCommands, CutDeletesOnlyWhenTheCopyWorked) {
    Document d;
    load(d, sample());
    d.table().select(1, true);
    d.table().select(2, true);
    MemoryClipboard clip;
    clip.busy = true;
    // A busy clipboard stops the cut before any row is deleted, so no undo step is made.
    EXPECT_EQ(cut_rows(d, false, clip), str::kMsgClipboardBusy);
    EXPECT_EQ(d.table().size(), 4);
    EXPECT_FALSE(d.can_undo());
    EXPECT_EQ(copy_rows(d.table(), false, clip), str::kMsgClipboardBusy);

    clip.busy = false;
    const Snap before = snap(d);
    EXPECT_EQ(cut_rows(d, false, clip), 0);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"Alpha", u"Delta"}));
    // After cutting rows 1 and 2, the selection lands on row 1, now Delta.
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{1});  // the row now at the place
    EXPECT_TRUE(d.modified());
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(snap(d), before);
    // What was cut pastes back.
    d.table().select_all(false);
    // With nothing selected the cut rows are appended; row 5 equals Gamma, so its missing
    // longitude survives the round trip.
    const PasteResult r = paste_rows(d, clip, false, nullptr);
    EXPECT_EQ(r.pasted, 2);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"Delta", u"Beta",
                                                     u"Gamma"}));
    EXPECT_EQ(d.table().row(5).fields, sample()[2]);
}

TEST(EditCommands, PastePositions) {
    const auto two = records({{u"X", u"1", u"2", u"", u""}, {u"Y", u"3", u"4", u"", u""}});
    struct Case {
        const char* what;
        bool pinned;
        std::vector<int> selected;
        int first;  // where the pasted rows begin
    };
    // With a pinned row the table is Home plus the four samples, and selecting Home puts the paste
    // after it rather than before.
    const Case cases[] = {
        {"nothing selected appends", false, {}, 4},
        {"before the first selected row", false, {2, 3}, 2},
        {"first row selected", false, {0}, 0},
        {"pinned row selected: after it", true, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d, sample());
        if (c.pinned) pin_home(d);
        d.table().select_all(false);
        for (int r : c.selected) d.table().select(r, true);
        const int size = d.table().size();
        // The third argument says whether records carry phone and memo, the fourth whether names
        // are checked for duplicates.
        const PasteResult r = paste_records(d, two, true, false, nullptr);
        EXPECT_EQ(r.pasted, 2);
        ASSERT_EQ(d.table().size(), size + 2);
        EXPECT_EQ(d.table().row(c.first).name(), u"X");
        EXPECT_EQ(d.table().row(c.first + 1).name(), u"Y");
        // The pasted rows end up selected, and only they.
        EXPECT_EQ(d.table().selected_rows(), (std::vector<int>{c.first, c.first + 1}));
        // Focus goes to the last pasted row.
        EXPECT_EQ(d.table().focused_row(), c.first + 1);
        if (c.pinned) {
            EXPECT_EQ(d.table().row(0).name(), u"Home");
            EXPECT_EQ(d.table().base_index(), 0);
        }
    }
    Document empty;
    // A fresh document with no rows still takes the paste.
    EXPECT_EQ(paste_records(empty, two, true, false, nullptr).pasted, 2);
    EXPECT_EQ(names(empty), (std::vector<std::u16string>{u"X", u"Y"}));
}

TEST(EditCommands, PastedFieldsGoThroughTheSetters) {
    Document d;
    load(d, {});
    // Longitude 180.00001 and latitude -90.5 are out of range, "12a" and "N 25" are unreadable,
    // "-0.000001" rounds to zero, and a blank name drops the record, so four of five are pasted.
    const auto recs = records({
        {u"Out of range", u"180.00001", u"-90.5", u"02 1234", u"memo"},
        {u"Unreadable", u"12a", u"N 25", u"(02) 1234", u"m"},
        {u"Zero", u"-0.000001", u"0", u"", u""},
        {u"a>b|c", u"121.5", u"25.0", u"", u""},
        {u"  ", u"1", u"1", u"", u""},  // no name: left out
    });
    const PasteResult r = paste_records(d, recs, true, false, nullptr);
    EXPECT_EQ(r.pasted, 4);
    EXPECT_EQ(d.table().row(0).fields,
              poi(u"Out of range", kNoCoord, kNoCoord, u"02 1234", u"memo"));
    // "(02) 1234" comes out as "02 1234", the same as the first record's phone.
    EXPECT_EQ(d.table().row(1).fields, poi(u"Unreadable", kNoCoord, kNoCoord, u"02 1234", u"m"));
    EXPECT_EQ(d.table().row(2).fields, poi(u"Zero", 0, 0));
    // The characters ">" and "|" in a name each become a space.
    EXPECT_EQ(d.table().row(3).fields, poi(u"a b c", 12150000, 2500000));
    EXPECT_TRUE(d.table().row_incomplete(0));

    // Three-field records bring no phone or memo; a favourites list takes no memo;
    // a phonebook no coordinates.
    load(d, {});
    // Passed false, the records bring no phone or memo.
    paste_records(d, recs, false, false, nullptr);
    EXPECT_EQ(d.table().row(0).fields, poi(u"Out of range", kNoCoord, kNoCoord));
    load(d, {});
    d.table().set_favourites(true);
    paste_records(d, recs, true, false, nullptr);
    EXPECT_EQ(d.table().row(0).fields, poi(u"Out of range", kNoCoord, kNoCoord, u"02 1234"));
    load(d, {}, TableKind::Phonebook);
    // A phonebook drops the coordinates and turns the memo text into phone_type_text(1).
    paste_records(d, records({{u"Mum", u"121", u"25", u"0912", u"手機"}}), true, false, nullptr);
    EXPECT_EQ(d.table().row(0).fields.lon, kNoCoord);
    EXPECT_EQ(d.table().row(0).phone(), u"0912");
    EXPECT_EQ(d.table().row(0).memo(), phone_type_text(1));
}

TEST(EditCommands, PasteReadsOwnFormatElseSibling) {
    std::string sibling;
    // Writes a 32-bit value as four little-endian bytes.
    auto i32 = [&](std::int32_t v) {
        for (int i = 0; i < 4; ++i) sibling += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](std::u16string_view s) {
        // Writes each UTF-16 unit low byte first, then a two-byte zero terminator.
        for (char16_t c : s) sibling += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
        sibling.append(2, '\0');
    };
    i32(1);
    // One record, then five lengths in UTF-16 units counting the terminator: "Via" gives 4,
    // "121.5" gives 6, "25" gives 3.
    for (int len : {4, 6, 3, 1, 1}) i32(len);
    u16(u"Via");
    u16(u"121.5");
    u16(u"25");
    sibling.append(2, '\0');

    MemoryClipboard clip;
    clip.data[std::string(kMimeSibling)] = sibling;
    Document d;
    load(d, {}, TableKind::SpeedCamera);
    EXPECT_TRUE(can_paste(TableKind::SpeedCamera, clip));
    EXPECT_EQ(paste_rows(d, clip, false, nullptr).pasted, 1);
    // The sibling record's "121.5" and "25" become 12150000 and 2500000.
    EXPECT_EQ(d.table().row(0).fields, poi(u"Via", 12150000, 2500000));

    // The list's own format wins; a speed-camera list ignores the POI format.
    clip.data[std::string(kMimePoi)] = encode_records({{u"Own", u"1", u"2", u"3", u"4"}});
    load(d, {});
    paste_rows(d, clip, false, nullptr);
    EXPECT_EQ(names(d), std::vector<std::u16string>{u"Own"});
    load(d, {}, TableKind::SpeedCamera);
    paste_rows(d, clip, false, nullptr);
    // The speed-camera table skips the POI entry and still reads the sibling payload.
    EXPECT_EQ(names(d), std::vector<std::u16string>{u"Via"});
    clip.data.erase(std::string(kMimeSibling));
    // Without the sibling payload a speed-camera table has nothing to paste, while an ordinary
    // table still takes the POI format.
    EXPECT_FALSE(can_paste(TableKind::SpeedCamera, clip));
    EXPECT_TRUE(can_paste(TableKind::Ordinary, clip));

    // A damaged payload pastes nothing.
    clip.data[std::string(kMimePoi)] = "\x05";
    load(d, sample());
    // An undecodable payload changes no row and leaves no undo step.
    EXPECT_EQ(paste_rows(d, clip, false, nullptr).pasted, 0);
    EXPECT_EQ(d.table().size(), 4);
    EXPECT_FALSE(d.can_undo());
}

TEST(EditCommands, PasteAsksAboutDuplicates) {
    // Alpha, Beta, Gamma and Delta clash with sample rows and the second New with the first pasted
    // New, so five questions come up in all.
    const auto recs = records({{u"Alpha", u"", u"", u"", u""},
                               {u"New", u"", u"", u"", u""},
                               {u"Beta", u"", u"", u"", u""},
                               {u"New", u"", u"", u"", u""},  // duplicate of a pasted row
                               {u"Gamma", u"", u"", u"", u""},
                               {u"Delta", u"", u"", u"", u""}});
    struct Case {
        const char* what;
        std::vector<base::DuplicateChoice> script;
        int asked;
        int skipped;
    };
    // "drop all holds": Keep for Alpha, DropAll at Beta, then New, Gamma and Delta go without
    // asking, so two questions and four skipped; "keep all holds" drops only Alpha.
    const Case cases[] = {
        {"keep each", {}, 5, 0},
        {"drop each",
         {base::DuplicateChoice::Drop, base::DuplicateChoice::Drop, base::DuplicateChoice::Drop,
          base::DuplicateChoice::Drop, base::DuplicateChoice::Drop},
         5,
         5},
        {"drop all holds", {base::DuplicateChoice::Keep, base::DuplicateChoice::DropAll}, 2, 4},
        {"keep all holds", {base::DuplicateChoice::Drop, base::DuplicateChoice::KeepAll}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d, sample());
        Answers a{c.script, {}};
        const PasteResult r = paste_records(d, recs, true, true, a.fn());
        EXPECT_EQ(static_cast<int>(a.asked.size()), c.asked);
        EXPECT_EQ(r.skipped, c.skipped);
        EXPECT_EQ(r.pasted, 6 - c.skipped);
        // Skipped rows are never added, so the table grows by exactly the pasted count.
        EXPECT_EQ(d.table().size(), 4 + r.pasted);
    }
    // Without "Check Name" nobody is asked.
    Document d;
    load(d, sample());
    Answers a;
    EXPECT_EQ(paste_records(d, recs, true, false, a.fn()).pasted, 6);
    EXPECT_TRUE(a.asked.empty());
}

TEST(EditCommands, CopyCoordinatesAlwaysHasLetters) {
    Document d;
    load(d, sample());
    struct Case {
        Notation n;
        std::u16string text;
    };
    // Latitude always comes first with N/S and E/W letters; with the first Notation field set the
    // text is in degrees, minutes and seconds, e.g. 25.03 gives 0.03 × 60 = 1.8', that is 01'
    // 48.00".
    const Case cases[] = {
        {{false, false}, u"N 25.03000, E 121.50000"},
        {{false, true}, u"N 25.03000, E 121.50000"},
        {{true, false}, u"N 25° 01' 48.00\", E 121° 30' 00.00\""},
    };
    for (const Case& c : cases) EXPECT_EQ(coordinates_text(d.table(), 0, c.n), c.text);
    EXPECT_EQ(coordinates_text(d.table(), 3, Notation{}), u"N 40.00000, W 73.00000");

    MemoryClipboard clip;
    d.table().select_only(3);
    EXPECT_EQ(copy_coordinates(d.table(), Notation{}, clip), 0);
    ASSERT_EQ(clip.data.size(), 1u);
    // Coordinates go out as plain text only, one clipboard entry.
    EXPECT_EQ(clip.data.at(std::string(kMimeText)), "N 40.00000, W 73.00000");
    EXPECT_TRUE(can_paste_coordinates(clip));
    // The copied text pastes back to the same values, in any notation.
    for (const Case& c : cases) {
        // Every notation parses back to Alpha's exact values, read latitude first.
        EXPECT_EQ(parse_coordinate_pair(coordinates_text(d.table(), 0, c.n), false),
                  (CoordPair{12150000, 2503000}));
    }
    clip.busy = true;
    // A busy clipboard stops the copy with the same message as a row copy.
    EXPECT_EQ(copy_coordinates(d.table(), Notation{}, clip), str::kMsgClipboardBusy);
}

TEST(EditCommands, CoordinatePairsFromText) {
    struct Case {
        std::u16string text;
        bool lng_first;
        // CoordPair holds longitude first, then latitude.
        CoordPair expected;
    };
    const Case cases[] = {
        // No letters: the display order decides.
        {u"25.03, 121.56", false, {12156000, 2503000}},
        {u"121.56, 25.03", true, {12156000, 2503000}},
        {u"25.03, 121.56", true, {2503000, kNoCoord}},  // 121.56 is no latitude
        {u"25.03 121.56", false, {12156000, 2503000}},
        {u"121.56\t25.03", true, {12156000, 2503000}},
        // Letters decide.
        {u"121.56E 25.03N", false, {12156000, 2503000}},
        {u"121.56e 25.03n", true, {12156000, 2503000}},
        {u"N25.03 E121.56", true, {12156000, 2503000}},
        {u"S 33.86, E 151.21", true, {15121000, -3386000}},
        {u"151.21, S 33.86", false, {15121000, -3386000}},
        {u"W 73, 40", false, {-7300000, 4000000}},
        {u"25° 01' 48\" N, 121° 30' E", false, {12150000, 2503000}},
        // Out of range or unreadable parts are empty.
        {u"95, 121", false, {12100000, kNoCoord}},
        {u"25.03, abc", false, {kNoCoord, 2503000}},
        {u"25.03", false, {kNoCoord, kNoCoord}},  // no split
        {u"hello", false, {kNoCoord, kNoCoord}},
        {u"", false, {kNoCoord, kNoCoord}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_coordinate_pair(c.text, c.lng_first), c.expected)
            << std::string(c.text.begin(), c.text.end()) << (c.lng_first ? " (lng first)" : "");
    }
}

TEST(EditCommands, PasteCoordinatesSetsEverySelectedRowInOneStep) {
    Document d;
    load(d, sample());
    d.table().set_show_distance(true);
    d.table().set_base_point(0);
    d.table().select(1, true);
    d.table().select(2, true);
    const Snap before = snap(d);
    // The count returned is the number of rows set, here the two selected.
    EXPECT_EQ(paste_coordinates(d, u"121.56E 25.03N", false), 2);
    for (int r : {1, 2}) {
        EXPECT_EQ(d.table().row(r).fields.lon, 12156000);
        EXPECT_EQ(d.table().row(r).fields.lat, 2503000);
    }
    // Gamma had no longitude and so no distance key; once it has one, its distance from the base
    // point is computed.
    EXPECT_NE(d.table().row(2).key, kNoDistance);  // it has a longitude now
    const Snap after = snap(d);
    // All selected rows change in one step, so a single undo restores them and a single redo
    // reapplies them.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(snap(d), before);
    ASSERT_TRUE(d.redo());
    EXPECT_EQ(snap(d), after);

    // Unparsable text clears both coordinates; one undo brings them back.
    d.table().select_all(true);
    const Snap full = snap(d);
    // Text that does not parse clears both coordinates of all four selected rows.
    EXPECT_EQ(paste_coordinates(d, u"not a coordinate", false), 4);
    for (const PoiRow& r : d.table().rows()) {
        EXPECT_EQ(r.fields.lon, kNoCoord);
        EXPECT_EQ(r.fields.lat, kNoCoord);
    }
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(snap(d), full);
}

TEST(EditCommands, PasteCoordinatesOnThePinnedRowAloneIsNoModification) {
    Document d;
    load(d, sample());
    pin_home(d);
    d.table().select_only(0);
    // The new coordinates land on the pinned row, yet the document stays unmodified.
    EXPECT_EQ(paste_coordinates(d, u"26, 122", false), 1);
    EXPECT_EQ(d.table().row(0).fields.lon, 12200000);
    EXPECT_EQ(d.table().row(0).fields.lat, 2600000);
    EXPECT_FALSE(d.modified());
    // The base point moved with it: the distances are measured from the new place.
    EXPECT_EQ(d.table().base_index(), 0);
    // Row 1's key is the distance from the new pinned place to Alpha.
    EXPECT_EQ(d.table().row(1).key,
              PoiTable::distance_between(12200000, 2600000, 12150000, 2503000));
}

TEST(EditCommands, PasteCoordinatesWantsPlainTextOnly) {
    MemoryClipboard clip;
    EXPECT_FALSE(can_paste_coordinates(clip));
    clip.data[std::string(kMimeText)] = "25, 121";
    EXPECT_TRUE(can_paste_coordinates(clip));
    // Any list format on the clipboard, even an empty record list, blocks pasting coordinates.
    for (std::string_view mime : {kMimePoi, kMimeSpeedCamera, kMimeSibling}) {
        MemoryClipboard with = clip;
        with.data[std::string(mime)] = encode_records({});
        EXPECT_FALSE(can_paste_coordinates(with)) << mime;
    }
}

// Each recorded command: apply, undo gives the table and flags before; redo
// the table and flags after.
TEST(EditCommands, UndoInvariant) {
    struct Case {
        const char* what;
        std::function<void(Document&)> setup;
        std::function<void(Document&)> apply;
    };
    auto none = [](Document&) {};
    // Y's longitude 999 is out of range, so its pasted row has no longitude.
    const auto two = records({{u"X", u"1", u"2", u"3", u"4"}, {u"Y", u"999", u"2", u"", u""}});
    const Case cases[] = {
        {"delete",
         [](Document& d) {
             d.table().select(1, true);
             d.table().select(3, true);
         },
         [](Document& d) { delete_rows(d); }},
        {"delete the pinned row with another",
         [](Document& d) {
             pin_home(d);
             d.table().select(0, true);
             d.table().select(2, true);
         },
         [](Document& d) { delete_rows(d); }},
        {"cut", [](Document& d) { d.table().select(2, true); },
         [](Document& d) {
             MemoryClipboard c;
             cut_rows(d, false, c);
         }},
        {"paste two in the middle", [](Document& d) { d.table().select(1, true); },
         [&](Document& d) { paste_records(d, two, true, false, nullptr); }},
        {"paste one at the end", none,
         [](Document& d) {
             paste_records(d, records({{u"Z", u"", u"", u"", u""}}), true, false, nullptr);
         }},
        {"paste below the pinned row with distances",
         [](Document& d) {
             pin_home(d);
             d.table().select(0, true);
         },
         [&](Document& d) { paste_records(d, two, true, false, nullptr); }},
        {"paste before the base point",
         [](Document& d) {
             d.table().set_show_distance(true);
             d.table().set_base_point(2);
             d.table().select(1, true);
         },
         [&](Document& d) { paste_records(d, two, true, false, nullptr); }},
        {"paste coordinates",
         [](Document& d) {
             d.table().select(0, true);
             d.table().select(2, true);
         },
         [](Document& d) { paste_coordinates(d, u"S 1, W 2", false); }},
        {"drop: move down", [](Document& d) { d.table().select(0, true); },
         [](Document& d) { drop_rows(d, 3, false); }},
        {"drop: move two up",
         [](Document& d) {
             d.table().select(1, true);
             d.table().select(3, true);
         },
         [](Document& d) { drop_rows(d, 0, false); }},
        {"drop: copy two",
         [](Document& d) {
             d.table().select(0, true);
             d.table().select(3, true);
         },
         [](Document& d) { drop_rows(d, 2, true); }},
        {"drop: move below the pinned row",
         [](Document& d) {
             pin_home(d);
             d.table().select(4, true);
         },
         [](Document& d) { drop_rows(d, 0, false); }},
        {"drop: the base point moves along",
         [](Document& d) {
             d.table().set_show_distance(true);
             d.table().set_base_point(1);
             d.table().select(1, true);
         },
         [](Document& d) { drop_rows(d, 4, false); }},
    };
    // Each case runs with the modified flag first false, then true, so undo must restore that flag
    // and not just the rows.
    for (const Case& c : cases) {
        for (bool modified_before : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (modified_before ? " (modified)" : ""));
            Document d;
            load(d, sample());
            c.setup(d);
            d.set_modified(modified_before);
            const Snap before = snap(d);
            c.apply(d);
            const Snap after = snap(d);
            // A case that changes no row would prove nothing about undo, so it fails here.
            ASSERT_NE(before.rows, after.rows) << "the command changed nothing";
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(snap(d), before);
            ASSERT_TRUE(d.redo());
            EXPECT_EQ(snap(d), after);
            // A second undo after the redo shows the step can be replayed more than once.
            ASSERT_TRUE(d.undo());
            EXPECT_EQ(snap(d), before);
        }
    }
}

TEST(EditCommands, SelectAllAndInvert) {
    Document d;
    load(d, sample());
    d.table().select_only(1);
    invert_selection(d.table());
    EXPECT_EQ(d.table().selected_rows(), (std::vector<int>{0, 2, 3}));
    // Inverting the selection clears the focus to -1.
    EXPECT_EQ(d.table().focused_row(), -1);
    select_all(d.table());
    EXPECT_EQ(d.table().selected_count(), 4);
    invert_selection(d.table());
    EXPECT_EQ(d.table().selected_count(), 0);
    // Selection commands record no undo step.
    EXPECT_FALSE(d.can_undo());
}

namespace {
std::vector<std::u16string> selected_names(const Document& d) {
    std::vector<std::u16string> out;
    for (int r : d.table().selected_rows()) out.emplace_back(d.table().row(r).name());
    return out;
}
}  // namespace

// The end of a row drag: the selected rows go (or their copies go) before
// the drop row, selected; one undo step.
TEST(EditCommands, DropRowsMovesAndCopies) {
    // "move two apart to the end" with Alpha and Gamma at 0 and 2 and drop row 4 leaves Beta,
    // Delta and then Alpha, Gamma; "into their gap" with drop row 1 gives Alpha, Gamma, Beta,
    // Delta.
    struct Case {
        const char* what;
        bool pinned;
        std::vector<int> selected;
        int drop_row;
        bool copy;
        std::vector<std::u16string> rows;
        std::vector<std::u16string> selected_after;
    } cases[] = {
        {"move down", false, {0}, 3, false, {u"Beta", u"Gamma", u"Alpha", u"Delta"}, {u"Alpha"}},
        {"move up", false, {3}, 1, false, {u"Alpha", u"Delta", u"Beta", u"Gamma"}, {u"Delta"}},
        {"move two apart to the end",
         false,
         {0, 2},
         4,
         false,
         {u"Beta", u"Delta", u"Alpha", u"Gamma"},
         {u"Alpha", u"Gamma"}},
        {"move two apart into their gap",
         false,
         {0, 2},
         1,
         false,
         {u"Alpha", u"Gamma", u"Beta", u"Delta"},
         {u"Alpha", u"Gamma"}},
        {"copy to the top",
         false,
         {1},
         0,
         true,
         {u"Beta", u"Alpha", u"Beta", u"Gamma", u"Delta"},
         {u"Beta"}},
        {"copy two",
         false,
         {0, 3},
         2,
         true,
         {u"Alpha", u"Beta", u"Alpha", u"Delta", u"Gamma", u"Delta"},
         {u"Alpha", u"Delta"}},
        {"move to the top stays below the pinned row",
         true,
         {3},
         0,
         false,
         {u"Home", u"Gamma", u"Alpha", u"Beta", u"Delta"},
         {u"Gamma"}},
        {"copy to the top stays below the pinned row",
         true,
         {4},
         0,
         true,
         {u"Home", u"Delta", u"Alpha", u"Beta", u"Gamma", u"Delta"},
         {u"Delta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d, sample());
        if (c.pinned) pin_home(d);
        for (int r : c.selected) d.table().select(r, true);
        const int n = static_cast<int>(c.selected.size());
        // drop_mode predicts the same outcome the drop then gives.
        EXPECT_EQ(drop_mode(d.table(), c.drop_row, c.copy),
                  c.copy ? DropMode::Copy : DropMode::Move);
        EXPECT_EQ(drop_rows(d, c.drop_row, c.copy), n);
        EXPECT_EQ(names(d), c.rows);
        EXPECT_EQ(selected_names(d), c.selected_after);
        // Focus moves to the first selected row.
        EXPECT_EQ(d.table().focused_row(), d.table().first_selected());
        EXPECT_TRUE(d.modified());
        ASSERT_TRUE(d.undo());
        // A move or copy of several rows is a single undo step.
        EXPECT_FALSE(d.can_undo()) << "one undo step";
    }
}

// Drops that do nothing: onto or just below a block of rows, with the pinned
// row among them, without a selection.
TEST(EditCommands, DropRowsThatChangeNothing) {
    // A selection that holds the pinned row blocks the whole drop, whether moved or copied, as
    // does an empty selection.
    struct Case {
        const char* what;
        bool pinned;
        std::vector<int> selected;
        int drop_row;
        bool copy;
    } cases[] = {
        {"onto itself", false, {1}, 1, false},
        {"just below itself", false, {1}, 2, false},
        {"inside its block", false, {1, 2, 3}, 2, false},
        {"just below its block", false, {1, 2}, 3, false},
        {"the pinned row moved", true, {0, 2}, 4, false},
        {"the pinned row copied", true, {0}, 3, true},
        {"no selection", false, {}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d, sample());
        if (c.pinned) pin_home(d);
        for (int r : c.selected) d.table().select(r, true);
        d.set_modified(false);
        const Snap before = snap(d);
        EXPECT_EQ(drop_mode(d.table(), c.drop_row, c.copy), DropMode::None);
        // No-op drops return 0, change nothing and record no undo step.
        EXPECT_EQ(drop_rows(d, c.drop_row, c.copy), 0);
        EXPECT_EQ(snap(d), before);
        EXPECT_FALSE(d.can_undo());
    }
}

// A moved base point follows its row; undo puts it back.
TEST(EditCommands, DropRowsBasePointFollowsItsRow) {
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "move");
        Document d;
        load(d, sample());
        d.table().set_show_distance(true);
        d.table().set_base_point(1);  // Beta
        d.table().select(1, true);
        // Beta is dropped before row 4, the end of the table.
        ASSERT_EQ(drop_rows(d, 4, copy), 1);
        const int base = d.table().base_index();
        ASSERT_GE(base, 0);
        // Moving takes the base point along to the row's new place; a copy
        // leaves it where it was.
        EXPECT_EQ(base, copy ? 1 : 3);
        EXPECT_EQ(d.table().row(base).name(), u"Beta");
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(d.table().base_index(), 1);
        EXPECT_EQ(names(d), (std::vector<std::u16string>{u"Alpha", u"Beta", u"Gamma", u"Delta"}));
    }
}
