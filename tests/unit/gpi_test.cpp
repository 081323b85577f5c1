// Garmin GPI reader: a golden file, header layouts, waypoint comments, damaged
// and truncated images, code pages, and files written by other programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/strings.h"
#include "formats/gpi.h"
#include "formats/gpx.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "temp_dir.h"

using namespace orv;
using namespace orv::formats;

namespace {

// Both paths paste a string literal from the build in front of a fixed suffix. Golden files live
// under kData and files from other programs under kInterop; if kInterop is missing, the interop
// tests are skipped.
const std::string kData = ORVANE_TEST_DATA "/gpi/";
const std::string kInterop = ORVANE_SOURCE_DIR "/../shared/interop/";

// Collects the rows the reader emits. drop_duplicate answers yes for names in drop, and
// DuplicateCheckDropsRows shows that a row refused this way never reaches add.
struct VectorSink : RowSink {
    std::vector<table::PoiFields> rows;
    std::set<std::u16string> drop;
    bool drop_duplicate(std::u16string_view name) override {
        return drop.count(std::u16string(name)) != 0;
    }
    void add(table::PoiFields f) override { rows.push_back(std::move(f)); }
};

// rc stays -1 until read() stores the message id of the reader's status, where 0 is success. rows
// holds whatever was emitted, including rows read before a failure.
struct ReadResult {
    int rc = -1;
    std::vector<table::PoiFields> rows;
};

// Runs read_gpi on an image with a fresh sink and context. state is forwarded as given, so nullptr
// means no per-document format state, and drop lists the names the sink treats as duplicates.
ReadResult read(std::string_view image, DocumentFormatState* state = nullptr,
                std::set<std::u16string> drop = {}) {
    VectorSink sink;
    sink.drop = std::move(drop);
    ReadContext ctx;
    ctx.state = state;
    ReadResult r;
    r.rc = read_gpi(image, ctx, sink).message_id();
    r.rows = std::move(sink.rows);
    return r;
}

// Renders each row as name|lon|lat|phone|memo, longitude first. Positions are held in units of
// 1e-5 degree, since the interop test compares them with lround(degrees * 1e5), so 2503396 prints
// as 25.03396. A coordinate the reader left empty prints as an empty field.
std::string dump(const std::vector<table::PoiFields>& rows) {
    std::string out;
    for (const auto& f : rows) {
        out += base::utf16_to_utf8(f.text.name()) + "|" + table::plain_decimal8(f.lon) + "|" +
               table::plain_decimal8(f.lat) + "|" + base::utf16_to_utf8(f.text.phone()) + "|" +
               base::utf16_to_utf8(f.text.memo()) + "\n";
    }
    return out;
}

// ---- building GPI images ----

std::string u16(std::uint16_t v) {
    // Little-endian 16-bit value: 0x1234 becomes the bytes 34 12.
    return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
}
std::string u32(std::uint32_t v) {
    // Little-endian 32-bit value, low half first: 22 becomes 16 00 00 00.
    return u16(static_cast<std::uint16_t>(v & 0xFFFF)) + u16(static_cast<std::uint16_t>(v >> 16));
}
// Converts degrees to 32-bit angle units at 2^32 per full turn, so 90 degrees is 2^30. Going
// through int32_t stores negatives as two's complement, so -90 becomes 0xC0000000.
std::uint32_t stored(double degrees) {
    return static_cast<std::uint32_t>(
        static_cast<std::int32_t>(std::lround(degrees * 4294967296.0 / 360.0)));
}

// The file header. name_len is the length value at offset 22 (6 in most
// files); `text` is the optional "EN" text at the end of the header.
std::string header(int name_len = 6, std::uint32_t code_page = 1252,
                   const std::string& text = "My points") {
    // Every offset after the name moves by the name length minus 6. With 12, the header grows to
    // 76 bytes, POI lands at 44 and the code page at 52; with 5, it shrinks to 69 bytes.
    const int shift = name_len - 6;
    // The fixed part is zero-filled, so fields not set here read as zero. Offset 4 holds 22, and
    // offset 8 holds the version-00 signature.
    std::string h(static_cast<std::size_t>(70 + shift), '\0');
    h.replace(4, 4, u32(22));
    h.replace(8, 8, "GRMREC00");
    h.replace(22, 2, u16(static_cast<std::uint16_t>(name_len)));
    h.replace(24, static_cast<std::size_t>(name_len), std::string(name_len, 'f'));
    h.replace(static_cast<std::size_t>(38 + shift), 3, "POI");
    h.replace(static_cast<std::size_t>(46 + shift), 4, u32(code_page));
    // Without text, the EN mark and the length stay zero and nothing follows the fixed part.
    if (!text.empty()) {
        h.replace(static_cast<std::size_t>(66 + shift), 2, "EN");
        h.replace(static_cast<std::size_t>(68 + shift), 2,
                  u16(static_cast<std::uint16_t>(text.size())));
        h += text;
    }
    return h;
}

// A waypoint record: position, the name as an "EN" text, then `tail` (the
// extension records: comment, address, contact).
std::string waypoint(double lat, double lon, const std::string& name, const std::string& tail = {},
                     std::uint16_t name_len_field = 0xFFFF) {
    // A name_len_field of 0xFFFF means the real name length is written; any other value is written
    // instead, which lets a test make the name claim more bytes than its record holds.
    const std::uint16_t n =
        name_len_field == 0xFFFF ? static_cast<std::uint16_t>(name.size()) : name_len_field;
    // The main part holds latitude, longitude, three fixed bytes, then a text list with one EN
    // entry whose byte count is 4 plus the name length. For the name "A", the list is 05 00 00 00
    // 'E' 'N' 01 00 'A'.
    std::string body = u32(stored(lat)) + u32(stored(lon)) + std::string("\x01\x00\x01", 3) +
                       u32(static_cast<std::uint32_t>(4 + name.size())) + "EN" + u16(n) + name;
    const std::uint32_t main = static_cast<std::uint32_t>(body.size());
    body += tail;
    // The 12-byte head holds type 2, flag word 8, the byte count of everything after the head
    // (main part plus tail), and then the main part's size. The extension records in the tail
    // start where the main part ends.
    return std::string("\x02\x00\x08\x00", 4) + u32(static_cast<std::uint32_t>(body.size())) +
           u32(main) + body;
}

std::string comment(const std::string& text) {
    const auto len = static_cast<std::uint32_t>(text.size());
    // A comment record has a zero flag word, so its head is 8 bytes with no main-size field. Its
    // size, len + 8, counts the inner byte count, EN, the length and the text; for "ab" the two
    // counts are 10 and 6.
    return std::string("\x0A\x00\x00\x00", 4) + u32(len + 8) + u32(len + 4) + "EN" +
           u16(static_cast<std::uint16_t>(len)) + text;
}

// A contact record holding a phone number, as map tools write it.
std::string contact(const std::string& phone) {
    const auto len = static_cast<std::uint32_t>(phone.size());
    // Flag word 8 gives this record a 12-byte head. The size, len + 4, covers the two 16-bit
    // fields and the phone, and the main part is the 2 bytes of the leading 1.
    return std::string("\x0C\x00\x08\x00", 4) + u32(len + 4) + u32(2) + u16(1) +
           u16(static_cast<std::uint16_t>(len)) + phone;
}

// A record of another kind (a category) the reader must step over.
std::string category(const std::string& name) {
    // Flag word 8, with size and main size both equal to the name length plus 10: two fixed bytes,
    // then a one-entry EN list of 4 plus the name length bytes.
    return std::string("\x09\x00\x08\x00", 4) + u32(static_cast<std::uint32_t>(name.size() + 10)) +
           u32(static_cast<std::uint32_t>(name.size() + 10)) + std::string("\x01\x00", 2) +
           u32(static_cast<std::uint32_t>(name.size() + 4)) + "EN" +
           u16(static_cast<std::uint16_t>(name.size())) + name;
}

// Type 0xFFFF with a zero size, 8 bytes in all. CutOffFilesAreDamaged treats these last eight
// bytes as the only part a file may lose without being damaged.
const std::string kFooter("\xFF\xFF\x00\x00\x00\x00\x00\x00", 8);

// A text list: its byte count, then per language the code, a length and the
// text.
using Texts = std::vector<std::pair<std::string, std::string>>;
// {{"DE", "ab"}} gives 06 00 00 00, then DE 02 00 ab: the count covers the entries but not itself.
std::string text_list(const Texts& texts) {
    std::string entries;
    for (const auto& [code, text] : texts)
        entries += code + u16(static_cast<std::uint16_t>(text.size())) + text;
    return u32(static_cast<std::uint32_t>(entries.size())) + entries;
}

// A waypoint whose name and comment are text lists.
std::string waypoint_texts(double lat, double lon, const Texts& names, const Texts& comments) {
    std::string body = u32(stored(lat)) + u32(stored(lon)) + std::string("\x01\x00\x01", 3) +
                       text_list(names);
    const auto main = static_cast<std::uint32_t>(body.size());
    if (!comments.empty()) {
        const std::string list = text_list(comments);
        // This comment record uses the zero flag word, so its size is just the list's length,
        // count field included.
        body += std::string("\x0A\x00\x00\x00", 4) + u32(static_cast<std::uint32_t>(list.size())) +
                list;
    }
    return std::string("\x02\x00\x08\x00", 4) + u32(static_cast<std::uint32_t>(body.size())) +
           u32(main) + body;
}

// A version 01 header (UTF-8 texts) whose group texts are in several
// languages, with the group record that holds `records`.
std::string header_01(const Texts& group_texts, const std::string& records) {
    // Cuts the header at 50, keeping the code page at 46, and swaps in the version-01 signature.
    // The texts move into a type-9 group record whose size and main size both span the text list
    // and the waypoints inside it.
    std::string h = header(6, 65001, "");
    h.replace(8, 8, "GRMREC01");
    h.resize(50);
    const std::string list = text_list(group_texts);
    const auto length = static_cast<std::uint32_t>(list.size() + records.size());
    return h + std::string("\x09\x00\x08\x00", 4) + u32(length) + u32(length) + list + records;
}

}  // namespace

