#pragma once

#include <vector>

#include "math/geometry/cutter.h"

namespace solvers {

using geometry::Cutter;

// Y of the silhouette point C - r n/|n| at theta (radians), for the whole vector V:
//   Y(theta) = sin theta (R + r Vz / sqrt(Vz^2 + (Vx cos theta + Vy sin theta)^2)),
// in double. Not a number where |n| = 0 (Vz = 0 and Vx cos theta + Vy sin theta = 0).
double SilhouetteY(const Cutter& cutter, double theta);

struct Angle {
    double radians;  // in [0, 2 pi)
    double degrees;  // in [0, 360)
    bool tangent;    // Y only touches the height there (Y' = 0 within rounding)
};

struct EveryAngleResult {
    bool everyAngle = false;  // Y equals the height wherever it is defined; `angles` is empty
    std::vector<Angle> angles;
};

// Every theta in [0, 2 pi) at which Y(theta) = height, ascending, each once. An angle is found to
// within a few ulps plus the problem's own condition, 4 eps M / |Y'| with M = |R| + |r| + |y|;
// near a tangency, where double arithmetic cannot tell whether Y reaches the height, a pair may
// come as two angles, one tangent angle or none. Angles where |n| = 0 are never answers. Throws
// std::invalid_argument for V = 0 or numbers that are not finite.
EveryAngleResult EveryAngle(const Cutter& cutter, double height);

}  // namespace solvers
