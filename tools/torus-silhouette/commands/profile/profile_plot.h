#pragma once

#include <optional>
#include <ostream>

#include "math/machining/scallop.h"

namespace profile {

// Whether this build draws the setup sheet (TORUS_BUILD_PICTURES, with Qt). Without it svg and
// png are refused with the arguments, and WriteProfilePlot is not built.
inline constexpr bool kDrawsPlots = TORUS_PICTURES;

enum class PlotFormat { Svg, Png };

// What the setup sheet shows: the cutter in its pose on its surface and, given a stepover, the
// neighbouring passes (zig-zag: the next but one too) and their cusps with their figures; or,
// where the cutter gouges the surface, the gouge.
struct Sheet {
    machining::Cutter cutter;
    machining::Pose pose;
    machining::Passes passes;
    double fluteLength;
    std::optional<machining::Scallop> scallop;
    std::optional<machining::Gouge> gouge;
};

// The setup sheet drawn with QPainter, written to `out`.
void WriteProfilePlot(const Sheet& sheet, PlotFormat format, std::ostream& out);

}  // namespace profile
