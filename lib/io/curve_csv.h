#pragma once

#include <cstddef>
#include <functional>
#include <ostream>

#include "math/silhouette/silhouette_curve.h"

namespace curve {

// -0 reads back as 0 and compares equal to it; written, it only looks like another number.
template <class T>
T Unsigned(T value)
{
    return value == 0 ? T(0) : value;
}

// Writes the curve of `request` to `out` as CSV, section by section as it computes it, and
// returns what was left out: the bytes of `curve --format csv`, for the command and the web
// page. Numbers are written with "." and as many digits as read back to the same value (a
// coordinate to the same float), and a zero without a sign. A write that fails stops the
// computation; the caller sees it on `out`.
sections::CurveCounts WriteCurveCsv(const sections::CurveRequest& request, std::ostream& out,
                                    const std::function<void(std::size_t)>& progress = {});

}  // namespace curve
