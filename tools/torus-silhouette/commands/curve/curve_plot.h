#pragma once

#include <QByteArray>

#include "commands/curve/curve_export.h"
#include "math/silhouette/silhouette_curve.h"
#include "plotting/picture.h"

class QPainter;

namespace curve {

using plotting::PlotFormat;

// One plot of the curve of `request`, drawn with QPainter: the contour seen along V, and
// h(theta) against theta. The sections are computed twice, once for the ranges and once to
// draw, and each line keeps only what the picture can show (no two points closer than a
// quarter of a pixel), so memory does not grow with their number. Returns what was left out.
sections::CurveCounts PaintCurvePlot(QPainter& painter, const sections::CurveRequest& request,
                                     const Progress& progress = {});
QByteArray CurvePlot(const sections::CurveRequest& request, PlotFormat format,
                     sections::CurveCounts& counts, const Progress& progress = {});

}  // namespace curve
