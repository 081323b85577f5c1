// The real orvane-cli binary on real files.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>

#include "base/file_io.h"
#include "formats/format_registry.h"
#include "formats/ov2.h"
#include "temp_dir.h"

using namespace orv;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int code = -1;
    std::string out, err;
};

// Runs orvane-cli with the arguments (each quoted) in a given environment.
CliRun cli(const std::string& args, const std::string& env = "LANG=C LC_ALL=C") {
    test::TempDir tmp("orv_cli_run");
    const std::string cmd = "env -u LANGUAGE " + env + " XDG_CONFIG_HOME=" + tmp.path().string() +
                            " " + ORVANE_CLI + " " + args + " >" + (tmp / "out").string() + " 2>" +
                            (tmp / "err").string() + " </dev/null";
    const int status = std::system(cmd.c_str());
    CliRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = test::read_file(tmp / "out");
    r.err = test::read_file(tmp / "err");
    return r;
}

std::string q(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Writes rows as an OV2 file.
void write_ov2_rows(const fs::path& path, const std::vector<table::PoiFields>& rows) {
    formats::RowList list;
    for (const auto& r : rows) list.push_back(&r);
    formats::DocumentFormatState state;
    formats::WriteContext ctx;
    ctx.state = &state;
    ASSERT_EQ(base::write_file_atomic(path,
                                      [&](base::ByteSink& out) {
                                          return formats::write_ov2(list, ctx, out).message_id();
                                      })
                  .message,
              0);
}

// A small OV2 file: accented and CJK names, a phone, a memo, a row without
// coordinates.
void write_sample_ov2(const fs::path& path) {
    std::vector<table::PoiFields> rows = {
        {table::RowText(u"Café Zürich", u"+41 44 123", u"Lindenhof"), 854000, 4737000},
        {table::RowText(u"台北車站", u"", u""), 12151700, 2504780},
        {table::RowText(u"West", u"", u"negative"), -7400123, -3386456},
        {table::RowText(u"Nowhere", u"", u""), table::kNoCoord, table::kNoCoord},
    };
    write_ov2_rows(path, rows);
}

}  // namespace

TEST(Cli, ConvertRoundTripAndInfo) {
    test::TempDir dir;
    write_sample_ov2(dir / "in.ov2");
    CliRun r = cli("convert " + q(dir / "in.ov2") + " " + q(dir / "out.gpx"));
    ASSERT_EQ(r.code, 0) << r.err;
    // The row without coordinates cannot go into GPX: a warning says so.
    EXPECT_NE(r.err.find("warning: 1 POIs without coordinates were left out"), std::string::npos)
        << r.err;
    const std::string gpx = test::read_file(dir / "out.gpx");
    EXPECT_NE(gpx.find("Café Zürich"), std::string::npos);
    EXPECT_NE(gpx.find("lat=\"-33.86456\""), std::string::npos);

    r = cli("convert " + q(dir / "out.gpx") + " " + q(dir / "back.ov2") + " --no-optimise");
    ASSERT_EQ(r.code, 0) << r.err;
    r = cli("info " + q(dir / "back.ov2"));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("format: ov2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("pois: 3\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("without coordinates: 0\n"), std::string::npos) << r.out;
    EXPECT_NE(
        r.out.find("bounding box: west -74.00123, south -33.86456, east 121.51700, north 47.37000"),
        std::string::npos)
        << r.out;

    r = cli("info " + q(dir / "in.ov2"));
    EXPECT_NE(r.out.find("without coordinates: 1\n"), std::string::npos) << r.out;
}

TEST(Cli, TextFlavoursAndEncodings) {
    test::TempDir dir;
    write_sample_ov2(dir / "in.ov2");
    struct C {
        const char* out;
        const char* to;
        std::string starts;
    } cases[] = {{"a.csv", "", "\xEF\xBB\xBF"},  // plain csv writes UTF-8 with a mark
                 {"b.csv", "csv-utf16", "\xFF\xFE"},
                 {"c.txt", "txt-ansi", "Caf\xE9 Z\xFCrich\t"},
                 {"d.dat", "asc-utf8", "\xEF\xBB\xBF"}};
    for (const C& c : cases) {
        std::string args = "convert " + q(dir / "in.ov2") + " " + q(dir / c.out);
        if (*c.to) args += std::string(" --to ") + c.to;
        const CliRun r = cli(args);
        ASSERT_EQ(r.code, 0) << c.out << ": " << r.err;
        EXPECT_EQ(test::read_file(dir / c.out).rfind(c.starts, 0), 0u) << c.out;
    }
    // An extension that names no format needs --to.
    const CliRun r = cli("convert " + q(dir / "in.ov2") + " " + q(dir / "x.dat"));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--to"), std::string::npos);
}

