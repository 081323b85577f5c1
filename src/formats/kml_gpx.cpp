#include "formats/kml_gpx.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "app/string_ids.h"
#include "app/strings.h"
#include "formats/text_codec.h"
#include "table/coord_text.h"
#include "table/field_setters.h"

namespace orv::formats {

namespace {

// ---------------------------------------------------------------------------
// HTML named character references.
//
// KML descriptions are HTML, and files written by hand or by web tools often
// carry "&nbsp;" or "&eacute;" outside CDATA. XML declares only five entities;
// the parser would keep the others as literal text. They are replaced before
// parsing: "&nbsp;" by a plain space, the Latin-1 and common typographic names
// by their characters. Unknown names stay as they are.

struct NamedChar {
    std::string_view name;
    char32_t cp;
};

// Latin-1 names for U+00A1..U+00FF in code-point order.
constexpr std::array<std::string_view, 95> kLatin1Names = {
    "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",
    "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",
    "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",
    "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde", "Auml",
    "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute",
    "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",
    "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave",
    "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",    "ntilde",
    "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

constexpr NamedChar kOtherNames[] = {
    {"nbsp", U' '},     {"OElig", 0x152},   {"oelig", 0x153},   {"Scaron", 0x160},
    {"scaron", 0x161},  {"Yuml", 0x178},    {"fnof", 0x192},    {"circ", 0x2C6},
    {"tilde", 0x2DC},   {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},  {"rsquo", 0x2019},
    {"sbquo", 0x201A},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"bdquo", 0x201E},
    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"bull", 0x2022},   {"hellip", 0x2026},
    {"permil", 0x2030}, {"lsaquo", 0x2039}, {"rsaquo", 0x203A}, {"euro", 0x20AC},
    {"trade", 0x2122}};

constexpr std::size_t kMaxEntityName = 6;

const std::vector<NamedChar>& entity_table() {
    static const std::vector<NamedChar> table = [] {
        std::vector<NamedChar> t;
        for (std::size_t i = 0; i < kLatin1Names.size(); ++i) {
            t.push_back({kLatin1Names[i], static_cast<char32_t>(0xA1 + i)});
        }
        for (const NamedChar& n : kOtherNames) t.push_back(n);
        std::sort(t.begin(), t.end(),
                  [](const NamedChar& a, const NamedChar& b) { return a.name < b.name; });
        return t;
    }();
    return table;
}

char32_t lookup_entity(std::string_view name) {
    const std::vector<NamedChar>& t = entity_table();
    auto it = std::lower_bound(t.begin(), t.end(), name,
                               [](const NamedChar& a, std::string_view b) { return a.name < b; });
    return (it != t.end() && it->name == name) ? it->cp : 0;
}

// Writes cp (below U+10000) as UTF-8; returns the byte count.
std::size_t put_utf8(char* out, char32_t cp) {
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
}

bool is_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Copies `in` to `out` (which holds in.size() bytes) with the known HTML names
// replaced. Every name in the table is at least three letters, so "&name;" is
// at least five bytes and its character at most three: the output never grows.
std::size_t replace_html_entities(std::string_view in, char* out) {
    std::size_t i = 0;
    std::size_t o = 0;
    const std::size_t n = in.size();
    while (i < n) {
        const void* hit = std::memchr(in.data() + i, '&', n - i);
        const std::size_t amp =
            hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - in.data()) : n;
        std::memcpy(out + o, in.data() + i, amp - i);
        o += amp - i;
        i = amp;
        if (i >= n) break;
        std::size_t k = i + 1;
        while (k < n && k - i - 1 <= kMaxEntityName && is_alnum(in[k])) ++k;
        if (k < n && in[k] == ';' && k > i + 1) {
            const char32_t cp = lookup_entity(in.substr(i + 1, k - i - 1));
            if (cp != 0) {
                o += put_utf8(out + o, cp);
                i = k + 1;
                continue;
            }
        }
        out[o++] = '&';
        ++i;
    }
    return o;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether an element's name, without any namespace prefix, is `want`
// (compared without regard to ASCII case; `want` is lower case).
bool local_is(std::string_view name, std::string_view want) {
    const std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (lower(name[i]) != want[i]) return false;
    }
    return true;
}

bool is_element(pugi::xml_node n, std::string_view want) {
    return n.type() == pugi::node_element && local_is(n.name(), want);
}

pugi::xml_node child_element(pugi::xml_node parent, std::string_view want) {
    for (pugi::xml_node c = parent.first_child(); c; c = c.next_sibling()) {
        if (is_element(c, want)) return c;
    }
    return {};
}

// The next node in document order after n's subtree, staying inside `root`.
pugi::xml_node next_after(pugi::xml_node n, pugi::xml_node root) {
    while (n && n != root) {
        if (pugi::xml_node s = n.next_sibling()) return s;
        n = n.parent();
    }
    return {};
}

pugi::xml_node next_in_order(pugi::xml_node n, pugi::xml_node root) {
    if (pugi::xml_node c = n.first_child()) return c;
    return next_after(n, root);
}

pugi::xml_node descendant_element(pugi::xml_node root, std::string_view want) {
    for (pugi::xml_node n = root.first_child(); n; n = next_in_order(n, root)) {
        if (is_element(n, want)) return n;
    }
    return {};
}

// ---------------------------------------------------------------------------
// The image as markup.

bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The encoding named in the XML declaration, in lower case; empty when none.
std::string declared_encoding(std::string_view image) {
    if (image.starts_with("\xEF\xBB\xBF")) image.remove_prefix(3);
    if (!image.starts_with("<?xml")) return {};
    image = image.substr(0, std::min<std::size_t>(image.size(), 1024));
    const std::size_t end = image.find("?>");
    if (end == std::string_view::npos) return {};
    const std::string_view decl = image.substr(0, end);
    std::size_t at = decl.find("encoding");
    if (at == std::string_view::npos) return {};
    at = decl.find_first_of("\"'", at);
    if (at == std::string_view::npos) return {};
    const std::size_t close = decl.find(decl[at], at + 1);
    if (close == std::string_view::npos) return {};
    std::string name(decl.substr(at + 1, close - at - 1));
    for (char& c : name) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return name;
}

// The image in UTF-8: UTF-16 files (told by their byte-order mark or their
// first character) and files declared in Latin-1 or a Windows code page are
// converted; anything else is taken as UTF-8. Empty `out` means "as it is".
void to_utf8(std::string_view image, std::string& out) {
    const auto u16 = [&](std::string_view bytes, bool big_endian) {
        std::string le(bytes);
        if (big_endian) {
            for (std::size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
        }
        out = utf16_to_utf8(utf16le_to_utf16(le));
    };
    if (image.starts_with("\xFF\xFE")) return u16(image.substr(2), false);
    if (image.starts_with("\xFE\xFF")) return u16(image.substr(2), true);
    if (image.size() >= 2 && image[0] == '<' && image[1] == '\0') return u16(image, false);
    if (image.size() >= 2 && image[0] == '\0' && image[1] == '<') return u16(image, true);
    const std::string enc = declared_encoding(image);
    if (enc == "iso-8859-1" || enc == "latin1" || enc == "latin-1" || enc == "l1") {
        std::u16string wide(image.size(), u'\0');
        for (std::size_t i = 0; i < image.size(); ++i) {
            wide[i] = static_cast<unsigned char>(image[i]);
        }
        out = utf16_to_utf8(wide);
        return;
    }
    for (const char* prefix : {"windows-", "cp"}) {
        const std::string_view p(prefix);
        if (enc.size() == p.size() + 4 && enc.starts_with(p) &&
            enc.compare(p.size(), 3, "125") == 0 && enc.back() >= '0' && enc.back() <= '8') {
            out = utf16_to_utf8(decode_code_page(image, 1250 + (enc.back() - '0')));
            return;
        }
    }
}

// Finds, one after another, the complete elements of one name in a markup
// image, checking on the way that start and end tags match, that comments,
// CDATA sections, declarations and attribute values are closed and that
// there is an element at all. Everything else about the markup is left to the
// XML parser, which reads each element found.
class ElementScanner {
  public:
    enum class Step { kElement, kEnd, kFault };

    ElementScanner(std::string_view text, std::string_view want) : s_(text), want_(want) {}

    // The next element named `want` (any namespace prefix, any case): its
    // bytes are [begin(), end()).
    Step next() {
        for (;;) {
            const void* hit = std::memchr(s_.data() + i_, '<', s_.size() - i_);
            if (hit == nullptr) return (open_.empty() && seen_root_) ? Step::kEnd : Step::kFault;
            const std::size_t lt =
                static_cast<std::size_t>(static_cast<const char*>(hit) - s_.data());
            const std::string_view rest = s_.substr(lt);
            if (rest.starts_with("<?")) {
                if (!skip_past(lt + 2, "?>")) return Step::kFault;
            } else if (rest.starts_with("<!--")) {
                if (!skip_past(lt + 4, "-->")) return Step::kFault;
            } else if (rest.starts_with("<![CDATA[")) {
                if (!skip_past(lt + 9, "]]>")) return Step::kFault;
            } else if (rest.starts_with("<!")) {
                if (!skip_declaration(lt + 2)) return Step::kFault;
            } else if (rest.starts_with("</")) {
                std::size_t k = lt + 2;
                while (k < s_.size() && s_[k] != '>' && !is_xml_space(s_[k])) ++k;
                const std::string_view name = s_.substr(lt + 2, k - lt - 2);
                while (k < s_.size() && is_xml_space(s_[k])) ++k;
                if (k >= s_.size() || s_[k] != '>' || open_.empty() || open_.back() != name) {
                    return Step::kFault;
                }
                open_.pop_back();
                i_ = k + 1;
                if (inside_ && open_.size() == depth_) {
                    inside_ = false;
                    end_ = i_;
                    return Step::kElement;
                }
            } else {
                std::size_t k = lt + 1;
                while (k < s_.size() && s_[k] != '>' && s_[k] != '/' && !is_xml_space(s_[k])) ++k;
                const std::string_view name = s_.substr(lt + 1, k - lt - 1);
                bool empty_element = false;
                if (name.empty() || !skip_tag(k, empty_element)) return Step::kFault;
                seen_root_ = true;
                const bool wanted = !inside_ && local_is(name, want_);
                if (wanted) begin_ = lt;
                if (wanted && empty_element) {
                    end_ = i_;
                    return Step::kElement;
                }
                if (!empty_element) {
                    if (wanted) {
                        inside_ = true;
                        depth_ = open_.size();
                    }
                    open_.push_back(name);
                }
            }
        }
    }
    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }

  private:
    bool skip_past(std::size_t from, std::string_view terminator) {
        const std::size_t at = s_.find(terminator, from);
        if (at == std::string_view::npos) return false;
        i_ = at + terminator.size();
        return true;
    }
    // The rest of a start tag from `k`: attribute values may hold '>' and '/'.
    bool skip_tag(std::size_t k, bool& empty_element) {
        char last = 0;
        for (; k < s_.size(); ++k) {
            const char c = s_[k];
            if (c == '"' || c == '\'') {
                const std::size_t close = s_.find(c, k + 1);
                if (close == std::string_view::npos) return false;
                k = close;
                last = c;
            } else if (c == '>') {
                empty_element = last == '/';
                i_ = k + 1;
                return true;
            } else if (c == '<') {
                return false;
            } else if (!is_xml_space(c)) {
                last = c;
            }
        }
        return false;
    }
    // "<!DOCTYPE ...>" with an optional internal subset in brackets.
    bool skip_declaration(std::size_t k) {
        int brackets = 0;
        for (; k < s_.size(); ++k) {
            const char c = s_[k];
            if (c == '"' || c == '\'') {
                const std::size_t close = s_.find(c, k + 1);
                if (close == std::string_view::npos) return false;
                k = close;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                --brackets;
            } else if (c == '>' && brackets <= 0) {
                i_ = k + 1;
                return true;
            }
        }
        return false;
    }

    std::string_view s_;
    std::string_view want_;
    std::size_t i_ = 0;
    std::vector<std::string_view> open_;  // names of the open elements
    bool seen_root_ = false;
    bool inside_ = false;    // within an element being found
    std::size_t depth_ = 0;  // open elements outside it
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

// What one run of elements needs to be parsed: a copy of its bytes (the
// parser works in place) and the tree.
struct RunParser {
    std::unique_ptr<char[]> buf;
    std::size_t buf_size = 0;
    pugi::xml_document doc;

    // Parses the run and calls read(element) for each element in it;
    // returns read's first non-zero result, or 14224 when the run is not
    // well-formed.
    template <class Read>
    int parse(std::string_view run, Read& read) {
        if (buf_size < run.size()) {
            buf_size = std::max<std::size_t>(run.size(), 64 * 1024);
            buf = std::make_unique_for_overwrite<char[]>(buf_size);
        }
        // Entity names never hold markup characters: the replacement leaves
        // the structure the scanner saw as it is.
        const std::size_t n = replace_html_entities(run, buf.get());
        const pugi::xml_parse_result r = doc.load_buffer_inplace(
            buf.get(), n, pugi::parse_default | pugi::parse_fragment, pugi::encoding_utf8);
        if (!r) return str::kMsgFileCorrupt;
        for (pugi::xml_node e = doc.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            if (int rc = read(e)) return rc;
        }
        return 0;
    }
};

// The rows a reader made from one run, kept until they are passed on in
// document order; rc is the reader's answer for the run.
struct KeptRun {
    std::size_t end = 0;  // where the run ends in the text
    table::TextArena text;  // the rows' texts
    std::vector<table::PoiFields> rows;
    int rc = 0;
};

// A sink that keeps what a reader makes. The duplicate check is made when
// the rows are passed on, in order, against everything passed on before.
class KeepingSink : public RowSink {
  public:
    KeptRun* run = nullptr;
    bool drop_duplicate(std::u16string_view) override { return false; }
    void add(table::PoiFields f) override { run->rows.push_back(std::move(f)); }
    void add(std::u16string_view name, std::u16string_view phone, std::u16string_view memo,
             std::int32_t lon, std::int32_t lat) override {
        table::PoiFields f;
        f.text = run->text.keep(name, phone, memo);
        f.lon = lon;
        f.lat = lat;
        run->rows.push_back(std::move(f));
    }
};

// Calls read(element) for every element named `want` in document order,
// where read = make(sink) (make gives a reader bound to a row sink). The
// elements are copied out and parsed a run of neighbours (separated by
// nothing but white space) at a time, so memory holds a few kilobytes of the
// image and their tree at once, whatever the size of the file. A text of
// two_threads_from bytes or more is read on two threads: the runs are found
// here, in batches, and parsed and read alternately by this thread and a
// helper, each with its own reader keeping its rows; the rows are then
// passed on run by run in document order, so the sink sees what a reading
// on one thread gives.
// Returns the readers' first non-zero result, 14224 for damaged markup (the
// elements before the fault have been passed on), else 0.
template <class Make>
int for_each_element(std::string_view image, std::string_view want, std::size_t two_threads_from,
                     RowSink& sink, Make make) {
    std::string converted;
    to_utf8(image, converted);
    const std::string_view text = converted.empty() ? image : std::string_view(converted);
    ElementScanner scan(text, want);
    constexpr std::size_t kRun = 64 * 1024;
    constexpr int kStopped = -1;

    // One thread: every run straight to the sink.
    RunParser parser;
    std::optional<decltype(make(sink))> direct;
    // Two threads: batches of runs.
    struct Side {
        RunParser parser;
        KeepingSink keep;
    };
    std::unique_ptr<Side> sides[2];
    std::optional<decltype(make(sink))> side_readers[2];
    std::vector<std::pair<std::size_t, std::size_t>> batch;
    std::vector<KeptRun> kept;
    constexpr std::size_t kBatchRuns = 32;
    const bool two_threads =
        text.size() >= two_threads_from && std::thread::hardware_concurrency() >= 2;
    if (two_threads) {
        for (int k = 0; k < 2; ++k) {
            sides[k] = std::make_unique<Side>();
            side_readers[k].emplace(make(sides[k]->keep));
        }
        batch.reserve(kBatchRuns);
    } else {
        direct.emplace(make(sink));
    }

    // Parses and reads the runs of the batch with index k, k + 2, ...
    const auto read_side = [&](int k) {
        Side& side = *sides[k];
        auto& reader = *side_readers[k];
        auto read = [&reader](pugi::xml_node e) { return reader(e); };
        for (std::size_t i = static_cast<std::size_t>(k); i < batch.size(); i += 2) {
            KeptRun& out = kept[i];
            side.keep.run = &out;
            out.rc = side.parser.parse(text.substr(batch[i].first, batch[i].second - batch[i].first),
                                       read);
            // A fault ends the reading there: later runs are not needed.
            if (out.rc != 0) break;
        }
    };
    const auto run_batch = [&]() -> int {
        if (batch.empty()) return 0;
        kept.resize(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            kept[i].end = batch[i].second;
            kept[i].rows.clear();
            kept[i].text.clear();
            kept[i].rc = 0;
        }
        bool helped = false;
        std::thread helper;
        if (batch.size() > 1) {
            try {
                helper = std::thread(read_side, 1);
                helped = true;
            } catch (const std::system_error&) {
                // No thread to be had: this one reads every run.
            }
        }
        if (helped) {
            read_side(0);
            helper.join();
        } else {
            for (int k = 0; k < 2; ++k) read_side(k);
        }
        batch.clear();
        for (std::size_t i = 0; i < kept.size(); ++i) {
            // A run after a fault may have been read by the other thread.
            // The sink copies the texts out of the run's arena.
            for (const table::PoiFields& f : kept[i].rows) {
                if (!sink.drop_duplicate(f.text.name())) {
                    sink.add(f.text.name(), f.text.phone(), f.text.memo(), f.lon, f.lat);
                }
            }
            if (kept[i].rc != 0) return kept[i].rc;
            sink.progress(kept[i].end, text.size());
            if (sink.stop_requested()) return kStopped;
        }
        return 0;
    };
    // A complete run of elements [from, to).
    const auto take_run = [&](std::size_t from, std::size_t to) -> int {
        if (two_threads) {
            batch.emplace_back(from, to);
            return batch.size() == kBatchRuns ? run_batch() : 0;
        }
        auto& reader = *direct;
        auto read = [&reader](pugi::xml_node e) { return reader(e); };
        if (int rc = parser.parse(text.substr(from, to - from), read)) return rc;
        sink.progress(to, text.size());
        return sink.stop_requested() ? kStopped : 0;
    };
    const auto only_space = [&](std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            if (!is_xml_space(text[k])) return false;
        }
        return true;
    };

    std::size_t run_begin = 0;
    std::size_t run_end = 0;  // run_begin == run_end: no elements waiting
    const auto finish = [](int rc) { return rc == kStopped ? 0 : rc; };
    for (;;) {
        const ElementScanner::Step step = scan.next();
        if (step != ElementScanner::Step::kElement) {
            if (run_begin != run_end) {
                if (int rc = take_run(run_begin, run_end)) return finish(rc);
            }
            if (int rc = run_batch()) return finish(rc);
            return step == ElementScanner::Step::kEnd ? 0 : str::kMsgFileCorrupt;
        }
        const bool joins = run_begin != run_end && scan.end() - run_begin <= kRun &&
                           only_space(run_end, scan.begin());
        if (!joins) {
            if (run_begin != run_end) {
                if (int rc = take_run(run_begin, run_end)) return finish(rc);
            }
            run_begin = scan.begin();
        }
        run_end = scan.end();
    }
}

