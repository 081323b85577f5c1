// Field setters: the values readers and paste put into cells.
#include <gtest/gtest.h>

#include "base/string_ids.h"
#include "base/strings.h"
#include "table/document.h"
#include "table/field_cleaner.h"
#include "table/field_setters.h"

using namespace orv;
using namespace orv::table;

// check_name trims leading and trailing blanks, ideographic spaces and directional marks, and
// turns '>', '|', tabs and line breaks inside into blanks. A name of only controls or separators
// becomes empty, and it is cut at 255 characters.
TEST(FieldSetters, NameCheck) {
    struct C {
        std::u16string in, out;
    } cases[] = {
        {u"  Café > Bar|Grill\t1\r\n ", u"Café   Bar Grill 1"},
        {u"\u3000\u200E Name \u202A", u"Name"},
        {u" \x01 ", u""},
        {u">|", u""},
        {std::u16string(300, u'x'), std::u16string(255, u'x')},
    };
    for (const C& c : cases) EXPECT_EQ(check_name(c.in), c.out);
}

// The quick tests readers make before calling the setters must say "kept"
// exactly when the setter returns the text unchanged.
TEST(FieldSetters, QuickKeptTestsAgreeWithTheSetters) {
    // The texts sit on each rule's edge: blanks at either end or inside, format characters, 255
    // against 256 characters, and phone numbers of 18, 19 and 20 digits.
    const std::u16string texts[] = {
        u"", u"Plain", u" lead", u"trail ", u"\u3000ideographic", u"end\u3000", u"in\u3000side",
        u"Caf\u00e9 \u53f0\u5317", u"a>b", u"a|b", u"tab\there", u"nl\n", u"bell\x07",
        u"zw\u200cnj", u"lrm\u200e", u"embed\u202a", u"shape\u206f", u"just\u2070after",
        u"\u200b zero width space", u"\u00a0nbsp", u"x\x7f",
        u"+49 30 1234567", u"+49  30", u"123-456*#", u"#1", u"1 ", u"(030) 123", u"12345678901234567890",
        u"123456789012345678", u"1234567890123456789", u"12a3",
        std::u16string(255, u'n'), std::u16string(256, u'n'),
    };
    for (const std::u16string& t : texts) {
        SCOPED_TRACE(std::string(t.begin(), t.end()));
        // Each quick test must agree with its setter in both directions, so a wrong "kept" would
        // leave text stored uncleaned.
        EXPECT_EQ(table::kept_by_clean(t, table::kMaxNameChars, true), table::check_name(t) == t);
        EXPECT_EQ(table::kept_by_clean(t, table::kMaxMemoChars, false),
                  table::memo_value(t, table::TableKind::Ordinary) == t);
        EXPECT_EQ(table::kept_as_phone(t), table::phone_value(t, table::TableKind::Ordinary) == t);
    }
}

// Every reader cleans its fields with FieldCleaner: whatever the list kind,
// each field comes out as its setter makes it, whether or not the shortcut
// took the text as it was, so no field depends on the input format.
TEST(FieldSetters, CleanerGivesWhatTheSettersGive) {
    // The camera-kind texts check the SpeedCamera memo path: one is another kind's text, the other
    // a valid kind with a trailing blank.
    const std::u16string texts[] = {
        u"", u"Plain", u" lead", u"a>b|c", u"tab\there", u"lrm\u200e", u"just\u2070after",
        u"Caf\u00e9 \u53f0", u"+49 30 1234567", u"+49  30", u"12a3", u"80", u"250", u"\u3000x",
        strings::text16(str::kCameraFixed + 1), strings::text16(str::kCameraFixed) + u" ",
        std::u16string(256, u'n'),
    };
    for (TableKind kind : {TableKind::Ordinary, TableKind::SpeedCamera, TableKind::Phonebook}) {
        for (bool memo_allowed : {true, false}) {
            // With memo_allowed false, memo() must give an empty string for every kind and text.
            const FieldCleaner clean(kind, memo_allowed);
            for (const std::u16string& t : texts) {
                SCOPED_TRACE(std::string(t.begin(), t.end()) + " kind " + std::to_string(static_cast<int>(kind)));
                // The storage starts as "stale", so a result that kept old storage contents would
                // differ from the setter.
                std::u16string storage = u"stale";
                EXPECT_EQ(clean.name(t, storage), check_name(t));
                EXPECT_EQ(clean.phone(t, storage), phone_value(t, kind));
                EXPECT_EQ(clean.memo(t, storage), memo_allowed ? memo_value(t, kind) : u"");
                // The storage may be the raw text itself (readers clean in place).
                std::u16string in_place = t;
                // The storage and the input are the same string here, as when readers clean in
                // place.
                EXPECT_EQ(clean.name(in_place, in_place), check_name(t));
            }
        }
    }
}

