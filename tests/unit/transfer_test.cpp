// POIs passed to and from the route editor and other windows: the blocks'
// layout, reading them safely, and what receiving does to the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/exchange.h"
#include "device/transfer_block.h"
#include "table/undo_log.h"

using namespace orv;
using device::BlockKind;
using device::TransferRecord;
using table::PoiFields;
using table::RowText;

namespace {

// A block written by hand: strings as given, each with its zero unit.
std::string units(std::initializer_list<std::u16string_view> strings) {
    // Each UTF-16 unit is written low byte first, and two zero bytes end each string. For example,
    // u"A" becomes the four bytes 'A', 0, 0, 0, and an empty string becomes just the two zero
    // bytes.
    std::string out;
    for (std::u16string_view s : strings) {
        for (char16_t u : s) {
            out.push_back(static_cast<char>(u & 0xFF));
            out.push_back(static_cast<char>(u >> 8));
        }
        out.append(2, '\0');
    }
    return out;
}

// The input records are encoded and then decoded for each kind. Only Drag blocks carry phone and
// memo, so for Route and SiblingDrag the expected records have those two fields cleared before
// comparing.
TEST(TransferBlock, EachKindReadsBackWhatWasWritten) {
    const std::vector<TransferRecord> in = {
        {u"台北 101", u"121.56450", u"25.03390", u"02 8101", u"觀景台"},
        {u"No coordinates", u"", u"", u"", u"memo"},
        {u"West", u"-73.98570", u"-40.74840", u"", u""},
    };
    for (BlockKind kind : {BlockKind::Route, BlockKind::Drag, BlockKind::SiblingDrag}) {
        std::vector<TransferRecord> want = in;
        if (kind != BlockKind::Drag) {
            for (TransferRecord& r : want) r.phone.clear(), r.memo.clear();
        }
        EXPECT_EQ(device::decode_block(kind, device::encode_block(kind, in)), want)
            << static_cast<int>(kind);
    }
    // The layouts themselves, as the route editor writes and reads them.
    EXPECT_EQ(device::encode_block(BlockKind::Route, std::vector<TransferRecord>{in[2]}),
              units({u"West", u"-73.98570", u"-40.74840", u""}));
    // A sibling block puts a non-zero lead unit (here 1) before each record's three strings. A
    // zero lead unit, the final two zero bytes, ends the block.
    EXPECT_EQ(device::encode_block(BlockKind::SiblingDrag, std::vector<TransferRecord>{in[2]}),
              std::string("\x01\x00", 2) + units({u"West", u"-73.98570", u"-40.74840"}) +
                  std::string(2, '\0'));
}

// The block built by units() has six four-byte strings plus a two-byte empty string, 26 bytes in
// all. A Route record counts only once its name, lon and lat strings are each ended by a zero
// unit. For example, 16 bytes hold A, 1, 2 and the name B but not B's coordinates, so only A is
// read. 23 bytes split the zero after "4", so B is dropped.
TEST(TransferBlock, ReadingStopsAtTheEndOfTheMemory) {
    const std::string whole = units({u"A", u"1", u"2", u"B", u"3", u"4", u""});
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::u16string> names;
    };
    const std::vector<Case> cases = {
        {"complete", whole, {u"A", u"B"}},
        {"no closing empty string", whole.substr(0, whole.size() - 2), {u"A", u"B"}},
        {"last string without its zero", whole.substr(0, whole.size() - 4), {u"A"}},
        {"cut inside a record", whole.substr(0, 16), {u"A"}},
        {"cut inside the first record", whole.substr(0, 10), {}},
        {"odd last byte", whole.substr(0, whole.size() - 3), {u"A"}},
        {"a name that fills the memory",
         std::string(4096, 'x'),  // no zero unit anywhere
         {}},
        {"empty memory", std::string(), {}},
        {"first string empty", units({u"", u"A", u"1", u"2"}), {}},
    };
    // Only the names are compared, since the cases differ only in how many records survive the
    // cut.
    for (const Case& c : cases) {
        std::vector<std::u16string> got;
        for (const TransferRecord& r : device::decode_block(BlockKind::Route, c.bytes))
            got.push_back(r.name);
        EXPECT_EQ(got, c.names) << c.what;
    }
    // A drag block's record needs all five strings; a sibling block ends at
    // a zero lead unit or when the memory ends before one.
    const std::string drag = units({u"A", u"1", u"2", u"phone", u"memo", u"B", u"3", u"4", u"x"});
    // The first five strings make one complete record. B, 3, 4 and x give only four strings, so
    // that record is dropped.
    EXPECT_EQ(device::decode_block(BlockKind::Drag, drag).size(), 1u);
    const std::string sibling = std::string("\x05\x00", 2) + units({u"A", u"1", u"2"});
    EXPECT_EQ(device::decode_block(BlockKind::SiblingDrag, sibling).size(), 1u);
    // A single extra byte cannot form a whole lead unit, so reading stops after the first record.
    EXPECT_EQ(device::decode_block(BlockKind::SiblingDrag, sibling + "\x05").size(), 1u);
}