// ---------------------------------------------------------------------------
// Text of elements.

std::string_view trim_xml_space(std::string_view s) {
    while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
    return s;
}

// Decodes the XML entities and numeric references of raw markup text (the
// HTML inside a CDATA section of a KML description).
void append_unescaped(std::string& out, std::string_view s) {
    static constexpr struct {
        std::string_view name;
        char c;
    } kXml[] = {{"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t amp = s.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(s.substr(i));
            break;
        }
        out.append(s.substr(i, amp - i));
        i = amp + 1;
        const std::size_t semi = s.find(';', i);
        if (semi == std::string_view::npos || semi - i > 10) {
            out += '&';
            continue;
        }
        const std::string_view name = s.substr(i, semi - i);
        bool done = false;
        for (const auto& e : kXml) {
            if (name == e.name) {
                out += e.c;
                done = true;
            }
        }
        if (!done && name.size() >= 2 && name[0] == '#') {
            const bool hex = name[1] == 'x' || name[1] == 'X';
            char32_t cp = 0;
            bool ok = name.size() > (hex ? 2u : 1u);
            for (std::size_t k = hex ? 2 : 1; ok && k < name.size(); ++k) {
                const char c = name[k];
                int d = -1;
                if (c >= '0' && c <= '9') d = c - '0';
                if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
                if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
                if (d < 0) ok = false;
                cp = cp * (hex ? 16 : 10) + static_cast<char32_t>(d);
                if (cp > 0x10FFFF) ok = false;
            }
            if (ok && cp != 0 && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                char buf[4];
                if (cp < 0x10000) {
                    out.append(buf, put_utf8(buf, cp));
                } else {
                    out += static_cast<char>(0xF0 | (cp >> 18));
                    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (cp & 0x3F));
                }
                done = true;
            }
        }
        if (done) {
            i = semi + 1;
        } else {
            out += '&';
        }
    }
}

