// The device client: the listing parser on hand-made pages (hostile ones
// included), the upload body, and every operation against the device
// simulator (orvane-devsim's server, started in-process on loopback).
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>

#include "base/string_ids.h"
#include "base/text_codec.h"
#include "device/device_text.h"
#include "device/nav3_client.h"
#include "device/nav3_multipart.h"
#include "devsim/simulator.h"
#include "loopback_server.h"
#include "net/http_client.h"
#include "strict_form_data.h"
#include "temp_dir.h"

using namespace orv;
using device::RelatedFile;
using device::ScreenshotKind;
namespace fs = std::filesystem;

namespace {

// Tests the device client in three layers: the HTML listing parsers on pages built from row and
// page, the path, URL and multipart helpers on fixed inputs, and each network operation against an
// in-process simulator or a bare loopback server. row emits one table row holding a link target,
// link text, date cell and size cell, which is the markup parse_poi_listing and
// parse_screenshot_listing read. The Nav3Device fixture starts the simulator over an empty
// temporary root in SetUp and points conn at it. Tests then place device files with put, switch
// failure answers with set_failure and reset, and call absent to get a connection to a port
// nothing answers on. Results are checked through each call's message code, where the successful
// cases expect 0.
std::string row(std::string_view href, std::string_view text, std::string_view date = "05/03/2010 14:22",
                std::string_view size = "1k") {
    return "<tr><td><a href=\"" + std::string(href) + "\">" + std::string(text) + "</a></td><td>" +
           std::string(date) + "</td><td>" + std::string(size) + "</td></tr>\n";
}

// Puts the rows inside a bare html, body and table shell, so the page carries nothing but the rows
// under test.
std::string page(const std::string& rows) {
    return "<html><body><table>\n" + rows + "</table></body></html>";
}

// Collects set names in listing order, so one comparison checks both which sets were found and
// their order.
std::vector<std::u16string> names(const device::PoiListing& l) {
    std::vector<std::u16string> out;
    for (const auto& s : l.sets) out.push_back(s.name);
    return out;
}

}  // namespace

// ---- The listing parser ----

TEST(Nav3Listing, GroupsRelatedFilesByNameWithTheirCells) {
    // Only links under /personal/pois with a related-file extension give sets. The lowercase
    // café.BMP joins Café.ov2 because grouping ignores letter case, and the set keeps the spelling
    // Café.
    const std::string text = page(
        row("/personal/pois/Favorites.ov2", "Favorites.ov2", "01/02/2010 10:00", "900") +
        row("/personal/pois/Caf%C3%A9.ov2", "Café.ov2", "05/03/2010 14:22", "12k") +
        row("/personal/pois/notes.txt", "notes.txt") +                    // not a related file
        row("/personal/pois/README", "README") +                          // no extension
        row("/personal/pois/caf%C3%A9.BMP", "café.BMP", "06/03/2010 09:00", "2k") +  // case differs
        row("/personal/pois/Lone.ogg", "Lone.ogg") +
        row("/personal/pois/A%26B.ov2", "A&amp;B.ov2", "&nbsp;07/03/2010&nbsp;", "1&amp;M") +
        row("/other/x.ov2", "x.ov2"));  // another folder
    const device::PoiListing l = device::parse_poi_listing(text);
    ASSERT_EQ(names(l), (std::vector<std::u16string>{u"Favorites", u"Café", u"Lone", u"A&B"}));
    // Only the .ov2 row exists for Favorites, so a mask of 1 means the Ov2 bit is the lowest one.
    EXPECT_EQ(l.sets[0].mask(), 1u);
    EXPECT_EQ(l.sets[0].size(), u"900");
    // The .BMP row added a second bit. date() still reports the .ov2 row's 05/03 cell rather than
    // the bmp's 06/03, while files[1] keeps the bmp's own size.
    EXPECT_EQ(l.sets[1].mask(), device::related_bit(RelatedFile::Ov2) | device::related_bit(RelatedFile::Bmp));
    EXPECT_EQ(l.sets[1].date(), u"05/03/2010 14:22");
    EXPECT_EQ(l.sets[1].files[1].size, u"2k");
    // Lone has only a sound file, so a set need not contain an .ov2 at all.
    EXPECT_FALSE(l.sets[2].has(RelatedFile::Ov2));
    EXPECT_TRUE(l.sets[2].has(RelatedFile::Ogg));
    // Entities in cells are decoded and the &nbsp; padding trimmed: "&nbsp;07/03/2010&nbsp;"
    // yields 07/03/2010 and "1&amp;M" yields 1&M.
    EXPECT_EQ(l.sets[3].date(), u"07/03/2010");
    EXPECT_EQ(l.sets[3].size(), u"1&M");
    // find ignores letter case, including the non-ASCII É. A name that gave no set, such as notes,
    // returns nullptr.
    EXPECT_EQ(l.find(u"CAFÉ"), &l.sets[1]);
    EXPECT_EQ(l.find(u"favorites"), &l.sets[0]);
    EXPECT_EQ(l.find(u"notes"), nullptr);
}

