// Converting a whole folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>

#include "base/string_ids.h"
#include "formats/folder_convert.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
namespace fs = std::filesystem;

namespace {

// Plays the user from a script: ask_overwrite hands out the queued answers in order and counts
// each question, and cancel_requested reports Esc once enough polls have passed.
struct ScriptedUi : base::FileUi {
    std::deque<base::OverwriteChoice> answers;
    int asked = 0;
    int cancel_after = -1;  // entries before Esc
    int entries = 0;
    base::OverwriteChoice ask_overwrite(const fs::path&) override {
        ++asked;
        // Once the queue is used up, every further question is answered No, so a test that queues
        // nothing never overwrites an existing output.
        base::OverwriteChoice c = answers.empty() ? base::OverwriteChoice::No : answers.front();
        if (!answers.empty()) answers.pop_front();
        return c;
    }
    // With cancel_after = 0 the first poll already returns true. With 2, polls one and two return
    // false and the third and every later one return true. At -1 the short-circuit leaves entries
    // untouched and it never cancels.
    bool cancel_requested() override { return cancel_after >= 0 && entries++ >= cancel_after; }
};

// One placemark named Gare, with longitude before latitude as KML lists them. The name is what
// later checks look for in an output to tell which input wrote it.
const char* kKml =
    "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
    "<Placemark><name>Gare</name><Point><coordinates>2.35,48.85</coordinates></Point></Placemark>"
    "</Document></kml>";
// One waypoint named Station, the counterpart of Gare in the KML image.
const char* kGpx =
    "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
    "<wpt lat=\"25.04\" lon=\"121.51\"><name>Station</name></wpt></gpx>";

// The outcome of the file `name`, or null.
const FolderFileResult* outcome(const FolderConversionResult& r, const std::string& name) {
    // A linear search that returns the first entry with that input name. Null means the run
    // reported nothing for it, as for files of kinds it does not convert.
    for (const FolderFileResult& f : r.files) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

}  // namespace

TEST(FolderConvert, ToOv2SkipsOv2AndEmptyFiles) {
    test::TempDir dir;
    test::write_file(dir / "a.kml", kKml);
    test::write_file(dir / "b.gpx", kGpx);
    test::write_file(dir / "c.ov2", "untouched");
    test::write_file(dir / "empty.kml", "<?xml version=\"1.0\"?><kml><Document></Document></kml>");
    test::write_file(dir / ".hidden.gpx", kGpx);
    test::write_file(dir / "notes.doc", "x");
    ScriptedUi ui;
    FolderConversion how;
    const auto r = convert_folder(dir.path(), how, ui);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.converted, 2);
    // The count also comes back as text, the argument for the summary message.
    EXPECT_EQ(r.argument, "2");
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "b.ov2"));
    EXPECT_FALSE(fs::exists(dir / "empty.ov2"));
    EXPECT_FALSE(fs::exists(dir / ".hidden.ov2"));
    EXPECT_EQ(test::read_file(dir / "c.ov2"), "untouched");
    // The file without POIs is reported; files of other kinds are not.
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(r.failed, 0);
    // Three entries: the two converted inputs and empty.kml. c.ov2, .hidden.gpx and notes.doc
    // leave none.
    ASSERT_EQ(r.files.size(), 3u);
    const FolderFileResult* empty = outcome(r, "empty.kml");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->outcome, FileOutcome::Skipped);
    EXPECT_EQ(empty->message, str::kMsgNoPoisNothingMade);
    // args carries the input's name for the message.
    EXPECT_EQ(empty->args, std::vector<std::string>{"empty.kml"});
    ASSERT_NE(outcome(r, "a.kml"), nullptr);
    EXPECT_EQ(outcome(r, "a.kml")->outcome, FileOutcome::Converted);
    // output is a bare file name, not a path into the folder.
    EXPECT_EQ(outcome(r, "a.kml")->output, "a.ov2");
}

