#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cut {

// torus-silhouette cut FILE [options]: the height field a cutter-location path leaves in a box
// of stock, exactly at every node of a grid, written as CSV, PLY, STL or PNG, with a design's
// deviation and a report. Returns the exit status: 0; 1 when the part is gouged deeper than the
// tolerance or a rapid move meets material (the outputs still written), or an output failed; 2
// for bad arguments, a path or design that cannot be read (nothing written).
int RunCut(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kCutUsage;

}  // namespace cut
