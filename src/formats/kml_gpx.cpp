#include "formats/kml_gpx.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <concepts>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <system_error>
#include <thread>
#include <vector>


#include "base/ascii.h"
#include "base/string_ids.h"
#include "base/text_scan.h"
#include "base/strings.h"
#include "base/text_codec.h"
#include "table/coord_text.h"
#include "table/field_cleaner.h"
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
        while (k < n && k - i - 1 <= kMaxEntityName && base::is_ascii_alnum(in[k])) ++k;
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
inline bool local_is(std::string_view name, std::string_view want) {
    if (name == want) return true;  // the usual spelling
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
        out = base::utf16_to_utf8(base::utf16le_to_utf16(le));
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
        out = base::utf16_to_utf8(wide);
        return;
    }
    for (const char* prefix : {"windows-", "cp"}) {
        const std::string_view p(prefix);
        if (enc.size() == p.size() + 4 && enc.starts_with(p) &&
            enc.compare(p.size(), 3, "125") == 0 && enc.back() >= '0' && enc.back() <= '8') {
            out = base::utf16_to_utf8(base::decode_code_page(image, 1250 + (enc.back() - '0')));
            return;
        }
    }
}

// Finds, one after another, the complete elements of one name in a markup
// image, checking on the way that start and end tags match, that comments,
// CDATA sections, declarations and attribute values are closed and that
// there is an element at all. Everything else about the markup is left to the
// XML parser, which reads each element found.
//
// A second thread may scan the latter part of a text: it starts at a start
// tag taken to lie directly inside the root element, whose name it cannot
// know; the end tag that closes the root is remembered instead, for the
// first thread to compare once it gets there (split_at).
class ElementScanner {
  public:
    enum class Step {
        kElement,  // a complete element: [begin(), end())
        kOffer,    // an element starts at begin(): consumed() or next() again
        kSplit,    // the start tag at the split point, directly inside the root
        kEnd,
        kFault,
    };

    ElementScanner(std::string_view text, std::string_view want) : s_(text), want_(want) {}

    // Scan from `from`, directly inside a root element of unknown name.
    void start_inside_root(std::size_t from) {
        i_ = from;
        seen_root_ = true;
        open_.push_back(std::string_view());  // the unknown root
    }
    // Stop with kSplit at the tag at `at` when it is met directly inside
    // the root; a scan that passes it otherwise goes on as usual.
    void split_at(std::size_t at) { split_ = at; }
    // Report every element named `want` with kOffer before reading it.
    void offer_starts(bool on) { offer_ = on; }
    // After kOffer: the element was read elsewhere and ends at `end`.
    void consumed(std::size_t end) {
        i_ = end;
        offered_ = false;
        seen_root_ = true;
    }
    // Names the root a scan that started inside it (start_inside_root)
    // takes to be open: its end tag must then carry that name.
    void root_is(std::string_view name) {
        if (!open_.empty() && open_[0].data() == nullptr) open_[0] = name;
    }
    // The root's name while only the root is open.
    std::string_view open_root() const { return open_.size() == 1 ? open_[0] : std::string_view(); }
    // The end tag that closed the unknown root, if one did.
    const std::optional<std::string_view>& closed_root() const { return closed_root_; }

