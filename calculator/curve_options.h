#pragma once

#include <string_view>

#include "geometry/silhouette_curve.h"

namespace calculator {

// The names the curve's range goes by in a front.
struct CurveRangeNames {
    std::string_view from = "--from", to = "--to", step = "--step";
};

// Refuses, with an InputError, a range of sections the curve cannot sample: a step that is not
// above 0, an end below the start, or more than 50 million sections.
void CheckCurveRange(const geometry::CurveRequest& request, const CurveRangeNames& names = {});

}  // namespace calculator
