// The map page's messages applied to the document (every code, the undo
// steps, the pinned base-point row, the bulk update, rows that no longer
// match), the texts a row is sent to the page with, and the status-bar help
// for the page's links and the browser's "Done".
#include "map/page_bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"

using namespace orv;
using map::PageMessage;
using table::Document;
using table::kNoCoord;
using table::PoiFields;
using table::RowText;

namespace {

// Builds one row's fields. Coordinates are whole hundred-thousandths of a degree, so 12151700 is
// sent to the page as 121.51700. Phone and memo default to empty.
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat, std::u16string phone = {},
              std::u16string memo = {}) {
    return PoiFields{RowText(name, phone, memo), lon, lat};
}

// A document as read from a file: no undo, not modified.
void load(Document& d) {
    d.clear();
    // Rows 0 and 4 share the name Station but differ in phone and coordinates, so matching must
    // compare more than the name. Row 2's latitude of -1 prints as -0.00001, and row 3 with
    // kNoCoord has no position at all.
    for (auto r : {poi(u"Station", 12151700, 2504780, u"02 1234", u"train"),
                   poi(u"Tower", 12156450, 2503400), poi(u"Null island", 0, -1),
                   poi(u"No place", kNoCoord, kNoCoord), poi(u"Station", 12074000, 2515000)}) {
        d.table().append_bulk(std::move(r));
    }
    d.table().finish_bulk();
}

// A pinned base point at row 0, as the automatic insert leaves it.
void pin(Document& d) {
    // Undo is off around the insert, so the pinned row adds no undo step. Switching back to
    // NewStep lets the next message open a step of its own.
    d.undo_log().set_mode(table::UndoLog::Mode::Off);
    d.insert_pinned_row(poi(u"Home", 12100000, 2400000));
    d.undo_log().set_mode(table::UndoLog::Mode::NewStep);
}

// Builds a message the way the page sends it: a leading '<', then each part after a tab. So parts
// 3 and A give '<', tab, '3', tab, 'A'. The first part is always the code.
std::u16string msg(std::initializer_list<std::u16string_view> parts) {
    std::u16string s = u"<";
    for (auto p : parts) {
        s += u'\t';
        s += p;
    }
    return s;
}

// Parses and applies in one go. A text that fails to parse is reported with its text and yields a
// default PageEffect, so the remaining checks of a case still run. bulk is passed on unchanged.
map::PageEffect apply_text(Document& d, std::u16string_view text, bool bulk = false) {
    const auto m = map::parse_page_message(text);
    EXPECT_TRUE(m.has_value()) << std::string(text.begin(), text.end());
    return m ? map::apply_page_message(d, *m, bulk) : map::PageEffect{};
}

// Row names in table order. They are compared before and after a message to see whether rows were
// added, removed or left alone.
std::vector<std::u16string> names(const Document& d) {
    std::vector<std::u16string> out;
    for (const auto& r : d.table().rows()) out.emplace_back(r.name());
    return out;
}

}  // namespace

