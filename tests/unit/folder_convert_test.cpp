// Converting a whole folder.
#include <gtest/gtest.h>

#include <deque>

#include "base/string_ids.h"
#include "formats/folder_convert.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;
namespace fs = std::filesystem;

namespace {

struct ScriptedUi : base::FileUi {
    std::deque<base::OverwriteChoice> answers;
    int asked = 0;
    int cancel_after = -1;  // entries before Esc
    int entries = 0;
    base::OverwriteChoice ask_overwrite(const fs::path&) override {
        ++asked;
        base::OverwriteChoice c = answers.empty() ? base::OverwriteChoice::No : answers.front();
        if (!answers.empty()) answers.pop_front();
        return c;
    }
    bool cancel_requested() override { return cancel_after >= 0 && entries++ >= cancel_after; }
};

const char* kKml =
    "<?xml version=\"1.0\"?><kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
    "<Placemark><name>Gare</name><Point><coordinates>2.35,48.85</coordinates></Point></Placemark>"
    "</Document></kml>";
const char* kGpx =
    "<?xml version=\"1.0\"?><gpx version=\"1.1\" xmlns=\"http://www.topografix.com/GPX/1/1\">"
    "<wpt lat=\"25.04\" lon=\"121.51\"><name>Station</name></wpt></gpx>";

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
    EXPECT_EQ(r.argument, "2");
    EXPECT_TRUE(fs::exists(dir / "a.ov2"));
    EXPECT_TRUE(fs::exists(dir / "b.ov2"));
    EXPECT_FALSE(fs::exists(dir / "empty.ov2"));
    EXPECT_FALSE(fs::exists(dir / ".hidden.ov2"));
    EXPECT_EQ(test::read_file(dir / "c.ov2"), "untouched");
}

TEST(FolderConvert, FromOv2WithOverwriteAnswers) {
    test::TempDir dir;
    test::write_file(dir / "a.kml", kKml);
    test::write_file(dir / "b.gpx", kGpx);
    ScriptedUi first;
    ASSERT_EQ(convert_folder(dir.path(), FolderConversion{}, first).converted, 2);
    fs::remove(dir / "a.kml");
    fs::remove(dir / "b.gpx");
    test::write_file(dir / "a.csv", "existing");

    FolderConversion how;
    how.to_ov2 = false;
    how.target_position = 4;  // csv (UTF-8)
    ScriptedUi no_all;
    no_all.answers = {base::OverwriteChoice::NoAll};
    auto r = convert_folder(dir.path(), how, no_all);
    EXPECT_EQ(r.converted, 1);  // only b.csv, which did not exist
    EXPECT_EQ(test::read_file(dir / "a.csv"), "existing");
    EXPECT_EQ(test::read_file(dir / "b.csv").rfind("\xEF\xBB\xBF", 0), 0u);

    ScriptedUi yes_all;
    yes_all.answers = {base::OverwriteChoice::YesAll};
    r = convert_folder(dir.path(), how, yes_all);
    EXPECT_EQ(r.converted, 2);
    EXPECT_EQ(yes_all.asked, 1);
    EXPECT_NE(test::read_file(dir / "a.csv"), "existing");

    ScriptedUi cancel;
    cancel.answers = {base::OverwriteChoice::Cancel};
    r = convert_folder(dir.path(), how, cancel);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.converted, 0);
}

TEST(FolderConvert, ErrorsStopTheRunAndEscStopsQuietly) {
    test::TempDir dir;
    test::write_file(dir / "bad.gpx", "this is not xml");
    ScriptedUi ui;
    auto r = convert_folder(dir.path(), FolderConversion{}, ui);
    EXPECT_EQ(r.message, str::kMsgFileCorrupt);
    EXPECT_EQ(r.argument, "bad.gpx");
    EXPECT_FALSE(fs::exists(dir / "bad.ov2"));

    fs::remove(dir / "bad.gpx");
    test::write_file(dir / "a.kml", kKml);
    ScriptedUi esc;
    esc.cancel_after = 0;
    r = convert_folder(dir.path(), FolderConversion{}, esc);
    EXPECT_EQ(r.message, str::kMsgFilesConverted);
    EXPECT_EQ(r.converted, 0);

    r = convert_folder(dir / "missing", FolderConversion{}, ui);
    EXPECT_EQ(r.message, str::kMsgDiskStructure);
}
