/*
 * Tests read_favourites on byte images built in memory, and the lookup of the favourites file on
 * disk. put_entry writes one entry at a chosen offset: fixed head bytes, the two coordinates, two
 * hop bytes that lead to a length byte, and then the name. So tests can place entries anywhere,
 * with gaps, overlaps, cut-offs and hops that point backwards. read() runs the reader in Open or
 * Import mode into a RecordingSink, which keeps the rows, every name offered for the duplicate
 * check and the number of progress calls. The fixture switches to ZhTW so category memos come out
 * in that language, and TearDown switches back to En.
 */
#include "formats/favourites.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/strings.h"
#include "device/device_text.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using namespace orv::formats;
using orv::table::kNoCoord;
using orv::table::PoiFields;

namespace {

// The fields the sink receives. The defaulted == lets EXPECT_EQ compare whole vectors of rows.
struct Row {
    std::u16string name;
    std::int32_t lon, lat;
    std::u16string memo;
    bool operator==(const Row&) const = default;
};

// Lets gtest print rows in failure messages, with both texts converted to UTF-8.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << orv::base::utf16_to_utf8(r.name) << ", " << r.lon << ", " << r.lat
              << ", " << orv::base::utf16_to_utf8(r.memo) << "}";
}

class RecordingSink : public RowSink {
  public:
    // Records every name it is asked about. It answers true, meaning drop the row, only for names
    // put into `drop`.
    bool drop_duplicate(std::u16string_view name) override {
        asked.emplace_back(name);
        return drop.count(std::u16string(name)) != 0;
    }
    void add(PoiFields f) override {
        rows.push_back(
            {std::u16string(f.text.name()), f.lon, f.lat, std::u16string(f.text.memo())});
        // Entries carry no phone, so each added row must have an empty phone field.
        EXPECT_TRUE(f.text.phone().empty());
    }
    void progress(std::uint64_t done, std::uint64_t total) override {
        // Every progress report must keep `done` at or below `total`.
        EXPECT_LE(done, total);
        ++progress_calls;
    }
    std::vector<Row> rows;
    std::vector<std::u16string> asked;
    std::set<std::u16string> drop;
    int progress_calls = 0;
};

// Writes bytes into a zero-filled image, growing it as needed.
void put(std::string& image, std::size_t at, std::string_view bytes) {
    // Grows the image with zero bytes to fit. A later put over the same bytes overwrites them,
    // which tests use to corrupt hop bytes.
    if (image.size() < at + bytes.size()) image.resize(at + bytes.size(), '\0');
    image.replace(at, bytes.size(), bytes);
}
void put_byte(std::string& image, std::size_t at, int value) {
    // The cast through uint8 keeps the low byte of any int, so -5 is stored as 251.
    put(image, at, std::string(1, static_cast<char>(static_cast<std::uint8_t>(value))));
}
void put_int32(std::string& image, std::size_t at, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    // Little-endian, lowest byte first: 0x01020304 is written as 04 03 02 01.
    for (int i = 0; i < 4; ++i) put_byte(image, at + i, static_cast<int>((u >> (8 * i)) & 0xFF));
}

// With the defaults, P1 = r + 27 and P2 = P1 + 27 - 26 = r + 28. The length byte then sits at r +
// 28 and the name starts at r + 29, so an entry is 29 bytes plus its name.
struct Hops {
    int a = 27;  // byte 26: the first hop, from the entry start
    int b = 27;  // byte at P1: P2 = P1 + b - 26
};