enum TextFlags : unsigned {
    kPlain = 0,
    kBreakAsLf = 1,    // a <br> element inside the text is a line break
    kDecodeCdata = 2,  // CDATA holds markup whose entities are decoded
};

// The character data of an element and its descendants in document order,
// at most about `cap` bytes. A single text child is returned as a view into the
// parse buffer; otherwise the pieces are gathered in `scratch`.
std::string_view element_text(pugi::xml_node e, std::string& scratch, std::size_t cap,
                              unsigned flags = kPlain) {
    if (!e) return {};
    const pugi::xml_node first = e.first_child();
    if (!first) return {};
    if (!first.next_sibling() && (first.type() == pugi::node_pcdata ||
                                  (first.type() == pugi::node_cdata && !(flags & kDecodeCdata)))) {
        const char* v = first.value();
        return {v, std::strlen(v)};
    }
    scratch.clear();
    for (pugi::xml_node n = first; n && scratch.size() < cap; n = next_in_order(n, e)) {
        const pugi::xml_node_type type = n.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            const std::string_view v(n.value(), std::strlen(n.value()));
            if (type == pugi::node_cdata && (flags & kDecodeCdata)) {
                append_unescaped(scratch, v.substr(0, cap));
            } else {
                scratch.append(v.substr(0, cap - scratch.size()));
            }
        } else if ((flags & kBreakAsLf) && is_element(n, "br")) {
            scratch += '\n';
        }
    }
    return scratch;
}