TEST(PageBridge, ParsesMessagesAndReadsMinusZeroAsZero) {
    struct Case {
        std::u16string text;
        bool valid;
        int code;
        std::vector<std::u16string> fields;
    };
    // A valid text is '<' followed by tab-separated parts, the first of which is a whole decimal
    // code. The remaining parts become the fields in order, empty ones included. A text with no
    // tab after '<', with a code that is not all digits, or without a leading '<' is rejected.
    const std::vector<Case> cases = {
        {u"<\t3", true, 3, {}},
        {u"<\t2", true, 2, {}},
        {msg({u"0", u"A", u"1.00000", u"2.00000", u"", u""}),
         true,
         0,
         {u"A", u"1.00000", u"2.00000", u"", u""}},
        // The coordinate fields (old and new) lose the sign of zero; other
        // fields keep their text.
        {msg({u"2", u"-0.00000", u"-0.00000", u"-0.00000", u"-0.00000", u"m", u"-0.00000",
              u"-0.00000", u"-0.00000"}),
         true,
         2,
         {u"-0.00000", u"0.00000", u"0.00000", u"-0.00000", u"m", u"0.00000", u"0.00000",
          u"-0.00000"}},
        {msg({u"5", u"A", u"", u"", u"", u"", u"3"}), true, 5, {u"A", u"", u"", u"", u"", u"3"}},
        {u"", false, 0, {}},
        {u"<", false, 0, {}},
        {u"<3", false, 0, {}},
        {u"<\tx\tA", false, 0, {}},
        {u"<\t3A", false, 0, {}},
        {u"Orvane for TomTom", false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        const auto m = map::parse_page_message(c.text);
        ASSERT_EQ(m.has_value(), c.valid);
        if (!m) continue;
        EXPECT_EQ(m->code, c.code);
        EXPECT_EQ(m->fields, c.fields);
    }
}

TEST(PageBridge, RowTextsArePlainDecimalAndEmptyCellsEmpty) {
    Document d;
    load(d);
    using A = std::array<std::u16string, 5>;
    // A row goes to the page as five texts: name, longitude, latitude, phone and memo. Coordinates
    // print with five decimals and a sign where needed, and kNoCoord leaves both coordinate texts
    // empty instead of printing a number.
    EXPECT_EQ(map::page_row_texts(d.table(), 0),
              (A{u"Station", u"121.51700", u"25.04780", u"02 1234", u"train"}));
    EXPECT_EQ(map::page_row_texts(d.table(), 2),
              (A{u"Null island", u"0.00000", u"-0.00001", u"", u""}));
    EXPECT_EQ(map::page_row_texts(d.table(), 3), (A{u"No place", u"", u"", u"", u""}));
}

TEST(PageBridge, AddAndInsertMakeOneUndoStepEach) {
    struct Case {
        const char* what;
        int selected;  // -1: none
        bool pinned;
        std::u16string code;
        int expected_row;
    };
    // Code 0 adds and code 1 inserts. With five loaded rows an add lands at index 5, and with the
    // pinned row in front it lands at 6. An insert takes the first selected row's place, or goes
    // to the end with no selection. It never goes above the pinned row: with row 0 selected it
    // lands at 1.
    const std::vector<Case> cases = {
        {"add goes to the end", 1, false, u"0", 5},
        {"insert goes to the first selected row", 1, false, u"1", 1},
        {"insert without a selection goes to the end", -1, false, u"1", 5},
        {"insert on the pinned row goes below it", 0, true, u"1", 1},
        {"add with the pinned row goes to the end", 0, true, u"0", 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Document d;
        load(d);
        if (c.pinned) pin(d);
        if (c.selected >= 0) d.table().select(c.selected, true);
        const auto before = names(d);
        // The stored name has its outer spaces trimmed and its '|' turned into a space, which
        // leaves three spaces between New and place. The latitude -0.00000 is stored as 0.
        const auto e = apply_text(
            d, msg({c.code, u"  New | place ", u"121.00000", u"-0.00000", u"02-555", u"a memo"}));
        ASSERT_EQ(e.row, c.expected_row);
        EXPECT_TRUE(e.scroll);
        EXPECT_TRUE(e.changed);
        EXPECT_TRUE(e.clear_map_sync);
        const auto& r = d.table().row(e.row);
        EXPECT_EQ(r.name(), u"New   place");  // through the name rules
        EXPECT_EQ(r.fields.lon, 12100000);
        EXPECT_EQ(r.fields.lat, 0);
        EXPECT_EQ(r.phone(), u"02-555");
        EXPECT_EQ(r.memo(), u"a memo");
        // The new row becomes the only selected row and the focused one, and the effect asks the
        // view to scroll to it.
        EXPECT_EQ(d.table().selected_rows(), std::vector<int>{e.row});
        EXPECT_EQ(d.table().focused_row(), e.row);
        EXPECT_TRUE(d.modified());
        // A single undo removes the row and leaves the document unmodified with nothing more to
        // undo.
        ASSERT_TRUE(d.undo());
        EXPECT_EQ(names(d), before);
        EXPECT_FALSE(d.modified());
        EXPECT_FALSE(d.can_undo());
    }
}

TEST(PageBridge, MovedMarkerIsTakenOverAsOneStep) {
    Document d;
    load(d);
    // The second "Station" is the row meant: the first differs in its phone.
    const auto e = apply_text(d, msg({u"2", u"Station", u"120.74000", u"25.15000", u"", u"",
                                      u"120.80000", u"25.20000", u"Harbour Road 1"}));
    // For code 2 the fields are name, old longitude, old latitude, phone and memo, then the new
    // longitude, latitude and memo. The first five pick the row, here index 4, and the last three
    // are written to it, so 120.80000 is stored as 12080000.
    ASSERT_EQ(e.row, 4);
    EXPECT_EQ(d.table().row(4).fields.lon, 12080000);
    EXPECT_EQ(d.table().row(4).fields.lat, 2520000);
    EXPECT_EQ(d.table().row(4).memo(), u"Harbour Road 1");
    EXPECT_EQ(d.table().row(0).fields.lon, 12151700);
    EXPECT_TRUE(d.modified());
    // Undo restores the old position and the empty memo in one step. The document is unmodified
    // afterwards because nothing else changed since loading.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().row(4).fields.lon, 12074000);
    EXPECT_EQ(d.table().row(4).fields.lat, 2515000);
    EXPECT_EQ(d.table().row(4).memo(), u"");
    EXPECT_FALSE(d.can_undo());
    EXPECT_FALSE(d.modified());
}

TEST(PageBridge, EachMessageIsAStepOfItsOwnAfterACellEdit) {
    Document d;
    load(d);
    // The cell edit is applied before the message, so the message quotes the edited memo as row
    // 1's current memo in order to match it.
    d.begin_command();
    d.set_text(1, table::kColMemo, u"edited");
    apply_text(d, msg({u"2", u"Tower", u"121.56450", u"25.03400", u"", u"edited", u"121.00000",
                       u"25.00000", u"edited"}));
    // One undo reverses only the marker move, back to 12156450.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().row(1).fields.lon, 12156450);
    EXPECT_EQ(d.table().row(1).memo(), u"edited");  // the edit is its own step
}

TEST(PageBridge, BulkUpdateIsOneStepWithoutDeselecting) {
    Document d;
    load(d);
    d.table().select(3, true);
    // A bare code 2 without fields starts a bulk update and clears the selection. Row 3 is then
    // selected again to show that later bulk messages leave it selected.
    const auto start = apply_text(d, u"<\t2");
    EXPECT_TRUE(start.bulk_update);
    EXPECT_EQ(d.table().selected_count(), 0);
    d.table().select(3, true);
    // With bulk set, a moved marker adds its row to the selection instead of replacing it, and
    // asks for no scroll.
    const auto a = apply_text(d,
                              msg({u"2", u"Tower", u"121.56450", u"25.03400", u"", u"",
                                   u"121.60000", u"25.10000", u"Road A"}),
                              true);
    // The old longitude -0.00000 matches row 2's stored 0 because minus zero is read as zero. The
    // new 1.00000 becomes 100000.
    const auto b = apply_text(d,
                              msg({u"2", u"Null island", u"-0.00000", u"-0.00001", u"", u"",
                                   u"1.00000", u"1.00000", u"Road B"}),
                              true);
    EXPECT_FALSE(a.bulk_update);
    EXPECT_FALSE(a.scroll);
    EXPECT_EQ(b.row, 2);
    EXPECT_EQ(d.table().selected_rows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.table().row(1).memo(), u"Road A");
    EXPECT_EQ(d.table().row(2).fields.lon, 100000);
    // Both bulk messages form one undo step, so a single undo restores rows 1 and 2 and empties
    // the undo list.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().row(1).fields.lon, 12156450);
    EXPECT_EQ(d.table().row(2).fields.lon, 0);
    EXPECT_EQ(d.table().row(2).memo(), u"");
    EXPECT_FALSE(d.can_undo());
}

TEST(PageBridge, SelectEditAndDeselectRecordNothing) {
    Document d;
    load(d);
    d.table().select(0, true);
    // Code 3 with a row's five fields selects that row alone, dropping the earlier selection of
    // row 0. It asks for a scroll but no cell edit.
    auto e = apply_text(d, msg({u"3", u"No place", u"", u"", u"", u""}));
    EXPECT_EQ(e.row, 3);
    EXPECT_TRUE(e.scroll);
    EXPECT_EQ(e.edit_column, -1);
    EXPECT_FALSE(e.changed);
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{3});
    // Code 5 carries a column number as its sixth field. The matching row is selected and that
    // column, here 4, is handed back for editing.
    e = apply_text(d, msg({u"5", u"Tower", u"121.56450", u"25.03400", u"", u"", u"4"}));
    EXPECT_EQ(e.row, 1);
    EXPECT_EQ(e.edit_column, 4);
    EXPECT_EQ(d.table().selected_rows(), std::vector<int>{1});
    // A bare code 3 clears the selection and leaves the map sync alone.
    e = apply_text(d, u"<\t3");
    EXPECT_EQ(e.row, -1);
    EXPECT_FALSE(e.clear_map_sync);
    EXPECT_EQ(d.table().selected_count(), 0);
    // Selecting and editing change no data, so no undo step exists and the document stays
    // unmodified.
    EXPECT_FALSE(d.can_undo());
    EXPECT_FALSE(d.modified());
}

TEST(PageBridge, DeleteMarksModifiedExceptForThePinnedRow) {
    Document d;
    load(d);
    pin(d);
    // Code 4 deletes the matching row. Deleting the pinned row reports a change and drops the pin,
    // but does not mark the document modified.
    auto e = apply_text(d, msg({u"4", u"Home", u"121.00000", u"24.00000", u"", u""}));
    EXPECT_EQ(e.row, -1);
    EXPECT_TRUE(e.changed);
    EXPECT_EQ(d.table().size(), 5);
    EXPECT_FALSE(d.table().pinned());
    EXPECT_FALSE(d.modified());
    // Deleting an ordinary row does mark the document modified and clears the selection.
    e = apply_text(d, msg({u"4", u"Null island", u"0.00000", u"-0.00001", u"", u""}));
    EXPECT_EQ(names(d),
              (std::vector<std::u16string>{u"Station", u"Tower", u"No place", u"Station"}));
    EXPECT_TRUE(d.modified());
    EXPECT_EQ(d.table().selected_count(), 0);
    // Each delete is its own undo step. The first undo brings back Null island and the second
    // brings back the pinned row, after which the document is unmodified again.
    ASSERT_TRUE(d.undo());
    EXPECT_EQ(d.table().size(), 5);
    ASSERT_TRUE(d.undo());
    EXPECT_TRUE(d.table().pinned());
    EXPECT_FALSE(d.modified());
}

TEST(PageBridge, MessagesMatchingNoRowChangeNothing) {
    const std::vector<std::u16string> stale = {
        // A field edited in the table since the marker was made.
        msg({u"2", u"Tower", u"121.56450", u"25.03400", u"", u"old memo", u"1.00000", u"1.00000",
             u""}),
        msg({u"4", u"tower", u"121.56450", u"25.03400", u"", u""}),  // case differs
        msg({u"4", u"Tower", u"121.5645", u"25.03400", u"", u""}),   // not five decimals
        msg({u"3", u"Tower", u"121.56450", u"25.03400", u""}),       // a field short
        msg({u"5", u"Ghost", u"1.00000", u"1.00000", u"", u"", u"0"}),
        msg({u"0", u" | ", u"1.00000", u"1.00000", u"", u""}),  // no name left
    };
    // Matching compares the quoted texts exactly: 121.5645 is the same number as Tower's 121.56450
    // but still fails. So each text leaves the document as loaded, with no change, no undo step
    // and no map sync reset.
    for (const auto& text : stale) {
        SCOPED_TRACE(std::string(text.begin(), text.end()));
        Document d;
        load(d);
        const auto before = names(d);
        const auto e = apply_text(d, text);
        EXPECT_EQ(e.row, -1);
        EXPECT_FALSE(e.changed);
        EXPECT_FALSE(e.clear_map_sync);
        EXPECT_EQ(names(d), before);
        // Tower's longitude is checked on its own because the first text would have moved it had
        // it matched.
        EXPECT_EQ(d.table().row(1).fields.lon, 12156450);
        EXPECT_FALSE(d.modified());
        EXPECT_FALSE(d.can_undo());
    }
}

TEST(PageBridge, LinkHelpFollowsTheEventName) {
    strings::set_language(strings::Language::En);
    using K = map::StatusHelp::Kind;
    struct Case {
        std::u16string status;
        K kind;
        int help;  // 0: the status text itself
    };
    // An empty status is Ready. A javascript: link whose handler name is known, in exact case and
    // followed by '(', shows that handler's help, and prefixed forms such as OnLsAdd and OnIqrAdd
    // share the Add help. void(0) keeps the current text, and any other status is shown as it is.
    const std::vector<Case> cases = {
        {u"", K::Ready, 0},
        {u"javascript:OnAdd(3)", K::Show, str::kMapHelpAdd},
        {u"javascript:OnAdd()", K::Show, str::kMapHelpAdd},
        {u"javascript:OnAddress(3)", K::Show, 0},  // only starts with a name
        {u"javascript:OnAdd", K::Show, 0},         // no parenthesis
        {u"javascript:onadd(3)", K::Show, 0},      // case matters
        {u"JavaScript:OnAdd(3)", K::Show, 0},
        {u"javascript:OnDelete(1)", K::Show, str::kMapHelpDelete},
        {u"javascript:OnFwShowNext(1)", K::Show, str::kMapHelpCameraNext},
        {u"javascript:OnLsAdd(1)", K::Show, str::kMapHelpAdd},
        {u"javascript:OnLsInsert(1)", K::Show, str::kMapHelpInsert},
        {u"javascript:OnLsImage(1)", K::Show, str::kMapHelpImage},
        {u"javascript:OnIqrAdd(1)", K::Show, str::kMapHelpAdd},
        {u"javascript:OnFwRemove(1)", K::Show, str::kMapHelpRemove},
        {u"javascript:void(0)", K::Keep, 0},
        {u"file:///tmp/x.htm", K::Show, 0},
    };
    map::StatusHelpMapper mapper;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status.begin(), c.status.end()));
        const auto h = mapper.map(c.status);
        EXPECT_EQ(h.kind, c.kind);
        if (c.kind == K::Show) {
            EXPECT_EQ(h.text, c.help ? strings::text16(c.help) : c.status);
        }
    }
    // None of these statuses is the browser's Done text, so the Done counter stays at 0.
    EXPECT_EQ(mapper.done_calls(), 0);
}

TEST(PageBridge, DoneShowsAHintOnEveryFourthCallAlternating) {
    strings::set_language(strings::Language::En);
    map::StatusHelpMapper mapper;
    const std::u16string done = strings::text16(str::kBrowserDone);
    const std::u16string ready = strings::text16(str::kStatusReady) + u"  ";
    std::vector<std::u16string> shown;
    // Of calls 1 to 12, calls 4, 8 and 12 show the Ready text, two spaces and a hint, taking the
    // middle and shift hints in turn. Every other call gives plain Ready.
    for (int i = 1; i <= 12; ++i) {
        const auto h = mapper.map(done);
        if (i % 4 != 0) {
            EXPECT_EQ(h.kind, map::StatusHelp::Kind::Ready) << i;
            continue;
        }
        ASSERT_EQ(h.kind, map::StatusHelp::Kind::Show) << i;
        shown.push_back(h.text);
    }
    const auto middle = ready + strings::text16(str::kStatusMapHintMiddle);
    const auto shift = ready + strings::text16(str::kStatusMapHintShift);
    EXPECT_EQ(shown, (std::vector<std::u16string>{middle, shift, middle}));
}