// Links whose text is no plain file name of the folder give no set; the rest
// of the page is still read.
TEST(Nav3Listing, HostileLinksNameNoFileOutsideTheFolder) {
    // 300 characters plus ".ov2" is well past the 255-character limit that the 251-character case
    // below sits exactly on.
    const std::string long_name(300, 'x');
    const struct {
        const char* what;
        std::string link_text;
    } cases[] = {
        {"parent folder", "../../etc/passwd.ov2"},
        {"sub folder", "sub/x.ov2"},
        {"backslash", "..\\x.ov2"},
        {"dot dot name", "...ov2"},
        {"dot name", "..ov2"},
        {"markup", "<b>x</b>.ov2"},
        {"script", "<script>alert(1)</script>.ov2"},
        {"control character", "a\x01.ov2"},
        {"too long", long_name + ".ov2"},
        {"only an extension", ".ov2"},
        {"empty", ""},
        {"dot at the end", "x."},
    };
    for (const auto& c : cases) {
        // The bad row comes first, so a set named ok proves the parser skips the refused link and
        // keeps reading the rest of the page.
        const std::string text = page(row("/personal/pois/bad", c.link_text) + row("/personal/pois/ok.ov2", "ok.ov2"));
        const device::PoiListing l = device::parse_poi_listing(text);
        EXPECT_EQ(names(l), std::vector<std::u16string>{u"ok"}) << c.what;
    }
    // 255 characters with the extension are still a name.
    const std::string longest(251, 'y');
    EXPECT_EQ(device::parse_poi_listing(page(row("/personal/pois/y", longest + ".ov2"))).sets.size(), 1u);
}

TEST(Nav3Listing, BrokenPagesEndTheListingWithoutHarm) {
    // Most broken tails follow one complete row, so an expected count of 1 shows that the good set
    // survives and the cut part adds nothing.
    const std::string good = row("/personal/pois/a.ov2", "a.ov2");
    const struct {
        const char* what;
        std::string text;
        std::size_t sets;
    } cases[] = {
        {"cut inside the link target", good + "<tr><td><a href=\"/personal/pois/b.o", 1},
        {"cut inside the link text", good + "<tr><td><a href=\"/personal/pois/b.ov2\">b.o", 1},
        {"no </a>", good + "<a href=\"/personal/pois/b.ov2\">b.ov2<td>x</td>", 1},
        {"cut inside a cell", "<a href=\"/personal/pois/c.ov2\">c.ov2</a><td>05/03", 1},
        {"unterminated tags", "<a href=\"/personal/pois/d.ov2\">d.ov2</a><td<td<td", 1},
        {"empty", "", 0},
        {"the key alone", "\"/personal/pois/", 0},
    };
    // A page cut anywhere still returns what was parsed before the cut. "The key alone" is only
    // the folder prefix, with no file name after it.
    for (const auto& c : cases) {
        EXPECT_EQ(device::parse_poi_listing(c.text).sets.size(), c.sets) << c.what;
    }
    // A cell of 64 characters or more gives no date; the size cell still follows.
    const device::PoiListing l =
        device::parse_poi_listing(page(row("/personal/pois/e.ov2", "e.ov2", std::string(64, '1'), "3k")));
    ASSERT_EQ(l.sets.size(), 1u);
    // An overlong date cell reads as empty instead of dropping the row.
    EXPECT_EQ(l.sets[0].date(), u"");
    EXPECT_EQ(l.sets[0].size(), u"3k");
}

// Pages whose every key or link would make a naive parser search to the end
// again and again; the parser reads them in one pass (ctest's time-out
// catches a quadratic search).
TEST(Nav3Listing, HugePagesAreReadInOnePass) {
    std::string keys;
    // 200000 folder keys of 16 characters each, about 3.2 MB with nothing after any of them. A
    // search that rescanned to the end from every key would take quadratic time.
    for (int i = 0; i < 200000; ++i) keys += "\"/personal/pois/";
    EXPECT_TRUE(device::parse_poi_listing(keys).sets.empty());
    std::string opened;
    // Every link's text is n.ov2, so all 100000 links group into one set. Each link is left open
    // with "<td", which also exercises the cell search.
    for (int i = 0; i < 100000; ++i) opened += "<a href=\"/personal/pois/n" + std::to_string(i) + ".ov2\">n.ov2</a><td";
    EXPECT_EQ(device::parse_poi_listing(opened).sets.size(), 1u);  // one name, many links
    std::string rows;
    // 50000 distinct well-formed rows check that grouping many names stays fast and keeps page
    // order, ending with set49999.
    for (int i = 0; i < 50000; ++i) {
        const std::string n = "set" + std::to_string(i) + ".ov2";
        rows += row("/personal/pois/" + n, n);
    }
    const device::PoiListing l = device::parse_poi_listing(page(rows));
    ASSERT_EQ(l.sets.size(), 50000u);
    EXPECT_EQ(l.sets.back().name, u"set49999");
    EXPECT_EQ(l.sets.back().size(), u"1k");
}

