// The format table: extension rules and the file dialogs' index arithmetic.
#include <gtest/gtest.h>

#include "formats/format_registry.h"
#include "formats/ov2.h"
#include "formats/xml_elements.h"

using namespace orv::formats;
namespace base = orv::base;

TEST(FormatRegistry, SaveIndexFromEntryAndExtension) {
    struct C {
        int chosen;
        const char* ext;
        int index;
        bool gpi;
    } cases[] = {
        {index_from_save_position(7), "asc", 15, false},  // CSV UTF-8 entry, x.asc
        {kGpx, "csv", kCsvAnsi, false},                     // GPX entry, x.csv: CSV in ANSI
        {kOv2, "gpi", kOv2, true},                          // any entry, x.gpi: OV2 as x.ov2
        {kKml, "GPI", kOv2, true},
        {kPhonebook, "csv", kPhonebook, false},             // the phonebook entry keeps itself
        {kOv2, "KML", kKml, false},
        {index_from_save_position(12), "txt", 20, false},   // poi Unicode entry, x.txt: tab Unicode
        {index_from_save_position(13), "", 21, false},      // no extension: tab-separated
        {kCsvAnsi + 1, "poi", 17, false},
    };
    for (const C& c : cases) {
        bool gpi = false;
        EXPECT_EQ(save_index(c.chosen, c.ext, &gpi), c.index) << c.chosen << " " << c.ext;
        EXPECT_EQ(gpi, c.gpi) << c.chosen << " " << c.ext;
    }
}

TEST(FormatRegistry, DialogPositions) {
    struct C {
        int index, open, save;
    } cases[] = {{1, 1, 1}, {2, 2, 2}, {4, 4, 4}, {5, 5, 1}, {10, 6, 5},
                 {14, 7, 9}, {18, 8, 13}, {21, 9, 16}, {6, 6, 5}, {9, 9, 14}};
    for (const C& c : cases) {
        EXPECT_EQ(open_position(c.index), c.open) << c.index;
        EXPECT_EQ(save_position(c.index), c.save) << c.index;
    }
    for (int pos = 1; pos <= 16; ++pos) EXPECT_EQ(save_position(index_from_save_position(pos)), pos);
    EXPECT_EQ(open_filters().size(), 9u);
    EXPECT_EQ(save_filters().size(), 16u);
    EXPECT_EQ(save_filters()[15].pattern, "*.txt");
    EXPECT_EQ(save_filters()[4].pattern, "*.csv");
    EXPECT_EQ(open_filters()[4].pattern, "*.gpi");
}

TEST(FormatRegistry, ExtensionsAndNames) {
    EXPECT_EQ(index_for_extension("OV2"), kOv2);
    EXPECT_EQ(index_for_extension("txt"), kTabAny);
    EXPECT_EQ(index_for_extension(""), kTabAny);
    EXPECT_EQ(index_for_extension("Csv"), kCsvAny);
    EXPECT_EQ(extension_of("/a.b/c"), "");
    EXPECT_EQ(extension_of("/a/c.tar.OV2"), "OV2");
    EXPECT_EQ(index_for_name("csv", true), 12);
    EXPECT_EQ(index_for_name("csv", false), kCsvAny);
    EXPECT_EQ(index_for_name("txt-utf16", true), 20);
    EXPECT_EQ(index_for_name("gpi", false), kGpi);
    EXPECT_EQ(index_for_name("gpi", true), std::nullopt);
    EXPECT_EQ(index_for_name("MapSettings", false), kFavourites);
    EXPECT_EQ(index_for_name("xls", false), std::nullopt);
    EXPECT_EQ(read_index(15), kAscAny);
    EXPECT_EQ(encoding_of(17), Encoding::Utf16);
}

// orvane-cli makes OV2 records while any file but an OV2 one is read, for
// the table kind and coded-record flag the state has before reading: no
// other reader may change what they choose. The file must be the one made
// from rows read the usual way.
TEST(FormatRegistry, RecordsMadeWhileReadingMatchForEveryInput) {
    std::vector<orv::table::PoiFields> rows;
    const std::u16string names[] = {u"Café Zoë", u"台北 車站", u"Plain", u"Straße 9"};
    for (int i = 0; i < 400; ++i) {
        const std::u16string n = names[i % 4] + u" " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                 std::u16string(1, char16_t(u'a' + i / 26));
        rows.push_back({orv::table::RowText(n, i % 3 ? u"+49 30 1234" : u"", i % 2 ? u"memo" : u""),
                        1300000 + i * 997 % 40000, 5200000 + i * 613 % 30000});
    }
    RowList list;
    for (const auto& r : rows) list.push_back(&r);
    std::vector<int> inputs = {kPhonebook, kKml, kGpx};
    for (int i = kCsvAnsi; i <= kTabUtf8; ++i) inputs.push_back(i);
    for (int index : inputs) {
        SCOPED_TRACE(index);
        DocumentFormatState write_state;
        WriteContext wctx;
        wctx.format_index = index;
        wctx.state = &write_state;
        base::StringSink file;
        ASSERT_EQ(write_rows(index, list, wctx, file), 0);

        const ReadTuning two_threads{.two_threads_from = 0};  // KML and GPX on two threads
        auto read_into = [&](RowSink& sink, DocumentFormatState& state) {
            ReadContext ctx;
            ctx.format_index = index;
            ctx.state = &state;
            ctx.tuning = &two_threads;
            return read_image(index, file.out, ctx, sink);
        };
        DocumentFormatState kept_state;
        KeepAllSink kept;
        ASSERT_EQ(read_into(kept, kept_state), 0);
        ASSERT_FALSE(kept.rows.empty());
        DocumentFormatState record_state;
        Ov2RecordSink records(record_state);
        ASSERT_EQ(read_into(records, record_state), 0);

        RowList kept_list;
        for (const auto& r : kept.rows) kept_list.push_back(&r);
        WriteContext a, b;
        a.state = &kept_state;
        b.state = &record_state;
        base::StringSink from_rows, from_records;
        ASSERT_EQ(write_ov2(kept_list, a, from_rows), 0);
        ASSERT_EQ(write_ov2_records(records, b, from_records), 0);
        EXPECT_TRUE(from_rows.out == from_records.out) << "the files differ";
    }
}
