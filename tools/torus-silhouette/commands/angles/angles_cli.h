#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "math/geometry/cutter.h"

namespace angles {

// What an angles command line asks for.
struct AnglesRequest {
    geometry::Cutter cutter;
    double height = 0;
    bool json = false;
};

// The request the arguments make; nothing where they ask for --help, which is answered on out.
// Throws std::invalid_argument (calculator::InputError) for arguments it cannot use.
std::optional<AnglesRequest> ReadAnglesRequest(const std::vector<std::string>& args,
                                               std::ostream& out);

// torus-silhouette angles --height Y [cutter] [--vector X,Y,Z] [--format text|json]: every
// section angle at which the silhouette point's Y equals the height. Returns the exit status:
// 0, or 2 for bad arguments.
int RunAngles(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

extern const std::string kAnglesUsage;

}  // namespace angles
