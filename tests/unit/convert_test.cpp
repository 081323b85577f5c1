// Converting a file without a document: every way the rows take from the
// reader to the writer gives the bytes of reading every row, then writing.
#include <gtest/gtest.h>

#include "base/file_io.h"
#include "base/string_ids.h"
#include "formats/convert.h"
#include "formats/format_registry.h"
#include "formats/ov2.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
namespace fs = std::filesystem;

namespace {

// Forty rows: accented and CJK names, phones on some, memos on others, two
// without coordinates.
std::vector<table::PoiFields> sample_rows() {
    // Each name is one of four bases followed by a letter that cycles from a to z. The coordinates
    // step by 997 and 613 units per row, so no two placed rows share a position.
    std::vector<table::PoiFields> rows;
    const std::u16string names[] = {u"Café Zürich", u"台北車站", u"Plain", u"Straße, \"9\""};
    for (int i = 0; i < 40; ++i) {
        const std::u16string name =
            names[i % 4] + u" " + std::u16string(1, char16_t(u'a' + i % 26));
        // Within 0..39, i % 17 == 5 holds only for i = 5 and i = 22, so exactly these two rows get
        // kNoCoord on both axes.
        const bool placed = i % 17 != 5;
        // A phone is set when i % 3 is nonzero, so the fourteen rows 0, 3, …, 39 have none. A memo
        // is set on odd rows, so row 3 has "memo", which ReadFileKeepsTheRowsAndTheFormatFound
        // checks.
        rows.push_back({table::RowText(name, i % 3 ? u"+41 44 123" : u"", i % 2 ? u"memo" : u""),
                        placed ? 854000 + i * 997 : table::kNoCoord,
                        placed ? -3386456 + i * 613 : table::kNoCoord});
    }
    return rows;
}

// The list holds pointers into rows, so the vector must outlive the list and must not grow while
// the list is in use.
RowList list_of(const std::vector<table::PoiFields>& rows) {
    RowList list;
    for (const auto& r : rows) list.push_back(&r);
    return list;
}

// Writes through write_file_atomic with a fresh DocumentFormatState. The callback hands back
// write_rows' message id, so 0 means success. A failing ASSERT_EQ here returns only from this
// helper, not from the calling test.
void write_as(const fs::path& path, Format format, const std::vector<table::PoiFields>& rows) {
    DocumentFormatState state;
    WriteContext ctx;
    ctx.format = format;
    ctx.state = &state;
    const RowList list = list_of(rows);
    ASSERT_EQ(base::write_file_atomic(path,
                                      [&](base::ByteSink& out) {
                                          return write_rows(format, list, ctx, out).message_id();
                                      })
                  .message,
              0);
}

// The plain way: the whole file read into rows, then every row written.
struct Plain {
    // Output exactly as the one-shot path produces it, which is what every strategy must match
    // byte for byte.
    std::string bytes;
    // Rows the reader delivered, before the writer drops any.
    std::size_t rows = 0;
    // Rows the writer dropped, taken from its WriteContext after writing.
    std::uint64_t left_out = 0;
};
// The reference result: the file is loaded whole, read_image fills a KeepAllSink, then one
// write_rows call writes every kept row into memory. The read and write contexts point at the same
// state object.
Plain plain_conversion(const fs::path& in, Format in_format, Format out_format) {
    Plain p;
    std::string image;
    // EXPECT rather than ASSERT, so a failed read still returns a Plain, and the later row-count
    // and byte checks fail visibly.
    EXPECT_EQ(base::read_whole_file(in, image), 0);
    DocumentFormatState state;
    ReadContext r;
    r.format = in_format;
    r.state = &state;
    KeepAllSink rows;
    EXPECT_TRUE(read_image(in_format, image, r, rows).ok());
    WriteContext w;
    w.format = out_format;
    w.state = &state;
    base::StringSink out;
    EXPECT_TRUE(write_rows(out_format, list_of(rows.rows), w, out).ok());
    p.bytes = std::move(out.out);
    p.rows = rows.rows.size();
    p.left_out = w.left_out;
    return p;
}

// Counts only the direct entries of dir, without recursing. The tests use it to show that no
// temporary file is left behind.
std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace

// Each case is converted four times: in batches of 7 and of 32768 rows, and with and without a
// writer thread. Every run must match plain_conversion in bytes and counts and must report the
// expected strategy.
TEST(ConvertFile, EveryStrategyGivesThePlainBytes) {
    test::TempDir dir;
    const auto rows = sample_rows();
    write_as(dir / "s.ov2", kOv2, rows);
    write_as(dir / "s.gpx", kGpx, rows);
    write_as(dir / "s.csv", kCsvUtf16, rows);
    write_as(dir / "s.txt", kTabAnsi, rows);
    // A prepared GPI sample from the test data directory. It is not counted by files_in below.
    const fs::path gpi = fs::path(ORVANE_TEST_DATA) / "gpi" / "sample.gpi";
    // OV2 output from a non-OV2 input is expected to use Ov2Records, OV2 to OV2 to use KeepAll,
    // and other outputs to Stream. skip_empty moves the OV2→KML case to KeepAll.
    struct C {
        fs::path in;
        Format in_format;
        Format out_format;
        bool skip_empty;
        Strategy strategy;
    } cases[] = {
        {dir / "s.ov2", kOv2, kCsvUtf8, false, Strategy::Stream},
        // GPX leaves out rows without coordinates, the phonebook those
        // without a phone.
        {dir / "s.ov2", kOv2, kGpx, false, Strategy::Stream},
        {dir / "s.ov2", kOv2, kKml, false, Strategy::Stream},
        {dir / "s.ov2", kOv2, kTabUtf16, false, Strategy::Stream},
        {dir / "s.ov2", kOv2, kPhonebook, false, Strategy::Stream},
        {dir / "s.gpx", kGpx, kOv2, false, Strategy::Ov2Records},
        {dir / "s.csv", kCsvAny, kOv2, false, Strategy::Ov2Records},
        {dir / "s.txt", kTabAny, kOv2, false, Strategy::Ov2Records},
        {gpi, kGpi, kOv2, false, Strategy::Ov2Records},
        {dir / "s.ov2", kOv2, kOv2, false, Strategy::KeepAll},
        // Read in full, to see that it is not empty.
        {dir / "s.ov2", kOv2, kKml, true, Strategy::KeepAll},
    };
    for (const C& c : cases) {
        const Plain expected = plain_conversion(c.in, c.in_format, c.out_format);
        // Guards against a vacuous pass, where both sides would be an empty conversion.
        ASSERT_GT(expected.rows, 0u);
        // Streams in batches of seven rows, written by a second thread or by
        // the reading thread, and in one batch.
        for (const std::size_t batch : {std::size_t{7}, std::size_t{32768}}) {
            for (const bool thread : {true, false}) {
                // Tags each failure with the input, the output format, the batch size and the
                // thread mode, since one case runs four times.
                SCOPED_TRACE(testing::Message()
                             << c.in.filename().string() << " -> " << c.out_format << " batch "
                             << batch << (thread ? " thread" : " no thread"));
                ConvertOptions options;
                options.skip_empty = c.skip_empty;
                options.batch_rows = batch;
                options.writer_thread = thread;
                int called = 0;
                // The callback must fire exactly once. When it does, r.written must already be
                // true and the output file must already exist, so it runs only after the file is
                // in place.
                options.when_written = [&](const ConvertResult& r) {
                    ++called;
                    EXPECT_TRUE(r.written);
                    EXPECT_TRUE(fs::exists(dir / "out"));
                };
                base::FileUi ui;
                // Every run writes the same dir/"out", replacing the previous run's file.
                const ConvertResult r =
                    convert_file(c.in, c.in_format, dir / "out", c.out_format, options, ui);
                ASSERT_TRUE(r.message.ok()) << r.message;
                EXPECT_EQ(r.strategy, c.strategy);
                EXPECT_TRUE(r.written);
                EXPECT_EQ(called, 1);
                EXPECT_EQ(r.rows_read, expected.rows);
                EXPECT_EQ(r.left_out, expected.left_out);
                // For OV2→GPX, where rows 5 and 22 have no coordinates, this expects 40 − 2 = 38
                // rows written.
                EXPECT_EQ(r.rows_written, expected.rows - expected.left_out);
                // Comparing with == inside EXPECT_TRUE keeps a mismatch from printing both whole
                // files.
                EXPECT_TRUE(test::read_file(dir / "out") == expected.bytes) << "the files differ";
            }
        }
    }
    // s.ov2, s.gpx, s.csv, s.txt and out. Any temporary file from the atomic writes would raise
    // the count.
    EXPECT_EQ(files_in(dir.path()), 5u);  // the four inputs and the output: no temporaries
}

// Input rows skipped for want of a name and output rows with characters the
// ANSI code page cannot carry are counted, whichever way the rows take.
TEST(ConvertFile, NamelessAndReplacedRowsAreCounted) {
    test::TempDir dir;
    // Six CSV rows. Three of them are expected as nameless: the empty third field, the missing
    // third field and the all-blank one. Two rows carry non-ASCII names, and the ANSI case expects
    // one of them to be replaced.
    ASSERT_EQ(base::write_file_atomic(dir / "in.csv",
                                      [](base::ByteSink& out) {
                                          // Returns 0 on a good write and 1 otherwise, matching
                                          // the message == 0 check.
                                          return out.write(std::string(
                                                     "1,2,A\r\n3,4,\r\n5,6\r\n7,8,\xCE\xB1\r\n"
                                                     "9,10,Caf\xC3\xA9\r\n1,1,  \r\n"))
                                                     ? 0
                                                     : 1;
                                      })
                  .message,
              0);
    std::string gpx = "<?xml version=\"1.0\"?><gpx version=\"1.1\">";
    // Every fifth waypoint (i = 0, 5, …, 45) gets an empty name, so 10 of the 50 are expected as
    // nameless.
    for (int i = 0; i < 50; ++i) {
        gpx += "<wpt lat=\"1\" lon=\"2\"><name>" + (i % 5 == 0 ? std::string() : "W" + std::to_string(i)) +
               "</name></wpt>";
    }
    gpx += "</gpx>";
    ASSERT_EQ(base::write_file_atomic(dir / "in.gpx",
                                      [&](base::ByteSink& out) { return out.write(gpx) ? 0 : 1; })
                  .message,
              0);
    struct C {
        fs::path in;
        Format in_format, out_format;
        // Expected counters of input rows skipped for want of a name and of output rows whose
        // characters were replaced.
        std::uint64_t nameless, replaced;
    } cases[] = {
        {dir / "in.csv", kCsvAny, kOv2, 3, 0},        // OV2 records while reading
        {dir / "in.csv", kCsvAny, kTabAnsi, 3, 1},    // streamed; Greek is no cp1252
        {dir / "in.csv", kCsvAny, kCsvUtf8, 3, 0},
        {dir / "in.gpx", kGpx, kKml, 10, 0},
        {dir / "in.gpx", kGpx, kOv2, 10, 0},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.filename().string() << " -> " << c.out_format);
        ConvertOptions options;
        // Two rows per batch splits the six CSV rows into three batches, so the counters must add
        // up across batches.
        options.batch_rows = 2;
        base::FileUi ui;
        const ConvertResult r =
            convert_file(c.in, c.in_format, dir / "out", c.out_format, options, ui);
        ASSERT_TRUE(r.message.ok()) << r.message;
        EXPECT_EQ(r.nameless, c.nameless);
        EXPECT_EQ(r.replaced, c.replaced);
    }
}

