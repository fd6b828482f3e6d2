#pragma once

#include <string>

#include "io/height_field_writers.h"
#include "toolpath/path_cut.h"

namespace cut {

// Whether this build draws pictures (TORUS_BUILD_PICTURES, with Qt). Without them png is refused
// with the arguments, and CutPicture is not built.
inline constexpr bool kDrawsPictures = TORUS_PICTURES;

// The machined part seen from above as a PNG: without a design, the stock shaded in relief with
// its scale of heights and a scale bar; with one, the deviation map (green within the
// tolerance, blues where material is left, reds where the part is gouged) with its legend and the
// report's figures.
std::string CutPicture(const calculator::HeightField& field, const calculator::CutPlan& plan,
                       const calculator::CutReport& report);

}  // namespace cut
