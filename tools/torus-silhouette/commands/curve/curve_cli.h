#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace curve {

// torus-silhouette curve [options]: the whole silhouette curve, written as CSV, JSON, SVG, PNG or
// DXF. Returns the exit status: 0, or 2 for bad arguments, 1 for an output that failed.
int RunCurve(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kCurveUsage;

}  // namespace curve
