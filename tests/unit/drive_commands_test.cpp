// The core side of the drive-device commands: Open Favorites as a document
// of its own, the link of Add Favorite, the ephemeris host setting.
#include <gtest/gtest.h>

#include <fstream>

#include "app/app_state.h"
#include "app/commands.h"
#include "app/favourite_link.h"
#include "app/settings.h"
#include "base/ini_store.h"
#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/format_registry.h"
#include "temp_dir.h"

namespace orv::app {
namespace {

namespace fs = std::filesystem;

// One favourites entry with the name right after its fixed fields.
std::string entry(int kind, std::int32_t lon, std::int32_t lat, const std::string& name) {
    // A 27-byte fixed part. Longitude and latitude are written little-endian at bytes 8 to 11 and
    // 12 to 15.
    std::string e(27, '\0');
    e[0] = 4;
    e[2] = static_cast<char>(kind);
    e[6] = 8;
    for (int i = 0; i < 4; ++i) {
        e[8 + i] = static_cast<char>((static_cast<std::uint32_t>(lon) >> (8 * i)) & 0xFF);
        e[12 + i] = static_cast<char>((static_cast<std::uint32_t>(lat) >> (8 * i)) & 0xFF);
    }
    e[16] = 8;
    e[26] = 27;                                      // P1 = R + 27
    e += static_cast<char>(27);                      // P2 = P1 + 27 - 26 = R + 28
    e += static_cast<char>(name.size() + 27);        // the name's length byte
    e += name;
    return e;
}

// Three entries of kinds 3, 4 and 5 sit between a four-byte lead-in and 40 zero bytes.
std::string favourites_image() {
    return "head" + entry(3, 12150000, 2503000, "Office") + entry(4, 12160000, 2504000, "House") +
           entry(5, 12170000, 2505000, "Station") + std::string(40, '\0');
}

TEST(OpenFavourites, ADevicesFavouritesBecomeAnUnsavedDocumentNamedFavorites) {
    // English is set because the memos and the title are compared as English text.
    strings::set_language(strings::Language::En);
    test::TempDir dir;
    const fs::path file = dir / "MapSettings.cfg";
    // The image is written as a binary file in a temporary directory.
    std::ofstream(file, std::ios::binary) << favourites_image();
    struct Case {
        bool include;
        std::vector<std::u16string> names, memos;
    };
    const Case cases[] = {
        {false, {u"Office"}, {u""}},
        {true, {u"Office", u"House", u"Station"}, {u"Favorite", u"Home", u"Recent destination"}},
    };
    // With include false, only Office is read and its memo is empty. With true, all three entries
    // are read, and kinds 3, 4 and 5 give the memos shown.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.include);
        AppState app;
        ASSERT_TRUE(app.open_favourites(file.string(), c.include));
        ASSERT_EQ(app.table().size(), static_cast<int>(c.names.size()));
        for (int i = 0; i < app.table().size(); ++i) {
            EXPECT_EQ(app.table().row(i).name(), c.names[static_cast<std::size_t>(i)]);
            EXPECT_EQ(app.table().row(i).fields.text.memo(), c.memos[static_cast<std::size_t>(i)]);
        }
        EXPECT_EQ(app.table().row(0).fields.lon, 12150000);
        EXPECT_EQ(app.display_title(), "Favorites");
        // The document has no path, so it is an unsaved document in the kOv2 format.
        EXPECT_TRUE(app.file().path.empty());
        EXPECT_EQ(app.file().format, formats::kOv2);
        EXPECT_TRUE(app.table().favourites());
        // No file of its own: Save goes through Save As.
        EXPECT_EQ(app.save(), SaveOutcome::NeedsSaveAs);
        // A new document is untitled again.
        app.execute(cmd::kNew);
        EXPECT_EQ(app.display_title(), strings::text(str::kUntitled));
    }
    // The option holds for that read only: an ordinary open of the file
    // reads favourites alone.
    AppState app;
    ASSERT_TRUE(app.open_favourites(file.string(), true));
    // The ordinary open with kFavourites gives one row and takes the title from the file name.
    ASSERT_TRUE(app.open_file(file.string(), formats::kFavourites));
    EXPECT_EQ(app.table().size(), 1);
    EXPECT_EQ(app.display_title(), "MapSettings");
}

TEST(OpenFavourites, AMissingFileLeavesAnUntitledDocument) {
    test::TempDir dir;
    AppState app;
    // The call fails and leaves an empty, untitled document.
    EXPECT_FALSE(app.open_favourites((dir / "MapSettings.cfg").string(), false));
    EXPECT_EQ(app.table().size(), 0);
    EXPECT_EQ(app.display_title(), strings::text(str::kUntitled));
}

TEST(FavouriteLink, NameAndPlainCoordinates) {
    struct Case {
        std::u16string name;
        std::int32_t lon, lat;
        const char* link;
    };
    // Values in 1e-5 degree are printed with five decimals, so -105 becomes -0.00105. Name bytes
    // are percent-encoded as UTF-8. In the first case, & and % come out as %20.
    const Case cases[] = {
        {u"A&B 50%", 12150000, 2503000,
         "tomtomhome:geo:lat=25.03000&long=121.50000&name=A%20B%2050%20"},
        {u"Caf\u00e9 #1", -7400000, -105, "tomtomhome:geo:lat=-0.00105&long=-74.00000&name=Caf%C3%A9%20%231"},
        {u"\u53f0\u5317", 0, 0, "tomtomhome:geo:lat=0.00000&long=0.00000&name=%E5%8F%B0%E5%8C%97"},
    };
    for (const Case& c : cases) EXPECT_EQ(favourite_link(c.name, c.lon, c.lat), c.link);
}

TEST(FavouriteLink, TheFirstSelectedRowAndTheCommandsRule) {
    AppState app;
    app.execute(cmd::kNew);
    // Row x has both coordinates; row y has no longitude.
    app.table().append_bulk(table::PoiFields{table::RowText(u"x", u"", u""), 100000, 200000});
    app.table().append_bulk(table::PoiFields{table::RowText(u"y", u"", u""), table::kNoCoord, 5});
    app.table().finish_bulk();
    EXPECT_EQ(favourite_link(app), "");  // nothing selected
    app.table().select_only(0);
    EXPECT_EQ(favourite_link(app), "tomtomhome:geo:lat=2.00000&long=1.00000&name=x");
    // Enabled only with a handler of the scheme and one row with both coordinates.
    EXPECT_FALSE(app.command_state(cmd::kAddFavorite).enabled);
    // Turning on the host's handler flag for the scheme enables the command.
    app.host.tomtom_home = true;
    EXPECT_TRUE(app.command_state(cmd::kAddFavorite).enabled);
    // Row y lacks a coordinate, so the command is disabled and no link is made.
    app.table().select_only(1);
    EXPECT_FALSE(app.command_state(cmd::kAddFavorite).enabled);
    EXPECT_EQ(favourite_link(app), "");
    // Selecting all gives two rows, and the command needs exactly one.
    app.table().select_all(true);
    EXPECT_FALSE(app.command_state(cmd::kAddFavorite).enabled);
}

TEST(EphemerisSettings, HostWithADefaultOfOurOwn) {
    EXPECT_EQ(read_ephemeris(base::IniStore{}).host, kDefaultEphemerisHost);
    base::IniStore ini;
    // An empty stored host falls back to the default, and a written host reads back unchanged.
    ini.write_string(kSectionEphemeris, "Host", "");
    EXPECT_EQ(read_ephemeris(ini).host, kDefaultEphemerisHost);
    write_ephemeris(ini, EphemerisSettings{"http://127.0.0.1:8080"});
    EXPECT_EQ(read_ephemeris(ini).host, "http://127.0.0.1:8080");
}

}  // namespace
}  // namespace orv::app
