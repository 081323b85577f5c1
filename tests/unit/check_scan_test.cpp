#include "tools/check_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <numeric>
#include <random>
#include <thread>
#include <tuple>

#include "tools/check_names.h"
#include "tools/check_suffix_array.h"

namespace orv::tools {

// Groups print as their phase and (row id, key) pairs when a comparison fails.
void PrintTo(const CheckGroup& g, std::ostream* os) {
    *os << "phase " << static_cast<int>(g.phase) << ":";
    for (const CheckItem& i : g.items) *os << " (" << i.row_id << ", " << i.key << ")";
}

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
        // Full case folding: the sharp s folds to "ss".
        {u"Straße", u"STRASSE", true},   {u"STRASSE", u"Straße", true},
        // Half-width katakana, voiced marks and hiragana.
        {u"ｶﾀｶﾅ", u"カタカナ", true},    {u"がっこう", u"カッコウ", true},
        // Marks go, letters stay.
        {u"Ørsted", u"orsted", false},   {u"Crème brûlée", u"CREME BRULEE", true},
        // The empty name is in every name.
        {u"", u"x", true},               {u"x", u"", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(names_similar(c.a, c.b), c.similar)
            << "case " << (&c - cases) << " (" << c.a.size() << " and " << c.b.size() << " units)";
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

    // Nothing to find: one call runs the three phases back to back.
    const table::PoiTable clean = make_table({{u"alpha", 0, 0}, {u"beta", 100000, 0}, {u"gamma", 0, 100000}});
    CheckScan scan(clean, CheckOptions{});
    EXPECT_EQ(scan.next(), CheckScan::Result::Finished);
    EXPECT_EQ(scan.phase(), CheckPhase::SimilarNames);
    EXPECT_EQ(scan.next(), CheckScan::Result::Finished);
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
    EXPECT_EQ(scan.position(), -1);  // the next scan starts at the row after it
    EXPECT_EQ(scan.snapshot(), (std::vector<std::uint32_t>{t.row(0).id, t.row(1).id, t.row(2).id}));
    ASSERT_EQ(scan.next(), CheckScan::Result::Group);
    EXPECT_EQ(scan.position(), 0);
    EXPECT_EQ(scan.group().items.front().row_id, t.row(0).id);  // "b" anchors next
    int asked = 0;
    EXPECT_EQ(scan.next([&] { return ++asked < 1; }), CheckScan::Result::Stopped);
    EXPECT_EQ(scan.next(), CheckScan::Result::Finished);
}


TEST(CheckScan, SuffixArrayMatchesSortedSuffixes) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        // Small alphabets give long repeats, the hard case for induced sorting.
        const int alphabet = 2 + static_cast<int>(rng() % 4);
        const std::size_t n = 1 + rng() % 60;
        std::vector<std::int32_t> text;
        for (std::size_t i = 0; i < n; ++i) text.push_back(1 + static_cast<std::int32_t>(rng() % alphabet));
        text.push_back(0);
        std::vector<std::int32_t> expected(text.size());
        std::iota(expected.begin(), expected.end(), 0);
        std::sort(expected.begin(), expected.end(), [&](std::int32_t a, std::int32_t b) {
            return std::lexicographical_compare(text.begin() + a, text.end(), text.begin() + b, text.end());
        });
        std::vector<std::int32_t> sa;
        const KeepGoing go;
        StopPoll poll(go);
        ASSERT_TRUE(build_suffix_array(text, alphabet + 1, sa, poll));
        ASSERT_EQ(sa, expected) << "round " << round;
    }
}

// Random tables for comparing the indexed scans with the direct ones: points
// in clusters (some at the poles and on both sides of the 180° meridian,
// some on the very same spot, some without a coordinate) and names made of
// shared parts in different case, width, kana and accents.
std::u16string random_name(std::mt19937& rng) {
    static const char16_t* kParts[] = {u"台北",  u"車站", u"Main", u"MAIN",   u"ＭＡＩＮ", u"café",
                                       u"CAFE",  u"Café", u"カタカナ", u"かたかな", u"ｶﾀｶﾅ",  u"Straße",
                                       u"STRASSE", u"a",  u"St",   u" ",      u"é",     u"e\u0301", u"ß", u"ss"};
    std::u16string name;
    const int parts = static_cast<int>(rng() % 4);
    for (int p = 0; p < parts; ++p) name += kParts[rng() % std::size(kParts)];
    return name;
}

