/*
 * Finds each complete element of one name by jumping from '<' to '<' and keeping a stack of open
 * tag names, checking only what the match of tags needs, and leaves the element's content to the
 * XML parser. next() drives the scan: it skips processing instructions, comments, CDATA sections
 * and declarations whole, and passes tags to end_tag() and start_tag(), which move i_ and return a
 * step only when the caller must act. inside_ and depth_ mark the wanted element being crossed, so
 * that its end can be told apart from the ends of the elements within it.
 */
#include "formats/xml_scanner.h"

#include <cstring>

#include "formats/xml_text.h"

namespace orv::formats::xml {

ElementScanner::Step ElementScanner::next() {
    for (;;) {
        const void* hit = std::memchr(s_.data() + i_, '<', s_.size() - i_);
        // Markup that ends with an element still open, or with no element at all, is damaged.
        if (hit == nullptr) return (open_.empty() && seen_root_) ? Step::kEnd : Step::kFault;
        const std::size_t lt = static_cast<std::size_t>(static_cast<const char*>(hit) - s_.data());
        // The split point counts once: split_ is cleared whether or not the scan stops here, and
        // i_ stays at the tag, so the next call reads that same tag as usual.
        if (lt >= split_) {
            const bool here = lt == split_ && open_.size() == 1 && !inside_;
            split_ = std::string_view::npos;
            if (here) {
                i_ = lt;
                return Step::kSplit;
            }
        }
        const std::string_view rest = s_.substr(lt);
        // "<!--" and "<![CDATA[" must be tested before "<!", which is a prefix of both.
        if (rest.starts_with("<?")) {
            if (!skip_past(lt + 2, "?>")) return Step::kFault;
        } else if (rest.starts_with("<!--")) {
            if (!skip_past(lt + 4, "-->")) return Step::kFault;
        } else if (rest.starts_with("<![CDATA[")) {
            if (!skip_past(lt + 9, "]]>")) return Step::kFault;
        } else if (rest.starts_with("<!")) {
            if (!skip_declaration(lt + 2)) return Step::kFault;
        } else if (rest.starts_with("</")) {
            if (const std::optional<Step> step = end_tag(lt)) return *step;
        } else {
            if (const std::optional<Step> step = start_tag(lt)) return *step;
        }
    }
}

std::optional<ElementScanner::Step> ElementScanner::end_tag(std::size_t lt) {
    std::size_t k = lt + 2;
    while (k < s_.size() && s_[k] != '>' && !is_xml_space(s_[k])) ++k;
    const std::string_view name = s_.substr(lt + 2, k - lt - 2);
    while (k < s_.size() && is_xml_space(s_[k])) ++k;
    if (k >= s_.size() || s_[k] != '>' || open_.empty()) return Step::kFault;
    // A scan started inside the root cannot know the root's name, so the name is kept for the
    // other thread to compare.
    if (open_.back().data() == nullptr) {
        closed_root_ = name;
    } else if (open_.back() != name) {
        return Step::kFault;
    }
    open_.pop_back();
    i_ = k + 1;
    // depth_ is the count of open elements outside the wanted one: with the root open, depth_ is
    // 1, the wanted start tag makes it 2, and its end tag brings it back to 1.
    if (inside_ && open_.size() == depth_) {
        inside_ = false;
        end_ = i_;
        return Step::kElement;
    }
    return std::nullopt;
}

std::optional<ElementScanner::Step> ElementScanner::start_tag(std::size_t lt) {
    std::size_t k = lt + 1;
    while (k < s_.size() && s_[k] != '>' && s_[k] != '/' && !is_xml_space(s_[k])) ++k;
    const std::string_view name = s_.substr(lt + 1, k - lt - 1);
    if (name.empty()) return Step::kFault;
    // A wanted name inside a wanted element belongs to the outer element.
    const bool wanted = !inside_ && local_is(name, want_);
    // i_ stays at the tag, so after a declined offer the next call meets the tag again; offered_
    // then lets it through.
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
    // A self-closing element is complete at once and never goes onto the stack.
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
    return std::nullopt;
}

bool ElementScanner::skip_past(std::size_t from, std::string_view terminator) {
    const std::size_t at = s_.find(terminator, from);
    if (at == std::string_view::npos) return false;
    i_ = at + terminator.size();
    return true;
}

bool ElementScanner::skip_tag(std::size_t k, bool& empty_element) {
    char last = 0;
    for (; k < s_.size(); ++k) {
        const char c = s_[k];
        // Quoted values are skipped whole; last becomes the quote so that a value ending in '/'
        // does not make the tag self-closing.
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

bool ElementScanner::skip_declaration(std::size_t k) {
    int brackets = 0;
    for (; k < s_.size(); ++k) {
        const char c = s_[k];
        if (c == '"' || c == '\'') {
            const std::size_t close = s_.find(c, k + 1);
            if (close == std::string_view::npos) return false;
            k = close;
        } else if (c == '[') {
            // '>' inside the bracketed internal subset does not end the declaration.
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

std::size_t element_start_from(std::string_view text, std::string_view want, std::size_t from) {
    for (std::size_t i = from; i < text.size(); ++i) {
        const void* hit = std::memchr(text.data() + i, '<', text.size() - i);
        if (hit == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
        // The name ends at the next '<' too: every byte is then looked at
        // for one name at most, and a long run of '<' (in a CDATA section
        // or a comment) costs its length, not its square.
        std::size_t k = i + 1;
        while (k < text.size() && text[k] != '>' && text[k] != '/' && text[k] != '<' &&
               !is_xml_space(text[k])) {
            ++k;
        }
        const std::string_view name = text.substr(i + 1, k - i - 1);
        // Names beginning with '!' or '?' are comments, declarations or instructions; an end tag
        // gives an empty name, since '/' ends it.
        if (!name.empty() && name[0] != '!' && name[0] != '?' && local_is(name, want)) return i;
    }
    return std::string_view::npos;
}

}  // namespace orv::formats::xml