// UTF-8 to at most max_units UTF-16 units, into `out` (whose storage is
// reused from row to row). Only a prefix of the bytes is converted: a unit
// never takes more than three bytes, so 3 * max_units + 3 bytes always yield
// enough units (a sequence cut at the end lands beyond the limit).
void decode(std::string_view utf8, std::size_t max_units, std::u16string& out) {
    utf8 = utf8.substr(0, std::min(utf8.size(), 3 * max_units + 3));
    const std::size_t n = std::min(utf8.size(), max_units);
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x80) {
            assign_utf8(out, utf8);
            if (out.size() > max_units) out.resize(max_units);
            return;
        }
        out[i] = c;
    }
}

constexpr std::size_t kMaxDescriptionChars = 274;
// Enough for every field, so that huge texts are not copied whole.
constexpr std::size_t kTextCap = 3 * kMaxDescriptionChars + 16;

// ---------------------------------------------------------------------------
// Field values.
//
// Every value goes through the field setters. Text that the setters would
// return unchanged (printable ASCII of the allowed length and characters,
// without blanks at either end) is recognised first and taken as it is: that
// is most of what files hold, and a million rows should not cost a million
// trips through the general cleaning.

bool printable_ascii(char16_t c) {
    return c >= 0x20 && c <= 0x7E;
}

bool unchanged_by_setter(std::u16string_view s, std::size_t limit) {
    if (s.size() > limit) return false;
    if (!s.empty() && (s.front() == u' ' || s.back() == u' ')) return false;
    return std::all_of(s.begin(), s.end(), printable_ascii);
}

class FieldRules {
  public:
    explicit FieldRules(const ReadContext& ctx) {
        if (ctx.state != nullptr) {
            kind_ = ctx.state->kind;
            memo_allowed_ = !ctx.state->coded_records;
        }
    }
    bool memo_allowed() const { return memo_allowed_; }

    // The name check (empty: skip the record). Valid until the next call.
    std::u16string_view name(std::u16string& text) const {
        const bool plain = unchanged_by_setter(text, table::kMaxNameChars) &&
                           text.find_first_of(u">|") == std::u16string::npos;
        if (!plain) text = table::check_name(text);
        return text;
    }
    std::u16string_view phone(std::u16string& text) const {
        // Digits, "+-*#" and single inner blanks are what the phone rules keep.
        bool plain = kind_ != table::TableKind::SpeedCamera &&
                     unchanged_by_setter(text, table::kMaxPhoneChars);
        for (std::size_t i = 0; plain && i < text.size(); ++i) {
            const char16_t c = text[i];
            plain = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'*' || c == u'#' ||
                    (c == u' ' && text[i - 1] != u' ');
        }
        if (!plain) text = table::phone_value(text, kind_);
        return text;
    }
    std::u16string_view memo(std::u16string& text) const {
        if (!memo_allowed_) return {};
        const bool plain =
            kind_ == table::TableKind::Ordinary && unchanged_by_setter(text, table::kMaxMemoChars);
        if (!plain) text = table::memo_value(text, kind_);
        return text;
    }

  private:
    table::TableKind kind_ = table::TableKind::Ordinary;
    bool memo_allowed_ = true;
};

