#pragma once

// The gouge check of the scallop solver on a concave surface. Internal to the solver (see
// scallop.h).

#include <optional>

#include "math/machining/scallop.h"
#include "math/machining/surface_rays.h"

namespace machining::detail {

// The deepest point below the axis of the concave surface `rays` where the profile reaches
// beyond its radius, if any: deeper than 1e-12 (scale + radius), scale = R + r. The sides are
// the profile's, as the rays meet them.
std::optional<Gouge> FindGouge(const PassProfile& profile, const SurfaceRays& rays,
                               const Side& left, const Side& right, double scale);

}  // namespace machining::detail