std::pair<std::int32_t, std::int32_t> random_point(std::mt19937& rng) {
    struct Centre {
        std::int32_t lon, lat;
    };
    const Centre centres[] = {{0, 9000000},        {7000000, -9000000},  {18000000, 0},
                              {-18000000, 10},     {17999990, 4500000},  {-17999995, 4500003},
                              {12150000, 2500000}, {-7400000, -3386000}, {0, 8999999}};
    const Centre& c = centres[rng() % std::size(centres)];
    const std::int32_t spread = std::array<std::int32_t, 4>{0, 2, 60, 6000}[rng() % 4];
    auto jitter = [&] { return spread == 0 ? 0 : static_cast<std::int32_t>(rng() % (2 * spread + 1)) - spread; };
    std::int32_t lon = std::clamp(c.lon + jitter(), -18000000, 18000000);
    std::int32_t lat = std::clamp(c.lat + jitter(), -9000000, 9000000);
    if (rng() % 25 == 0) lon = table::kNoCoord;
    if (rng() % 25 == 0) lat = table::kNoCoord;
    return {lon, lat};
}

table::PoiTable random_table(std::mt19937& rng, int rows) {
    table::PoiTable t;
    for (int i = 0; i < rows; ++i) {
        table::PoiFields f;
        f.text.set(table::RowText::kName, random_name(rng));
        std::tie(f.lon, f.lat) = random_point(rng);
        t.insert(t.size(), f);
    }
    return t;
}

TEST(CheckScan, IndexedScansFindWhatTheDirectScansFind) {
    std::mt19937 rng(2024);
    std::size_t groups = 0;
    for (int round = 0; round < 12; ++round) {
        const table::PoiTable t = random_table(rng, 150 + static_cast<int>(rng() % 150));
        for (std::int32_t threshold : {0, 1, 50, 5000}) {
            CheckOptions o;
            o.threshold_m = threshold;
            o.similar_names = threshold == 50;  // the names once per table
            const std::vector<CheckGroup> direct = check_all_pairs(t, o);
            ASSERT_EQ(check_all(t, o), direct) << "round " << round << ", " << threshold << " m";
            groups += direct.size();
        }
    }
    EXPECT_GT(groups, 500u);  // the tables do have groups of every kind to compare
}

