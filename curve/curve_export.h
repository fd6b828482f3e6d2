#pragma once

#include <ostream>
#include <string>

#include "geometry/silhouette_curve.h"

namespace curve {

// Numbers with "." and as many digits as read back to the same value.
void WriteCurveCsv(const geometry::Curve& curve, std::ostream& out);
void WriteCurveJson(const geometry::CurveRequest& request, const geometry::Curve& curve,
                    std::ostream& out);
// Both branches as 3D polylines. Returns false if the file cannot be written.
bool WriteCurveDxf(const geometry::Curve& curve, const std::string& path);

}  // namespace curve