// The coordinate setter for ASCII text. The usual spelling, an optional '-',
// one to four digits and an optional fraction, is converted here with exact
// decimal arithmetic; the setter rounds half away from zero after a
// conversion to binary, which can differ from the exact result only when the
// digits after the fifth decimal are within a hair of one half: those values,
// and every other spelling, go through the setter itself.
std::int32_t coord_from(std::string_view text, int axis) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative) ++i;
    std::int64_t units = 0;
    const std::size_t int_start = i;
    while (i < text.size() && digit(text[i])) {
        if (i - int_start < 4) units = units * 10 + (text[i] - '0');
        ++i;
    }
    const std::size_t int_digits = i - int_start;
    bool fast = int_digits >= 1 && int_digits <= 4;
    std::size_t frac_digits = 0;
    int beyond = 0;  // the three digits after the fifth decimal
    if (fast && i < text.size()) {
        fast = text[i] == '.' && i + 1 < text.size();
        for (++i; fast && i < text.size(); ++i, ++frac_digits) {
            if (!digit(text[i])) {
                fast = false;
            } else if (frac_digits < 5) {
                units = units * 10 + (text[i] - '0');
            } else if (frac_digits < 8) {
                beyond = beyond * 10 + (text[i] - '0');
            }
        }
    }
    if (fast) {
        for (std::size_t k = frac_digits; k < 5; ++k) units *= 10;
        for (std::size_t k = std::max<std::size_t>(frac_digits, 5); k < 8; ++k) beyond *= 10;
        fast = beyond != 499 && beyond != 500;
        if (beyond > 500) ++units;
    }
    if (fast) {
        const std::int64_t limit =
            axis == table::kAxisLongitude ? table::kMaxLongitudeUnits : table::kMaxLatitudeUnits;
        if (units > limit) return table::kNoCoord;
        return static_cast<std::int32_t>(negative ? -units : units);
    }
    char16_t small[48];
    std::u16string big;
    char16_t* w = small;
    if (text.size() > std::size(small)) {
        big.resize(text.size());
        w = big.data();
    }
    for (std::size_t k = 0; k < text.size(); ++k) w[k] = static_cast<unsigned char>(text[k]);
    return table::coord_value(std::u16string_view(w, text.size()), axis);
}

// "<br" (any case), optional blanks, an optional '/', then '>': the tag's
// characters become blanks and its '>' a line break.
void replace_line_break_tags(std::u16string& s) {
    for (std::size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] != u'<' || (s[i + 1] != u'b' && s[i + 1] != u'B') ||
            (s[i + 2] != u'r' && s[i + 2] != u'R')) {
            continue;
        }
        std::size_t k = i + 3;
        while (k < s.size() && s[k] == u' ') ++k;
        if (k < s.size() && s[k] == u'/') ++k;
        if (k < s.size() && s[k] == u'>') {
            std::fill(s.begin() + static_cast<std::ptrdiff_t>(i),
                      s.begin() + static_cast<std::ptrdiff_t>(k), u' ');
            s[k] = u'\n';
            i = k;
        }
    }
}

// ---------------------------------------------------------------------------
// KML

struct KmlReader {
    RowSink& sink;
    FieldRules rules;
    std::string scratch;
    std::u16string name_buf, phone_buf, memo_buf, desc_buf;

    int operator()(pugi::xml_node pm) { return placemark(pm); }

    int placemark(pugi::xml_node pm) {
        // Lines and polygons have no point: nothing to take.
        const pugi::xml_node point = descendant_element(pm, "point");
        if (!point) return 0;
        const pugi::xml_node coords = descendant_element(point, "coordinates");
        if (!coords) return str::kMsgFileCorrupt;

        decode(trim_xml_space(element_text(child_element(pm, "name"), scratch, kTextCap)),
               table::kMaxNameChars, name_buf);
        const std::u16string_view name = rules.name(name_buf);
        if (name.empty() || sink.drop_duplicate(name)) return 0;

        table::PoiFields f;
        // "lon,lat[,alt]": the longitude runs to the first comma, the latitude
        // to the next comma or blank.
        const std::string_view c = element_text(coords, scratch, kTextCap);
        const std::size_t comma = c.find(',');
        if (comma == std::string_view::npos) {
            f.lon = coord_from(c, table::kAxisLongitude);
        } else {
            f.lon = coord_from(c.substr(0, comma), table::kAxisLongitude);
            std::string_view rest = c.substr(comma + 1);
            while (!rest.empty() && is_xml_space(rest.front())) rest.remove_prefix(1);
            const std::size_t end = rest.find_first_of(", \t\r\n");
            f.lat = coord_from(rest.substr(0, end), table::kAxisLatitude);
        }

        phone_buf.clear();
        memo_buf.clear();
        if (const pugi::xml_node desc = child_element(pm, "description")) {
            split_description(element_text(desc, scratch, kTextCap, kBreakAsLf | kDecodeCdata),
                              phone_buf, memo_buf);
        }
        sink.add(name, rules.phone(phone_buf), rules.memo(memo_buf), f.lon, f.lat);
        return 0;
    }

    // The first line of a description is the phone, the rest the memo. A
    // description that starts with a line break and has a second one holds the
    // phone on its second line. Without any line break it is all phone.
    void split_description(std::string_view text, std::u16string& phone, std::u16string& memo) {
        std::u16string& d = desc_buf;
        decode(text, kMaxDescriptionChars, d);
        replace_line_break_tags(d);
        const std::size_t lf = d.find(u'\n');
        if (lf == std::u16string::npos) {
            phone = d;
            return;
        }
        if (lf == 0) {
            const std::size_t lf2 = d.find(u'\n', 1);
            if (lf2 != std::u16string::npos) {
                phone = d.substr(1, lf2 - 1);
                memo = d.substr(lf2 + 1);
                return;
            }
        }
        phone = d.substr(0, lf);
        memo = d.substr(lf + 1);
    }
};