TEST(FolderConvert, FromOv2WithOverwriteAnswers) {
    test::TempDir dir;
    test::write_file(dir / "a.kml", kKml);
    test::write_file(dir / "b.gpx", kGpx);
    ScriptedUi first;
    // The first run turns the KML and GPX files into a.ov2 and b.ov2, which become the inputs once
    // the originals are removed.
    ASSERT_EQ(convert_folder(dir.path(), FolderConversion{}, first).converted, 2);
    fs::remove(dir / "a.kml");
    fs::remove(dir / "b.gpx");
    // a.csv stands where a.ov2's output goes, so exactly one overwrite question comes up in the
    // next run.
    test::write_file(dir / "a.csv", "existing");

    FolderConversion how;
    how.to_ov2 = false;
    how.target_position = 4;  // csv (UTF-8)
    ScriptedUi no_all;
    // NoAll answers this question and every later one, so a.csv is kept and a.ov2 is skipped with
    // kMsgOutputExists.
    no_all.answers = {base::OverwriteChoice::NoAll};
    auto r = convert_folder(dir.path(), how, no_all);
    EXPECT_EQ(r.converted, 1);  // only b.csv, which did not exist
    EXPECT_EQ(test::read_file(dir / "a.csv"), "existing");
    EXPECT_EQ(r.skipped, 1);
    ASSERT_NE(outcome(r, "a.ov2"), nullptr);
    EXPECT_EQ(outcome(r, "a.ov2")->outcome, FileOutcome::Skipped);
    EXPECT_EQ(outcome(r, "a.ov2")->message, str::kMsgOutputExists);
    EXPECT_EQ(outcome(r, "a.ov2")->args, std::vector<std::string>{"a.csv"});
    // rfind from position 0 can only match at the start, so this checks that b.csv begins with
    // these bytes.
    EXPECT_EQ(test::read_file(dir / "b.csv").rfind("\xEF\xBB\xBF", 0), 0u);

    // Both a.csv and b.csv exist now. YesAll given at the first question covers the second, hence
    // one question for two overwrites.
    ScriptedUi yes_all;
    yes_all.answers = {base::OverwriteChoice::YesAll};
    r = convert_folder(dir.path(), how, yes_all);
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(yes_all.asked, 1);
    EXPECT_NE(test::read_file(dir / "a.csv"), "existing");

    // With both outputs present the first file already asks, and Cancel ends the run there:
    // nothing is converted, stopped is set, and the summary message is still the usual one.
    ScriptedUi cancel;
    cancel.answers = {base::OverwriteChoice::Cancel};
    r = convert_folder(dir.path(), how, cancel);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.converted, 0);
    EXPECT_TRUE(r.stopped);
}

// A file that cannot be read fails alone: it is reported with its message
// and the input's name, and the other files are converted. Esc stops the run
// quietly; a folder that cannot be listed gives 14442.
TEST(FolderConvert, FailuresAreReportedAndTheRunGoesOn) {
    test::TempDir dir;
    // Text that is not XML is reported as corrupt and leaves no output.
    test::write_file(dir / "bad.gpx", "this is not xml");
    test::write_file(dir / "a.kml", kKml);
    test::write_file(dir / "b.gpx", kGpx);
    ScriptedUi ui;
    auto r = convert_folder(dir.path(), FolderConversion{}, ui);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.argument, "2");
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(r.failed, 1);
    EXPECT_FALSE(r.stopped);
    const FolderFileResult* bad = outcome(r, "bad.gpx");
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->outcome, FileOutcome::Failed);
    EXPECT_EQ(bad->message, str::kMsgFileCorrupt);
    EXPECT_EQ(bad->args, std::vector<std::string>{"bad.gpx"});
    EXPECT_FALSE(fs::exists(dir / "bad.ov2"));
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "b.ov2"));

    ScriptedUi esc;
    // cancel_after = 0 makes the very first poll answer Esc, so no file is entered and files stays
    // empty.
    esc.cancel_after = 0;
    r = convert_folder(dir.path(), FolderConversion{}, esc);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.converted, 0);
    EXPECT_TRUE(r.stopped);
    EXPECT_TRUE(r.files.empty());

    // The same ui is reused; its cancel_after is -1, so only the missing folder decides the
    // outcome.
    r = convert_folder(dir / "missing", FolderConversion{}, ui);
    EXPECT_EQ(r.message, str::kMsgDiskStructure);
}

// A file this user may not read fails with 14217 and the rest goes on.
TEST(FolderConvert, UnreadableFileFailsAlone) {
    test::TempDir dir;
    test::write_file(dir / "locked.kml", kKml);
    test::write_file(dir / "a.kml", kKml);
    // Mode 0 clears every permission bit.
    ASSERT_EQ(::chmod((dir / "locked.kml").c_str(), 0), 0);
    // Some users, such as root, can read the file anyway. Then the failure cannot be provoked, and
    // the test is skipped instead of failing.
    if (::access((dir / "locked.kml").c_str(), R_OK) == 0)
        GTEST_SKIP() << "file permissions are not enforced for this user";
    ScriptedUi ui;
    const auto r = convert_folder(dir.path(), FolderConversion{}, ui);
    EXPECT_EQ(r.converted, 1);
    EXPECT_EQ(r.failed, 1);
    ASSERT_NE(outcome(r, "locked.kml"), nullptr);
    EXPECT_EQ(outcome(r, "locked.kml")->message, str::kMsgCannotOpenFile);
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
}

