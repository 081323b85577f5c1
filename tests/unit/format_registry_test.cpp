// The format table: the format index, extension rules and the file dialogs'
// positions.
#include <gtest/gtest.h>

#include "formats/format_registry.h"
#include "formats/ov2.h"
#include "formats/xml_elements.h"

using namespace orv::formats;
namespace base = orv::base;

// The index is what the dialog positions are made from: every format has its
// own, and each one comes back as the format it was made from.
TEST(FormatRegistry, FormatIndexRoundTrips) {
    // Every index from 0 to kFormatCount - 1 maps to a format and back, agrees with format_info
    // and sits at its own slot in all_formats.
    for (int index = 0; index < kFormatCount; ++index) {
        const std::optional<Format> f = format_from_index(index);
        ASSERT_TRUE(f.has_value()) << index;
        EXPECT_EQ(format_index(*f), index) << *f;
        EXPECT_EQ(format_info(*f).format, *f) << index;
        EXPECT_EQ(all_formats()[static_cast<std::size_t>(index)].format, *f) << index;
        // Indexes from 6 on are delimited formats, but only from 10 on can one be written. Indexes
        // 6 to 9 are the any-encoding readers, such as kCsvAny at 6 and kTabAny at 9.
        EXPECT_EQ(f->delimited(), index >= 6) << index;
        EXPECT_EQ(f->delimited_output(), index >= 10) << index;
    }
    // Indexes outside the table give nullopt rather than a fallback.
    EXPECT_EQ(format_from_index(-1), std::nullopt);
    EXPECT_EQ(format_from_index(kFormatCount), std::nullopt);
    // Known index, constant and name triples that pin the table's order.
    struct C {
        int index;
        Format format;
        std::string_view name;
    } cases[] = {{0, kFavourites, "favourites"},
                 {1, kOv2, "ov2"},
                 {2, kPhonebook, "phonebook"},
                 {3, kKml, "kml"},
                 {4, kGpx, "gpx"},
                 {5, kGpi, "gpi"},
                 {6, kCsvAny, "csv"},
                 {9, kTabAny, "txt"},
                 {10, kCsvAnsi, "csv-ansi"},
                 {11, kCsvUtf16, "csv-utf16"},
                 {15, kAscUtf8, "asc-utf8"},
                 {16, kPoiAnsi, "poi-ansi"},
                 {20, kTabUtf16, "txt-utf16"},
                 {21, kTabUtf8, "txt-utf8"}};
    for (const C& c : cases) {
        EXPECT_EQ(format_index(c.format), c.index) << c.name;
        EXPECT_EQ(format_from_index(c.index), c.format) << c.name;
        EXPECT_EQ(format_info(c.format).name, c.name);
    }
    // A default-constructed Format is OV2.
    EXPECT_EQ(Format{}, kOv2);
    EXPECT_EQ((Format{Codec::Asc, Encoding::Utf16}), kAscUtf16);
}

TEST(FormatRegistry, SaveFormatFromEntryAndExtension) {
    struct C {
        Format chosen;
        const char* ext;
        Format format;
        bool gpi;
    } cases[] = {
        {format_from_save_position(7), "asc", kAscUtf8, false},  // CSV UTF-8 entry, x.asc
        {kGpx, "csv", kCsvAnsi, false},                          // GPX entry, x.csv: CSV in ANSI
        {kOv2, "gpi", kOv2, true},                               // any entry, x.gpi: OV2 as x.ov2
        {kKml, "GPI", kOv2, true},
        {kPhonebook, "csv", kPhonebook, false},  // the phonebook entry keeps itself
        {kOv2, "KML", kKml, false},
        {format_from_save_position(12), "txt", kTabUtf16, false},  // poi Unicode entry, x.txt
        {format_from_save_position(13), "", kTabUtf8, false},      // no extension: tab-separated
        {kCsvUtf16, "poi", kPoiUtf16, false},
        {kCsvAny, "csv", kCsvAnsi, false},  // read in any encoding: saved in ANSI
    };
    for (const C& c : cases) {
        // Reset for each case, so a call that leaves the flag alone reads as false.
        bool gpi = false;
        EXPECT_EQ(save_format(c.chosen, c.ext, &gpi), c.format) << c.chosen << " " << c.ext;
        EXPECT_EQ(gpi, c.gpi) << c.chosen << " " << c.ext;
    }
}

