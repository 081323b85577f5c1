// The markup scan under the KML and GPX readers: it finds the elements of one
// name in a text, checking the structure around them, and leaves each
// element to the XML parser (or to a reader's shortcut for plain shapes).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::formats::xml {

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

    Step next();
    std::size_t begin() const { return begin_; }
    std::size_t end() const { return end_; }

  private:
    // The tags at `lt`; no step when the scan goes on after them.
    std::optional<Step> end_tag(std::size_t lt);
    std::optional<Step> start_tag(std::size_t lt);
    bool skip_past(std::size_t from, std::string_view terminator);
    // The rest of a start tag from `k`: attribute values may hold '>' and '/'.
    bool skip_tag(std::size_t k, bool& empty_element);
    // "<!DOCTYPE ...>" with an optional internal subset in brackets.
    bool skip_declaration(std::size_t k);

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

// Where a part read by itself can start: the first start tag of an element
// named `want` from `from` on (npos when there is none).
std::size_t element_start_from(std::string_view text, std::string_view want, std::size_t from);

}  // namespace orv::formats::xml
