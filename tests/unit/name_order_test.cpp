// The name order: ICU collation of the user's language with numbers by
// value, code units as the last word; sort keys that agree with the
// comparison; the sort of the text columns in that order.
#include <gtest/gtest.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "table/document.h"
#include "table/name_order.h"

using namespace orv;
using namespace orv::table;
using strings::Language;

namespace {

int sign(int c) { return (c > 0) - (c < 0); }

std::string shown(std::u16string_view s) {
    std::string out;
    for (char16_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buf[12];
            std::snprintf(buf, sizeof buf, "<%04X>", static_cast<unsigned>(c));
            out += buf;
        }
    }
    return out;
}

std::vector<std::uint8_t> key_of(const NameOrder& order, std::u16string_view s) {
    std::vector<std::uint8_t> k(order.key(s, nullptr, 0));
    EXPECT_EQ(order.key(s, k.data(), k.size()), k.size());
    return k;
}

// memcmp order of two keys, the shorter first when one starts the other.
int compare_keys(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
    const int c = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    if (c != 0) return sign(c);
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void load(Document& d, const std::vector<std::u16string>& names) {
    d.clear();
    std::int32_t i = 0;
    for (const auto& n : names) {
        d.table().append_bulk(PoiFields{RowText(n, u"", u""), i, i});
        ++i;
    }
    d.table().finish_bulk();
}

std::vector<std::u16string> names(const Document& d) {
    std::vector<std::u16string> out;
    for (const PoiRow& r : d.table().rows()) out.emplace_back(r.name());
    return out;
}

}  // namespace

TEST(NameOrder, CompareTable) {
    struct C {
        Language lang;
        std::u16string a, b;
        int sign;
    } cases[] = {
        {Language::En, u"é", u"f", -1},
        {Language::En, u"e", u"é", -1},
        {Language::En, u"Zoë", u"Zoo", -1},
        {Language::En, u"a2", u"a10", -1},
        {Language::En, u"P2", u"P10", -1},
        {Language::En, u"p1", u"P2", -1},
        {Language::En, u"abc", u"ABD", -1},
        {Language::En, u"a", u"A", -1},  // the small letter first
        {Language::En, u"ÉCOLE", u"école", 1},
        {Language::En, u"x9y", u"x10y", -1},
        {Language::En, u"Straße 2", u"straße 10", -1},
        {Language::En, u"99999999999999999999", u"100000000000000000000", -1},
        {Language::En, u"", u"a", -1},
        {Language::En, u"Z", u"a", 1},
        // Equal to the collation; the code units decide.
        {Language::En, u"a01", u"a1", -1},
        {Language::En, u"x 9", u"x 09", 1},
        {Language::En, u"e\u0301", u"\u00e9", -1},  // decomposed and precomposed é
        // Traditional Chinese: by stroke count.
        {Language::ZhTW, u"一", u"二", -1},
        {Language::ZhTW, u"三", u"王", -1},
        {Language::ZhTW, u"台北", u"林口", -1},
        {Language::ZhTW, u"站2", u"站10", -1},
        // English: CJK ideographs in code point order (台 U+53F0 before 王 U+738B).
        {Language::En, u"台", u"王", -1},
        {Language::ZhTW, u"台", u"王", 1},
    };
    for (const C& c : cases) {
        const NameOrder order(c.lang);
        SCOPED_TRACE(shown(c.a) + " / " + shown(c.b) +
                     (c.lang == Language::ZhTW ? " zh_TW" : " en"));
        EXPECT_EQ(sign(compare_names(order, c.a, c.b)), c.sign);
        EXPECT_EQ(sign(compare_names(order, c.b, c.a)), -c.sign);
        EXPECT_EQ(compare_names(order, c.a, c.a), 0);
        // The keys order the texts as the collation does; texts the
        // collation finds equal have equal keys.
        const int by_keys = compare_keys(key_of(order, c.a), key_of(order, c.b));
        const UCollationResult r = [&] {
            UErrorCode status = U_ZERO_ERROR;
            UCollator* coll = ucol_open(c.lang == Language::ZhTW ? "zh_TW" : "en", &status);
            ucol_setAttribute(coll, UCOL_NUMERIC_COLLATION, UCOL_ON, &status);
            const UCollationResult res =
                ucol_strcoll(coll, c.a.data(), static_cast<std::int32_t>(c.a.size()), c.b.data(),
                             static_cast<std::int32_t>(c.b.size()));
            ucol_close(coll);
            return res;
        }();
        EXPECT_EQ(by_keys, r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1));
    }
}