// Writes one entry at `r` and returns the position just after its name.
std::size_t put_entry(std::string& image, std::size_t r, int kind, std::int32_t lon,
                      std::int32_t lat, std::string_view name, Hops hops = {},
                      int length_byte = -1) {
    put_byte(image, r, 4);
    put_byte(image, r + 1, 0);
    // The kind byte. The tests use 3 for favourites, 4 for home, and 5 or 0 for recent places;
    // only 3 is read without the include flag.
    put_byte(image, r + 2, kind);
    put(image, r + 3, std::string(3, '\0'));
    put_byte(image, r + 6, 8);
    put_byte(image, r + 7, 0);
    // Longitude and latitude follow at offsets 8 and 12 as little-endian int32.
    put_int32(image, r + 8, lon);
    put_int32(image, r + 12, lat);
    put_byte(image, r + 16, 8);
    put_byte(image, r + 17, 0);
    put(image, r + 18, std::string(8, 'x'));  // bytes the reader does not look at
    put_byte(image, r + 26, hops.a);
    const std::size_t p1 = r + static_cast<std::size_t>(hops.a);
    put_byte(image, p1, hops.b);
    // The second hop is counted from P1 minus 26, so b = 27 puts P2 one byte after P1.
    const std::size_t p2 = p1 + static_cast<std::size_t>(hops.b) - 26;
    // By default the byte is the name length plus 27. An explicit byte of 27 means length 0, and
    // 20 means a negative length of -7.
    put_byte(image, p2, length_byte >= 0 ? length_byte : static_cast<int>(name.size()) + 27);
    put(image, p2 + 1, name);
    // Tests place the next entry here, or a few bytes later to leave a gap.
    return p2 + 1 + name.size();
}

std::string wide(std::u16string_view text) {
    // Gives the wide form that the reader recognises by its leading ">>", as
    // AnOddTrailingByteOfAWideNameIsIgnored relies on.
    return orv::device::encode_device_text(text, true);
}

struct Read {
    std::vector<Row> rows;
    DocumentFormatState state;
    RecordingSink sink;
};

void read(Read& out, std::string_view image, bool include, Mode mode = Mode::Open) {
    ReadContext ctx;
    ctx.mode = mode;
    ctx.format = Format{Codec::Favourites};
    ctx.state = &out.state;
    // FavouritesOptions carries only the include flag, which admits home and recent entries. The
    // reader must report success even on damaged images.
    EXPECT_TRUE(read_favourites(image, ctx, out.sink, FavouritesOptions{include}).ok());
    out.rows = out.sink.rows;
}

class Favourites : public ::testing::Test {
  protected:
    void SetUp() override { orv::strings::set_language(orv::strings::Language::ZhTW); }
    void TearDown() override { orv::strings::set_language(orv::strings::Language::En); }
};

}  // namespace

TEST_F(Favourites, ReadsLatinAndWideNamesWithVariousHops) {
    std::string image = "header bytes before the first entry";
    // The byte \xE9 must come out as é. The '|' becomes a blank and the trailing tab is trimmed,
    // giving two blanks inside "Café  Nord".
    std::size_t at = put_entry(image, image.size(), 3, 12149000, 2503000, "Caf\xE9 |Nord\t");
    // Hops {40, 30} give P1 = r + 40 and P2 = r + 44. The gaps of 5 and 3 bytes before entries are
    // skipped by the scan.
    at = put_entry(image, at + 5, 3, -7400000, 4070000, wide(u"台北 101"), {40, 30});
    put_entry(image, at + 3, 3, 0, 0, ">>" + std::string("\x31\x21\x32\x21", 4), {27, 60});
    image += std::string(40, '\0');

    Read r;
    read(r, image, false);
    const std::vector<Row> want = {
        {u"Caf\u00e9  Nord", 12149000, 2503000, u""},
        {u"台北 101", -7400000, 4070000, u""},
        {u"12", 0, 0, u""},
    };
    EXPECT_EQ(r.rows, want);
    // Open mode marks the document state as favourites; Import, below, yields the same rows but
    // leaves the flag false.
    EXPECT_TRUE(r.state.favourites);
    EXPECT_GT(r.sink.progress_calls, 0);

    Read imported;
    read(imported, image, false, Mode::Import);
    EXPECT_EQ(imported.rows, want);
    EXPECT_FALSE(imported.state.favourites);
}