// Rows skipped for want of a name and rows written with characters the
// ANSI code page cannot carry are reported, one warning line each.
TEST(Cli, WarnsOfNamelessRowsAndReplacedCharacters) {
    test::TempDir dir;
    ASSERT_TRUE(base::write_file_atomic(dir / "in.csv", [](base::ByteSink& out) {
                    const std::string text =
                        "1,2,A\r\n3,4,\r\n5,6\r\n7,8,\xE5\x8F\xB0\xE5\x8C\x97\r\n9,10,Caf\xC3\xA9\r\n";
                    return out.write(text) ? 0 : 1;
                }).message == 0);
    CliRun r = cli("convert " + q(dir / "in.csv") + " " + q(dir / "out.txt") + " --to txt-ansi");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: 2 POIs without a name were skipped"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("warning: 1 POIs hold characters that this file format cannot carry"),
              std::string::npos)
        << r.err;
    // UTF-8 carries every character: no warning of replaced ones.
    r = cli("convert " + q(dir / "in.csv") + " " + q(dir / "out8.txt") + " --to txt-utf8");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err.find("cannot carry"), std::string::npos) << r.err;
}

TEST(Cli, ErrorsInTheUsersLanguage) {
    test::TempDir dir;
    CliRun r = cli("convert " + q(dir / "missing.ov2") + " " + q(dir / "x.gpx"));
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("missing"), std::string::npos) << r.err;
    const std::string english = r.err;
    r = cli("convert " + q(dir / "missing.ov2") + " " + q(dir / "x.gpx"),
            "LANG=zh_TW.UTF-8 LC_ALL=zh_TW.UTF-8");
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("無法開啟檔案"), std::string::npos) << r.err;
    EXPECT_NE(r.err, english);

    test::write_file(dir / "bad.ov2", std::string("\x07\x00\x00\x00\x00\x00", 6));
    r = cli("info " + q(dir / "bad.ov2"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("bad"), std::string::npos);
    EXPECT_EQ(cli("convert a").code, 2);
    EXPECT_EQ(cli("convert " + q(dir / "bad.ov2") + " x.gpi").code, 2);  // gpi is read only
    EXPECT_EQ(cli("frobnicate").code, 2);
    EXPECT_EQ(cli("--help").code, 0);
}

// An output without write permission is not replaced: a clear error, the
// file as it was.
TEST(Cli, ReadOnlyOutputIsRefused) {
    test::TempDir dir;
    write_sample_ov2(dir / "in.ov2");
    test::write_file(dir / "out.gpx", "keep");
    ASSERT_EQ(::chmod((dir / "out.gpx").c_str(), 0444), 0);
    const CliRun r = cli("convert " + q(dir / "in.ov2") + " " + q(dir / "out.gpx"));
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("out.gpx': the file is read-only"), std::string::npos) << r.err;
    EXPECT_EQ(test::read_file(dir / "out.gpx"), "keep");
}

TEST(Cli, ConvertFolder) {
    test::TempDir dir;
    write_sample_ov2(dir / "c.ov2");
    ASSERT_EQ(cli("convert " + q(dir / "c.ov2") + " " + q(dir / "a.kml")).code, 0);
    ASSERT_EQ(cli("convert " + q(dir / "c.ov2") + " " + q(dir / "b.gpx")).code, 0);
    const std::string before = test::read_file(dir / "c.ov2");
    CliRun r = cli("convert-folder " + q(dir.path()) + " --to-ov2");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("2"), std::string::npos) << r.out;
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "b.ov2"));
    EXPECT_EQ(test::read_file(dir / "c.ov2"), before);

    // Back to CSV UTF-8; the existing outputs are kept with --overwrite no.
    r = cli("convert-folder " + q(dir.path()) + " --from-ov2 csv-utf8 --overwrite no");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(test::read_file(dir / "a.csv").rfind("\xEF\xBB\xBF", 0), 0u);
    test::write_file(dir / "a.csv", "keep me");
    r = cli("convert-folder " + q(dir.path()) + " --from-ov2 csv-utf8 --overwrite no");
    EXPECT_EQ(test::read_file(dir / "a.csv"), "keep me");
    r = cli("convert-folder " + q(dir.path()) + " --from-ov2 csv-utf8 --overwrite yes");
    EXPECT_NE(test::read_file(dir / "a.csv"), "keep me");
    EXPECT_EQ(cli("convert-folder " + q(dir.path())).code, 2);
}