// ---------------------------------------------------------------------------
// GPX

struct GpxReader {
    RowSink& sink;
    FieldRules rules;
    std::string scratch;
    std::u16string name_buf, phone_buf, memo_buf;

    int operator()(pugi::xml_node wpt) { return waypoint(wpt); }

    int waypoint(pugi::xml_node wpt) {
        pugi::xml_attribute lat;
        pugi::xml_attribute lon;
        for (pugi::xml_attribute a = wpt.first_attribute(); a; a = a.next_attribute()) {
            if (!lat && local_is(a.name(), "lat")) lat = a;
            if (!lon && local_is(a.name(), "lon")) lon = a;
        }
        if (!lat || !lon) return str::kMsgFileCorrupt;

        pugi::xml_node name_el;
        pugi::xml_node cmt_el;
        pugi::xml_node desc_el;
        for (pugi::xml_node c = wpt.first_child(); c; c = c.next_sibling()) {
            if (c.type() != pugi::node_element) continue;
            if (!name_el && local_is(c.name(), "name")) name_el = c;
            if (!cmt_el && local_is(c.name(), "cmt")) cmt_el = c;
            if (!desc_el && local_is(c.name(), "desc")) desc_el = c;
        }

        decode(trim_xml_space(element_text(name_el, scratch, kTextCap)), table::kMaxNameChars,
               name_buf);
        const std::u16string_view name = rules.name(name_buf);
        if (name.empty() || sink.drop_duplicate(name)) return 0;

        const std::int32_t x = coord_from(trim_xml_space(lon.value()), table::kAxisLongitude);
        const std::int32_t y = coord_from(trim_xml_space(lat.value()), table::kAxisLatitude);
        // The phone rules cut at 18 characters after trimming, so the text is
        // taken whole up to the general cap.
        decode(trim_xml_space(element_text(cmt_el, scratch, kTextCap)), kTextCap, phone_buf);
        decode(trim_xml_space(element_text(desc_el, scratch, kTextCap)), table::kMaxMemoChars,
               memo_buf);
        sink.add(name, rules.phone(phone_buf), rules.memo(memo_buf), x, y);
        return 0;
    }
};

// ---------------------------------------------------------------------------
// Writing

// Output gathered in one buffer and handed to the sink in large pieces.
class Output {
  public:
    explicit Output(ByteSink& sink) : sink_(sink) { buf_.reserve(kChunk + 4096); }
    std::string& buf() { return buf_; }
    // Hands the buffer over once it is large; false after a failed write.
    bool maybe_flush() { return buf_.size() < kChunk || flush(); }
    bool flush() {
        if (!buf_.empty()) {
            ok_ = ok_ && sink_.write(buf_.data(), buf_.size());
            buf_.clear();
        }
        return ok_;
    }

  private:
    static constexpr std::size_t kChunk = 1 << 20;
    ByteSink& sink_;
    std::string buf_;
    bool ok_ = true;
};

// A row template split at its "%s" slots: slots() + 1 literal pieces.
class Template {
  public:
    explicit Template(int id) {
        const std::string& t = strings::text(id);
        std::size_t start = 0;
        for (;;) {
            const std::size_t p = t.find("%s", start);
            if (p == std::string::npos) break;
            pieces_.push_back(std::string_view(t).substr(start, p - start));
            start = p + 2;
        }
        pieces_.push_back(std::string_view(t).substr(start));
    }
    // The literal before slot i (i == slots(): after the last slot). A
    // template with fewer slots than expected gives empty pieces.
    std::string_view piece(std::size_t i) const {
        return i < pieces_.size() ? pieces_[i] : std::string_view();
    }

  private:
    std::vector<std::string_view> pieces_;
};

