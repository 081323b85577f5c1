// The text of KML and GPX markup: the image in UTF-8, HTML entity names, the
// character data of parsed elements, element names matched on their local
// part, and the escaping of field texts for output.
#pragma once

#include <cstddef>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "base/ascii.h"

namespace orv::formats::xml {

inline bool is_xml_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

inline std::string_view trim_xml_space(std::string_view s) {
    while (!s.empty() && is_xml_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_xml_space(s.back())) s.remove_suffix(1);
    return s;
}

// Whether an element's name, without any namespace prefix, is `want`
// (compared without regard to ASCII case; `want` is lower case).
inline bool local_is(std::string_view name, std::string_view want) {
    if (name == want) return true;  // the usual spelling
    const std::size_t colon = name.rfind(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    if (name.size() != want.size()) return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        if (base::ascii_lower(name[i]) != want[i]) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// The image as markup.

// The image in UTF-8: UTF-16 files (told by their byte-order mark or their
// first character) and files declared in Latin-1 or a Windows code page are
// converted; anything else is taken as UTF-8. Empty `out` means "as it is".
void to_utf8(std::string_view image, std::string& out);

// Copies `in` to `out` (which holds in.size() bytes) with the HTML entity
// names XML does not declare replaced by their characters ("&nbsp;" by a
// plain space); unknown names stay. Returns the bytes written, never more
// than in.size(). Entity names hold no markup characters, so the structure
// of the markup stays as it is.
std::size_t replace_html_entities(std::string_view in, char* out);

// Decodes the XML entities and numeric references of raw markup text (the
// HTML inside a CDATA section of a KML description).
void append_unescaped(std::string& out, std::string_view s);

// ---------------------------------------------------------------------------
// Parsed elements.

bool is_element(pugi::xml_node n, std::string_view want);
// The first child element named `want`; none when there is none.
pugi::xml_node child_element(pugi::xml_node parent, std::string_view want);
// The next node in document order after n, staying inside `root`.
pugi::xml_node next_in_order(pugi::xml_node n, pugi::xml_node root);
// The first element named `want` below `root`, in document order.
pugi::xml_node descendant_element(pugi::xml_node root, std::string_view want);

enum TextFlags : unsigned {
    kPlain = 0,
    kBreakAsLf = 1,    // a <br> element inside the text is a line break
    kDecodeCdata = 2,  // CDATA holds markup whose entities are decoded
};

// The character data of an element and its descendants in document order,
// at most about `cap` bytes. A single text child is returned as a view into
// the parse buffer; otherwise the pieces are gathered in `scratch`.
std::string_view element_text(pugi::xml_node e, std::string& scratch, std::size_t cap,
                              unsigned flags = kPlain);

// UTF-8 to at most max_units UTF-16 units, into `out` (whose storage is
// reused from row to row).
void decode(std::string_view utf8, std::size_t max_units, std::u16string& out);

// ---------------------------------------------------------------------------
// Output.

// Appends text as UTF-8 with the markup characters escaped; at most
// max_units units (a surrogate pair is never split). Control characters that
// XML cannot carry are dropped.
void append_escaped(std::string& out, std::u16string_view t, std::size_t max_units);

}  // namespace orv::formats::xml