TEST(Nav3Listing, ScreenshotsOfBothKinds) {
    // In the dumps kind the link text may be a full path or a bare name. latest in any letter case
    // and the .png row are left out, which leaves a and c.
    const std::string dumps = page(row("/dumps/a.bmp", "/dumps/a.bmp", "05/03/2010 14:22", "383k") +
                                   row("/dumps/latest.bmp", "/dumps/latest.bmp") +
                                   row("/dumps/LATEST.bmp", "LATEST.bmp") + row("/dumps/b.png", "/dumps/b.png") +
                                   row("/dumps/c.bmp", "c.bmp"));
    const device::ScreenshotListing one = device::parse_screenshot_listing(dumps, ScreenshotKind::Dumps);
    ASSERT_EQ(one.shots.size(), 2u);
    EXPECT_EQ(one.shots[0].name, u"a");
    EXPECT_EQ(one.shots[0].date, u"05/03/2010 14:22");
    EXPECT_EQ(one.shots[1].name, u"c");
    // In the screendump kind, png rows count and the bmp row does not, and latest stays listed.
    const std::string screendump = page(row("/personal/screendump/x.png", "x.png") +
                                        row("/personal/screendump/latest.png", "latest.png") +
                                        row("/personal/screendump/y.bmp", "y.bmp"));
    const device::ScreenshotListing two = device::parse_screenshot_listing(screendump, ScreenshotKind::ScreenDump);
    ASSERT_EQ(two.shots.size(), 2u);
    EXPECT_EQ(two.shots[1].name, u"latest");  // only kind 1 leaves "latest" out
    // Parsing the dumps page as the other kind finds nothing, because its links lie outside
    // /personal/screendump.
    EXPECT_TRUE(device::parse_screenshot_listing(dumps, ScreenshotKind::ScreenDump).shots.empty());
}

// ---- URLs and the upload body ----

TEST(Nav3Client, EveryReservedCharacterOfANameIsEncoded) {
    // Names are percent-encoded as UTF-8 bytes, so &, space, #, ? and % itself become escapes, and
    // 中 becomes its three bytes.
    EXPECT_EQ(device::file_path("/personal/pois", u"A&B #1?%", "ov2"), "/personal/pois/A%26B%20%231%3F%25.ov2");
    EXPECT_EQ(device::file_path("/personal/pois", u"中", "bmp"), "/personal/pois/%E4%B8%AD.bmp");
    // A slash inside a name becomes %2F, so the resulting path cannot leave the folder.
    EXPECT_EQ(device::file_path("/personal/pois", u"../x", "ov2"), "/personal/pois/..%2Fx.ov2");
    // Addresses are trimmed, and a scheme and trailing slash are dropped while IPv6 brackets are
    // kept. An empty host, a trailing colon, a port of 0 or above 65535, a slash or blank inside,
    // junk after the port, or a port with no host all give an empty URL.
    const struct {
        const char* address;
        const char* url;
    } cases[] = {
        {"169.254.255.1", "http://169.254.255.1"}, {"127.0.0.1:8080", "http://127.0.0.1:8080"},
        {" http://device.local:80/ ", "http://device.local:80"}, {"[fe80::1]:81", "http://[fe80::1]:81"},
        {"", ""}, {"host:", ""}, {"host:0", ""}, {"host:65536", ""}, {"a/b", ""}, {"a b", ""},
        {"host:80x", ""}, {":80", ""},
    };
    for (const auto& c : cases) {
        device::Nav3Connection conn;
        conn.address = c.address;
        EXPECT_EQ(conn.base_url(), c.url) << c.address;
    }
}

TEST(Nav3Multipart, OneDelimiterLinePerPartAndNoEmptyPart) {
    // Two files give two parts, each opened by exactly one --OrvaneApp line, and the body ends
    // with the closing delimiter and no empty part between.
    const device::MultipartBody b = device::build_multipart_body({{"x.ov2", "OV2"}, {"x.bmp", "BM"}});
    EXPECT_EQ(b.content_type, "multipart/form-data; boundary=OrvaneApp");
    EXPECT_EQ(b.body,
              "--OrvaneApp\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.ov2\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\nOV2\r\n"
              "--OrvaneApp\r\nContent-Disposition: form-data; name=\"file\"; filename=\"x.bmp\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\nBM\r\n"
              "--OrvaneApp--\r\n");
    // A file holding the delimiter gets another boundary, and quotes in a
    // name cannot end the header's string.
    const std::string tricky = "a\r\n--OrvaneApp\r\nb";
    const device::MultipartBody c = device::build_multipart_body({{"q\"r.ov2", tricky}});
    EXPECT_NE(c.boundary, "OrvaneApp");
    // Checked against the content itself: the chosen boundary, with its two leading dashes, must
    // not occur anywhere in the file.
    EXPECT_EQ(tricky.find("--" + c.boundary), std::string::npos);
    EXPECT_NE(c.body.find("filename=\"q%22r.ov2\""), std::string::npos);
}

// ---- Against the simulator ----

namespace {

// Each test gets a fresh simulator over a fresh temporary root, so files put by one test never
// reach another.
class Nav3Device : public ::testing::Test {
  protected:
    void SetUp() override { start(2); }