TEST(Gpi, GoldenFileReadsToItsDump) {
    const std::string image = test::read_file(kData + "sample.gpi");
    ASSERT_FALSE(image.empty());
    const ReadResult r = read(image);
    EXPECT_EQ(r.rc, 0);
    // Any change to what the reader emits, or to dump(), shows here as a mismatch with the stored
    // .dump file.
    EXPECT_EQ(dump(r.rows), test::read_file(kData + "sample.gpi.dump"));
}

TEST(Gpi, HeaderLayoutsLocateTheRecords) {
    struct Case {
        int name_len;
        std::string text;
    };
    // The shift follows the length at offset 22: 6 puts "POI" at 38, 12 at 44,
    // 5 at 37; the optional header text moves the first record.
    const Case cases[] = {{6, "My points"}, {12, "My points"}, {5, ""}, {6, ""}, {40, "x"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name_len);
        const std::string image =
            header(c.name_len, 1252, c.text) + waypoint(25.03396, 121.5645, "Taipei") + kFooter;
        const ReadResult r = read(image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(dump(r.rows), "Taipei|121.56450|25.03396||\n");
    }
}

TEST(Gpi, CommentGivesMemoAndPhone) {
    struct Case {
        const char* what;
        std::string tail;
        const char* phone;
        const char* memo;
    };
    // Comment lines are split at CR and LF, trimmed, dropped when empty and joined with &, keeping
    // at most eight lines and 255 characters; a comment that starts with a line break gives
    // nothing. The phone is the first run of at least seven digits, spaces or hyphens allowed
    // between them. A slash breaks the run and parentheses are left out. A contact record supplies
    // the phone directly.
    const Case cases[] = {
        {"three lines", comment("Opening hours\r\nTel 02-2345-6789\r\nClosed Mondays"),
         "02-2345-6789", "Opening hours&Tel 02-2345-6789&Closed Mondays"},
        {"six digits are no phone", comment("Tel 234567"), "", "Tel 234567"},
        {"separators inside the run", comment("Call (02) 2345 6789 ext"), "02 2345 6789",
         "Call (02) 2345 6789 ext"},
        {"a slash breaks the run", comment("12/34567"), "", "12/34567"},
        {"first phone line wins", comment("1234567\n7654321"), "1234567", "1234567&7654321"},
        {"leading line break: ignored", comment("\nTel 02-2345-6789"), "", ""},
        {"runs of breaks and blank lines", comment("a\r\n\r\n  \n\tb  "), "", "a&b"},
        {"at most eight lines", comment("1\n2\n3\n4\n5\n6\n7\n8\n9"), "", "1&2&3&4&5&6&7&8"},
        {"memo cut at 255", comment(std::string(200, 'x') + "\n" + std::string(200, 'y')), "",
         nullptr},
        {"phone from the contact record", comment("Note") + contact("03741-999999"), "03741-999999",
         "Note"},
        {"comment after another record",
         std::string("\x04\x00\x00\x00\x02\x00\x00\x00\x00\x00", 10) + comment("Summit"), "",
         "Summit"},
        {"no comment", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read(header() + waypoint(1, 2, "P", c.tail) + kFooter);
        ASSERT_EQ(r.rc, 0);
        ASSERT_EQ(r.rows.size(), 1u);
        EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.phone()), c.phone);
        if (c.memo != nullptr) {
            EXPECT_EQ(base::utf16_to_utf8(r.rows[0].text.memo()), c.memo);
        } else {
            // 200 x's, the joining & and 54 y's make 255 characters, so the second line is cut.
            EXPECT_EQ(r.rows[0].text.memo(),
                      std::u16string(200, u'x') + u"&" + std::u16string(54, u'y'));
        }
    }
    // With coded records the memo is not set; the phone still is.
    DocumentFormatState coded;
    // Setting coded_records in the format state suppresses the memo but not the phone, as the
    // empty last field of the dump shows.
    coded.coded_records = true;
    const ReadResult r =
        read(header() + waypoint(1, 2, "P", comment("Tel 02-2345-6789")) + kFooter, &coded);
    EXPECT_EQ(dump(r.rows), "P|2.00000|1.00000|02-2345-6789|\n");
}

