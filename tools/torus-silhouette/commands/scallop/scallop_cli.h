#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace scallop {

// torus-silhouette scallop (--stepover S | --height H) [cutter] [--lead L] [--tilt T]
// [--surface-radius RHO] [--pattern one-way|zigzag] [--format text|json]: the cusp between
// neighbouring passes, or the largest stepover whose scallop stays within a height. Returns the
// exit status: 0; 1 where the cutter gouges the surface; 2 for bad arguments.
int RunScallop(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kScallopUsage;

}  // namespace scallop