    // kind selects the screenshot folder layout: SetUp uses 2, and tests switch it later with
    // set_screenshot_kind.
    void start(int kind) {
        devsim::Options o;
        o.root = root.path();
        o.screenshot_kind = kind;
        o.slow_ms = 300;
        sim = std::make_unique<devsim::Simulator>(o);
        // If bind fails, the ASSERT returns from start before conn gets an address, and the test
        // fails there.
        ASSERT_TRUE(sim->bind());
        sim->start();
        // address() carries the port the simulator bound, and that is the port absent later leaves
        // unanswered.
        conn.address = sim->address();
        conn.delete_all_settle_ms = 0;
    }

    // A connection to a port where nothing listens (the simulator's, stopped).
    device::Nav3Connection absent() {
        // Stopping frees the port while the returned copy still names it, so every request to it
        // is refused.
        sim->stop();
        return conn;
    }

    void put(const std::string& name, const std::string& bytes) { test::write_file(root / name, bytes); }

    // Fails the test unless the listing call returns message 0, but still returns whatever was
    // parsed.
    device::PoiListing listing() {
        device::PoiListing l;
        EXPECT_EQ(device::fetch_poi_listing(conn, l).message, 0);
        return l;
    }

    // root is the simulator's device folder that put writes into, and local holds the files on the
    // computer's side.
    test::TempDir root{"orv_devsim_root"};
    test::TempDir local{"orv_devsim_local"};
    std::unique_ptr<devsim::Simulator> sim;
    device::Nav3Connection conn;
};

}  // namespace

TEST_F(Nav3Device, ProbePresentAbsentAndSlow) {
    EXPECT_TRUE(device::probe_presence(conn));
    sim->set_failure(devsim::Op::Probe, devsim::Failure::Slow);
    EXPECT_TRUE(device::probe_presence(conn));
    // Any answer counts, even a refusal.
    sim->set_failure(devsim::Op::Probe, devsim::Failure::Status507);
    EXPECT_TRUE(device::probe_presence(conn));
    const device::Nav3Connection gone = absent();
    EXPECT_FALSE(device::probe_presence(gone));
    // With patience it tries again until the time is up, or until stopped.
    EXPECT_FALSE(device::probe_presence(gone, 1200));
    int polls = 0;
    // The stop callback returns true on its fourth call, which ends a 60-second wait almost at
    // once.
    EXPECT_FALSE(device::probe_presence(gone, 60000, [&] { return ++polls > 3; }));
    // probe_device reports not connected when nothing answers.
    EXPECT_EQ(device::probe_device(gone, true).connected, false);
    device::Nav3Connection nowhere;
    nowhere.address = "not an address";
    // An address that base_url rejects is never present.
    EXPECT_FALSE(device::probe_presence(nowhere));
}

TEST_F(Nav3Device, ProbeComesUpWhileWaited) {
    // Keeps the port so that the second simulator binds the same one conn still names.
    const int port = sim->port();
    sim->stop();
    std::atomic<bool> done{false};
    bool present = false;
    std::thread prober([&] {
        present = device::probe_presence(conn, 15000);
        done = true;
    });
    // The prober keeps retrying. After 1.2 s a new simulator comes up, and the probe, allowed 15
    // s, must see it.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    devsim::Options o;
    o.root = root.path();
    o.port = port;
    devsim::Simulator again(o);
    ASSERT_TRUE(again.bind());
    again.start();
    // Joining while again is still in scope keeps the new simulator running until the probe
    // returns.
    prober.join();
    EXPECT_TRUE(present);
}

TEST_F(Nav3Device, ScreenshotKindProbes) {
    // SetUp started kind 2, which probes as ScreenDump; kind 1 probes as Dumps and kind 0 as None.
    EXPECT_EQ(device::probe_screenshot_kind(conn), ScreenshotKind::ScreenDump);
    sim->set_screenshot_kind(1);
    EXPECT_EQ(device::probe_device(conn, false).kind, ScreenshotKind::Dumps);
    sim->set_screenshot_kind(0);
    EXPECT_EQ(device::probe_screenshot_kind(conn), ScreenshotKind::None);
    // Refusals: "Error" bodies and 4-byte bodies.
    sim->set_screenshot_kind(1);
    sim->set_failure(devsim::Op::Screenshots, devsim::Failure::ErrorBody);
    EXPECT_FALSE(device::offers_screenshots(conn, ScreenshotKind::Dumps));
    sim->set_failure(devsim::Op::Screenshots, devsim::Failure::ShortBody);
    EXPECT_FALSE(device::offers_screenshots(conn, ScreenshotKind::Dumps));
}

