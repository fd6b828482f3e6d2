#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "geometry/vector3.h"

namespace geometry {

// The torus moving along V, sampled from `from` to `to` degrees by `step`.
struct CurveRequest {
    double R = 4, r = 4;
    double Vx = 100.0789, Vy = 0, Vz = 1;  // as typed; the points use them in single precision
    double from = 0, to = 360, step = 1;
};

// One cross-section: the silhouette point the window shows (C - r n/|n|), its opposite
// (C + r n/|n|), and the closed-form height at the same angle where it can be formed.
struct CurveSection {
    double thetaDegrees;
    Vector3 point, opposite;
    std::optional<double> height;
};

struct Curve {
    std::vector<CurveSection> sections;
    std::map<std::string, std::size_t> leftOut;  // why sections were left out, and how many
    std::size_t withoutHeight = 0;               // sections whose height cannot be formed
};

// Why a section is left out of the curve, or nothing when it is in.
enum class LeftOut { None, ZeroNormal, BeyondSingle };
const char* LeftOutReason(LeftOut why);

struct SectionResult {
    CurveSection section;
    LeftOut leftOut;
};

// One section at `theta` degrees; V: the request's vector in single precision. Needs
// SetAngleConstants to have run.
SectionResult ComputeSection(const CurveRequest& request, const Vector3& V, double theta);
Vector3 SingleVector(const CurveRequest& request);
// The height column at `theta` degrees; nothing where it cannot be formed.
std::optional<double> SectionHeight(const CurveRequest& request, double theta);

// The angles of the request: from + k * step for every k that stays within `to`.
std::size_t SectionCount(const CurveRequest& request);

// progress(done) is called now and then while the sections are computed.
Curve ComputeCurve(const CurveRequest& request,
                   const std::function<void(std::size_t)>& progress = {});

}  // namespace geometry