// A folder with a file that fails, a link to nothing, a named pipe and two
// inputs with one output name: every problem gets its line on stderr naming
// the file, the rest is converted, the summary follows and the exit code is 1.
TEST(Cli, ConvertFolderReportsEveryProblemAndGoesOn) {
    test::TempDir dir;
    write_sample_ov2(dir / "c.ov2");
    ASSERT_EQ(cli("convert " + q(dir / "c.ov2") + " " + q(dir / "a.kml")).code, 0);
    ASSERT_EQ(cli("convert " + q(dir / "c.ov2") + " " + q(dir / "a.gpx")).code, 0);
    ASSERT_EQ(cli("convert " + q(dir / "c.ov2") + " " + q(dir / "b.gpx")).code, 0);
    test::write_file(dir / "bad.gpx", "this is not xml");
    fs::create_symlink(dir / "nothing.kml", dir / "gone.kml");
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    const CliRun r = cli("convert-folder " + q(dir.path()) + " --to-ov2");
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "b.ov2"));
    EXPECT_NE(r.out.find("Finished converting 2 files\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("converted 2, skipped 2, failed 2\n"), std::string::npos) << r.out;
    // One line each, naming the file.
    const std::string second = r.err.find("a.gpx was not converted") != std::string::npos
                                   ? "a.gpx was not converted: a.kml"
                                   : "a.kml was not converted: a.gpx";
    for (const std::string& line : std::vector<std::string>{
             "failed: The content of the file is damaged: bad.gpx\n",
             "skipped: Not a regular file: it was skipped: gone.kml\n",
             "skipped: Not a regular file: it was skipped: pipe.txt\n",
             "failed: " + second + " was already converted into the same file: a.ov2\n"}) {
        EXPECT_NE(r.err.find("orvane-cli: " + line), std::string::npos) << line << r.err;
    }
}

// Without a terminal nobody can answer the overwrite question: an explicit
// "ask" is refused before anything is done, naming the choices.
TEST(Cli, ConvertFolderAskNeedsATerminal) {
    test::TempDir dir;
    write_sample_ov2(dir / "c.ov2");
    const CliRun r = cli("convert-folder " + q(dir.path()) + " --from-ov2 kml --overwrite ask");
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--overwrite yes|no"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / "c.kml"));
}

// Large inputs stream through the converter in batches written by a second
// thread: the output must be the same bytes as writing every row at once,
// and a write that fails part way must leave no output and no temporary.
TEST(Cli, StreamedConversionOfManyRows) {
    test::TempDir dir;
    std::vector<table::PoiFields> rows;
    const int n = 100003;  // a few batches and a short last one
    rows.reserve(n);
    for (int i = 0; i < n; ++i) {
        const std::u16string name = u"P\u00e9" + std::u16string(1, static_cast<char16_t>(u'a' + i % 26)) +
                                    u"\u53f0" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
        rows.push_back({table::RowText(name, i % 3 == 0 ? u"+1 555" : u"", i % 2 ? u"m, \"q\"" : u""),
                        -18000000 + i * 359, -9000000 + i * 179});
    }
    formats::RowList list;
    for (const auto& r : rows) list.push_back(&r);
    formats::DocumentFormatState state;
    formats::WriteContext ctx;
    ctx.state = &state;
    ctx.options.optimise = false;
    ASSERT_EQ(base::write_file_atomic(dir / "in.ov2",
                                      [&](base::ByteSink& out) {
                                          return formats::write_ov2(list, ctx, out).message_id();
                                      })
                  .message,
              0);
    for (const char* flavour : {"csv-utf8", "gpx"}) {
        SCOPED_TRACE(flavour);
        formats::WriteContext w;
        w.state = &state;
        w.format = *formats::format_for_name(flavour, true);
        base::StringSink expected;
        ASSERT_TRUE(formats::write_rows(w.format, list, w, expected).ok());

        const fs::path out = dir / (std::string("out.") + flavour);
        const CliRun r = cli("convert " + q(dir / "in.ov2") + " " + q(out) + " --to " + flavour);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(test::read_file(out) == expected.out) << "the streamed output differs";
    }

    // The file size limit stops the writes at 1 MiB (the signal is ignored,
    // so the writes fail with EFBIG): an error, the old file kept, no
    // temporary left.
    const fs::path target = dir / "full.csv";
    test::write_file(target, "old");
    const std::string cmd = "sh -c \"trap '' XFSZ; ulimit -f 1024; exec env LANG=C LC_ALL=C " +
                            std::string(ORVANE_CLI) + " convert " + q(dir / "in.ov2") + " " +
                            q(target) + "\" >/dev/null 2>&1";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(test::read_file(target), "old");
    int files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 4);  // in.ov2, the two outputs and full.csv
}

