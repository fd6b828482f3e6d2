#pragma once

#include <ostream>

#include "commands/curve/curve_export.h"
#include "math/silhouette/silhouette_curve.h"

namespace curve {

// Whether this build draws the plots (TORUS_BUILD_PICTURES, with Qt). Without them svg and png
// are refused with the arguments, and WriteCurvePlot is not built.
inline constexpr bool kDrawsPlots = TORUS_PICTURES;

enum class PlotFormat { Svg, Png };

// One plot of the curve of `request`, drawn with QPainter and written to `out`: the contour seen
// along V, and h(theta) against theta. The sections are computed twice, once for the ranges and
// once to draw, and each line keeps only what the picture can show (no two points closer than a
// quarter of a pixel), so memory does not grow with their number. Returns what was left out.
sections::CurveCounts WriteCurvePlot(const sections::CurveRequest& request, PlotFormat format,
                                     std::ostream& out, const Progress& progress = {});

}  // namespace curve