// Coordinates are integers in units of 1/100000 degree. For example, "121.00000" is read as
// 12100000, and 12150000 is sent back as "121.50000".
PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat,
              std::u16string memo = {}) {
    return PoiFields{RowText(name, u"", memo), lon, lat};
}

// Each test starts from a new document with rows a, b and c. Row c has no coordinates. The rows
// are added with append_bulk, and finish_bulk is called once after the last one.
struct Receiver : ::testing::Test {
    app::AppState app;
    void SetUp() override {
        app.execute(app::cmd::kNew);
        for (PoiFields r : {poi(u"a", 12150000, 2503000, u"memo a"), poi(u"b", 12151000, 2504000),
                            poi(u"c", table::kNoCoord, table::kNoCoord)})
            app.table().append_bulk(std::move(r));
        app.table().finish_bulk();
    }
    // Row names in table order, which is what the placement tests compare.
    std::vector<std::u16string> names() const {
        std::vector<std::u16string> out;
        for (const table::PoiRow& r : app.table().rows()) out.emplace_back(r.name());
        return out;
    }
};

TEST_F(Receiver, RouteBlocksGoBeforeTheFirstSelectedRowOrAtTheEnd) {
    const std::vector<TransferRecord> in = {{u"x", u"121.00000", u"25.00000", u"9", u"memo"},
                                            {u"y", u"", u"", u"", u""}};
    // With no selection and a drop row of -1, the records are appended at the end. The new rows
    // then become the selection (3 and 4).
    auto r = app::receive_records(app, BlockKind::Route, in, -1);
    EXPECT_EQ(r.inserted, 2);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"b", u"c", u"x", u"y"}));
    EXPECT_EQ(app.table().selected_rows(), (std::vector<int>{3, 4}));
    EXPECT_EQ(app.table().row(3).fields.lon, 12100000);
    EXPECT_EQ(app.table().row(3).fields.lat, 2500000);
    EXPECT_TRUE(app.table().row(3).phone().empty());  // route blocks bring no phone or memo
    EXPECT_TRUE(app.table().row(3).memo().empty());
    // Empty coordinate strings become kNoCoord, not zero.
    EXPECT_EQ(app.table().row(4).fields.lon, table::kNoCoord);
    EXPECT_TRUE(app.dirty());

    app.table().select_only(1);
    // Once row 1 is selected, the incoming record goes in front of it and takes index 1.
    app::receive_records(app, BlockKind::Route, {{u"z", u"1", u"2", u"", u""}}, -1);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"z", u"b", u"c", u"x", u"y"}));
}

// Home is inserted with the undo log off, then the log is set back to NewStep. This keeps Home's
// own insertion out of what the receive step records.
TEST_F(Receiver, NeverAboveThePinnedBasePoint) {
    table::Document& d = app.doc();
    d.table().set_show_distance(true);
    d.undo_log().set_mode(table::UndoLog::Mode::Off);
    d.insert_pinned_row(poi(u"Home", 12100000, 2500000));
    d.undo_log().set_mode(table::UndoLog::Mode::NewStep);
    d.table().set_base_point(0);
    app.table().select_only(0);
    // Row 0 is selected, and the base point sits there. Inserting before the selection would go
    // above Home, so the record lands at row 1 instead.
    app::receive_records(app, BlockKind::Route, {{u"x", u"121", u"25", u"", u""}}, -1);
    EXPECT_EQ(names()[0], u"Home");
    EXPECT_EQ(names()[1], u"x");
    // A drop at row 0 lands below it as well.
    app::receive_records(app, BlockKind::Drag, {{u"y", u"121", u"25", u"", u""}}, 0);
    EXPECT_EQ(names()[1], u"y");
}

TEST_F(Receiver, DropsGoAtTheDropRowWithPhoneAndMemoThroughTheirRules) {
    app.table().select_only(2);  // the selection does not decide a drop
    const std::vector<TransferRecord> in = {
        {u"x", u"121.5", u"25.5", u"02-1234 abc", u"  a   memo "},
        {u"bad", u"181", u"nonsense", u"", u""},
    };
    // The drop row is 1, so both records go there in their block order, regardless of the selected
    // row 2.
    EXPECT_EQ(app::receive_records(app, BlockKind::Drag, in, 1).inserted, 2);
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"x", u"bad", u"b", u"c"}));
    const table::PoiRow& x = app.table().row(1);
    // Only "02-1234" of the phone is kept; the text after the space is dropped. The memo is
    // trimmed at both ends but keeps its inner spaces.
    EXPECT_EQ(x.phone(), u"02-1234");
    EXPECT_EQ(x.memo(), u"a   memo");
    const table::PoiRow& bad = app.table().row(2);
    EXPECT_EQ(bad.fields.lon, table::kNoCoord);  // out of range
    EXPECT_EQ(bad.fields.lat, table::kNoCoord);  // unreadable
    // A row count beyond the table puts them at the end.
    app::receive_records(app, BlockKind::SiblingDrag, {{u"end", u"1", u"2", u"", u""}}, 99);
    EXPECT_EQ(names().back(), u"end");
}

