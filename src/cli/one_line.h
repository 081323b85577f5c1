// Messages of the program's string table, printed by the CLI on one line.
#pragma once

#include <string>

namespace orv::cli {

// A message made one line: its paragraphs joined by ": ", its lines by blanks.
std::string one_line(const std::string& text);

}  // namespace orv::cli
