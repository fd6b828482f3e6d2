#pragma once

#include <QByteArray>

#include "geometry/silhouette_curve.h"

class QPainter;

namespace curve {

enum class PlotFormat { Svg, Png };

// One plot, drawn once with QPainter: the contour seen along V, and h(theta) against theta.
void PaintCurvePlot(QPainter& painter, const geometry::CurveRequest& request,
                    const geometry::Curve& curve);
QByteArray CurvePlot(const geometry::CurveRequest& request, const geometry::Curve& curve,
                     PlotFormat format);

}  // namespace curve