// One change of the kinds the check window reports, made to the table and
// told to every scan: deletions (reported before or after the row goes, one
// or several at once), renames, moved points, exchanged rows, phone and memo
// edits, and now and then "anything changed".
void random_change(std::mt19937& rng, table::PoiTable& t, const CheckGroup& group,
                   const std::vector<CheckScan*>& scans) {
    if (t.size() < 4) return;
    const auto row = [&] { return static_cast<int>(rng() % static_cast<std::uint32_t>(t.size())); };
    // Half the time the change hits a row of the group just found, as it
    // does in the window.
    const auto target = [&] {
        if (group.items.empty() || rng() % 2 == 0) return row();
        const int r = t.find_id(group.items[rng() % group.items.size()].row_id);
        return r >= 0 ? r : row();
    };
    const std::uint32_t kind = rng() % 9;
    if (kind <= 1) {
        const int r = target();
        const std::uint32_t id = t.row(r).id;
        if (kind == 0) {
            for (CheckScan* s : scans) s->row_deleted(id);
            t.remove(r);
        } else {
            t.remove(r);
            for (CheckScan* s : scans) s->row_deleted(id);
        }
    } else if (kind == 2) {
        std::vector<int> rs = {row(), row(), row()};
        std::sort(rs.begin(), rs.end());
        rs.erase(std::unique(rs.begin(), rs.end()), rs.end());
        for (int r : rs) {
            for (CheckScan* s : scans) s->row_deleted(t.row(r).id);
        }
        t.remove_many(rs);
    } else if (kind == 3) {
        const int r = target();
        const std::u16string name = rng() % 2 ? random_name(rng)
                                              : std::u16string(t.row(row()).fields.text.get(table::RowText::kName)) + random_name(rng);
        t.set_text(r, table::RowText::kName, name);
        for (CheckScan* s : scans) s->cell_changed(t.row(r).id, 0);
    } else if (kind == 4) {
        const int r = target();
        const table::PoiFields& near = t.row(row()).fields;
        auto [lon, lat] = random_point(rng);
        if (rng() % 2 && near.lon != table::kNoCoord && near.lat != table::kNoCoord) {
            lon = std::clamp(near.lon + static_cast<std::int32_t>(rng() % 9) - 4, -18000000, 18000000);
            lat = std::clamp(near.lat + static_cast<std::int32_t>(rng() % 9) - 4, -9000000, 9000000);
        }
        t.set_coord(r, table::kColLongitude, lon);
        for (CheckScan* s : scans) s->cell_changed(t.row(r).id, table::kColLongitude);
        t.set_coord(r, table::kColLatitude, lat);
        for (CheckScan* s : scans) s->cell_changed(t.row(r).id, table::kColLatitude);
    } else if (kind == 5 || kind == 6) {
        const int a = target();
        const int b = kind == 5 ? (a + 1) % t.size() : row();
        if (a == b) return;
        const std::uint32_t ida = t.row(a).id, idb = t.row(b).id;
        t.swap_rows(a, b);
        for (CheckScan* s : scans) s->rows_exchanged(ida, idb);
    } else if (kind == 7) {
        const int r = target();
        t.set_text(r, table::RowText::kPhone, u"123");
        for (CheckScan* s : scans) s->cell_changed(t.row(r).id, 3);
    } else if (rng() % 4 == 0) {
        // Several cells and a row inserted (a row not in the snapshot).
        const int r = target();
        t.set_text(r, table::RowText::kName, random_name(rng));
        t.set_coord(r, table::kColLatitude, random_point(rng).second);
        table::PoiFields f;
        f.text.set(table::RowText::kName, random_name(rng));
        std::tie(f.lon, f.lat) = random_point(rng);
        t.insert(row(), f);
        for (CheckScan* s : scans) s->table_changed();
    }
}

TEST(CheckScan, IndexedScansFollowChangesBetweenGroupsAsTheDirectScansDo) {
    std::mt19937 rng(77);
    std::size_t steps = 0;
    for (int round = 0; round < 24; ++round) {
        table::PoiTable t = random_table(rng, 80 + static_cast<int>(rng() % 120));
        CheckOptions o;
        o.threshold_m = std::array<std::int32_t, 3>{0, 50, 5000}[rng() % 3];
        CheckScan indexed(t, o, CheckMethod::Indexed);
        CheckScan direct(t, o, CheckMethod::AllPairs);
        for (int step = 0;; ++step) {
            const CheckScan::Result r = direct.next();
            ASSERT_EQ(indexed.next(), r) << "round " << round << ", step " << step;
            if (r != CheckScan::Result::Group) break;
            ASSERT_EQ(indexed.group(), direct.group()) << "round " << round << ", step " << step;
            ++steps;
            const int changes = static_cast<int>(rng() % 3);
            for (int c = 0; c < changes; ++c) random_change(rng, t, direct.group(), {&indexed, &direct});
            ASSERT_EQ(indexed.snapshot(), direct.snapshot()) << "round " << round << ", step " << step;
            ASSERT_EQ(indexed.position(), direct.position()) << "round " << round << ", step " << step;
        }
    }
    EXPECT_GT(steps, 300u);  // enough groups, and changes between them, to compare
}

table::PoiTable points(const std::vector<std::pair<std::int32_t, std::int32_t>>& lon_lat) {
    std::vector<Row> rows;
    for (const auto& [lon, lat] : lon_lat) rows.push_back({u"p" + std::u16string(1, char16_t(u'a' + rows.size())), lon, lat});
    return make_table(rows);
}

