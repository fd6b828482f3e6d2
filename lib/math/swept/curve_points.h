#pragma once

// What the corner's and the shank's grazing curves share (internal): the points inserted by
// halving between two of a curve's points until neighbours are a step apart around their
// sections, the evenly stepped half turn of a wholly grazing circle, and angles in degrees.

#include <algorithm>
#include <cmath>
#include <vector>

#include "math/swept/instant.h"
#include "math/swept/motion.h"

namespace swept::detail {

inline constexpr int kMaxDepth = 60;

// Points of a curve between p and q, in order, until neighbours are at most a step apart around
// their sections (cosStep: the cosine of that step); at(t, node) evaluates the curve, false where
// it has no point.
template <class At>
void Refine(const At& at, const Node& p, const Node& q, int depth, double cosStep,
            std::vector<Node>& out)
{
    if (depth == 0 || p.rho * q.rho + p.zeta * q.zeta >= cosStep) return;
    const double mid = p.t + (q.t - p.t) / 2;
    if (mid == p.t || mid == q.t) return;
    Node m;
    if (!at(mid, m)) return;
    Refine(at, p, m, depth - 1, cosStep, out);
    out.push_back(m);
    Refine(at, m, q, depth - 1, cosStep, out);
}

// The angle of (c, s) in degrees, in [0, 360).
inline double Degrees(double c, double s)
{
    double d = std::atan2(s, c) / kDegToRad;
    if (d < 0) d += 360;
    if (d >= 360) d -= 360;
    return d;
}

// The points of an arc of a wholly grazing circle, from the unit direction `from` turning by
// half a turn, no two more than the step apart, both ends exact; with `quarter`, only its part on
// the corner's lower outer quarter (psi in [-90, 0] degrees), whose ends are exact too.
template <class Emit>
void HalfTurn(double fromX, double fromY, double stepDegrees, bool quarter, Emit&& emit)
{
    const double start = std::atan2(fromY, fromX) / kDegToRad, end = start + 180;
    const int count = std::max(1, static_cast<int>(std::ceil(180 / stepDegrees - 1e-9)));
    auto at = [&](int i) { return start + 180.0 * i / count; };
    auto direction = [&](double psi) {
        const double a = psi * kDegToRad;
        emit(std::cos(a), std::sin(a));
    };
    if (!quarter) {
        emit(fromX, fromY);
        for (int i = 1; i < count; ++i) direction(at(i));
        emit(-fromX, -fromY);
        return;
    }
    // The half turn meets at most one of the quarters [-90 + 360 k, 360 k].
    for (int k = 0; k <= 1; ++k) {
        const double lo = std::max(start, -90.0 + 360 * k), hi = std::min(end, 360.0 * k);
        if (lo > hi) continue;
        if (lo == start)
            emit(fromX, fromY);
        else
            emit(0.0, -1.0);
        for (int i = 1; i < count; ++i)
            if (at(i) > lo && at(i) < hi) direction(at(i));
        if (hi > lo) {
            if (hi == end)
                emit(-fromX, -fromY);
            else
                emit(1.0, 0.0);
        }
    }
}

}  // namespace swept::detail
