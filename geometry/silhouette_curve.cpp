#include "geometry/silhouette_curve.h"

#include <cmath>

#include "geometry/angle_constants.h"
#include "solvers/silhouette_height.h"

namespace geometry {

std::size_t SectionCount(const CurveRequest& request)
{
    // A step that lands on `to` within rounding still takes it.
    const double span = (request.to - request.from) / request.step;
    return span < 0 ? 0 : static_cast<std::size_t>(std::floor(span + 1e-9)) + 1;
}

Curve ComputeCurve(const CurveRequest& request, const std::function<void(std::size_t)>& progress)
{
    SetAngleConstants();  // the curve runs without a window, so without its Load
    const Vector3 V{arith::ToSingle(request.Vx), arith::ToSingle(request.Vy),
                    arith::ToSingle(request.Vz)};
    const std::size_t count = SectionCount(request);
    Curve curve;
    curve.sections.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double theta = request.from + static_cast<double>(k) * request.step;
        CurveSection s{theta, {}, {}, std::nullopt};
        // One sine and one cosine serve both points and the height.
        const double a = theta * DegToRad;
        const double sinA = std::sin(a), cosA = std::cos(a);
        try {
            const auto both = intersection::SilhouettePoints(V, request.R, request.r, sinA, cosA);
            s.point = both.point;
            s.opposite = both.opposite;
        } catch (const arith::ArithmeticFailure& f) {
            ++curve.leftOut[f.kind() == arith::Failure::DivisionByZero
                                ? "V parallel to the centre line's tangent (|n| = 0)"
                                : "beyond the range of single precision"];
            continue;
        }
        try {
            s.height = solvers::SilhouetteHeight(theta * DegToRad, request.R, request.r, request.Vx,
                                                 request.Vz)
                           .value();
        } catch (const arith::ArithmeticFailure&) {
            ++curve.withoutHeight;  // Vz = 0 and Vx cos(theta) = 0, or beyond the double range
        }
        curve.sections.push_back(s);
        if (progress && (k & 0x3fff) == 0) progress(k);
    }
    if (progress) progress(count);
    return curve;
}

}  // namespace geometry