// A device whose /dumps says "error" in any letter case, with status 200, is
// not of kind 1; its screendump folder makes it kind 2.
TEST(Nav3Probe, ErrorInAnyLetterCaseIsNoScreenshotFolder) {
    // Three bodies say error in mixed case and "Nope" is a four-byte body. Each time
    // /personal/screendump answers, so the kind must come out as ScreenDump.
    for (const char* refusal : {"ERROR: no dumps", "error", "eRRor 404", "Nope"}) {
        // A new server per body, since its /dumps handler captures that loop's refusal text.
        test::LoopbackServer server;
        server.http().Get("/dumps", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(refusal, "text/plain");
        });
        server.http().Get("/personal/screendump", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<html>screens</html>", "text/html");
        });
        server.start();
        device::Nav3Connection c;
        c.address = server.host();
        EXPECT_EQ(device::probe_screenshot_kind(c), ScreenshotKind::ScreenDump) << refusal;
    }
}

TEST_F(Nav3Device, ListGetAndIcon) {
    put("Favorites.ov2", "favourites");
    put("Cafe.ov2", "ov2 bytes of the set");
    put("Cafe.bmp", "BM icon bytes");
    put("Cafe.ogg", "OggS");
    put("other.txt", "not a set");
    // other.txt gives no set, and the two sets come back as Cafe, then Favorites.
    const device::PoiListing l = listing();
    ASSERT_EQ(names(l), (std::vector<std::u16string>{u"Cafe", u"Favorites"}));
    const device::PoiSet& cafe = l.sets[0];
    // All three related files give mask 0b111. The size 20 is the byte count of "ov2 bytes of the
    // set".
    EXPECT_EQ(cafe.mask(), 0b111u);
    EXPECT_EQ(cafe.size(), u"20");
    EXPECT_EQ(cafe.date().size(), 16u);  // dd/mm/yyyy hh:mm
    std::string bytes;
    // download_poi_file has two targets: a string here and a file path on the next call.
    ASSERT_TRUE(device::download_poi_file(conn, cafe.name, RelatedFile::Ov2, bytes).ok());
    EXPECT_EQ(bytes, "ov2 bytes of the set");
    ASSERT_TRUE(device::download_poi_file(conn, cafe.name, RelatedFile::Bmp, local / "icon.bmp").ok());
    EXPECT_EQ(test::read_file(local / "icon.bmp"), "BM icon bytes");
    // A file the device does not have.
    EXPECT_EQ(device::download_poi_file(conn, u"Favorites", RelatedFile::Bmp, bytes).message,
              str::kMsgDeviceCannotRead);
}

TEST_F(Nav3Device, PutWithAndWithoutIconAndOverAnExistingSet) {
    test::write_file(local / "Trip.ov2", "first ov2");
    // Mask 1 sends only the .ov2, so the device gets no .bmp.
    ASSERT_TRUE(device::upload_poi_set(conn, u"Trip", local / "Trip.ov2", 1).ok());
    EXPECT_EQ(test::read_file(root / "Trip.ov2"), "first ov2");
    EXPECT_FALSE(fs::exists(root / "Trip.bmp"));
    // Over the existing set, with its icon and sound now; the main file's
    // extension may be spelt in capitals.
    fs::remove(local / "Trip.ov2");
    test::write_file(local / "Trip.OV2", "second ov2");
    // The icon holds a NUL and the default delimiter. The length is passed explicitly so the NUL
    // does not cut the string, and the body must pick another boundary to deliver it intact.
    test::write_file(local / "Trip.bmp", std::string("BM\0\r\n--OrvaneApp\r\n", 19));
    test::write_file(local / "Trip.ogg", "OggS");
    // The local main file is spelt Trip.OV2, yet the device stores Trip.ov2, and the related files
    // are sent from beside it.
    ASSERT_TRUE(device::upload_poi_set(conn, u"Trip", local / "Trip.OV2", 0b111).ok());
    EXPECT_EQ(test::read_file(root / "Trip.ov2"), "second ov2");
    EXPECT_EQ(test::read_file(root / "Trip.bmp"), std::string("BM\0\r\n--OrvaneApp\r\n", 19));
    EXPECT_EQ(test::read_file(root / "Trip.ogg"), "OggS");
    // The overwrite leaves one set, which now has all three files.
    const device::PoiListing l = listing();
    ASSERT_EQ(l.sets.size(), 1u);
    EXPECT_EQ(l.sets[0].mask(), 0b111u);
}