TEST(CheckScan, NearEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        std::int32_t threshold;
        std::vector<std::vector<std::int32_t>> keys;  // per group, kHeadKey first
    };
    const Case cases[] = {
        {"same spot at 0 m", {{100, 100}, {100, 100}}, 0, {{kHeadKey, 0}}},
        {"1.1 m apart at 0 m", {{100, 100}, {100, 101}}, 0, {}},
        {"1.1 m apart at 1 m", {{100, 100}, {100, 101}}, 1, {{kHeadKey, 1}}},
        {"across 180 degrees", {{17999999, 0}, {-17999999, 0}}, 2, {{kHeadKey, 2}}},
        {"+180 and -180 are one meridian", {{18000000, 100}, {-18000000, 100}}, 0, {{kHeadKey, 0}}},
        {"over the pole", {{0, 8999999}, {18000000, 8999999}}, 2, {{kHeadKey, 2}}},
        {"around the pole", {{0, 9000000}, {9000000, 9000000}, {-4500000, 8999991}}, 10,
         {{kHeadKey, 0, 10}, {kHeadKey, 10}}},
        {"partners in snapshot order, only later ones",
         {{0, 0}, {5000000, 0}, {0, 3}, {5000000, 1}, {0, 1}},
         5,
         {{kHeadKey, 3, 1}, {kHeadKey, 1}, {kHeadKey, 2}}},
        {"row without coordinates is never near", {{table::kNoCoord, 0}, {0, 0}, {0, table::kNoCoord}}, 5000, {}},
    };
    for (const Case& c : cases) {
        const table::PoiTable t = points(c.points);
        CheckOptions o;
        o.threshold_m = c.threshold;
        o.similar_names = o.empty_coordinates = false;
        for (const auto& groups : {check_all(t, o), check_all_pairs(t, o)}) {
            std::vector<std::vector<std::int32_t>> keys;
            for (const CheckGroup& g : groups) {
                keys.emplace_back();
                for (const CheckItem& i : g.items) keys.back().push_back(i.key);
            }
            EXPECT_EQ(keys, c.keys) << c.what;
        }
    }
}