TEST(ConvertFile, FailuresNameTheFileAndKeepTheTarget) {
    test::TempDir dir;
    write_as(dir / "s.ov2", kOv2, sample_rows());
    write_as(dir / "s.gpx", kGpx, sample_rows());
    // A record type no OV2 file has, after forty good rows (several batches
    // of the stream below).
    test::write_file(dir / "bad.ov2",
                     test::read_file(dir / "s.ov2") + std::string("\x07\x00\x00\x00\x00\x00", 6));
    // The target is seeded with "old" so that each failing case can show that an existing file
    // survives.
    test::write_file(dir / "target", "old");
    // message is the expected message id. input_error says the fault lies with reading. The
    // outputs under dir/"no" fail because that directory is never created.
    struct C {
        const char* in;
        Format in_format;
        fs::path out;
        Format out_format;
        int message;
        bool input_error;
    } cases[] = {
        {"missing.ov2", kOv2, dir / "target", kKml, str::kMsgCannotOpenFile, true},
        {"missing.ov2", kOv2, dir / "target", kOv2, str::kMsgCannotOpenFile, true},
        {"bad.ov2", kOv2, dir / "target", kKml, str::kMsgFileUnreadable, true},  // streamed
        {"bad.ov2", kOv2, dir / "target", kOv2, str::kMsgFileUnreadable, true},  // kept
        {"s.ov2", kOv2, dir / "no" / "x.kml", kKml, str::kMsgCannotSaveFile, false},
        {"s.gpx", kGpx, dir / "no" / "x.ov2", kOv2, str::kMsgCannotSaveFile, false},
        {"s.ov2", kOv2, dir / "no" / "x.ov2", kOv2, str::kMsgCannotSaveFile, false},
    };
    for (const C& c : cases) {
        SCOPED_TRACE(std::string(c.in) + " -> " + c.out.string());
        ConvertOptions options;
        // At seven rows per batch, the forty good rows of bad.ov2 pass as several batches before
        // the bad record. A streamed output has therefore begun when the read fails, and it must
        // still leave no file.
        options.batch_rows = 7;
        bool called = false;
        options.when_written = [&](const ConvertResult&) { called = true; };
        base::FileUi ui;
        const ConvertResult r =
            convert_file(dir / c.in, c.in_format, c.out, c.out_format, options, ui);
        EXPECT_EQ(r.message, Status::message(c.message));
        EXPECT_EQ(r.input_error, c.input_error);
        EXPECT_FALSE(r.written);
        EXPECT_FALSE(called);
        // The target is checked after every case, including those that write elsewhere, so no case
        // may touch it.
        EXPECT_EQ(test::read_file(dir / "target"), "old");
    }
    // The four files made above. A leftover temporary from any failed case would raise the count.
    EXPECT_EQ(files_in(dir.path()), 4u);  // s.ov2, s.gpx, bad.ov2, target: no temporaries
}