// The client's bodies read back through a strict reader, which refuses an
// empty part (two delimiter lines in a row) and other broken bodies that
// lenient parsers pass over.
TEST(Nav3Multipart, BodiesReadBackStrictly) {
    const std::string with_delimiter = "a\r\n--OrvaneApp\r\nb";
    // Covers one file, an empty file, a non-ASCII name, a file that is only CRLF, and a file
    // holding the default delimiter.
    const std::vector<std::vector<device::MultipartFile>> uploads = {
        {{"x.ov2", "OV2"}},
        {{"x.ov2", "OV2"}, {"x.bmp", "BM"}, {"x.ogg", ""}},
        {{"中文.ov2", with_delimiter}, {"x.bmp", "\r\n"}},
    };
    for (const auto& files : uploads) {
        const device::MultipartBody b = device::build_multipart_body(files);
        std::vector<test::FormFile> read;
        // read_form_data returns an empty string on success and a reason otherwise; the body is
        // printed when it fails.
        ASSERT_EQ(test::read_form_data(b.content_type, b.body, read), "") << b.body;
        ASSERT_EQ(read.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(read[i].filename, files[i].filename);
            EXPECT_EQ(read[i].content, files[i].bytes);
        }
    }
    const std::string part =
        "Content-Disposition: form-data; name=\"file\"; filename=\"x.ov2\"\r\n"
        "Content-Type: application/octet-stream\r\n\r\nOV2";
    // Each body breaks one rule of the strict reader, so every one must give a non-empty reason.
    const struct {
        const char* what;
        std::string body;
    } broken[] = {
        {"empty part", "--B\r\n" + part + "\r\n--B\r\n--B\r\n" + part + "\r\n--B--\r\n"},
        {"no closing delimiter", "--B\r\n" + part + "\r\n"},
        {"no file name", "--B\r\nContent-Disposition: form-data; name=\"file\"\r\n\r\nOV2\r\n--B--\r\n"},
        {"no delimiter line first", part + "\r\n--B--\r\n"},
    };
    for (const auto& c : broken) {
        std::vector<test::FormFile> read;
        EXPECT_NE(test::read_form_data("multipart/form-data; boundary=B", c.body, read), "") << c.what;
    }
}

