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

// The angles of the request: from + k * step for every k that stays within `to`.
std::size_t SectionCount(const CurveRequest& request);

// progress(done) is called now and then while the sections are computed.
Curve ComputeCurve(const CurveRequest& request,
                   const std::function<void(std::size_t)>& progress = {});

}  // namespace geometry
