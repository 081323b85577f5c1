/*
 * Flattens a message onto one line: a blank line between paragraphs becomes ": " and any other
 * newline a space, so "a\n\nb\nc" gives "a: b c".
 */
#include "one_line.h"

namespace orv::cli {

std::string one_line(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == '\n') {
            out += ": ";
            ++i;
        } else {
            out += ' ';
        }
    }
    return out;
}

}  // namespace orv::cli
