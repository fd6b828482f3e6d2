#pragma once

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "math/silhouette/every_angle.h"

// What the fuzz targets assert: a broken invariant aborts, so that libFuzzer keeps the input.
inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// "inf" or "nan" in any spelling: what a non-finite number would look like in a text.
inline bool HasInfOrNan(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("inf") != std::string::npos || text.find("nan") != std::string::npos;
}

// Y(theta + pi) = -Y(theta) for every feed (the root term sees only (Vx cos + Vy sin)^2, which a
// half turn leaves as it is): the angles for the height -y are those for y turned by 180 degrees,
// and at y = 0 they come in pairs theta, theta + 180. Returns what breaks it, or ""; counts the
// angles it excuses in `excused`.
//
// Each angle is exact only to its own condition, so two angles pair when they lie within the sum
// of their bounds: a few ulps, and the error of Y as doubles form it divided by |Y'| (by
// sqrt(error / |Y''|) where the slope vanishes). That error is eps M (M = |R| + |r| + |y|) and,
// where Vz is small beside the feed, what the rounding of W = Vx cos + Vy sin does to the quotient
// Vz / sqrt(Vz^2 + W^2), whose slope in W is up to 1 / |Vz|. Counts must agree exactly, except for
// an angle where the height is touched within that error (|Y'|^2 of the order of error |Y''|), or
// beside a second root so close (2 |Y'| / |Y''| within some 64 ulps of theta) that the angle's
// own rounding and the search's merging of angles within their error bound cannot part them, or
// on a crossing so flat that Y stays within its error of the height over a millionth of a radian
// (a feed almost along the axis makes all of Y that small): there double arithmetic cannot tell
// two roots from one or none, and the two heights may each be told differently. Near a point where
// Vz = 0 and W = 0, Y is not defined, and an angle there is likewise no fault.
struct AngleCondition {
    long double slope, curvature, error;
};

inline AngleCondition ConditionOfAngle(const solvers::Cutter& k, double y, long double theta)
{
    const long double s = std::sin(theta), c = std::cos(theta);
    const long double Vx = k.Vx, Vy = k.Vy, Vz = k.Vz, R = k.R, r = k.r;
    const long double W = Vx * c + Vy * s, dW = -Vx * s + Vy * c;
    const long double N = Vz * Vz + W * W, root = std::sqrt(N);
    const long double u = N > 0 ? Vz / root : 0;
    const long double du = N > 0 ? -Vz * W * dW / (N * root) : 0;
    const long double d2u =
        N > 0 ? -Vz * ((dW * dW - W * W) / (N * root) - 3 * W * W * dW * dW / (N * N * root)) : 0;
    const long double eps = std::numeric_limits<double>::epsilon();
    const long double M = std::fabs(R) + std::fabs(r) + std::fabs(y);
    const long double inW = N > 0 ? std::fabs(Vz * W) / (N * root) : 0;  // |du / dW|
    const long double feed = std::fabs(Vx * c) + std::fabs(Vy * s);
    return {c * (R + r * u) + s * r * du, -s * (R + r * u) + 2 * c * r * du + s * r * d2u,
            eps * (M + std::fabs(r * s) * inW * feed)};
}

inline std::string AntisymmetryFailure(const solvers::Cutter& k, double y,
                                       const solvers::EveryAngleResult& up,
                                       const solvers::EveryAngleResult& down,
                                       int* excused = nullptr)
{
    if (up.everyAngle != down.everyAngle) return "every angle for one height only";
    const long double pi = 3.14159265358979323846264338327950288L, twoPi = 2 * pi;
    // An ulp of the largest angle (in [4, 8)), the measure of a few roundings of theta.
    const long double ulp = 4 * static_cast<long double>(std::numeric_limits<double>::epsilon());
    const auto reach = [&](long double theta) {
        const AngleCondition a = ConditionOfAngle(k, y, theta);
        long double linear = a.slope != 0 ? 8 * a.error / std::fabs(a.slope) : INFINITY;
        if (a.curvature != 0)
            linear = std::min(linear, 4 * std::sqrt(a.error / std::fabs(a.curvature)));
        return 4 * ulp + (std::isfinite(linear) ? linear : 0);
    };
    const auto illPosed = [&](long double theta) {
        const AngleCondition a = ConditionOfAngle(k, y, theta);
        const long double slope = std::fabs(a.slope), curvature = std::fabs(a.curvature);
        if (slope * slope <= 256 * a.error * curvature || slope <= 32 * ulp * curvature)
            return true;
        if (8 * a.error >= 1e-6L * slope) return true;
        const long double W = k.Vx * std::cos(theta) + k.Vy * std::sin(theta);
        return k.Vz == 0 && std::fabs(W) <= 64 * ulp * (std::fabs(k.Vx) + std::fabs(k.Vy));
    };
    const std::size_t n = up.angles.size(), m = down.angles.size();
    std::vector<long double> downReach(m);
    for (std::size_t j = 0; j < m; ++j) downReach[j] = reach(down.angles[j].radians);
    std::vector<bool> taken(m, false), matched(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        long double turned = up.angles[i].radians + pi;
        if (turned >= twoPi) turned -= twoPi;
        const long double bound = reach(up.angles[i].radians);
        std::size_t best = m;
        long double nearest = INFINITY;
        for (std::size_t j = 0; j < m; ++j) {
            if (taken[j]) continue;
            long double d = std::fabs(turned - static_cast<long double>(down.angles[j].radians));
            d = std::min(d, twoPi - d);
            if (d <= bound + downReach[j] && d < nearest) nearest = d, best = j;
        }
        if (best < m) taken[best] = matched[i] = true;
    }
    // An angle left without its partner: a fault, or where the count is ill-posed, excused.
    const auto alone = [&](const solvers::Angle& a) {
        if (!illPosed(a.radians))
            return "no angle 180 degrees from " + std::to_string(a.degrees) +
                   " for the opposite height";
        if (excused) ++*excused;
        return std::string();
    };
    for (std::size_t i = 0; i < n; ++i)
        if (const std::string f = matched[i] ? "" : alone(up.angles[i]); !f.empty()) return f;
    for (std::size_t j = 0; j < m; ++j)
        if (const std::string f = taken[j] ? "" : alone(down.angles[j]); !f.empty()) return f;
    return "";
}
