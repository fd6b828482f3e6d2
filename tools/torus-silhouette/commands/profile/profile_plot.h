#pragma once

#include <QByteArray>
#include <optional>

#include "math/machining/scallop.h"
#include "plotting/picture.h"

namespace profile {

using plotting::PlotFormat;

// What the setup sheet shows: the cutter in its pose on its surface and, given a stepover, the
// neighbouring pass and their cusp with its figures.
struct Sheet {
    machining::Cutter cutter;
    machining::Pose pose;
    machining::Passes passes;
    std::optional<machining::Scallop> scallop;
};

QByteArray ProfilePlot(const Sheet& sheet, PlotFormat format);

}  // namespace profile
