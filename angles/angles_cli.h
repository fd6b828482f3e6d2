#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace angles {

// torus-silhouette angles --height Y [cutter] [--vector X,Y,Z] [--format text|json]: every
// section angle at which the silhouette point's Y equals the height. Returns the exit status:
// 0, or 2 for bad arguments.
int RunAngles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kAnglesUsage;

}  // namespace angles