TEST(Gpi, RecordWalk) {
    struct Case {
        const char* what;
        std::string body;  // everything after the header
        int rc;
        const char* dump;
    };
    // Type-9 records and stray bytes, including a partial waypoint mark, are stepped over, and a
    // file that ends after its last waypoint with no footer is complete. A waypoint is dropped
    // when its name overruns its record, is empty, is a NUL followed by letters or is only spaces;
    // later waypoints still read. A latitude of 95 is left empty while a longitude of -180 is
    // kept. A length or record running past the end gives kMsgFileCorrupt, and earlier rows are
    // kept.
    const Case cases[] = {
        {"other records and junk are stepped over",
         category("Cafes") + "junk\x02\x00\x08" + waypoint(1, 2, "A") + category("x") +
             waypoint(-1, -2, "B") + kFooter,
         0, "A|2.00000|1.00000||\nB|-2.00000|-1.00000||\n"},
        {"last waypoint ends the file", waypoint(1, 2, "A") + waypoint(3, 4, "B"), 0,
         "A|2.00000|1.00000||\nB|4.00000|3.00000||\n"},
        {"name runs past its record: skipped",
         waypoint(1, 2, "A", {}, 200) + waypoint(3, 4, "B") + kFooter, 0, "B|4.00000|3.00000||\n"},
        {"empty name: skipped", waypoint(1, 2, "") + waypoint(3, 4, "B") + kFooter, 0,
         "B|4.00000|3.00000||\n"},
        {"name of blanks: skipped",
         waypoint(1, 2, std::string("\0ab", 3)) + waypoint(3, 4, "  ") + waypoint(5, 6, "C") +
             kFooter,
         0, "C|6.00000|5.00000||\n"},
        {"coordinates out of range are left empty", waypoint(95, -180, "A") + kFooter, 0,
         "A|-180.00000|||\n"},
        {"length past the end: refused, earlier rows stay",
         waypoint(1, 2, "A") + std::string("\x02\x00\x08\x00\xFF\xFF\xFF\x7F", 8) +
             std::string(40, '\0'),
         str::kMsgFileCorrupt, "A|2.00000|1.00000||\n"},
        {"record cut off by the end", waypoint(1, 2, "A") + waypoint(3, 4, "Bee").substr(0, 20),
         str::kMsgFileCorrupt, "A|2.00000|1.00000||\n"},
        {"a waypoint head cut off by the end",
         waypoint(1, 2, "A") + std::string("\x02\x00\x08\x00\x01", 5), str::kMsgFileCorrupt,
         "A|2.00000|1.00000||\n"},
        {"no waypoints", kFooter, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read(header() + c.body);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_EQ(dump(r.rows), c.dump);
    }
}

TEST(Gpi, HeaderFaults) {
    const std::string good = header() + waypoint(1, 2, "A") + kFooter;
    struct Case {
        const char* what;
        std::string image;
        int rc;
    };
    // Byte 10 is inside the GRMREC00 signature and byte 38 is the P of POI. A name length of
    // 0xFFFF pushes the rest of the header far past the image, and an EN text length of 0xFFF0
    // runs past its end too.
    std::string bad_signature = good;
    bad_signature[10] = 'X';
    std::string no_poi = good;
    no_poi[38] = 'p';
    std::string text_past_end = header(6, 1252, "");
    text_past_end.replace(66, 4, "EN\xF0\xFF");
    text_past_end += waypoint(1, 2, "A");
    std::string huge_shift = good;
    huge_shift.replace(22, 2, u16(0xFFFF));
    // Marks that do not match give kMsgFileUnreadable, while an image too short for what it
    // declares gives kMsgFileCorrupt. The 70-byte prefix cuts into the 9-byte header text. No case
    // may emit rows.
    const Case cases[] = {
        {"shorter than a header", good.substr(0, 70), str::kMsgFileCorrupt},
        {"empty", "", str::kMsgFileCorrupt},
        {"wrong signature", bad_signature, str::kMsgFileUnreadable},
        {"no POI mark", no_poi, str::kMsgFileUnreadable},
        {"shift past the end", huge_shift, str::kMsgFileUnreadable},
        {"header text past the end", text_past_end, str::kMsgFileCorrupt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadResult r = read(c.image);
        EXPECT_EQ(r.rc, c.rc);
        EXPECT_TRUE(r.rows.empty());
    }
}

TEST(Gpi, TextsAreDecodedInTheFilesCodePage) {
    struct Case {
        std::uint32_t code_page;
        std::string name;
        std::string comment;
        const char* expected;
    };
    // The expected dumps give the Unicode the reader must produce for each code page. Code page
    // 950 is tested only where the platform supports it, because its image is built with the same
    // codec.
    std::vector<Case> cases = {
        {1252, "Caf\xE9 \x80", "Tr\xE8s bien", "Café €|2.00000|1.00000||Très bien\n"},
        {65001, "Caf\xC3\xA9", "\xE2\x84\xA2", "Café|2.00000|1.00000||™\n"},
        {1250,
         "\x8A"
         "koda",
         "", "Škoda|2.00000|1.00000||\n"},
    };
    if (base::code_page_supported(950)) {
        cases.push_back({950, base::encode_code_page(u"台北", 950), base::encode_code_page(u"車站", 950),
                         "台北|2.00000|1.00000||車站\n"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code_page);
        const std::string tail = c.comment.empty() ? std::string() : comment(c.comment);
        const ReadResult r = read(header(6, c.code_page) + waypoint(1, 2, c.name, tail) + kFooter);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(dump(r.rows), c.expected);
    }
}

TEST(Gpi, Version01AndTextsInSeveralLanguages) {
    const std::string records =
        waypoint_texts(1, 2, {{"DE", "Bahnhof"}, {"EN", "Station"}},
                       {{"DE", "Gleis 1"}, {"EN", "Track 1, Tel 02 2345 6789"}}) +
        waypoint_texts(3, 4, {{"FR", "Gare"}, {"DE", "Hbf"}}, {{"FR", "Voie 2"}}) +
        waypoint_texts(5, 6, {{"ZH", "\xE5\x8F\xB0\xE5\x8C\x97"}, {"EN", "Taipei"}},
                       {{"EN", "Main"}, {"ZH", "\xE8\xBB\x8A\xE7\xAB\x99"}}) +
        waypoint_texts(7, 8, {{"DE", "Nur Deutsch"}}, {});
    const std::string image = header_01({{"DE", "Meine Punkte"}, {"EN", "My points"}}, records) +
                              kFooter;
    struct Case {
        strings::Language language;
        const char* dump;
    } cases[] = {
        // English: the English text, else the first.
        {strings::Language::En,
         "Station|2.00000|1.00000|02 2345 6789|Track 1, Tel 02 2345 6789\n"
         "Gare|4.00000|3.00000||Voie 2\n"
         "Taipei|6.00000|5.00000||Main\n"
         "Nur Deutsch|8.00000|7.00000||\n"},
        // Chinese: the Chinese text, else English, else the first.
        {strings::Language::ZhTW,
         "Station|2.00000|1.00000|02 2345 6789|Track 1, Tel 02 2345 6789\n"
         "Gare|4.00000|3.00000||Voie 2\n"
         "台北|6.00000|5.00000||車站\n"
         "Nur Deutsch|8.00000|7.00000||\n"},
    };
    const strings::Language before = strings::language();
    // EXPECT rather than ASSERT keeps the loop from returning early, so the language that was set
    // before the test is restored below.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.language));
        strings::set_language(c.language);
        const ReadResult r = read(image);
        EXPECT_EQ(r.rc, 0);
        EXPECT_EQ(dump(r.rows), c.dump);
    }
    strings::set_language(before);

    // A version 00 file in a single language other than English.
    const ReadResult de = read(header(6, 1252, "") +
                               waypoint_texts(1, 2, {{"DE", "Stra\xDF" "e"}}, {{"DE", "Ecke"}}) +
                               kFooter);
    EXPECT_EQ(de.rc, 0);
    EXPECT_EQ(dump(de.rows), "Straße|2.00000|1.00000||Ecke\n");
    // Other versions stay unreadable.
    std::string v02 = image;
    // Byte 15 is the last character of the signature, so GRMREC01 becomes GRMREC02.
    v02[15] = '2';
    EXPECT_EQ(read(v02).rc, str::kMsgFileUnreadable);
}

TEST(Gpi, CutOffFilesAreDamaged) {
    // Every prefix of a real file that ends inside the group record holding
    // the waypoints is damaged (14224), wherever the cut falls: inside a
    // waypoint, in its head, between two waypoints or in other records. The
    // waypoints wholly before the cut are read. Only the trailer may go.
    const std::string image = test::read_file(kData + "sample.gpi");
    ASSERT_FALSE(image.empty());
    const ReadResult full = read(image);
    ASSERT_EQ(full.rc, 0);
    // Finds each waypoint head by its 4-byte mark and adds the 12-byte head and its size. Only the
    // low 16 bits of the size are read, so each waypoint must be under 64 KiB. The count check
    // below confirms the mark turned up nowhere else.
    std::vector<std::size_t> ends;  // where each waypoint record ends
    for (std::size_t p = image.find(std::string("\x02\x00\x08\x00", 4)); p != std::string::npos;
         p = image.find(std::string("\x02\x00\x08\x00", 4), p + 1)) {
        ends.push_back(p + 12 + static_cast<unsigned char>(image[p + 4]) +
                       256 * static_cast<unsigned char>(image[p + 5]));
    }
    ASSERT_EQ(ends.size(), full.rows.size());
    // Cuts at or after the start of the 8-byte footer read cleanly; earlier cuts are damaged.
    const std::size_t trailer = image.size() - 8;
    // Each prefix tried must keep exactly the waypoints that end at or before the cut.
    for (std::size_t n = 71; n <= image.size(); ++n) {
        const ReadResult r = read(image.substr(0, n));
        const std::size_t whole = static_cast<std::size_t>(
            std::count_if(ends.begin(), ends.end(), [n](std::size_t e) { return e <= n; }));
        ASSERT_EQ(r.rc, n < trailer ? str::kMsgFileCorrupt : 0) << "prefix " << n;
        ASSERT_EQ(r.rows.size(), whole) << "prefix " << n;
    }
}

TEST(Gpi, DuplicateCheckDropsRows) {
    const ReadResult r =
        read(header() + waypoint(1, 2, "A") + waypoint(3, 4, "B") + kFooter, nullptr, {u"A"});
    EXPECT_EQ(dump(r.rows), "B|4.00000|3.00000||\n");
}

TEST(Gpi, DamagedImagesNeverFault) {
    // Every prefix, and many corrupted copies, of a real file must read to a
    // known result without reading outside the image (run under ASan to see
    // the latter).
    const std::string image = test::read_file(kData + "sample.gpi");
    ASSERT_FALSE(image.empty());
    const std::string all = dump(read(image).rows);
    for (std::size_t n = 0; n <= image.size(); ++n) {
        const ReadResult r = read(std::string(image.substr(0, n)));
        ASSERT_TRUE(r.rc == 0 || r.rc == str::kMsgFileCorrupt || r.rc == str::kMsgFileUnreadable)
            << n;
        const std::string got = dump(r.rows);
        // Whatever a prefix yields must be a leading part of the full dump: the reader may stop
        // early but never emit a different or reordered row.
        ASSERT_EQ(all.compare(0, got.size(), got), 0) << "prefix " << n;
    }
    // A fixed seed makes the 2000 corrupted copies the same on every run, so a failure can be
    // reproduced. Each copy has one to eight bytes overwritten with random values, and the same
    // byte may be hit twice.
    std::mt19937 rng(12345);
    for (int round = 0; round < 2000; ++round) {
        std::string copy = image;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            copy[rng() % copy.size()] = static_cast<char>(rng() & 0xFF);
        }
        const ReadResult r = read(copy);
        // Only the three known statuses are allowed; the rows are not checked here.
        ASSERT_TRUE(r.rc == 0 || r.rc == str::kMsgFileCorrupt || r.rc == str::kMsgFileUnreadable)
            << round;
    }
}

// ---- files written by other programs ----

namespace {

bool have_interop() {
    // The interop tests run only when the shared folder and its README are present.
    return std::filesystem::exists(kInterop + "README.md");
}

std::multiset<std::string> names_and_positions(const std::vector<table::PoiFields>& rows) {
    // A multiset compares the rows regardless of order while still counting duplicates; phone and
    // memo are not part of the comparison.
    std::multiset<std::string> out;
    for (const auto& f : rows) {
        out.insert(base::utf16_to_utf8(f.text.name()) + "|" + table::plain_decimal8(f.lon) + "|" +
                   table::plain_decimal8(f.lat));
    }
    return out;
}

}  // namespace

TEST(GpiInterop, EachFileMatchesItsCompanionGpx) {
    if (!have_interop()) GTEST_SKIP() << "no interop folder";
    struct Case {
        const char* base;
        std::size_t rows;
    };
    // Expected row counts per file; each GPI must also yield the same names and positions as the
    // GPX stored beside it.
    const Case cases[] = {{"garmin_gpi", 86}, {"garmin_gpi_encoding", 1}, {"gpispeed", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const ReadResult gpi = read(test::read_file(kInterop + c.base + ".gpi"));
        EXPECT_EQ(gpi.rc, 0);
        EXPECT_EQ(gpi.rows.size(), c.rows);
        VectorSink sink;
        ReadContext ctx;
        ASSERT_TRUE(read_gpx(test::read_file(kInterop + c.base + ".gpx"), ctx, sink).ok());
        EXPECT_EQ(names_and_positions(gpi.rows), names_and_positions(sink.rows));
    }
    // Windows-1252 texts: the euro sign as name, the trade mark as comment.
    const ReadResult enc = read(test::read_file(kInterop + "garmin_gpi_encoding.gpi"));
    EXPECT_EQ(dump(enc.rows), "€|4.35000|50.85000||™\n");
}

TEST(GpiInterop, ExtendedRecordsMatchTheirCsv) {
    if (!have_interop()) GTEST_SKIP() << "no interop folder";
    // gpi_ext-sample.csv: No,Latitude,Longitude,Name,Description,...,Phone
    // (coordinates with six decimals, so allow one unit).
    struct Expected {
        std::string name;
        double lat, lon;
        std::string description, phone;
    };
    std::vector<Expected> expected;
    std::istringstream csv(test::read_file(kInterop + "gpi_ext-sample.csv"));
    std::string line;
    // The first line holds the column names and is skipped. A trailing CR is removed from each
    // line so Windows line ends do not reach the last cell.
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> cells(1);
        bool quoted = false;
        // A quote toggles the quoted state and is dropped, so commas inside quotes stay in the
        // cell, and a doubled quote inside a quoted cell leaves no quote character.
        for (char ch : line) {
            if (ch == '"') {
                quoted = !quoted;
            } else if (ch == ',' && !quoted) {
                cells.emplace_back();
            } else {
                cells.back() += ch;
            }
        }
        ASSERT_GE(cells.size(), 12u) << line;
        // Column 1 is latitude, 2 longitude, 3 the name, 4 the description and 11 the phone.
        expected.push_back(
            {cells[3], std::stod(cells[1]), std::stod(cells[2]), cells[4], cells[11]});
    }
    ASSERT_EQ(expected.size(), 9u);

    const ReadResult r = read(test::read_file(kInterop + "gpi_ext-sample.gpi"));
    EXPECT_EQ(r.rc, 0);
    ASSERT_EQ(r.rows.size(), expected.size());  // the last waypoint sits just before the footer
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const auto it = std::find_if(r.rows.begin(), r.rows.end(), [&](const table::PoiFields& f) {
            return base::utf16_to_utf8(f.text.name()) == e.name;
        });
        ASSERT_NE(it, r.rows.end());
        // CSV values with six decimals are rounded to the reader's 1e-5 degree units and may
        // differ by one; 50.850004 gives 5085000.
        EXPECT_LE(std::abs(it->lat - std::lround(e.lat * 1e5)), 1);
        EXPECT_LE(std::abs(it->lon - std::lround(e.lon * 1e5)), 1);
        EXPECT_EQ(base::utf16_to_utf8(it->text.memo()), e.description);
        EXPECT_EQ(base::utf16_to_utf8(it->text.phone()), e.phone);
    }
}
