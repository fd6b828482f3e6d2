#pragma once

#include <vector>

#include "math/machining/profile.h"
#include "math/machining/scallop.h"

// The lines of the setup sheet's picture, for every front that draws it (the profile command's
// plot, the web page's SVG).
namespace machining {

// The first pass's profile, with a stretch of the shank's straight side beyond the corner where
// it continues the profile; with a flute length, up to the rim of the shank's top.
std::vector<ProfilePoint> FirstPass(const PassProfile& profile, double extra);

// A point of the first pass's frame as the pass `stepover` beside it places it.
ProfilePoint Place(const Passes& passes, double stepover, ProfilePoint q);

// The design surface across the feed from `from` to `to`.
std::vector<ProfilePoint> Surface(const Passes& passes, double from, double to);

// The point of the design surface below the cusp, where its height is measured from.
ProfilePoint CuspFoot(const Passes& passes, ProfilePoint cusp);

}  // namespace machining