    Step next() {
        for (;;) {
            const void* hit = std::memchr(s_.data() + i_, '<', s_.size() - i_);
            if (hit == nullptr) return (open_.empty() && seen_root_) ? Step::kEnd : Step::kFault;
            const std::size_t lt =
                static_cast<std::size_t>(static_cast<const char*>(hit) - s_.data());
            if (lt >= split_) {
                const bool here = lt == split_ && open_.size() == 1 && !inside_;
                split_ = std::string_view::npos;
                if (here) {
                    i_ = lt;
                    return Step::kSplit;
                }
            }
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
                if (k >= s_.size() || s_[k] != '>' || open_.empty()) return Step::kFault;
                if (open_.back().data() == nullptr) {
                    closed_root_ = name;
                } else if (open_.back() != name) {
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
                if (name.empty()) return Step::kFault;
                const bool wanted = !inside_ && local_is(name, want_);
                if (wanted && offer_ && !offered_) {
                    offered_ = true;
                    i_ = lt;
                    begin_ = lt;
                    return Step::kOffer;
                }
                offered_ = false;
                bool empty_element = false;
                if (!skip_tag(k, empty_element)) return Step::kFault;
                seen_root_ = true;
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
    // Names of the open elements; an empty view with no data is the
    // unknown root of a scan started inside it.
    std::vector<std::string_view> open_;
    std::optional<std::string_view> closed_root_;
    std::size_t split_ = std::string_view::npos;
    bool offer_ = false;
    bool offered_ = false;  // the element at i_ was offered and declined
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

    // Returned by parse when the run is not well-formed.
    static constexpr int kNotWellFormed = -3;

    // Parses the run and calls read(element) for each element in it;
    // returns read's first non-zero result, or kNotWellFormed (before any
    // element is read).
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
        if (!r) return kNotWellFormed;
        for (pugi::xml_node e = doc.first_child(); e; e = e.next_sibling()) {
            if (e.type() != pugi::node_element) continue;
            if (int rc = read(e)) return rc;
        }
        return 0;
    }
};

// Reader results besides 0 and message ids, inside for_each_element.
constexpr int kStopped = -1;     // a stop was asked for
constexpr int kSplitHere = -2;   // the first thread reached the split point

// Whether a reader can take elements of the most common shape straight
// from the markup: a static read_plain(text, at, Plain&) that tells
// whether the element at `at` has that shape, and plain(const Plain&).
template <class Reader>
concept ReadsPlainShapes = requires(Reader r, const typename Reader::Plain& p) {
    { Reader::read_plain(std::string_view(), std::size_t{}, std::declval<typename Reader::Plain&>()) }
        -> std::same_as<bool>;
    { r.plain(p) } -> std::same_as<int>;
};

// One thread's reading: its scan of the text, its XML parser for runs of
// elements of any other shape, and its reader.
template <class Reader>
class Lane {
  public:
    Lane(std::string_view text, std::string_view want, Reader reader, bool shortcuts)
        : scan(text, want), text_(text), reader_(std::move(reader)) {
        if constexpr (ReadsPlainShapes<Reader>) scan.offer_starts(shortcuts);
    }

    // Reads every element from the scan's place to the end, a fault, a
    // reader's non-zero answer, the split point (kSplitHere) or a stop.
    // report(position) is called every so often and returns false to stop.
    // Elements the XML parser reads are taken a run of neighbours
    // (separated by nothing but white space) at a time, so memory holds a
    // few kilobytes of the text and their tree at once.
    template <class Report>
    int run(Report&& report) {
        for (;;) {
            switch (scan.next()) {
                case ElementScanner::Step::kOffer:
                    if constexpr (ReadsPlainShapes<Reader>) {
                        typename Reader::Plain p;
                        if (Reader::read_plain(text_, scan.begin(), p)) {
                            if (int rc = flush(report)) return rc;
                            scan.consumed(p.end);
                            if (int rc = reader_.plain(p)) return rc;
                            if (p.end - reported_ >= kReportEvery) {
                                reported_ = p.end;
                                if (!report(p.end)) return kStopped;
                            }
                        }
                    }
                    break;
                case ElementScanner::Step::kElement: {
                    const bool joins = run_begin_ != run_end_ &&
                                       scan.end() - run_begin_ <= kRun &&
                                       only_space(run_end_, scan.begin());
                    if (!joins) {
                        if (int rc = flush(report)) return rc;
                        run_begin_ = scan.begin();
                        elements_.clear();
                    }
                    run_end_ = scan.end();
                    elements_.push_back(scan.begin());
                    break;
                }
                case ElementScanner::Step::kSplit:
                    if (int rc = flush(report)) return rc;
                    return kSplitHere;
                case ElementScanner::Step::kEnd:
                    return flush(report);
                case ElementScanner::Step::kFault:
                    if (int rc = flush(report)) return rc;
                    return str::kMsgFileCorrupt;
            }
        }
    }

    ElementScanner scan;

  private:
    static constexpr std::size_t kRun = 64 * 1024;
    static constexpr std::size_t kReportEvery = 64 * 1024;

    bool only_space(std::size_t from, std::size_t to) const {
        for (std::size_t k = from; k < to; ++k) {
            if (!is_xml_space(text_[k])) return false;
        }
        return true;
    }
    // Parses and reads the run of elements waiting, if any. When the run
    // is not well-formed, its elements are parsed one by one, so that those
    // before the damaged one are read.
    template <class Report>
    int flush(Report& report) {
        if (run_begin_ == run_end_) return 0;
        const std::size_t begin = run_begin_, end = run_end_;
        run_begin_ = run_end_ = 0;
        auto read = [this](pugi::xml_node e) { return reader_(e); };
        int rc = parser_.parse(text_.substr(begin, end - begin), read);
        if (rc == RunParser::kNotWellFormed && elements_.size() > 1) {
            rc = 0;
            for (std::size_t i = 0; i < elements_.size() && rc == 0; ++i) {
                // An element ends where the white space before the next begins.
                std::size_t to = i + 1 < elements_.size() ? elements_[i + 1] : end;
                while (to > elements_[i] && is_xml_space(text_[to - 1])) --to;
                rc = parser_.parse(text_.substr(elements_[i], to - elements_[i]), read);
            }
        }
        if (rc == RunParser::kNotWellFormed) return str::kMsgFileCorrupt;
        if (rc != 0) return rc;
        reported_ = end;
        return report(end) ? 0 : kStopped;
    }

    std::string_view text_;
    Reader reader_;
    RunParser parser_;
    std::size_t run_begin_ = 0;
    std::size_t run_end_ = 0;  // run_begin_ == run_end_: no elements waiting
    std::vector<std::size_t> elements_;  // where the run's elements start
    std::size_t reported_ = 0;
};

// Where a part read by itself can start: the first start tag of an element
// named `want` from `from` on (npos when there is none).
std::size_t element_start_from(std::string_view text, std::string_view want, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const void* hit = std::memchr(text.data() + i, '<', text.size() - i);
        if (hit == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        std::size_t k = i + 1;
        while (k < text.size() && text[k] != '>' && text[k] != '/' && !is_xml_space(text[k])) ++k;
        const std::string_view name = text.substr(i + 1, k - i - 1);
        if (!name.empty() && name[0] != '!' && name[0] != '?' && local_is(name, want)) return i;
    }
    return std::string_view::npos;
}

// At most this many parts of a text are read apart.
constexpr std::size_t kMaxParts = 64;

// Calls the reader make(sink) gives for every element named `want` in
// document order. A text of ctx.two_threads_from bytes or more is cut into
// parts of about ctx.part_bytes at element starts, which this thread and a
// helper read, each taking the next part not yet taken. The first part is
// read from the start of the text; every other one from its element start,
// taken to lie directly inside the root, into a helper sink of its own. A
// part's start is confirmed when the reading of the part before it meets
// that element start directly inside the root; a reading that passes it
// otherwise reads on to the end by itself, and the parts after it are not
// used. The rows of confirmed parts are passed on in order; a part whose
// scan meets the root's end tag must see the name the first part opened the
// root with, and if it does not, the part before it reads on instead,
// knowing the name. Either way the sink sees what a reading on one thread
// gives.
// Returns the readers' first non-zero result, 14224 for damaged markup (the
// elements before the fault have been passed on), else 0.
template <class Make>
int for_each_element(std::string_view image, std::string_view want, const ReadContext& ctx,
                     RowSink& sink, Make make) {
    std::string converted;
    to_utf8(image, converted);
    const std::string_view text = converted.empty() ? image : std::string_view(converted);
    using Reader = decltype(make(sink));
    const auto finish = [](int rc) { return rc == kStopped ? 0 : rc; };
    const auto report = [&](std::size_t at) {
        sink.progress(at, text.size());
        return !sink.stop_requested();
    };
    Lane<Reader> first(text, want, make(sink), ctx.markup_shortcuts);
    // Where the parts after the first start.
    std::vector<std::size_t> starts;
    if (text.size() >= ctx.two_threads_from && std::thread::hardware_concurrency() >= 2) {
        const std::size_t parts = std::clamp<std::size_t>(
            text.size() / std::max<std::size_t>(ctx.part_bytes, 1), 2, kMaxParts);
        for (std::size_t k = 1; k < parts; ++k) {
            std::size_t from = text.size() / parts * k;
            if (!starts.empty()) from = std::max(from, starts.back() + 1);
            const std::size_t at = element_start_from(text, want, from);
            if (at == std::string_view::npos) break;
            starts.push_back(at);
        }
    }
    if (starts.empty()) return finish(first.run(report));

    // Parts 1..m. What each works on lies apart from other threads' data
    // (two threads writing memory that shares cache lines slow each other).
    struct alignas(128) Part {
        std::unique_ptr<HelperSink> keep;  // its rows until they are passed on
        Lane<Reader> lane;
        std::atomic<std::size_t> at;   // how far it is read
        std::atomic<bool> done{false};
        int rc = 0;                    // once done
        // Once done at the next part's start: the name of the element then
        // open (no name while that is still the root it took to be open).
        std::string_view open_at_end;
        Part(RowSink& sink, std::string_view text, std::string_view want, Make& make,
             bool shortcuts, std::size_t from)
            : keep(sink.helper_sink()), lane(text, want, make(*keep), shortcuts), at(from) {}
    };
    const std::size_t m = starts.size();
    std::vector<std::unique_ptr<Part>> parts;
    for (std::size_t i = 1; i <= m; ++i) {
        const std::size_t from = starts[i - 1];
        const std::size_t to = i < m ? starts[i] : text.size();
        parts.push_back(std::make_unique<Part>(sink, text, want, make, ctx.markup_shortcuts, from));
        Part& p = *parts.back();
        p.lane.scan.start_inside_root(from);
        if (i < m) p.lane.scan.split_at(to);
    }
    auto part = [&](std::size_t i) -> Part& { return *parts[i - 1]; };
    auto end_of = [&](std::size_t i) { return i < m ? starts[i] : text.size(); };

    std::atomic<std::size_t> next{1};                // the next part not yet taken
    std::atomic<std::size_t> last_needed{m};         // parts after it are not used
    std::atomic<bool> stop{false};                   // a stop was asked for
    std::mutex mutex;
    std::condition_variable cv;
    std::size_t finished = 0;  // parts done, under mutex
    const bool gives_back = converted.empty() && ctx.done_with;
    // How far the text is read without a gap (progress, and the pages
    // before it can be given back).
    auto read_up_to = [&]() {
        for (std::size_t i = 1; i <= m; ++i) {
            if (!part(i).done.load(std::memory_order_acquire))
                return part(i).at.load(std::memory_order_relaxed);
        }
        return text.size();
    };
    // Reads part i; on this thread, progress is reported and Esc heard.
    auto read_part = [&](std::size_t i, bool here) {
        Part& p = part(i);
        // Room for the rows the part is likely to hold (taken only now, so
        // that parts waiting to be read or already passed on hold none).
        p.keep->expect_rows(std::min<std::size_t>((end_of(i) - starts[i - 1]) / 64,
                                                  std::size_t{1} << 24));
        std::size_t given_back = starts[i - 1];
        const int rc = p.lane.run([&](std::size_t pos) {
            p.at.store(pos, std::memory_order_relaxed);
            if (gives_back && pos - given_back >= (std::size_t{4} << 20)) {
                ctx.done_with(given_back, pos);
                given_back = pos;
            }
            if (here && !report(read_up_to())) stop = true;
            return !stop.load(std::memory_order_relaxed) &&
                   i <= last_needed.load(std::memory_order_relaxed);
        });
        if (gives_back && rc == kSplitHere) ctx.done_with(given_back, end_of(i));
        if (rc == kSplitHere) p.open_at_end = p.lane.scan.open_root();
        if (rc != kSplitHere) {
            // Read on past its end, or stopped: later parts are not used.
            std::size_t need = last_needed.load();
            while (i < need && !last_needed.compare_exchange_weak(need, i)) {
            }
        }
        p.rc = rc;
        p.done.store(true, std::memory_order_release);
        std::lock_guard lock(mutex);
        ++finished;
        cv.notify_all();
    };
    // opened[i]: the name of the element that part i took to be open at
    // its start, known once the part before it is read to that start (the
    // root, or a later top-level element when the root closed before).
    std::vector<std::string_view> opened(m + 2);
    // Whether part i, if its scan met the end tag of the element it took to
    // be open (whose name it does not know), met that element's name.
    auto closes_as_opened = [&](std::size_t i) {
        const std::optional<std::string_view>& closed = part(i).lane.scan.closed_root();
        return !closed || *closed == opened[i];
    };
    // On this thread, once the first part is read: passes on the rows of
    // the parts read whole, in order, as far as they follow one another
    // (so that they need not all wait for the end).
    int rc0 = kStopped;
    std::size_t passed = 0;  // parts whose rows were passed on
    auto pass_on = [&]() {
        if (rc0 != kSplitHere) return;
        while (passed < m) {
            const std::size_t i = passed + 1;
            Part& p = part(i);
            if (!p.done.load(std::memory_order_acquire) || p.rc != kSplitHere ||
                !closes_as_opened(i)) {
                break;
            }
            p.keep->pass_on();
            opened[i + 1] = p.open_at_end.data() != nullptr ? p.open_at_end : opened[i];
            ++passed;
        }
    };
    // Takes parts until none is left; parts no longer needed count as done.
    auto take_parts = [&](bool here) {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i > m) return;
            if (i > last_needed.load() || stop.load()) {
                part(i).rc = kStopped;
                part(i).done.store(true, std::memory_order_release);
                std::lock_guard lock(mutex);
                ++finished;
                cv.notify_all();
                continue;
            }
            read_part(i, here);
            if (here) pass_on();
        }
    };
    std::thread helper;
    try {
        helper = std::thread([&] { take_parts(false); });
    } catch (const std::system_error&) {
        return finish(first.run(report));  // no thread to be had
    }
    first.scan.split_at(starts[0]);
    rc0 = first.run(report);
    if (rc0 != kSplitHere) last_needed = 0;
    opened[1] = first.scan.open_root();
    take_parts(true);
    {
        // Waiting for the helper, rows are passed on, progress goes on and
        // Esc is heard.
        std::unique_lock lock(mutex);
        while (finished < m) {
            cv.wait_for(lock, std::chrono::milliseconds(20));
            if (finished == m || rc0 != kSplitHere) continue;
            lock.unlock();
            pass_on();
            if (!report(read_up_to())) stop = true;
            lock.lock();
        }
    }
    helper.join();
    if (rc0 != kSplitHere) return finish(rc0);  // read on by itself
    pass_on();