TEST(ConvertFile, EmptyInputsCanBeSkipped) {
    test::TempDir dir;
    // Writes an OV2 file with no rows at all.
    write_as(dir / "empty.ov2", kOv2, {});
    base::FileUi ui;
    ConvertOptions options;
    options.skip_empty = true;
    // KML covers the streamed path and OV2 the kept one. Both must skip the empty input without
    // creating an output.
    for (const Format to : {kKml, kOv2}) {
        SCOPED_TRACE(testing::Message() << to);
        const ConvertResult r = convert_file(dir / "empty.ov2", kOv2, dir / "out", to, options, ui);
        EXPECT_TRUE(r.message.ok()) << r.message;
        EXPECT_FALSE(r.written);
        EXPECT_EQ(r.rows_read, 0u);
        EXPECT_FALSE(fs::exists(dir / "out"));
    }
    // Without skip_empty the file is written, with its head and end.
    options.skip_empty = false;
    // With skip_empty off, an empty input still produces a file. Its bytes must equal the plain
    // conversion of zero rows.
    const ConvertResult r = convert_file(dir / "empty.ov2", kOv2, dir / "out", kKml, options, ui);
    EXPECT_TRUE(r.written);
    EXPECT_EQ(test::read_file(dir / "out"), plain_conversion(dir / "empty.ov2", kOv2, kKml).bytes);
}

TEST(ConvertFile, ReadFileKeepsTheRowsAndTheFormatFound) {
    test::TempDir dir;
    const auto rows = sample_rows();
    write_as(dir / "s.csv", kCsvUtf16, rows);
    DocumentFormatState state;
    // FileRows receives every row read.
    FileRows kept(nullptr);
    // Starts as the generic CSV format. read_file replaces it with the encoding it actually
    // detected.
    ReadOutcome found{kCsvAny};
    ASSERT_TRUE(read_file(dir / "s.csv", kCsvAny, FormatOptions{}, state, kept, &found).ok());
    EXPECT_EQ(found.format, kCsvUtf16);
    ASSERT_EQ(kept.rows.size(), rows.size());
    EXPECT_EQ(kept.rows[1].text.name(), rows[1].text.name());
    // Row 3 is odd, so sample_rows gave it a memo.
    EXPECT_EQ(kept.rows[3].text.memo(), u"memo");

    // The found pointer is omitted here. A missing file must still report kMsgCannotOpenFile.
    FileRows none(nullptr);
    EXPECT_EQ(read_file(dir / "missing.csv", kCsvAny, FormatOptions{}, state, none),
              Status::message(str::kMsgCannotOpenFile));
}