TEST_F(Favourites, HomeAndRecentOnlyWithTheIncludeFlag) {
    std::string image;
    std::size_t at = put_entry(image, 0, 4, 100, 200, "Home");
    at = put_entry(image, at, 3, 300, 400, "Work");
    at = put_entry(image, at, 5, 500, 600, "Station");
    put_entry(image, at, 0, 700, 800, "Airport");
    image += std::string(30, '\0');

    Read off;
    read(off, image, false);
    // Without the flag, only the kind-3 entry is read. With it, every kind is read and gets its
    // category text as the memo.
    EXPECT_EQ(off.rows, (std::vector<Row>{{u"Work", 300, 400, u""}}));

    Read on;
    read(on, image, true);
    EXPECT_EQ(on.rows, (std::vector<Row>{{u"Home", 100, 200, u"我的家"},
                                         {u"Work", 300, 400, u"我的最愛"},
                                         {u"Station", 500, 600, u"近期地點"},
                                         {u"Airport", 700, 800, u"近期地點"}}));
}

TEST_F(Favourites, DuplicateEntriesCompareWithTheFirstRowOfThatName) {
    std::string image;
    std::size_t at = put_entry(image, 0, 3, 100, 200, "A");
    // Same name and position as the first row, so it is dropped. Only the first row of a name is
    // the reference; the fourth entry equals the third row and is still kept.
    at = put_entry(image, at, 3, 100, 200, "A");  // the same entry again: left out
    at = put_entry(image, at, 3, 111, 200, "A");  // other position: a row
    at = put_entry(image, at, 3, 111, 200, "A");  // equals the second row, not the first: a row
    at = put_entry(image, at, 4, 100, 200, "A");  // a home entry at the first row's place
    at = put_entry(image, at, 3, 18000001, 200, "Far");
    // Both longitudes are out of range and become kNoCoord, so the second "Far" equals the first
    // row of that name and is dropped.
    put_entry(image, at, 3, 18000002, 200, "Far");  // both have an empty longitude cell
    image += std::string(30, '\0');

    Read off;
    read(off, image, false);
    EXPECT_EQ(off.rows, (std::vector<Row>{{u"A", 100, 200, u""},
                                          {u"A", 111, 200, u""},
                                          {u"A", 111, 200, u""},
                                          {u"Far", kNoCoord, 200, u""}}));

    // With categories the home entry differs from the favourite by its memo.
    Read on;
    read(on, image, true);
    // The home entry differs from the first "A" only by its memo and is kept, so the flag yields
    // five rows instead of four.
    ASSERT_EQ(on.rows.size(), 5u);
    EXPECT_EQ(on.rows[3], (Row{u"A", 100, 200, u"我的家"}));
}

TEST_F(Favourites, CoordinatesOutsideTheirRangeLeaveTheCellEmpty) {
    struct Case {
        std::int32_t lon, lat, want_lon, want_lat;
    };
    // The limits are inclusive: ±18000000 for longitude and ±9000000 for latitude. Each axis is
    // checked on its own, so one bad value empties only its own cell.
    const Case cases[] = {
        {18000000, 9000000, 18000000, 9000000},
        {-18000000, -9000000, -18000000, -9000000},
        {18000001, 100, kNoCoord, 100},
        {100, -9000001, 100, kNoCoord},
        {INT32_MIN, INT32_MAX, kNoCoord, kNoCoord},
    };
    for (const Case& c : cases) {
        std::string image;
        put_entry(image, 0, 3, c.lon, c.lat, "P");
        image += std::string(30, '\0');
        Read r;
        read(r, image, false);
        ASSERT_EQ(r.rows.size(), 1u) << c.lon << " " << c.lat;
        EXPECT_EQ(r.rows[0].lon, c.want_lon) << c.lon;
        EXPECT_EQ(r.rows[0].lat, c.want_lat) << c.lat;
    }
}

TEST_F(Favourites, NamesThatCleanToNothingAreSkipped) {
    std::string image;
    std::size_t at = put_entry(image, 0, 3, 1, 1, ">>");  // wide form without codes
    at = put_entry(image, at, 3, 2, 2, " \t|>\r\n ");     // only separators and blanks
    // Without a name the next entry may start right after the length byte.
    at = put_entry(image, at, 3, 3, 3, "", {}, 20);  // a negative length
    at = put_entry(image, at, 3, 4, 4, "Kept");
    at = put_entry(image, at, 3, 5, 5, "", {}, 27);  // length 0
    put_entry(image, at, 3, 6, 6, "Also kept");
    image += std::string(30, '\0');
    Read r;
    read(r, image, false);
    EXPECT_EQ(r.rows, (std::vector<Row>{{u"Kept", 4, 4, u""}, {u"Also kept", 6, 6, u""}}));
}