namespace {

// Rows for the check: two near rows with similar names, a row without
// coordinates, and two names equal but for case and accents.
void write_check_sample(const fs::path& path) {
    const std::vector<table::PoiFields> rows = {
        {table::RowText(u"Café Zürich", u"", u""), 854000, 4737000},
        {table::RowText(u"台北車站", u"", u""), 12151700, 2504780},
        {table::RowText(u"台北", u"", u""), 12151710, 2504780},
        {table::RowText(u"Nowhere", u"", u""), table::kNoCoord, table::kNoCoord},
        {table::RowText(u"cafe zurich", u"", u""), -7400123, -3386456},
    };
    write_ov2_rows(path, rows);
}

}  // namespace

TEST(Cli, CheckPrintsEachGroupAsTheWindowShowsIt) {
    test::TempDir dir;
    write_check_sample(dir / "in.ov2");
    const std::string empty = "Empty POI coordinates\n4\tNowhere\t\t\n";
    const std::string near =
        "POIs close to each other\n"
        "2\t台北車站\t121.51700\t25.04780\t\n"
        "3\t台北\t121.51710\t25.04780\t10\n";
    const std::string similar =
        "Similar POI names\n"
        "1\tCafé Zürich\t8.54000\t47.37000\n"
        "5\tcafe zurich\t-74.00123\t-33.86456\n"
        "\n"
        "Similar POI names\n"
        "2\t台北車站\t121.51700\t25.04780\n"
        "3\t台北\t121.51710\t25.04780\n";
    struct Case {
        std::string options;
        int code;
        std::string out;
    };
    const Case cases[] = {
        {"", 1, empty + "\n" + near + "\n" + similar},  // all three at 50 m
        {"--near 10", 1, near},
        {"--near 9", 0, ""},
        {"--similar --empty", 1, empty + "\n" + similar},
        {"--empty --near 5000", 1, empty + "\n" + near},
    };
    for (const Case& c : cases) {
        const CliRun r = cli("check " + q(dir / "in.ov2") + " " + c.options);
        EXPECT_EQ(r.code, c.code) << c.options << ": " << r.err;
        EXPECT_EQ(r.out, c.out) << c.options;
    }
}

TEST(Cli, CheckErrors) {
    test::TempDir dir;
    write_check_sample(dir / "in.ov2");
    test::write_file(dir / "bad.ov2", std::string("\x02\xFF\xFF\xFF\x7F", 5));
    struct Case {
        std::string args;
        std::string says;
    };
    const Case cases[] = {
        {"check", "needs FILE"},
        {"check " + q(dir / "in.ov2") + " --near", "--near needs a value"},
        {"check " + q(dir / "in.ov2") + " --near 5x", "whole number of metres"},
        {"check " + q(dir / "in.ov2") + " --near -5", "whole number of metres"},
        {"check " + q(dir / "missing.ov2"), "missing.ov2"},
        {"check " + q(dir / "bad.ov2"), "bad.ov2"},
    };
    for (const Case& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.code, 2) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.args;
    }
}
