// Adjust coordinates (command 1033): every chosen POI moves by a tiny random
// amount, at most two units of 0.00001 degree on each axis.
#pragma once

#include <cstdint>

#include "table/document.h"

namespace orv::tools {

// The runtime's linear congruential generator: state * 214013 + 2531011
// (32 bits, wrapping), each result (state >> 16) & 0x7FFF.
class RuntimeRandom {
  public:
    explicit RuntimeRandom(std::uint32_t seed) : state_(seed) {}
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

  private:
    std::uint32_t state_;
};

// The seed the command uses: a millisecond clock.
std::uint32_t adjust_seed_now();

// Moves the rows of tools::selected_or_all_rows() that have both coordinates,
// longitude then latitude, each by (next % 5) - 2 units clamped to the
// axis's range, as one undo step; then the distances again when a base point
// is set. The stored units are what the cells show in either notation (the
// degrees-minutes-seconds text carries hundredths of a second, finer than a
// unit), so they are read directly. Returns how many rows changed.
int adjust_coordinates(table::Document& doc, std::uint32_t seed);

}  // namespace orv::tools