    // Every part up to the first that did not end at the next one's start
    // was read whole and confirmed the next; that part read on to the end
    // of the text (or met a fault, or was stopped), or it closed the root by
    // another name than it was opened with.
    const std::size_t last = passed + 1;  // passed < m: the last part has no split point
    Part& p = part(last);
    if (p.rc != kStopped && !closes_as_opened(last)) {
        // The element closes by another name: the part's rows are not what
        // the part before it reads from here. That one reads on, knowing the
        // name of the element it took to be open.
        Lane<Reader>& before = last == 1 ? first : part(last - 1).lane;
        if (last > 1) before.scan.root_is(opened[last - 1]);
        const int rc = before.run(report);
        if (last > 1) part(last - 1).keep->pass_on();
        return finish(rc);
    }
    p.keep->pass_on();
    if (p.rc == 0) report(text.size());
    return finish(p.rc);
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
    base::assign_utf8(out, utf8.substr(0, std::min(utf8.size(), 3 * max_units + 3)));
    if (out.size() > max_units) out.resize(max_units);
}

constexpr std::size_t kMaxDescriptionChars = 274;
// Enough for every field, so that huge texts are not copied whole.
constexpr std::size_t kTextCap = 3 * kMaxDescriptionChars + 16;

// ---------------------------------------------------------------------------
// Field values.
//
// The cleaning rules of the list being read into.
table::FieldCleaner field_cleaner(const ReadContext& ctx) {
    if (ctx.state == nullptr) return {};
    return table::FieldCleaner(ctx.state->kind, !ctx.state->coded_records);
}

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
    table::FieldCleaner rules;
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
        const std::u16string_view name = rules.name(name_buf, name_buf);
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
        sink.add(name, rules.phone(phone_buf, phone_buf), rules.memo(memo_buf, memo_buf), f.lon, f.lat);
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

