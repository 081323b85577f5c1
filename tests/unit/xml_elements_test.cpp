// The element engine under KML and GPX, with a reader of its own: elements in
// document order whichever thread reads them and however they are read,
// plain shapes taken in their place between parsed elements, and a reader's
// answer ending the reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/string_ids.h"
#include "base/text_codec.h"
#include "formats/xml_elements.h"

using namespace orv;
using namespace orv::formats;

namespace {

// Reads <item> elements into rows named "P:text" when parsed and "S:text"
// when taken as a plain shape ("<item>" and digits, then "</item>"). An
// item whose text is "bad" answers 14224.
class ItemReader final : public xml::ElementReader {
  public:
    explicit ItemReader(RowSink& sink) : sink_(sink) {}

    int element(pugi::xml_node e) override {
        const std::string text = e.text().get();
        if (text == "bad") return str::kMsgFileCorrupt;
        return add("P:" + text);
    }
    bool reads_plain_shapes() const override { return true; }
    bool plain_shape(std::string_view text, std::size_t at, std::size_t& end) override {
        constexpr std::string_view kOpen = "<item>", kClose = "</item>";
        if (text.substr(at, kOpen.size()) != kOpen) return false;
        std::size_t k = at + kOpen.size();
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') ++k;
        if (k == at + kOpen.size() || text.substr(k, kClose.size()) != kClose) return false;
        digits_ = text.substr(at + kOpen.size(), k - at - kOpen.size());
        end = k + kClose.size();
        return true;
    }
    int take_plain() override { return add("S:" + std::string(digits_)); }

  private:
    int add(const std::string& name) {
        sink_.add(base::utf8_to_utf16(name), u"", u"", 0, 0);
        return 0;
    }
    RowSink& sink_;
    std::string_view digits_;
};

struct Read {
    int rc = -1;
    std::vector<std::string> names;
};

// Reads `image` with the tuning given (the one place these tests set it).
Read read_items(std::string_view image, const ReadTuning& tuning) {
    KeepAllSink sink;
    ReadContext ctx;
    ctx.tuning = &tuning;
    Read r;
    r.rc = xml::for_each_element(image, "item", ctx, sink, [](RowSink& to) {
               return std::unique_ptr<xml::ElementReader>(std::make_unique<ItemReader>(to));
           }).message_id();
    for (const table::PoiFields& f : sink.rows) r.names.push_back(base::utf16_to_utf8(f.text.name()));
    return r;
}

const ReadTuning kOneThread{.two_threads_from = SIZE_MAX};
const ReadTuning kParsedOnly{.two_threads_from = SIZE_MAX, .markup_shortcuts = false};

}  // namespace

TEST(XmlElements, PlainShapesAreTakenInTheirPlaceBetweenParsedElements) {
    const std::string image =
        "<?xml version='1.0'?><r><item>1</item><item><!--c-->2</item>\n<x:ITEM>3</x:ITEM>"
        "<item>4</item><other><item>5</item></other><item>&#54;</item></r>";
    const Read shortcuts = read_items(image, kOneThread);
    EXPECT_EQ(shortcuts.rc, 0);
    EXPECT_EQ(shortcuts.names,
              (std::vector<std::string>{"S:1", "P:2", "P:3", "S:4", "S:5", "P:6"}));
    const Read parsed = read_items(image, kParsedOnly);
    EXPECT_EQ(parsed.rc, 0);
    EXPECT_EQ(parsed.names,
              (std::vector<std::string>{"P:1", "P:2", "P:3", "P:4", "P:5", "P:6"}));
}

// Many items, some plain and some not, some broken apart by comments: read
// in parts of every size on two threads, the rows are those of one thread;
// a reader's answer or damaged markup ends the reading after the rows before
// it, wherever it falls.
TEST(XmlElements, PartsOnTwoThreadsGiveTheRowsOfOne) {
    std::string body;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        body += i % 3 == 0 ? "<item><![CDATA[" + n + "]]></item>" : "<item>" + n + "</item>";
        body += i % 7 == 0 ? "<!-- <item>x</item> -->\n" : "\n";
    }
    const std::string good = "<root>\n" + body + "</root>";
    std::string bad_item = good;
    bad_item.replace(bad_item.find("<item>151</item>"), 16, "<item>bad</item>");
    std::string bad_markup = good;
    bad_markup.replace(bad_markup.find("<item>101</item>"), 16, "<item>101</itex>");
    for (const std::string& image : {good, bad_item, bad_markup}) {
        const Read one = read_items(image, kOneThread);
        EXPECT_EQ(one.rc, image == good ? 0 : str::kMsgFileCorrupt);
        EXPECT_EQ(one.names.size(), image == good ? 200u : image == bad_item ? 151u : 101u);
        for (std::size_t part : {std::size_t{1}, std::size_t{37}, std::size_t{500}, SIZE_MAX}) {
            SCOPED_TRACE(part);
            const Read two = read_items(image, {.two_threads_from = 0, .part_bytes = part});
            EXPECT_EQ(two.rc, one.rc);
            EXPECT_EQ(two.names, one.names);
        }
    }
}
