/*
 * Samples the silhouette at evenly stepped angles in degrees, giving each section two opposite
 * points and a height. The points use V rounded to single precision, while the height uses the
 * cutter's own double values, so either can fail without the other. Failures in the arithmetic
 * become a reason for leaving the section out or an empty height.
 */
#include "math/silhouette/silhouette_curve.h"

#include <cmath>

#include "math/geometry/angle_constants.h"
#include "math/silhouette/every_angle.h"
#include "math/silhouette/silhouette_height.h"

namespace sections {

std::size_t SectionCount(const CurveRequest& request)
{
    // A step that lands on `to` within rounding still takes it.
    const double span = (request.to - request.from) / request.step;
    // From 0 to 0.3 by 0.1 the quotient is 2.9999999999999996; the small allowance lifts it to 3,
    // and the starting angle makes 4 sections. A step pointing away from the end gives none.
    return span < 0 ? 0 : static_cast<std::size_t>(std::floor(span + 1e-9)) + 1;
}

std::optional<Vector3> SingleVector(const CurveRequest& request)
{
    try {
        const geometry::Cutter& k = request.cutter;
        return Vector3{arith::ToSingle(k.Vx), arith::ToSingle(k.Vy), arith::ToSingle(k.Vz)};
    } catch (const arith::ArithmeticFailure&) {
        // One component that fails to convert discards the whole vector.
        return std::nullopt;
    }
}

SectionResult ComputeSection(const CurveRequest& request, const std::optional<Vector3>& V,
                             double theta)
{
    SectionResult result{{theta, {}, {}, std::nullopt}, LeftOut::None};
    CurveSection& s = result.section;
    if (!V) {
        result.leftOut = LeftOut::BeyondSingle;
        return result;
    }
    // One sine and one cosine serve both points.
    const double a = theta * geometry::DegToRad;
    const double sinA = std::sin(a), cosA = std::cos(a);
    try {
        const auto both =
            intersection::SilhouettePoints(*V, request.cutter.R, request.cutter.r, sinA, cosA);
        s.point = both.point;
        s.opposite = both.opposite;
    } catch (const arith::ArithmeticFailure& f) {
        // A division by zero here means the normal has no length at this angle; other arithmetic
        // failures count as out of range.
        result.leftOut = f.kind() == arith::Failure::DivisionByZero ? LeftOut::ZeroNormal
                                                                    : LeftOut::BeyondSingle;
        return result;
    }
    // An empty height does not set leftOut, so the section still stands with its points.
    s.height = SectionHeight(request, theta);
    return result;
}

std::optional<double> SectionHeight(const CurveRequest& request, double theta)
{
    const geometry::Cutter& k = request.cutter;
    // SilhouetteHeight takes no Vy, so it can serve only when Vy is 0. The general formula signals
    // failure by a non-finite result, the other by throwing.
    if (k.Vy != 0) {
        const double y = solvers::SilhouetteY(k, theta * geometry::DegToRad);
        if (std::isfinite(y)) return y;
        return std::nullopt;  // |n| = 0, or beyond the double range
    }
    try {
        return solvers::SilhouetteHeight(theta * geometry::DegToRad, k.R, k.r, k.Vx, k.Vz).value();
    } catch (const arith::ArithmeticFailure&) {
        return std::nullopt;  // Vz = 0 and Vx cos(theta) = 0, or beyond the double range
    }
}

Curve ComputeCurve(const CurveRequest& request, const std::function<void(std::size_t)>& progress)
{
    Curve curve;
    curve.sections.reserve(SectionCount(request));
    // Assigning through the base reference sets only the counts and leaves the sections gathered
    // by the callback in place.
    static_cast<CurveCounts&>(curve) = ForEachSection(
        request,
        [&](const CurveSection& s) {
            curve.sections.push_back(s);
            return true;
        },
        progress);
    return curve;
}

}  // namespace sections