// Byte classes for reading plain markup: the characters of names.
struct MarkupClasses {
    std::array<bool, 256> name{};  // ASCII name characters
    MarkupClasses() {
        for (int c = 0; c < 256; ++c) {
            name[c] = base::is_ascii_alnum(static_cast<char>(c)) || c == '_' || c == '-' || c == '.' || c == ':';
        }
    }
};
const MarkupClasses kMarkup;

using base::scan::plain_run_end;

struct GpxReader {
    RowSink& sink;
    table::FieldCleaner rules;
    std::string name_scratch, cmt_scratch, desc_scratch;
    std::u16string name_buf, phone_buf, memo_buf;

    // A waypoint in its most common shape, read straight from the markup:
    // a start tag of plain attributes (no references, no control
    // characters) and child elements without attributes that hold plain
    // text only (no markup, references, CDATA or carriage returns), apart
    // by white space. The views are what the XML parser would give.
    struct Plain {
        std::optional<std::string_view> lat, lon;  // the first such attributes
        std::string_view name, cmt, desc;          // texts of the first such children
        std::size_t end = 0;                       // just past the element
    };

    // Whether the element starting at `at` has the plain shape; fills p.
    static bool read_plain(std::string_view s, std::size_t at, Plain& p) {
        const std::size_t n = s.size();
        auto name_end = [&](std::size_t k) {
            while (k < n && kMarkup.name[static_cast<unsigned char>(s[k])]) ++k;
            return k;
        };
        std::size_t k = name_end(at + 1);
        const std::string_view tag = s.substr(at + 1, k - at - 1);
        if (tag.empty() || k >= n) return false;
        // Attributes: blank, name, '=', a quoted value.
        for (;;) {
            const std::size_t blank = k;
            while (k < n && is_xml_space(s[k])) ++k;
            if (k >= n) return false;
            if (s[k] == '>') {
                ++k;
                break;
            }
            if (s[k] == '/') {
                if (k + 1 >= n || s[k + 1] != '>') return false;
                p.end = k + 2;
                return true;
            }
            if (k == blank) return false;
            const std::size_t a = k;
            k = name_end(k);
            if (k == a || k + 1 >= n || s[k] != '=' || (s[k + 1] != '"' && s[k + 1] != '\'')) {
                return false;
            }
            const std::string_view attr = s.substr(a, k - a);
            const char quote = s[k + 1];
            const std::size_t v = k + 2;
            k = v;
            k = plain_run_end(s, k, quote, false);
            if (k == std::string_view::npos) return false;
            const std::string_view value = s.substr(v, k - v);
            ++k;
            if (!p.lat && local_is(attr, "lat")) p.lat = value;
            if (!p.lon && local_is(attr, "lon")) p.lon = value;
        }
        // Whether `name` stands at k.
        auto at_name = [&](std::size_t k, std::string_view name) {
            if (k + name.size() > n) return false;
            for (std::size_t i = 0; i < name.size(); ++i) {
                if (s[k + i] != name[i]) return false;
            }
            return true;
        };
        // Children, up to the end tag.
        bool have_name = false, have_cmt = false, have_desc = false;
        for (;;) {
            while (k < n && is_xml_space(s[k])) ++k;
            if (k + 1 >= n || s[k] != '<') return false;
            if (s[k + 1] == '/') {
                const std::size_t e = k + 2;
                if (!at_name(e, tag)) return false;
                k = e + tag.size();
                while (k < n && is_xml_space(s[k])) ++k;
                if (k >= n || s[k] != '>') return false;
                p.end = k + 1;
                return true;
            }
            const std::size_t c = k + 1;
            k = name_end(c);
            const std::string_view child = s.substr(c, k - c);
            if (child.empty()) return false;
            while (k < n && is_xml_space(s[k])) ++k;
            if (k >= n) return false;
            std::string_view value;
            if (s[k] == '/') {
                if (k + 1 >= n || s[k + 1] != '>') return false;
                k += 2;
            } else {
                if (s[k] != '>') return false;
                const std::size_t t = ++k;
                k = plain_run_end(s, k, '<', true);
                if (k == std::string_view::npos) return false;
                value = s.substr(t, k - t);
                if (k + 1 >= n || s[k + 1] != '/' || !at_name(k + 2, child)) {
                    return false;
                }
                k += 2 + child.size();
                while (k < n && is_xml_space(s[k])) ++k;
                if (k >= n || s[k] != '>') return false;
                ++k;
            }
            if (!have_name && local_is(child, "name")) {
                have_name = true;
                p.name = value;
            } else if (!have_cmt && local_is(child, "cmt")) {
                have_cmt = true;
                p.cmt = value;
            } else if (!have_desc && local_is(child, "desc")) {
                have_desc = true;
                p.desc = value;
            }
        }
    }