// Only regular files are read (a link to one is followed): a link to nothing
// and a named pipe are skipped by name, without waiting on the pipe.
TEST(FolderConvert, WhatIsNotARegularFileIsSkipped) {
    test::TempDir dir;
    fs::create_directory(dir / "elsewhere");
    test::write_file(dir / "elsewhere" / "real.gpx", kGpx);
    // The link points at a regular file in a subfolder, so it is read through the link and gives
    // linked.ov2 beside it.
    fs::create_symlink(dir / "elsewhere" / "real.gpx", dir / "linked.gpx");
    // A link whose target does not exist.
    fs::create_symlink(dir / "missing.kml", dir / "gone.kml");
    // Opening a FIFO for reading blocks until a writer appears, so the run must judge it by its
    // type before opening it or the test hangs. Its .txt name makes it a candidate.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0644), 0);
    // A directory with a convertible extension, which the run passes over without an entry.
    fs::create_directory(dir / "folder.kml");
    test::write_file(dir / "a.kml", kKml);
    ScriptedUi ui;
    const auto r = convert_folder(dir.path(), FolderConversion{}, ui);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    // a.kml and linked.gpx are converted; the dangling link and the pipe are the two skipped.
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(r.skipped, 2);
    EXPECT_EQ(r.failed, 0);
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "linked.ov2"));
    for (const char* name : {"gone.kml", "pipe.txt"}) {
        const FolderFileResult* f = outcome(r, name);
        ASSERT_NE(f, nullptr) << name;
        EXPECT_EQ(f->outcome, FileOutcome::Skipped) << name;
        EXPECT_EQ(f->message, str::kMsgNotRegularFile) << name;
        EXPECT_EQ(f->args, std::vector<std::string>{name});
    }
    EXPECT_EQ(outcome(r, "folder.kml"), nullptr);  // folders are not candidates
    EXPECT_FALSE(fs::exists(dir / "gone.ov2"));
    EXPECT_FALSE(fs::exists(dir / "pipe.ov2"));
}

// Two inputs with one output name (x.gpx, x.kml): the first is converted, the
// second fails as a conflict naming both and leaves the first's output alone,
// also when outputs are being overwritten; the user is asked at most once.
TEST(FolderConvert, InputsWithTheSameNameDoNotOverwriteEachOther) {
    // Runs once with no x.ov2 and once with an old one, so the conflict is checked both when the
    // output is new and when it is being overwritten.
    for (bool existing : {false, true}) {
        SCOPED_TRACE(existing ? "output existed" : "no output before");
        test::TempDir dir;
        test::write_file(dir / "x.kml", kKml);
        test::write_file(dir / "x.gpx", kGpx);
        if (existing) test::write_file(dir / "x.ov2", "old");
        ScriptedUi ui;
        // YesAll makes the first input overwrite an old x.ov2; the second must still not touch it.
        ui.answers = {base::OverwriteChoice::YesAll};
        const auto r = convert_folder(dir.path(), FolderConversion{}, ui);
        // The question comes only for the first input, and only when x.ov2 existed before.
        EXPECT_EQ(ui.asked, existing ? 1 : 0);
        EXPECT_EQ(r.converted, 1);
        EXPECT_EQ(r.failed, 1);
        ASSERT_EQ(r.files.size(), 2u);
        // Which of x.kml and x.gpx is handled first is not fixed by the test, so the names are
        // taken from the results.
        const FolderFileResult& first = r.files[0];
        const FolderFileResult& second = r.files[1];
        EXPECT_EQ(first.outcome, FileOutcome::Converted);
        EXPECT_EQ(second.outcome, FileOutcome::Failed);
        EXPECT_EQ(second.message, str::kMsgOutputConflict);
        // The conflict names the failing input, the input that won and the shared output, in that
        // order.
        EXPECT_EQ(second.args, (std::vector<std::string>{second.name, first.name, "x.ov2"}));
        // The output holds the first file's POI.
        const std::string written = test::read_file(dir / "x.ov2");
        // The POI name tells which input wrote x.ov2: Gare for the KML, Station for the GPX.
        const bool from_kml = first.name == "x.kml";
        EXPECT_NE(written.find(from_kml ? "Gare" : "Station"), std::string::npos);
        EXPECT_EQ(written.find(from_kml ? "Station" : "Gare"), std::string::npos);
    }
}