TEST(FormatRegistry, DialogPositions) {
    struct C {
        // For example, GPI (index 5) opens at position 5 but saves at position 1, the OV2 entry.
        // kCsvAny (6) saves at 5, like kCsvAnsi (10), since a file read in any encoding is saved
        // in ANSI.
        int index, open, save;
    } cases[] = {{1, 1, 1},   {2, 2, 2},   {4, 4, 4}, {5, 5, 1},  {10, 6, 5}, {14, 7, 9},
                 {18, 8, 13}, {21, 9, 16}, {6, 6, 5}, {9, 9, 14}, {0, 0, 1}};
    for (const C& c : cases) {
        const Format f = *format_from_index(c.index);
        EXPECT_EQ(open_position(f), c.open) << f;
        EXPECT_EQ(save_position(f), c.save) << f;
    }
    // Every save position from 1 to 16 round-trips through its format.
    for (int pos = 1; pos <= 16; ++pos) {
        EXPECT_EQ(save_position(format_from_save_position(pos)), pos);
        // Positions 1..4 are their indexes, 5..16 the indexes 10..21.
        EXPECT_EQ(format_index(format_from_save_position(pos)), pos <= 4 ? pos : pos + 5);
    }
    // Save positions outside 1 to 16 fall back to OV2.
    EXPECT_EQ(format_from_save_position(0), kOv2);
    EXPECT_EQ(format_from_save_position(17), kOv2);
    // Open positions 0 to 9 round-trip; open position 10, beyond them, yields kTabAny.
    for (int pos = 0; pos <= 9; ++pos)
        EXPECT_EQ(open_position(format_from_open_position(pos)), pos);
    EXPECT_EQ(format_from_open_position(2), kPhonebook);
    EXPECT_EQ(format_from_open_position(10), kTabAny);
    EXPECT_EQ(open_filters().size(), 9u);
    EXPECT_EQ(save_filters().size(), 16u);
    // The filter lists are zero-based while the positions start at 1. Save position 16 is
    // save_filters()[15], *.txt, and save position 5 is [4], *.csv. GPI at open position 5 is
    // open_filters()[4].
    EXPECT_EQ(save_filters()[15].pattern, "*.txt");
    EXPECT_EQ(save_filters()[4].pattern, "*.csv");
    EXPECT_EQ(open_filters()[4].pattern, "*.gpi");
}

TEST(FormatRegistry, ExtensionsAndNames) {
    // Extensions are compared without case, and an empty or .txt extension reads as tab-separated
    // in any encoding.
    EXPECT_EQ(format_for_extension("OV2"), kOv2);
    EXPECT_EQ(format_for_extension("txt"), kTabAny);
    EXPECT_EQ(format_for_extension(""), kTabAny);
    EXPECT_EQ(format_for_extension("Csv"), kCsvAny);
    // Only the last path component counts, so a dot in a folder name gives no extension. The
    // extension keeps its case.
    EXPECT_EQ(extension_of("/a.b/c"), "");
    EXPECT_EQ(extension_of("/a/c.tar.OV2"), "OV2");
    // With true, csv names the UTF-8 format and gpi has no match. With false, csv names the
    // any-encoding reader and gpi is found.
    EXPECT_EQ(format_for_name("csv", true), kCsvUtf8);
    EXPECT_EQ(format_for_name("csv", false), kCsvAny);
    EXPECT_EQ(format_for_name("txt-utf16", true), kTabUtf16);
    EXPECT_EQ(format_for_name("gpi", false), kGpi);
    EXPECT_EQ(format_for_name("gpi", true), std::nullopt);
    EXPECT_EQ(format_for_name("MapSettings", false), kFavourites);
    EXPECT_EQ(format_for_name("xls", false), std::nullopt);
    // read_format turns a delimited format of one encoding into its any-encoding reader and leaves
    // other formats as they are.
    EXPECT_EQ(read_format(kAscUtf8), kAscAny);
    EXPECT_EQ(read_format(kGpx), kGpx);
    EXPECT_EQ(kPoiUtf16.encoding, Encoding::Utf16);
}