TEST_F(Receiver, MemosAreIgnoredWhileTheDocumentHoldsCodedRecords) {
    // When coded_records is set, memos are both left out of sent records and dropped from received
    // ones. The phone still passes through.
    app.file().coded_records = true;
    app.table().select_only(0);
    EXPECT_TRUE(app::selected_records(app)[0].memo.empty());
    app::receive_records(app, BlockKind::Drag, {{u"x", u"1", u"2", u"5", u"memo"}}, 0);
    EXPECT_TRUE(app.table().row(0).memo().empty());
    EXPECT_EQ(app.table().row(0).phone(), u"5");
}

// With CheckName off, all three records are inserted, and undo removes them. With it on, "a"
// matches an existing row and the second "new" matches the first one from the same block. That
// gives one insert and two drops. The surviving "new" keeps lon "3", which becomes 300000.
TEST_F(Receiver, DuplicatesAreDroppedWithAllTheirFieldsWhenCheckNameIsOn) {
    const std::vector<TransferRecord> in = {{u"a", u"1", u"2", u"5", u"dup"},
                                            {u"new", u"3", u"4", u"", u""},
                                            {u"new", u"5", u"6", u"", u""}};
    app.settings().set_flag(app::Flag::CheckName, false);
    EXPECT_EQ(app::receive_records(app, BlockKind::Drag, in, 3).inserted, 3);
    app.execute(app::cmd::kUndo);
    app.settings().set_flag(app::Flag::CheckName, true);
    const app::ReceiveResult r = app::receive_records(app, BlockKind::Drag, in, 3);
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.dropped, 2);
    ASSERT_EQ(app.table().size(), 4);
    EXPECT_EQ(app.table().row(3).name(), u"new");
    EXPECT_EQ(app.table().row(3).fields.lon, 300000);
    EXPECT_EQ(app.table().row(0).memo(), u"memo a");  // the kept row is untouched
}

// Both records go in front of selected row 1 as one undo step. Undo restores the earlier fields
// and clears the dirty flag, and redo brings back the same fields.
TEST_F(Receiver, OneUndoStepThatUndoesAndRedoes) {
    app.table().select_only(1);
    const auto fields = [this] {
        std::vector<PoiFields> out;
        for (const table::PoiRow& r : app.table().rows()) out.push_back(r.fields);
        return out;
    };
    const auto before = fields();
    app::receive_records(app, BlockKind::Route,
                         {{u"x", u"1", u"2", u"", u""}, {u"y", u"3", u"4", u"", u""}}, -1);
    const auto after = fields();
    EXPECT_EQ(names(), (std::vector<std::u16string>{u"a", u"x", u"y", u"b", u"c"}));
    app.execute(app::cmd::kUndo);
    EXPECT_EQ(fields(), before);
    EXPECT_FALSE(app.dirty());
    app.execute(app::cmd::kRedo);
    EXPECT_EQ(fields(), after);
}

// An empty first string decodes to no records. Receiving nothing must leave the document clean and
// create no undo step to enable.
TEST_F(Receiver, NothingHappensForAnEmptyBlock) {
    EXPECT_EQ(app::receive_records(app, BlockKind::Route,
                                   device::decode_block(BlockKind::Route, units({u""})), -1)
                  .inserted,
              0);
    EXPECT_FALSE(app.dirty());
    EXPECT_FALSE(app.command_state(app::cmd::kUndo).enabled);
}

// A busy flag of true gives kAnswerBusy. With it false, a Phonebook table gives kAnswerNotOrdinary
// instead of kAnswerReady.
TEST_F(Receiver, AnswersBusyOrNotOrdinaryOrReady) {
    EXPECT_EQ(app::receive_answer(app, false), device::kAnswerReady);
    EXPECT_EQ(app::receive_answer(app, true), device::kAnswerBusy);
    app.table().set_kind(table::TableKind::Phonebook);
    EXPECT_EQ(app::receive_answer(app, false), device::kAnswerNotOrdinary);
}

// Row 1 is selected first and row 0 added afterwards. The output still follows table order, and
// coordinates are given as degrees with five decimals.
TEST_F(Receiver, SendsTheSelectedRowsInTableOrderInPlainDegrees) {
    app.table().select_only(1);
    app.table().select(0, true);
    const auto out = app::selected_records(app);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (TransferRecord{u"a", u"121.50000", u"25.03000", u"", u"memo a"}));
    EXPECT_EQ(out[1].name, u"b");
}

}  // namespace