// Names whose first characters have 1, 2, 3, 4, 5 and 8 strokes sort in that
// order in Traditional Chinese, the order of ICU's own stroke collation; in
// English they keep the code point order.
TEST(NameOrder, TraditionalChineseSortsByStrokes) {
    const std::vector<std::u16string> given = {u"林森路", u"台中", u"王記", u"三峽",
                                               u"二林",   u"一心", u"台北"};
    Document d;
    d.name_order().set_language(Language::ZhTW);
    load(d, given);
    d.sort(kColName, true);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"一心", u"二林", u"三峽", u"王記", u"台中",
                                                     u"台北", u"林森路"}));

    // The same order from an explicit stroke collator of ICU.
    UErrorCode status = U_ZERO_ERROR;
    UCollator* stroke = ucol_open("zh@collation=stroke", &status);
    ASSERT_TRUE(U_SUCCESS(status));
    std::vector<std::u16string> by_icu = given;
    std::stable_sort(by_icu.begin(), by_icu.end(), [&](const auto& a, const auto& b) {
        return ucol_strcoll(stroke, a.data(), static_cast<std::int32_t>(a.size()), b.data(),
                            static_cast<std::int32_t>(b.size())) == UCOL_LESS;
    });
    ucol_close(stroke);
    EXPECT_EQ(names(d), by_icu);

    d.sort(kColName, false);
    std::reverse(by_icu.begin(), by_icu.end());
    EXPECT_EQ(names(d), by_icu);

    Document e;
    load(e, given);
    e.sort(kColName, true);
    EXPECT_EQ(names(e), (std::vector<std::u16string>{u"一心", u"三峽", u"二林", u"台中", u"台北",
                                                     u"林森路", u"王記"}));
}

// The name order of the user's language: accents beside their letters,
// numbers by value; phone and memo sort in it too.
TEST(NameOrder, TextColumnsSortInTheUsersLanguage) {
    Document d;
    load(d, {u"f", u"é", u"e", u"a10", u"a2", u"Éclair"});
    d.sort(kColName, true);
    EXPECT_EQ(names(d), (std::vector<std::u16string>{u"a2", u"a10", u"e", u"é", u"Éclair", u"f"}));

    d.clear();
    for (const char16_t* memo : {u"Ost 10", u"Öl", u"Ost 9", u"Nord"})
        d.table().append_bulk(PoiFields{RowText(u"x", u"", memo), 0, 0});
    d.table().finish_bulk();
    d.sort(kColMemo, true);
    std::vector<std::u16string> memos;
    for (const PoiRow& r : d.table().rows()) memos.emplace_back(r.fields.text.memo());
    EXPECT_EQ(memos, (std::vector<std::u16string>{u"Nord", u"Öl", u"Ost 9", u"Ost 10"}));
}

// Rows with identical texts keep their order in both directions; texts the
// collation finds equal come in code unit order (reversed when descending).
TEST(NameOrder, EqualRowsKeepTheirOrder) {
    Document d;
    load(d, {u"b", u"a1", u"b", u"a01", u"b", u"a1"});
    d.sort(kColName, true);
    std::vector<std::int32_t> lons;
    for (const PoiRow& r : d.table().rows()) lons.push_back(r.fields.lon);
    EXPECT_EQ(lons, (std::vector<std::int32_t>{3, 1, 5, 0, 2, 4}));

    load(d, {u"b", u"a1", u"b", u"a01", u"b", u"a1"});
    d.sort(kColName, false);
    lons.clear();
    for (const PoiRow& r : d.table().rows()) lons.push_back(r.fields.lon);
    EXPECT_EQ(lons, (std::vector<std::int32_t>{0, 2, 4, 1, 5, 3}));
}

// Keys longer than one pass, keys that end inside a pass, many identical
// texts and the empty text: the sort of the keys gives the order of the
// comparison, on one thread and on two.
TEST(NameOrder, SortAgreesWithTheComparison) {
    std::vector<std::u16string> texts;
    const std::u16string long_start(40, u'm');
    // Ends whose code units are in another order than the collation's.
    const std::u16string ends[] = {u"é", u"f", u"E", u"e", u"10", u"9"};
    for (int i = 0; i < 20000; ++i) {
        // Several long starts, so that the first pass leaves several runs.
        const std::u16string start(40, static_cast<char16_t>(u'i' + (i / 5) % 5));
        switch (i % 5) {
            case 0: texts.push_back(start + ends[i % std::size(ends)]); break;
            case 1: texts.push_back(u"Stop " + std::u16string(1, char16_t(u'0' + i % 10))); break;
            case 2: texts.push_back(i % 2 ? u"same" : u"Same"); break;
            case 3: texts.push_back(i % 7 ? u"台" : u""); break;
            default: texts.push_back(long_start.substr(0, static_cast<std::size_t>(i % 45))); break;
        }
    }
    for (const Language lang : {Language::En, Language::ZhTW}) {
        const NameOrder order(lang);
        for (const std::size_t n : {std::size_t{300}, texts.size()}) {
            for (const bool ascending : {true, false}) {
                std::vector<std::uint32_t> rows(n);
                std::iota(rows.begin(), rows.end(), 0u);
                std::vector<std::uint32_t> expect = rows;
                std::stable_sort(expect.begin(), expect.end(), [&](std::uint32_t a, std::uint32_t b) {
                    const int c = compare_names(order, texts[a], texts[b]);
                    return ascending ? c < 0 : c > 0;
                });
                sort_rows_by_name(order, rows, ascending, [&](std::uint32_t r) {
                    return std::u16string_view(texts[r]);
                });
                EXPECT_EQ(rows, expect) << n << (ascending ? " ascending" : " descending");
            }
        }
    }
}
