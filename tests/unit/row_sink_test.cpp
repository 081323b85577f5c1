// The hand-over of rows a reader's helper thread made: every kind of helper
// passes its rows on in order, once each, through the parent's duplicate
// check where the parent has one.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "formats/codec.h"
#include "formats/ov2.h"

using namespace orv;
using namespace orv::formats;

namespace {

// A parent with a duplicate check: names already added are dropped.
struct CheckingSink : RowSink {
    std::vector<table::PoiFields> rows;
    std::set<std::u16string> seen;
    bool drop_duplicate(std::u16string_view name) override {
        return seen.count(std::u16string(name)) != 0;
    }
    void add(table::PoiFields f) override {
        seen.insert(std::u16string(f.text.name()));
        rows.push_back(std::move(f));
    }
};

std::vector<std::u16string> names_of(const std::vector<table::PoiFields>& rows) {
    std::vector<std::u16string> names;
    for (const table::PoiFields& f : rows) names.emplace_back(f.text.name());
    return names;
}

// Adds rows named by the texts, half of them as fields, half as texts.
void add_rows(RowSink& sink, std::vector<std::u16string> names) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::u16string memo = u"memo of " + names[i];
        if (i % 2 == 0) {
            sink.add(names[i], u"+1 555", memo, static_cast<std::int32_t>(i), -1);
        } else {
            sink.add(table::PoiFields{table::RowText(names[i], u"+1 555", memo),
                                      static_cast<std::int32_t>(i), -1});
        }
    }
}

}  // namespace

TEST(RowSinkHelpers, DefaultHelperPassesRowsThroughTheDuplicateCheck) {
    CheckingSink parent;
    add_rows(parent, {u"a", u"b"});
    std::unique_ptr<HelperSink> helper = parent.helper_sink();
    // The helper checks nothing itself: the parent's check runs when the
    // rows are passed on, against every row before them.
    add_rows(*helper, {u"c", u"a", u"d"});
    EXPECT_EQ(parent.rows.size(), 2u);
    helper->pass_on();
    EXPECT_EQ(names_of(parent.rows), (std::vector<std::u16string>{u"a", u"b", u"c", u"d"}));
    EXPECT_EQ(parent.rows[3].text.memo(), u"memo of d");
    // Passed on once: a second pass_on() gives only rows kept since.
    add_rows(*helper, {u"e", u"c"});
    helper->pass_on();
    helper->pass_on();
    EXPECT_EQ(names_of(parent.rows), (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e"}));
}

TEST(RowSinkHelpers, KeepAllHelperHandsItsRowsOverWhole) {
    KeepAllSink parent;
    add_rows(parent, {u"a", u"b"});
    {
        std::unique_ptr<HelperSink> helper = parent.helper_sink();
        helper->expect_rows(8);
        add_rows(*helper, {u"c", u"a"});
        helper->pass_on();
        add_rows(*helper, {u"d"});
        helper->pass_on();
        helper->pass_on();
        // The helper goes away here: the texts of the rows it made live on
        // in the blocks the parent took over.
    }
    EXPECT_EQ(names_of(parent.rows), (std::vector<std::u16string>{u"a", u"b", u"c", u"a", u"d"}));
    EXPECT_EQ(parent.rows[2].text.memo(), u"memo of c");
    EXPECT_EQ(parent.rows[4].text.phone(), u"+1 555");
    EXPECT_EQ(parent.rows[4].lon, 0);
}

TEST(RowSinkHelpers, RecordHelperMergesItsRecords) {
    // The records a helper made count once they are passed on, and once only.
    DocumentFormatState state;
    Ov2RecordSink parent(state);
    add_rows(parent, {u"a"});
    std::unique_ptr<HelperSink> helper = parent.helper_sink();
    add_rows(*helper, {u"b", u"c"});
    EXPECT_EQ(parent.size(), 1u);
    helper->pass_on();
    helper->pass_on();
    EXPECT_EQ(parent.size(), 3u);
    add_rows(*helper, {u"d"});
    helper->pass_on();
    EXPECT_EQ(parent.size(), 4u);
}