TEST(CheckScan, SimilarEdgeCases) {
    struct Case {
        const char* what;
        std::vector<std::u16string> names;
        std::vector<std::vector<int>> groups;  // row indexes
    };
    const Case cases[] = {
        {"one contains the other", {u"台北車站", u"x", u"台北"}, {{0, 2}}},
        {"full width", {u"ABC", u"ａｂｃ"}, {{0, 1}}},
        {"different names", {u"台北", u"台中"}, {}},
        {"a short name in many", {u"Main", u"a", u"Plaza", u"bar", u"A"}, {{0, 1, 4}, {1, 2, 3, 4}, {2, 4}, {3, 4}}},
        {"a name in itself twice", {u"abab", u"ab", u"b", u"ba"}, {{0, 1, 2, 3}, {1, 2}, {2, 3}}},
        // Equal lengths: only the later name is looked for in the anchor's.
        {"lengths decide the direction", {u"ss", u"ßx", u"ss"}, {{0, 2}, {1, 2}}},
        // "ßß" folds to "ssss" but is the shorter name: "ssss" is not looked
        // for in "sss", nor "sss" in it.
        {"the names' lengths, not the folds'", {u"ßß", u"sss", u"ßß", u"s"}, {{0, 2, 3}, {1, 3}, {2, 3}}},
        {"empty names", {u"x", u"", u"yy", u""}, {{0, 1, 3}, {1, 2, 3}, {2, 3}}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (const std::u16string& n : c.names) rows.push_back({n, 0, static_cast<std::int32_t>(rows.size() * 1000)});
        const table::PoiTable t = make_table(rows);
        CheckOptions o;
        o.near_distances = o.empty_coordinates = false;
        for (const auto& groups : {check_all(t, o), check_all_pairs(t, o)}) {
            std::vector<std::vector<int>> found;
            for (const CheckGroup& g : groups) {
                found.emplace_back();
                for (const CheckItem& i : g.items) found.back().push_back(t.find_id(i.row_id));
            }
            EXPECT_EQ(found, c.groups) << c.what;
        }
    }
}

// The index is made when a phase starts; a change reported afterwards makes
// the next scan see the table as it is then.
TEST(CheckScan, ChangesBetweenGroupsAreSeenByTheNextScan) {
    for (CheckMethod method : {CheckMethod::Indexed, CheckMethod::AllPairs}) {
        table::PoiTable t = make_table({{u"alpha", 0, 0},
                                        {u"beta", 1000000, 0},
                                        {u"alphabet", 2000000, 0},
                                        {u"gamma", 3000000, 0},
                                        {u"delta", 4000000, 0}});
        std::vector<std::uint32_t> ids;
        for (const table::PoiRow& r : t.rows()) ids.push_back(r.id);
        CheckOptions o;
        o.empty_coordinates = false;
        CheckScan scan(t, o, method);
        // Near: nothing yet; similar: alpha and alphabet.
        ASSERT_EQ(scan.next(), CheckScan::Result::Group);
        EXPECT_EQ(scan.group(), (CheckGroup{CheckPhase::SimilarNames, {{ids[0], 0}, {ids[2], 0}}}));
        // gamma is renamed into beta's group; alphabet is deleted.
        t.set_text(3, table::RowText::kName, u"Beta street");
        scan.table_changed();
        t.remove(2);
        scan.row_deleted(ids[2]);
        ASSERT_EQ(scan.next(), CheckScan::Result::Group);
        EXPECT_EQ(scan.group(), (CheckGroup{CheckPhase::SimilarNames, {{ids[1], 0}, {ids[3], 0}}}));
        // Exchanged rows keep their ids but swap places in the snapshot.
        t.swap_rows(2, 3);
        scan.rows_exchanged(ids[3], ids[4]);
        t.set_text(3, table::RowText::kName, u"Delta 2");
        scan.table_changed();
        ASSERT_EQ(scan.next(), CheckScan::Result::Group);
        EXPECT_EQ(scan.group(), (CheckGroup{CheckPhase::SimilarNames, {{ids[4], 0}, {ids[3], 0}}}));
        ASSERT_EQ(scan.next(), CheckScan::Result::Finished);

        // Near: a row moved next to another after the index was built.
        CheckOptions near = o;
        near.similar_names = false;
        table::PoiTable u = make_table({{u"a", 0, 0}, {u"b", 0, 10}, {u"c", 500000, 0}, {u"d", 900000, 0}, {u"e", 0, 20}});
        CheckScan near_scan(u, near, method);
        ASSERT_EQ(near_scan.next(), CheckScan::Result::Group);
        EXPECT_EQ(near_scan.group().items.size(), 3u);  // a with b and e
        u.set_coord(3, table::kColLatitude, 15);
        u.set_coord(3, table::kColLongitude, 0);
        near_scan.table_changed();
        ASSERT_EQ(near_scan.next(), CheckScan::Result::Group);  // b with d and e
        EXPECT_EQ(near_scan.group(), (CheckGroup{CheckPhase::NearDistances,
                                                 {{u.row(1).id, kHeadKey}, {u.row(3).id, 5}, {u.row(4).id, 11}}}));
    }
}

// Esc is seen inside long work (one anchor row with a large group, building
// an index), not only between anchor rows: keep_going is asked again once
// the first answer took its time.
TEST(CheckScan, EscIsSeenWithinLongWork) {
    struct Case {
        bool near;
        CheckMethod method;
    };
    for (const Case& c : {Case{true, CheckMethod::Indexed}, Case{true, CheckMethod::AllPairs},
                          Case{false, CheckMethod::Indexed}, Case{false, CheckMethod::AllPairs}}) {
        table::PoiTable t;
        for (int i = 0; i < 20000; ++i) {
            table::PoiFields f;
            f.text.set(table::RowText::kName, u"a");
            f.lon = f.lat = 0;
            t.append_bulk(f);
        }
        t.finish_bulk();
        CheckOptions o;
        o.empty_coordinates = false;
        o.near_distances = c.near;
        o.similar_names = !c.near;
        CheckScan scan(t, o, c.method);
        int asked = 0;
        const CheckScan::Result r = scan.next([&] {
            if (++asked == 1) std::this_thread::sleep_for(std::chrono::milliseconds(15));
            return asked == 1;
        });
        EXPECT_EQ(r, CheckScan::Result::Stopped) << c.near << static_cast<int>(c.method);
        EXPECT_EQ(asked, 2);
        EXPECT_EQ(scan.next(), CheckScan::Result::Finished);
    }
}

}  // namespace
}  // namespace orv::tools