// The simulator refuses uploads it cannot store in its folder.
TEST_F(Nav3Device, SimulatorRefusesUploadsOutsideItsFolder) {
    // Sent raw through net::perform, not through the client's body builder. Both must be refused
    // with status 400 and a body starting with Error.
    const struct {
        const char* what;
        std::string type, body;
    } cases[] = {
        {"file name with a folder", "multipart/form-data; boundary=B",
         "--B\r\nContent-Disposition: form-data; name=\"file\"; filename=\"../x.ov2\"\r\n\r\nA\r\n--B--\r\n"},
        {"not multipart", "application/octet-stream", "A"},
    };
    for (const auto& c : cases) {
        net::Request r;
        r.method = "POST";
        r.url = conn.base_url() + "/personal/pois";
        r.headers.emplace_back("Content-Type", c.type);
        r.body = c.body;
        const net::Response answer = net::perform(r);
        EXPECT_EQ(answer.status, 400) << c.what;
        EXPECT_EQ(answer.body.substr(0, 5), "Error") << c.what;
    }
    // No case stored anything in the device folder.
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST_F(Nav3Device, PutWithAMissingRelatedFileSendsNothing) {
    test::write_file(local / "Trip.ov2", "ov2");
    // Mask 0b11 asks for a Trip.bmp that local lacks, and None.ov2 does not exist. Both report a
    // file system error, and the device folder stays empty.
    EXPECT_EQ(device::upload_poi_set(conn, u"Trip", local / "Trip.ov2", 0b11).message, str::kMsgFileSystemError);
    EXPECT_EQ(device::upload_poi_set(conn, u"Trip", local / "None.ov2", 1).message, str::kMsgFileSystemError);
    EXPECT_TRUE(fs::is_empty(root.path()));
}

TEST_F(Nav3Device, DeleteAsksOnlyForTheListedFiles) {
    put("Trip.ov2", "ov2");
    put("Trip.bmp", "BM");
    put("Keep.ov2", "ov2");
    const device::PoiListing l = listing();
    // Trip.vif appears only after the listing, so a delete that asks only for the listed files
    // must leave it in place.
    put("Trip.vif", "made after the listing");
    ASSERT_TRUE(device::delete_poi_set(conn, *l.find(u"trip")).ok());
    EXPECT_FALSE(fs::exists(root / "Trip.ov2"));
    EXPECT_FALSE(fs::exists(root / "Trip.bmp"));
    EXPECT_TRUE(fs::exists(root / "Trip.vif"));
    EXPECT_TRUE(fs::exists(root / "Keep.ov2"));
    // Gone already: the device refuses.
    EXPECT_EQ(device::delete_poi_set(conn, *l.find(u"trip")).message, str::kMsgDeviceCannotDelete);
}

TEST_F(Nav3Device, ScreenshotsOfKindTwoThenKindOne) {
    device::ScreenshotListing shots;
    // The kind-2 simulator lists two screenshots, and shots[1] downloads as bytes with the PNG
    // signature.
    ASSERT_TRUE(device::fetch_screenshot_listing(conn, ScreenshotKind::ScreenDump, shots).ok());
    ASSERT_EQ(shots.shots.size(), 2u);
    std::string png;
    ASSERT_TRUE(device::download_screenshot(conn, ScreenshotKind::ScreenDump, shots.shots[1].name, png).ok());
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    sim->set_screenshot_kind(1);
    // After the switch to kind 1, the Dumps listing again has two entries and downloads as BMP.
    ASSERT_TRUE(device::fetch_screenshot_listing(conn, ScreenshotKind::Dumps, shots).ok());
    ASSERT_EQ(shots.shots.size(), 2u);  // "latest" is not listed
    ASSERT_TRUE(device::download_screenshot(conn, ScreenshotKind::Dumps, shots.shots[0].name, local / "s.bmp").ok());
    EXPECT_EQ(test::read_file(local / "s.bmp").substr(0, 2), "BM");
    // After deleting all screenshots, the Dumps listing comes back empty.
    ASSERT_TRUE(device::delete_all_screenshots(conn).ok());
    ASSERT_TRUE(device::fetch_screenshot_listing(conn, ScreenshotKind::Dumps, shots).ok());
    EXPECT_TRUE(shots.shots.empty());
}

// Each failure answer the simulator can give, and the message it becomes.
TEST_F(Nav3Device, FailureAnswersGiveTheirMessages) {
    put("Set.ov2", "the set's ov2 bytes");
    test::write_file(local / "Up.ov2", "upload");
    const device::PoiListing l = listing();
    using devsim::Failure;
    using devsim::Op;
    // Each lambda runs one operation with fresh output and returns only its message code, so the
    // table can pair any failure with any call.
    auto list = [&] {
        device::PoiListing out;
        return device::fetch_poi_listing(conn, out).message;
    };
    auto get = [&] {
        std::string bytes;
        return device::download_poi_file(conn, u"Set", RelatedFile::Ov2, bytes).message;
    };
    auto del = [&] { return device::delete_poi_set(conn, l.sets[0]).message; };
    auto up = [&] { return device::upload_poi_set(conn, u"Up", local / "Up.ov2", 1).message; };
    auto shot = [&] {
        std::string bytes;
        return device::download_screenshot(conn, ScreenshotKind::ScreenDump, u"screen0001", bytes).message;
    };
    // Not every pairing is listed. A Slow answer still succeeds, and each refusal maps to the
    // message of the operation it hit, except that a 507 on upload becomes out of space and a 207
    // becomes unknown error.
    const struct {
        Op op;
        Failure failure;
        std::function<int()> call;
        int message;
    } cases[] = {
        {Op::List, Failure::ErrorBody, list, str::kMsgDeviceCannotList},
        {Op::List, Failure::ShortBody, list, str::kMsgDeviceCannotList},
        {Op::List, Failure::Status507, list, str::kMsgDeviceCannotList},
        {Op::List, Failure::Drop, list, str::kMsgDeviceCannotList},
        {Op::List, Failure::Slow, list, 0},
        {Op::Get, Failure::ErrorBody, get, str::kMsgDeviceCannotRead},
        {Op::Get, Failure::ShortBody, get, str::kMsgDeviceCannotRead},
        {Op::Get, Failure::Drop, get, str::kMsgDeviceCannotRead},
        {Op::Get, Failure::Slow, get, 0},
        {Op::Screenshots, Failure::ErrorBody, shot, str::kMsgDeviceCannotRead},
        {Op::Screenshots, Failure::Drop, shot, str::kMsgDeviceCannotRead},
        {Op::Upload, Failure::Status507, up, str::kMsgDeviceOutOfSpace},
        {Op::Upload, Failure::Status207, up, str::kMsgUnknownError},
        {Op::Upload, Failure::ErrorBody, up, str::kMsgDeviceCannotSave},
        {Op::Upload, Failure::Drop, up, str::kMsgDeviceCannotSave},
        {Op::Upload, Failure::Slow, up, 0},
        {Op::Delete, Failure::ErrorBody, del, str::kMsgDeviceCannotDelete},
        {Op::Delete, Failure::Status507, del, str::kMsgDeviceCannotDelete},
    };
    // Set.ov2 is put again after every reset, so each call finds its file and only the switched
    // failure decides the outcome.
    for (const auto& c : cases) {
        sim->reset();
        put("Set.ov2", "the set's ov2 bytes");
        sim->set_failure(c.op, c.failure);
        EXPECT_EQ(c.call(), c.message) << devsim::op_name(c.op) << " " << devsim::failure_name(c.failure);
    }
    sim->reset();
    // The device gone: nothing answers.
    const device::Nav3Connection gone = absent();
    conn = gone;
    EXPECT_EQ(list(), str::kMsgDeviceCannotConnect);
    EXPECT_EQ(get(), str::kMsgDeviceCannotConnect);
    EXPECT_EQ(shot(), str::kMsgDeviceCannotConnect);
    EXPECT_EQ(del(), str::kMsgDeviceCannotDelete);
    EXPECT_EQ(up(), str::kMsgDeviceCannotSave);
    EXPECT_EQ(device::delete_all_screenshots(gone).message, str::kMsgDeviceCannotConnect);
}

// The upload answer's body carries the code after its first blank.
TEST(Nav3Upload, AnswerBodiesWithACode) {
    // The digits after the first blank pick the message: 507 means out of space and 207 means
    // unknown error. "5070" has no blank and "Status 5070" names neither code, so both count as
    // success, like an empty body.
    const struct {
        const char* body;
        int message;
    } cases[] = {
        {"HTTP/1.0 507 Insufficient Storage", str::kMsgDeviceOutOfSpace},
        {"Status 207", str::kMsgUnknownError},
        {"Status 200 OK", 0},
        {"5070", 0},  // no blank
        {"Status 5070", 0},
        {"", 0},
    };
    test::TempDir local;
    test::write_file(local / "a.ov2", "x");
    for (const auto& c : cases) {
        test::LoopbackServer server;
        // The handler answers with status 200, so only the body's code can turn the upload into a
        // failure.
        server.http().Post("/personal/pois", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.body, "text/plain");
        });
        server.start();
        device::Nav3Connection conn;
        conn.address = server.host();
        EXPECT_EQ(device::upload_poi_set(conn, u"a", local / "a.ov2", 1).message, c.message) << c.body;
    }
}

