#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace profile {

// torus-silhouette profile [cutter] [--lead L] [--tilt T] [--format csv|json|svg|png] [-o FILE]
// [--stepover S [--surface-radius RHO] [--pattern P]]: the machined profile of one pass, from
// one end of the corner to the other, or the setup-sheet picture of it. Returns the exit status:
// 0; 1 where the output failed or the cutter gouges the surface; 2 for bad arguments.
int RunProfile(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kProfileUsage;

}  // namespace profile
