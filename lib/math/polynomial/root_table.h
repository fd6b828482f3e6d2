#pragma once

#include <array>

namespace Module3 {

// The roots the quartic routines find, indices 0 to 4; kept for the whole run.
using RootTable = std::array<double, 5>;

}  // namespace Module3