// Ordinary lists keep digits, '+', '#', '*', '-' and blanks, drop other characters and cut at 18
// digits. Speed-camera values become a limit from 20 to 140, rounded down to tens, and 0 stays 0.
TEST(FieldSetters, PhoneByListKind) {
    struct C {
        std::u16string in;
        TableKind kind;
        std::u16string out;
    } cases[] = {
        {u"(02) 2345-6789", TableKind::Ordinary, u"02 2345-6789"},
        {u"+886 2 #12*3", TableKind::Ordinary, u"+886 2 #12*3"},
        {u"tel: 0800", TableKind::Ordinary, u"0800"},
        {u"1234567890123456789999", TableKind::Ordinary, u"123456789012345678"},
        {u"", TableKind::Ordinary, u""},
        {u"abc", TableKind::Ordinary, u""},
        {u"65", TableKind::SpeedCamera, u"60"},
        {u"0", TableKind::SpeedCamera, u"0"},
        {u"5", TableKind::SpeedCamera, u"20"},
        {u"999", TableKind::SpeedCamera, u"140"},
        {u"99999999999999999999", TableKind::SpeedCamera, u"140"},
        {u"6O", TableKind::SpeedCamera, u""},
        {u" 50 ", TableKind::SpeedCamera, u"50"},
    };
    for (const C& c : cases) {
        EXPECT_EQ(phone_value(c.in, c.kind), c.out) << std::string(c.in.begin(), c.in.end());
    }
}

TEST(FieldSetters, MemoByListKind) {
    strings::set_language(strings::Language::ZhTW);
    // Ordinary memos turn each of CR, LF and tab into a blank. Speed-camera and phonebook memos
    // keep only their own listed texts, trimmed, and anything else becomes empty.
    EXPECT_EQ(memo_value(u"line1\r\nline2\tend", TableKind::Ordinary), u"line1  line2 end");
    EXPECT_EQ(memo_value(u" 流動式 ", TableKind::SpeedCamera), u"流動式");
    EXPECT_EQ(memo_value(u"流動", TableKind::SpeedCamera), u"");
    EXPECT_EQ(memo_value(u"手機", TableKind::Phonebook), u"手機");
    EXPECT_EQ(memo_value(u"其它", TableKind::Phonebook), u"");
    // A value in the other language is stored in the current one.
    const std::u16string english_mobile =
        strings::to_utf16(strings::text(strings::Language::En, str::kPhoneTypeMobile));
    // A listed text in another language is stored in the current one, in either direction.
    EXPECT_EQ(memo_value(english_mobile, TableKind::Phonebook), u"手機");
    strings::set_language(strings::Language::En);
    EXPECT_EQ(memo_value(u"手機", TableKind::Phonebook), english_mobile);
    // camera_kind_text and camera_kind_index are inverses for kind 11.
    EXPECT_EQ(camera_kind_index(camera_kind_text(11)), 11);
}

// Degrees are stored in units of 1e-5 and rounded, so -0.000004 becomes 0 and 180.000004 becomes
// 18000000. 180.000006 rounds to 18000001 and is out of range, and anything that does not parse
// gives kNoCoord.
TEST(FieldSetters, CoordinateSetter) {
    struct C {
        std::u16string in;
        int axis;
        std::int32_t out;
    } cases[] = {
        {u"121.5", kAxisLongitude, 12150000},
        {u" -33.868820 ", kAxisLatitude, -3386882},
        {u"-0.000004", kAxisLongitude, 0},
        {u"180.000004", kAxisLongitude, 18000000},
        {u"180.000006", kAxisLongitude, kNoCoord},
        {u"90.5", kAxisLatitude, kNoCoord},
        {u"E 121.5", kAxisLongitude, kNoCoord},
        {u"1,5", kAxisLongitude, kNoCoord},
        {u"", kAxisLongitude, kNoCoord},
        {u"-", kAxisLongitude, kNoCoord},
        {u"+.5", kAxisLatitude, 50000},
    };
    for (const C& c : cases) {
        EXPECT_EQ(coord_value(c.in, c.axis), c.out) << std::string(c.in.begin(), c.in.end());
    }
}

// Both setter calls fall under one begin_command, so a single undo reverts both. In a speed-camera
// table, 77 is stored as 70, and "oops" empties the latitude.
TEST(FieldSetters, DocumentSettersAreUndoable) {
    Document d;
    d.table().append_bulk(PoiFields{RowText(u"a", u"", u""), 0, 0});
    d.table().set_kind(TableKind::SpeedCamera);
    d.begin_command();
    set_phone(d, 0, u"77");
    set_coordinate(d, 0, kColLatitude, u"oops");
    EXPECT_EQ(d.table().row(0).phone(), u"70");
    EXPECT_EQ(d.table().row(0).fields.lat, kNoCoord);
    d.undo();
    EXPECT_EQ(d.table().row(0).phone(), u"");
    EXPECT_EQ(d.table().row(0).fields.lat, 0);
}