// orvane-cli makes OV2 records while any file but an OV2 one is read, for
// the table kind and coded-record flag the state has before reading: no
// other reader may change what they choose. The file must be the one made
// from rows read the usual way.
TEST(FormatRegistry, RecordsMadeWhileReadingMatchForEveryInput) {
    std::vector<orv::table::PoiFields> rows;
    // Names with accented, CJK and German characters exercise every encoding the inputs use.
    const std::u16string names[] = {u"Café Zoë", u"台北 車站", u"Plain", u"Straße 9"};
    for (int i = 0; i < 400; ++i) {
        // The two trailing letters come from i % 26 and i / 26 (0 to 15 here), so all 400 names
        // differ. For i = 27 the name is Straße 9 B b.
        const std::u16string n = names[i % 4] + u" " + std::u16string(1, char16_t(u'A' + i % 26)) +
                                 std::u16string(1, char16_t(u'a' + i / 26));
        // A phone on two rows in three and a memo on odd rows. Longitude is 1300000 + (i * 997) %
        // 40000, so i = 50 gives 1309850.
        rows.push_back({orv::table::RowText(n, i % 3 ? u"+49 30 1234" : u"", i % 2 ? u"memo" : u""),
                        1300000 + i * 997 % 40000, 5200000 + i * 613 % 30000});
    }
    RowList list;
    // The list holds pointers into rows, which is filled in full first so the pointers stay valid.
    for (const auto& r : rows) list.push_back(&r);
    // Phonebook, KML, GPX and every delimited format that can be written; OV2 itself is not among
    // them.
    std::vector<Format> inputs = {kPhonebook, kKml, kGpx};
    for (const FormatInfo& f : all_formats()) {
        if (f.format.delimited_output()) inputs.push_back(f.format);
    }
    for (const Format format : inputs) {
        SCOPED_TRACE(testing::Message() << format);
        DocumentFormatState write_state;
        WriteContext wctx;
        wctx.format = format;
        wctx.state = &write_state;
        base::StringSink file;
        // Writing the rows in the format under test gives the file image that both reads start
        // from.
        ASSERT_TRUE(write_rows(format, list, wctx, file).ok());

        const ReadTuning two_threads{.two_threads_from = 0};  // KML and GPX on two threads
        // Each read gets a fresh state passed in by the caller, so the two reads start alike.
        auto read_into = [&](RowSink& sink, DocumentFormatState& state) {
            ReadContext ctx;
            ctx.format = format;
            ctx.state = &state;
            ctx.tuning = &two_threads;
            return read_image(format, file.out, ctx, sink);
        };
        DocumentFormatState kept_state;
        KeepAllSink kept;
        ASSERT_TRUE(read_into(kept, kept_state).ok());
        ASSERT_FALSE(kept.rows.empty());
        DocumentFormatState record_state;
        // The record sink shares record_state with its read, so it sees the state as the reader
        // leaves it.
        Ov2RecordSink records(record_state);
        ASSERT_TRUE(read_into(records, record_state).ok());

        RowList kept_list;
        for (const auto& r : kept.rows) kept_list.push_back(&r);
        WriteContext a, b;
        a.state = &kept_state;
        b.state = &record_state;
        base::StringSink from_rows, from_records;
        // Each writer gets the state its own read produced. The plain path writes the kept rows;
        // the other writes the records made while reading.
        ASSERT_TRUE(write_ov2(kept_list, a, from_rows).ok());
        ASSERT_TRUE(write_ov2_records(records, b, from_records).ok());
        EXPECT_TRUE(from_rows.out == from_records.out) << "the files differ";
    }
}
