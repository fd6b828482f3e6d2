#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sweep {

// torus-silhouette sweep FILE [options]: the surface the cutter sweeps along a cutter-location
// path, written as PLY, STL, OBJ or CSV. Returns the exit status: 0, 2 for bad arguments or a
// path that cannot be read (nothing written), 1 for an output that failed.
int RunSweep(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kSweepUsage;

}  // namespace sweep
