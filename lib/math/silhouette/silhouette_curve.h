#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "math/geometry/angle_constants.h"
#include "math/geometry/cutter.h"
#include "math/geometry/vector3.h"

namespace sections {

// The torus moving along V, sampled from `from` to `to` degrees by `step`. The points use the
// cutter's numbers in single precision.
struct CurveRequest {
    geometry::Cutter cutter;
    double from = 0, to = 360, step = 1;
};

// One cross-section: the silhouette point the window shows (C - r n/|n|), its opposite
// (C + r n/|n|), and the closed-form height at the same angle where it can be formed.
struct CurveSection {
    double thetaDegrees;
    Vector3 point, opposite;
    std::optional<double> height;
};

// Why a section is left out of the curve, or nothing when it is in; the fronts word it.
enum class LeftOut { None, ZeroNormal, BeyondSingle };

struct CurveCounts {
    // The angles named for each reason: the first few, so a note can say where to look.
    static constexpr std::size_t kNamedLeftOut = 5;

    std::map<LeftOut, std::size_t> leftOut;  // why sections were left out, and how many
    std::map<LeftOut, std::vector<double>> firstLeftOut;  // the first angles of each, ascending
    std::size_t withoutHeight = 0;                        // sections whose height cannot be formed
};

struct Curve : CurveCounts {
    std::vector<CurveSection> sections;
};

struct SectionResult {
    CurveSection section;
    LeftOut leftOut;
};

// The request's vector in single precision, as the points use it; nothing when it is beyond
// that range, and then every section is left out.
std::optional<Vector3> SingleVector(const CurveRequest& request);
// One section at `theta` degrees; V: SingleVector(request). Needs SetAngleConstants to have run.
SectionResult ComputeSection(const CurveRequest& request, const std::optional<Vector3>& V,
                             double theta);
// The height column at `theta` degrees, the Y of the point beside it: the closed form for a
// vector in the XZ plane, Y(theta) of every angle's solver otherwise; nothing where it cannot be
// formed.
std::optional<double> SectionHeight(const CurveRequest& request, double theta);

// The angles of the request: from + k * step for every k that stays within `to`.
std::size_t SectionCount(const CurveRequest& request);

// Calls visit(section) for every section of the request in order, and counts those left out
// instead; stops early when visit returns false. progress(done) is called now and then. The
// sections are never held, so memory does not grow with their number.
template <class Visit>
CurveCounts ForEachSection(const CurveRequest& request, Visit&& visit,
                           const std::function<void(std::size_t)>& progress = {});

// Every section at once, for callers that want them all.
Curve ComputeCurve(const CurveRequest& request,
                   const std::function<void(std::size_t)>& progress = {});

template <class Visit>
CurveCounts ForEachSection(const CurveRequest& request, Visit&& visit,
                           const std::function<void(std::size_t)>& progress)
{
    geometry::SetAngleConstants();  // the curve runs without a window, so without its Load
    const std::optional<Vector3> V = SingleVector(request);
    const std::size_t count = SectionCount(request);
    CurveCounts counts;
    for (std::size_t k = 0; k < count; ++k) {
        const double theta = request.from + static_cast<double>(k) * request.step;
        const SectionResult result = ComputeSection(request, V, theta);
        if (result.leftOut != LeftOut::None) {
            std::vector<double>& first = counts.firstLeftOut[result.leftOut];
            if (first.size() < CurveCounts::kNamedLeftOut) first.push_back(theta);
            ++counts.leftOut[result.leftOut];
            continue;
        }
        if (!result.section.height) ++counts.withoutHeight;
        if (!visit(result.section)) return counts;
        if (progress && (k & 0x3fff) == 0) progress(k);
    }
    if (progress) progress(count);
    return counts;
}

}  // namespace sections
