#include "tools/check_scan.h"

#include <gtest/gtest.h>

namespace orv::tools {
namespace {

struct Row {
    std::u16string name;
    std::int32_t lon;
    std::int32_t lat;
};

table::PoiTable make_table(const std::vector<Row>& rows) {
    table::PoiTable t;
    for (const Row& r : rows) {
        table::PoiFields f;
        f.text.set(table::RowText::kName, r.name);
        f.lon = r.lon;
        f.lat = r.lat;
        t.insert(t.size(), f);
    }
    return t;
}

TEST(CheckScan, NamesSimilar) {
    struct Case {
        std::u16string a, b;
        bool similar;
    };
    const Case cases[] = {
        {u"台北車站", u"台北", true},    {u"台北", u"台北車站", true}, {u"ABC", u"ａｂｃ", true},
        {u"台北", u"台中", false},       {u"Main Street", u"street", true},
        {u"café", u"CAFE", true},        {u"カタカナ", u"かたかな", true},
        {u"abc", u"abd", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_similar(c.a, c.b), c.similar) << std::string(c.a.begin(), c.a.end()).size();
    }
}

TEST(CheckScan, ThresholdFromValueAndUnit) {
    EXPECT_EQ(check_threshold(1, false, false), 0);  // 1 ft = 0.3048 m, truncated
    EXPECT_EQ(check_threshold(1, true, false), 1609);
    EXPECT_EQ(check_threshold(2, true, true), 2000);
    EXPECT_EQ(check_threshold(50, false, true), 50);
    EXPECT_LT(check_threshold(999999999, true, true), kNoDistanceKey);
    EXPECT_EQ(parse_check_distance(u" 120 "), 120);
    EXPECT_EQ(parse_check_distance(u"12a"), std::nullopt);
    EXPECT_EQ(parse_check_distance(u""), std::nullopt);
}

TEST(CheckScan, PhasesRunInOrderAndGroupsFollowTheSnapshot) {
    // Rows 0 and 2 are 11 m apart (1e-4 degree of latitude); row 3 has no
    // coordinates; rows 1 and 4 have similar names.
    table::PoiTable t = make_table({{u"alpha", 1200000, 2500000},
                                    {u"Station", 1300000, 2600000},
                                    {u"beta", 1200000, 2500010},
                                    {u"gamma", table::kNoCoord, 2500000},
                                    {u"Main station", 1400000, 2700000}});
    const std::vector<std::uint32_t> ids = {t.row(0).id, t.row(1).id, t.row(2).id, t.row(3).id,
                                            t.row(4).id};
    const std::vector<CheckGroup> groups = check_all(t, CheckOptions{});
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (CheckGroup{CheckPhase::EmptyCoordinates, {{ids[3], 0}}}));
    EXPECT_EQ(groups[1], (CheckGroup{CheckPhase::NearDistances, {{ids[0], kHeadKey}, {ids[2], 11}}}));
    EXPECT_EQ(groups[2], (CheckGroup{CheckPhase::SimilarNames, {{ids[1], 0}, {ids[4], 0}}}));

    CheckOptions zero;
    zero.threshold_m = 0;
    zero.empty_coordinates = zero.similar_names = false;
    EXPECT_TRUE(check_all(t, zero).empty());
}

TEST(CheckScan, DeletedAnchorStepsThePositionBackAndEscStops) {
    table::PoiTable t = make_table({{u"a", 0, 0}, {u"b", 0, 1}, {u"c", 0, 2}, {u"d", 0, 3}});
    CheckOptions o;
    o.empty_coordinates = o.similar_names = false;
    CheckScan scan(t, o);
    ASSERT_EQ(scan.next(), CheckScan::Result::Group);
    EXPECT_EQ(scan.position(), 0);
    EXPECT_EQ(scan.group().items.size(), 4u);
    const std::uint32_t first = t.row(0).id;
    t.remove(0);
    scan.row_deleted(first);
    ASSERT_EQ(scan.next(), CheckScan::Result::Group);
    EXPECT_EQ(scan.group().items.front().row_id, t.row(0).id);  // "b" anchors next
    int asked = 0;
    EXPECT_EQ(scan.next([&] { return ++asked < 1; }), CheckScan::Result::Stopped);
    EXPECT_EQ(scan.next(), CheckScan::Result::Finished);
}

}  // namespace
}  // namespace orv::tools
