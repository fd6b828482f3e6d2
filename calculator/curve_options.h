#pragma once

#include "geometry/silhouette_curve.h"

namespace calculator {

// Refuses, with an ArgumentError, a range of sections the curve cannot sample: a step that is
// not above 0, an end below the start, or more than 50 million sections.
void CheckCurveRange(const geometry::CurveRequest& request);

}  // namespace calculator