// Appends text as UTF-8 with the markup characters escaped; at most
// max_units units (a surrogate pair is never split). Control characters that
// XML cannot carry are dropped.
void append_escaped(std::string& out, std::u16string_view t, std::size_t max_units) {
    if (t.size() > max_units) {
        std::size_t n = max_units;
        if (n > 0 && t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
        t = t.substr(0, n);
    }
    // No unit takes more than six bytes ("&quot;"; a surrogate pair takes
    // four). Fields are short: they are built on the stack and appended, so
    // the output needs no zero-filled room first.
    char stack[6 * 256 + 8];
    std::string heap;
    char* const begin = t.size() <= 256 ? stack : (heap.resize(6 * t.size() + 8), heap.data());
    char* p = begin;
    for (std::size_t i = 0; i < t.size(); ++i) {
        const std::size_t run = copy_ascii_run(t.data() + i, t.size() - i, p, true);
        p += run;
        i += run;
        if (i == t.size()) break;
        char32_t cp = t[i];
        if (cp < 0x80) {
            switch (cp) {
                case '&':
                    std::memcpy(p, "&amp;", 5);
                    p += 5;
                    break;
                case '<':
                    std::memcpy(p, "&lt;", 4);
                    p += 4;
                    break;
                case '>':
                    std::memcpy(p, "&gt;", 4);
                    p += 4;
                    break;
                case '"':
                    std::memcpy(p, "&quot;", 6);
                    p += 6;
                    break;
                default:
                    if (cp >= 0x20 || cp == '\t' || cp == '\n' || cp == '\r') {
                        *p++ = static_cast<char>(cp);
                    }
            }
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
            t[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            ++i;
            *p++ = static_cast<char>(0xF0 | (cp >> 18));
            *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<char>(0x80 | (cp & 0x3F));
            continue;
        }
        if (cp >= 0xD800 && cp <= 0xDFFF) cp = 0xFFFD;  // a lone surrogate
        p += put_utf8(p, cp);
    }
    out.append(begin, static_cast<std::size_t>(p - begin));
}

// "%.5f" of a grid value in degrees, written straight into the buffer.
void append_degrees(std::string& out, std::int32_t units) {
    char buf[16];
    char* end = buf + sizeof buf;
    char* p = end;
    std::uint32_t mag = static_cast<std::uint32_t>(units);
    if (units < 0) mag = 0u - mag;
    std::uint32_t frac = mag % 100000u;
    for (int i = 0; i < 5; ++i) {
        *--p = static_cast<char>('0' + frac % 10);
        frac /= 10;
    }
    *--p = '.';
    std::uint32_t whole = mag / 100000u;
    do {
        *--p = static_cast<char>('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (units < 0) *--p = '-';
    out.append(p, end);
}

bool writable(const table::PoiFields& f) {
    return f.lon != table::kNoCoord && f.lat != table::kNoCoord;
}

void report(WriteContext& ctx, std::uint64_t done, std::uint64_t total) {
    if (ctx.progress) ctx.progress(done, total);
}

}  // namespace

int read_kml(std::string_view image, ReadContext& ctx, RowSink& sink) {
    const FieldRules rules(ctx);
    return for_each_element(image, "placemark", ctx.two_threads_from, sink, [&rules](RowSink& to) {
        return KmlReader{to, rules, {}, {}, {}, {}, {}};
    });
}

int read_gpx(std::string_view image, ReadContext& ctx, RowSink& sink) {
    const FieldRules rules(ctx);
    return for_each_element(image, "wpt", ctx.two_threads_from, sink, [&rules](RowSink& to) {
        return GpxReader{to, rules, {}, {}, {}, {}};
    });
}

int write_kml(const RowList& rows, WriteContext& ctx, ByteSink& sink) {
    Output out(sink);
    std::string& b = out.buf();
    if (ctx.write_head) b.append(strings::text(str::kKmlHeader));
    const Template row(str::kKmlPlacemark);
    const std::string& open = strings::text(str::kKmlTagDescription);
    const std::string& close = strings::text(str::kKmlTagDescriptionEnd);
    const std::uint64_t total = rows.size();
    std::uint64_t done = 0;
    for (const table::PoiFields* f : rows) {
        ++done;
        if (!writable(*f)) {
            ++ctx.left_out;
            report(ctx, done, total);
            continue;
        }
        const std::u16string_view phone = f->text.phone();
        const std::u16string_view memo = f->text.memo();
        const bool described = !phone.empty() || !memo.empty();
        b.append(row.piece(0));
        append_escaped(b, f->text.name(), table::kMaxNameChars);
        b.append(row.piece(1));
        if (described) b.append(open);
        b.append(row.piece(2));
        append_escaped(b, phone, table::kMaxPhoneChars);
        b.append(row.piece(3));
        if (!memo.empty()) b += '\n';
        b.append(row.piece(4));
        append_escaped(b, memo, table::kMaxMemoChars);
        b.append(row.piece(5));
        if (described) b.append(close);
        b.append(row.piece(6));
        append_degrees(b, f->lon);
        b.append(row.piece(7));
        append_degrees(b, f->lat);
        b.append(row.piece(8));
        if (!out.maybe_flush()) return str::kMsgDiskError;
        report(ctx, done, total);
    }
    if (ctx.write_tail) b.append(strings::text(str::kKmlTrailer));
    return out.flush() ? 0 : str::kMsgDiskError;
}

int write_gpx(const RowList& rows, WriteContext& ctx, ByteSink& sink) {
    Output out(sink);
    std::string& b = out.buf();
    if (ctx.write_head) b.append(strings::text(str::kGpxHeader));
    const Template wpt(str::kGpxWpt);
    const Template name(str::kGpxName);
    const Template cmt(str::kGpxCmt);
    const Template desc(str::kGpxDesc);
    const std::string& end = strings::text(str::kGpxWptEnd);
    const std::uint64_t total = rows.size();
    std::uint64_t done = 0;
    for (const table::PoiFields* f : rows) {
        ++done;
        if (!writable(*f)) {
            ++ctx.left_out;
            report(ctx, done, total);
            continue;
        }
        b.append(wpt.piece(0));
        append_degrees(b, f->lat);
        b.append(wpt.piece(1));
        append_degrees(b, f->lon);
        b.append(wpt.piece(2));
        b.append(name.piece(0));
        append_escaped(b, f->text.name(), table::kMaxNameChars);
        b.append(name.piece(1));
        if (!f->text.phone().empty()) {
            b.append(cmt.piece(0));
            append_escaped(b, f->text.phone(), table::kMaxPhoneChars);
            b.append(cmt.piece(1));
        }
        if (!f->text.memo().empty()) {
            b.append(desc.piece(0));
            append_escaped(b, f->text.memo(), table::kMaxMemoChars);
            b.append(desc.piece(1));
        }
        b.append(end);
        if (!out.maybe_flush()) return str::kMsgDiskError;
        report(ctx, done, total);
    }
    if (ctx.write_tail) b.append(strings::text(str::kGpxTrailer));
    return out.flush() ? 0 : str::kMsgDiskError;
}

}  // namespace orv::formats