TEST_F(Nav3Device, NamesWithReservedCharactersRoundTrip) {
    const std::u16string cases[] = {u"A&B #1?%", u"50% off", u"a+b=c;d,e'f", u"中文 站", u"}J+O}O9W"};
    for (const std::u16string& name : cases) {
        const std::string utf8 = base::utf16_to_utf8(name);
        test::write_file(local / "up.ov2", "bytes of " + utf8);
        ASSERT_TRUE(device::upload_poi_set(conn, name, local / "up.ov2", 1).ok()) << utf8;
        // The device stores the name as its UTF-8 bytes, so every escape in the URL was undone on
        // arrival.
        EXPECT_TRUE(fs::exists(root / (utf8 + ".ov2"))) << utf8;
        const device::PoiListing l = listing();
        // The listing gives back the same name, and the same name finds, downloads and deletes the
        // set in turn.
        const device::PoiSet* set = l.find(name);
        ASSERT_NE(set, nullptr) << utf8;
        EXPECT_EQ(set->name, name);
        std::string bytes;
        ASSERT_TRUE(device::download_poi_file(conn, set->name, RelatedFile::Ov2, bytes).ok()) << utf8;
        EXPECT_EQ(bytes, "bytes of " + utf8);
        ASSERT_TRUE(device::delete_poi_set(conn, *set).ok()) << utf8;
        EXPECT_FALSE(fs::exists(root / (utf8 + ".ov2"))) << utf8;
    }
    // A device name is shown decoded.
    EXPECT_EQ(device::display_name(u"}J+O}O9W"), u"中文");
}

TEST_F(Nav3Device, FailedOrCancelledDownloadsKeepTheTargetAsItWas) {
    // A large file for the Drop failure, written over a local target that already has content.
    put("Set.ov2", std::string(200000, 'o'));
    test::write_file(local / "out.ov2", "the user's old file");
    sim->set_failure(devsim::Op::Get, devsim::Failure::Drop);
    EXPECT_EQ(device::download_poi_file(conn, u"Set", RelatedFile::Ov2, local / "out.ov2").message,
              str::kMsgDeviceCannotRead);
    // The failed download left the existing target exactly as it was.
    EXPECT_EQ(test::read_file(local / "out.ov2"), "the user's old file");
    sim->reset();
    // The progress callback returns false on its first call, which cancels the download; the
    // result is flagged cancelled and no new.ov2 is left behind.
    const device::Nav3Result r = device::download_poi_file(
        conn, u"Set", RelatedFile::Ov2, local / "new.ov2", [](std::uint64_t, std::uint64_t) { return false; });
    EXPECT_TRUE(r.cancelled);
    EXPECT_FALSE(fs::exists(local / "new.ov2"));
    // A clean download then replaces the old content with all 200000 bytes.
    ASSERT_TRUE(device::download_poi_file(conn, u"Set", RelatedFile::Ov2, local / "out.ov2").ok());
    EXPECT_EQ(test::read_file(local / "out.ov2").size(), 200000u);
    // Into a folder that does not exist.
    EXPECT_EQ(device::download_poi_file(conn, u"Set", RelatedFile::Ov2, local / "no" / "x.ov2").message,
              str::kMsgFileSystemError);
}

// The control requests switch failures while the simulator runs.
TEST_F(Nav3Device, ControlRequestsSwitchFailures) {
    put("Set.ov2", "ov2 bytes");
    // Control requests are plain POSTs to /_sim paths on the simulator's own address.
    auto control = [&](const std::string& query) {
        net::Request r;
        r.method = "POST";
        r.url = conn.base_url() + query;
        return net::perform(r);
    };
    // op=get&kind=error makes the next download answer with an error body.
    EXPECT_EQ(control("/_sim/fail?op=get&kind=error").status, 200);
    std::string bytes;
    EXPECT_EQ(device::download_poi_file(conn, u"Set", RelatedFile::Ov2, bytes).message, str::kMsgDeviceCannotRead);
    // op=all&kind=none clears every failure, so the same download succeeds again.
    EXPECT_EQ(control("/_sim/fail?op=all&kind=none").status, 200);
    EXPECT_TRUE(device::download_poi_file(conn, u"Set", RelatedFile::Ov2, bytes).ok());
    EXPECT_EQ(control("/_sim/kind?value=1").status, 200);
    EXPECT_EQ(device::probe_screenshot_kind(conn), ScreenshotKind::Dumps);
    // An unknown op name is refused with status 400.
    EXPECT_EQ(control("/_sim/fail?op=nothing&kind=error").status, 400);
}