TEST_F(Favourites, AnOddTrailingByteOfAWideNameIsIgnored) {
    std::string image;
    // Three bytes after ">>": one code and a byte that belongs to nothing.
    put_entry(image, 0, 3, 1, 1, wide(u"\u4e2d") + "A");
    image += std::string(30, '\0');
    Read r;
    read(r, image, false);
    EXPECT_EQ(r.rows, (std::vector<Row>{{u"\u4e2d", 1, 1, u""}}));
}

TEST_F(Favourites, ACutOffEntryEndsTheScan) {
    std::string good;
    const std::size_t end_of_first = put_entry(good, 0, 3, 1, 1, "First");

    // The second entry's name runs past the end of the file.
    std::string cut = good;
    // Cutting 3 bytes removes the end of "Second entry", so that entry is not read and the scan
    // stops there.
    put_entry(cut, end_of_first, 3, 2, 2, "Second entry");
    cut.resize(cut.size() - 3);
    Read r1;
    read(r1, cut, false);
    EXPECT_EQ(r1.rows, (std::vector<Row>{{u"First", 1, 1, u""}}));

    // A first hop beyond the end stops the scan: the entry after it is not read,
    // although it lies wholly inside the file.
    std::string hop = good;
    put_entry(hop, end_of_first, 3, 2, 2, "", {27, 27}, 27);
    // A first hop of 127 lands beyond the 100 bytes kept. The scan ends there and does not look
    // further for the "Third" entry at +40.
    put_byte(hop, end_of_first + 26, 127);
    hop.resize(end_of_first + 100);
    put_entry(hop, end_of_first + 40, 3, 3, 3, "Third");
    hop.resize(end_of_first + 100);
    Read r2;
    read(r2, hop, false);
    EXPECT_EQ(r2.rows, (std::vector<Row>{{u"First", 1, 1, u""}}));

    // Too short to hold an entry at all.
    Read r3;
    // Twenty-nine bytes hold the head and length byte of "First" but not its name.
    read(r3, good.substr(0, 29), false);
    EXPECT_TRUE(r3.rows.empty());
}

TEST_F(Favourites, HopsPointingBackwardsNeitherLoopNorReadOutsideTheFile) {
    std::string image;
    // An entry at the very start whose first hop points before the file.
    put_entry(image, 0, 3, 1, 1, "x");
    put_byte(image, 26, -5);
    // An entry whose hops lead back to an empty name before it: going on at
    // P2 + 2 would meet this entry again and again.
    const std::size_t r = 60;
    put_entry(image, r, 3, 2, 2, "y");
    // With byte 26 set to 0, P1 = 60, where the head byte 4 stands, so P2 = 60 + 4 - 26 = 38.
    // Resuming at P2 + 2 = 40 would lie before this entry.
    put_byte(image, r + 26, 0);   // P1 = R, where the byte is 4
    put_byte(image, r - 22, 27);  // P2 = R - 22: a name of length 0
    put_entry(image, 140, 3, 3, 3, "After");
    image += std::string(30, '\0');

    Read rd;
    read(rd, image, false);
    // Neither damaged entry yields a row, and the scan still reaches the entry at 140.
    EXPECT_EQ(rd.rows, (std::vector<Row>{{u"After", 3, 3, u""}}));
}

TEST_F(Favourites, TheSinksNameCheckIsAskedForEveryNewEntry) {
    std::string image;
    std::size_t at = put_entry(image, 0, 3, 1, 1, "A");
    at = put_entry(image, at, 3, 1, 1, "A");
    at = put_entry(image, at, 3, 2, 2, "B");
    put_entry(image, at, 3, 3, 3, "C");
    image += std::string(30, '\0');
    Read r;
    r.sink.drop = {u"B"};
    read(r, image, false);
    // The second "A" is an exact duplicate and is dropped before the sink is asked, so each name
    // is asked once. "B" is then dropped by the sink.
    EXPECT_EQ(r.sink.asked, (std::vector<std::u16string>{u"A", u"B", u"C"}));
    EXPECT_EQ(r.rows, (std::vector<Row>{{u"A", 1, 1, u""}, {u"C", 3, 3, u""}}));
}

