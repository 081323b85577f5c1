// The suffix array of the similar-name index: the start positions of all
// suffixes of a text in lexicographic order, built in linear time by induced
// sorting (SA-IS).
#pragma once

#include <cstdint>
#include <vector>

#include "tools/check_poll.h"

namespace orv::tools {

// `text` holds symbols in 0..alphabet-1 and must end with the symbol 0, which
// occurs nowhere else. Fills `sa` with the n suffix starts in order (sa[0] is
// the last position). False when the poll said stop (sa is then undefined).
bool build_suffix_array(const std::vector<std::int32_t>& text, std::int32_t alphabet,
                        std::vector<std::int32_t>& sa, StopPoll& poll);

}  // namespace orv::tools