    int operator()(pugi::xml_node wpt) { return waypoint(wpt); }

    int plain(const Plain& p) { return take(p.lat, p.lon, p.name, p.cmt, p.desc); }

    int waypoint(pugi::xml_node wpt) {
        std::optional<std::string_view> lat, lon;
        for (pugi::xml_attribute a = wpt.first_attribute(); a; a = a.next_attribute()) {
            if (!lat && local_is(a.name(), "lat")) lat = a.value();
            if (!lon && local_is(a.name(), "lon")) lon = a.value();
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
        return take(lat, lon, element_text(name_el, name_scratch, kTextCap),
                    element_text(cmt_el, cmt_scratch, kTextCap),
                    element_text(desc_el, desc_scratch, kTextCap));
    }

    // A waypoint from its attribute values and the texts of its children.
    int take(std::optional<std::string_view> lat, std::optional<std::string_view> lon,
             std::string_view name_text, std::string_view cmt, std::string_view desc) {
        if (!lat || !lon) return str::kMsgFileCorrupt;
        decode(trim_xml_space(name_text), table::kMaxNameChars, name_buf);
        const std::u16string_view name = rules.name(name_buf, name_buf);
        if (name.empty() || sink.drop_duplicate(name)) return 0;

        const std::int32_t x = coord_from(trim_xml_space(*lon), table::kAxisLongitude);
        const std::int32_t y = coord_from(trim_xml_space(*lat), table::kAxisLatitude);
        // The phone rules cut at 18 characters after trimming, so the text is
        // taken whole up to the general cap.
        decode(trim_xml_space(cmt.substr(0, kTextCap)), kTextCap, phone_buf);
        decode(trim_xml_space(desc.substr(0, kTextCap)), table::kMaxMemoChars, memo_buf);
        sink.add(name, rules.phone(phone_buf, phone_buf), rules.memo(memo_buf, memo_buf), x, y);
        return 0;
    }
};

// ---------------------------------------------------------------------------
// Writing

// Output gathered in one buffer and handed to the sink in large pieces.
class Output {
  public:
    explicit Output(base::ByteSink& sink) : sink_(sink) { buf_.reserve(kChunk + 4096); }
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
    base::ByteSink& sink_;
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
        const std::size_t run = base::scan::copy_ascii_run(t.data() + i, t.size() - i, p, true);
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
    const table::FieldCleaner rules = field_cleaner(ctx);
    return for_each_element(image, "placemark", ctx, sink, [&rules](RowSink& to) {
        return KmlReader{to, rules, {}, {}, {}, {}, {}};
    });
}

int read_gpx(std::string_view image, ReadContext& ctx, RowSink& sink) {
    const table::FieldCleaner rules = field_cleaner(ctx);
    return for_each_element(image, "wpt", ctx, sink, [&rules](RowSink& to) {
        return GpxReader{to, rules, {}, {}, {}, {}, {}, {}};
    });
}

int write_kml(const RowList& rows, WriteContext& ctx, base::ByteSink& sink) {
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

int write_gpx(const RowList& rows, WriteContext& ctx, base::ByteSink& sink) {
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