TEST_F(Favourites, RandomImagesAreReadSafely) {
    // A fixed seed, so every run builds the same 300 images.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 300; ++round) {
        std::string image(40 + rng() % 400, '\0');
        for (char& c : image) c = static_cast<char>(byte(rng));
        // Plant entry heads with random hops so the scan follows them.
        for (int k = 0; k < 6; ++k) {
            // r is at most size - 31, so the head fits at least partly; anything put_entry grew
            // past the end is cut off by the resize below.
            const std::size_t r = rng() % (image.size() - 30);
            std::string copy = image;
            // byte * 70000 - 9000000 spans -9000000 to 8850000, which is within range on both
            // axes.
            put_entry(copy, r, 3 + static_cast<int>(rng() % 3), byte(rng) * 70000 - 9000000,
                      byte(rng) * 70000 - 9000000, "");
            copy.resize(image.size());
            put_byte(copy, r + 26, byte(rng));
            image = copy;
        }
        Read rd;
        // Odd rounds pass the include flag, so both paths are tried. Every row must have a
        // non-empty name and coordinates in range or kNoCoord.
        read(rd, image, (round & 1) != 0);
        for (const Row& row : rd.rows) {
            EXPECT_FALSE(row.name.empty());
            EXPECT_TRUE(row.lon == kNoCoord || (row.lon >= -18000000 && row.lon <= 18000000));
            EXPECT_TRUE(row.lat == kNoCoord || (row.lat >= -9000000 && row.lat <= 9000000));
        }
    }
}

TEST(FavouritesFile, FoundInAFolderIgnoringCase) {
    orv::test::TempDir tmp("orv_fav");
    const fs::path dev = tmp.path() / "dev";
    fs::create_directories(dev / "data" / "ItalyMap");
    fs::create_directories(dev / "data" / "deep" / "deeper");
    fs::create_directories(dev / ".hidden");
    fs::create_directories(dev / "folder" / "MapSettings.cfg");  // a folder, not the file
    orv::test::write_file(dev / "data" / "ItalyMap" / "mapsettings.cfg", "x");
    orv::test::write_file(dev / "data" / "deep" / "deeper" / "MapSettings.cfg", "x");
    orv::test::write_file(dev / ".hidden" / "MapSettings.cfg", "x");

    // The lookup ignores case and returns the file as it is spelled on disk. With no match it
    // gives "MapSettings.cfg" in that folder, which then reports as not available.
    EXPECT_EQ(favourites_file_in(dev / "data" / "ItalyMap"),
              dev / "data" / "ItalyMap" / "mapsettings.cfg");
    EXPECT_EQ(favourites_file_in(dev / "data"), dev / "data" / "MapSettings.cfg");
    EXPECT_TRUE(favourites_file_available(favourites_file_in(dev / "data" / "ItalyMap")));
    EXPECT_FALSE(favourites_file_available(favourites_file_in(dev / "data")));
    // A folder with the file's name does not count as available.
    EXPECT_FALSE(favourites_file_available(favourites_file_in(dev / "folder")));

    // The default search finds only the ItalyMap file. The file under .hidden is never listed
    // although it lies less deep, and depth 3 adds the deep/deeper one.
    EXPECT_EQ(find_favourites_files(dev),
              (std::vector<fs::path>{dev / "data" / "ItalyMap" / "mapsettings.cfg"}));
    EXPECT_EQ(find_favourites_files(dev, 3),
              (std::vector<fs::path>{dev / "data" / "ItalyMap" / "mapsettings.cfg",
                                     dev / "data" / "deep" / "deeper" / "MapSettings.cfg"}));
    EXPECT_TRUE(find_favourites_files(dev / "missing").empty());
}
