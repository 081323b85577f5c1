// The KML file handed to the desktop's KML viewer: which rows it holds, and
// that the next hand-off replaces it.
#include "map/earth_file.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "table/document.h"
#include "temp_dir.h"

namespace orv::map {
namespace {

using table::PoiFields;
using table::RowText;

PoiFields poi(std::u16string name, std::int32_t lon, std::int32_t lat) {
    return PoiFields{RowText(name, u"", u""), lon, lat};
}

// The placemark names of a KML file, in order.
std::vector<std::string> names_in(const std::filesystem::path& file) {
    const std::string kml = test::read_file(file);
    std::vector<std::string> out;
    const std::regex name("<Placemark><name>([^<]*)</name>");
    for (auto it = std::sregex_iterator(kml.begin(), kml.end(), name); it != std::sregex_iterator(); ++it)
        out.push_back((*it)[1]);
    return out;
}

class EarthFile : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char16_t* n : {u"One", u"Two", u"Three", u"Four", u"Five"})
            doc_.table().append_bulk(poi(n, 12100000, 2500000));
        doc_.table().finish_bulk();
    }
    table::Document doc_;
    test::TempDir dir_;
};

TEST_F(EarthFile, HoldsTheSelectedRowsOrAllButThePinnedRow) {
    const auto file = dir_ / "hand-off.kml";
    doc_.table().select(1, true);
    doc_.table().select(3, true);
    std::uint64_t written = 0;
    ASSERT_EQ(write_earth_file(doc_.table(), file, &written), 0);
    EXPECT_EQ(names_in(file), (std::vector<std::string>{"Two", "Four"}));
    EXPECT_EQ(written, 2u);

    // None selected: every row but the pinned base point; the same file is
    // written again.
    doc_.table().select_all(false);
    doc_.undo_log().set_mode(table::UndoLog::Mode::Off);
    doc_.insert_pinned_row(poi(u"Home", 12000000, 2400000));
    ASSERT_EQ(write_earth_file(doc_.table(), file, &written), 0);
    EXPECT_EQ(names_in(file), (std::vector<std::string>{"One", "Two", "Three", "Four", "Five"}));
    EXPECT_EQ(written, 5u);

    // A selected pinned row is shown like any other.
    doc_.table().select(0, true);
    ASSERT_EQ(write_earth_file(doc_.table(), file), 0);
    EXPECT_EQ(names_in(file), std::vector<std::string>{"Home"});
}

TEST_F(EarthFile, AFolderThatCannotBeWrittenIsReported) {
    EXPECT_EQ(write_earth_file(doc_.table(), dir_ / "missing" / "x.kml"), str::kMsgCannotSaveFile);
}

}  // namespace
}  // namespace orv::map
