#pragma once

/// @file
/// @brief Every section angle at which the silhouette reaches a height.

#include <vector>

#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// One angle at which the silhouette reaches a height.
struct Angle {
    double degrees;  ///< in [0, 360)
    double radians;  ///< in [0, 2 pi)
    bool tangent;    ///< the height is only touched there (the slope is 0 within rounding)
};

/// Every angle for a height.
struct Angles {
    std::vector<Angle> angles;  ///< ascending, each once
    bool everyAngle = false;    ///< the height holds at every angle; angles is then empty
};

/// Every section angle in [0, 360) at which the silhouette point's Y equals @p height, for the
/// whole feed vector, as `torus-silhouette angles` gives them. Throws Error for V = 0.
TORUS_SILHOUETTE_API Angles EveryAngle(const Cutter& cutter, const Feed& feed, double height);

}  // namespace torus_silhouette
