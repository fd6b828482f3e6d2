#include "math/machined/cutter_on_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace machined {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// Newton's steps toward a root that the line only grazes shrink by half each: enough for those.
constexpr int kMaxNewtonSteps = 200;
constexpr int kMaxNearestSteps = 200;
// The nearest point's normal is taken once it leans from the horizontal by no more than this:
// only the sign of its product with a velocity is asked of it, and where that is near 0 either
// answer serves.
constexpr double kFlat = 1e-10;

// The vertical line as seen from the tip, by zeta = z - tip.z.
struct Line {
    double dx, dy;  // x - tip.x, y - tip.y
    Vec3 a;
    double h0;  // the height above the tip, along the axis, of the line's point at zeta = 0
};

// The line's point at zeta against the axis: its height h, its radial offset q from the axis
// and rho = |q|.
struct Place {
    double zeta, h;
    Vec3 q;
    double rho;
};

Place At(const Line& l, double zeta)
{
    const double h = l.h0 + l.a.z * zeta;
    const Vec3 q{l.dx - h * l.a.x, l.dy - h * l.a.y, zeta - h * l.a.z};
    return {zeta, h, q, std::sqrt((q.x * q.x + q.y * q.y) + q.z * q.z)};
}

// The distance from the point to the solid cylinder Z = { rho <= R, h >= r } and its gradient,
// whose z component is the distance's slope along the line; and phi^2 - r^2, the convex function
// whose root is sought, from its parts, so that a line that only grazes the solid still finds
// its root to the last bit.
struct Distance {
    double phi;
    Vec3 gradient;
    double excess = 0;
};

Distance ToCore(const CutterSolid& c, const Line& l, const Place& p)
{
    const double out = std::max(p.rho - c.R, 0.0), below = std::max(c.r - p.h, 0.0);
    const double phi = std::sqrt(out * out + below * below);
    const double beyond = out > 0 ? (p.rho - c.R) - c.r : -c.r;  // out - r
    const double excess = beyond * (out + c.r) + below * below;
    if (!(phi > 0)) return {0, {}, excess};
    // out > 0 only where rho > R >= 0, so q / rho is defined wherever it counts.
    const double radial = out > 0 ? out / (p.rho * phi) : 0, axial = below / phi;
    return {phi,
            {p.q.x * radial - l.a.x * axial, p.q.y * radial - l.a.y * axial,
             p.q.z * radial - l.a.z * axial},
            excess};
}

// The distance from the point to the solid itself, for a point outside it, and its gradient:
// below the top, the distance to Z less r; above it, the distance to the top disc.
Distance ToSolid(const CutterSolid& c, const Line& l, const Place& p)
{
    if (p.h <= c.fluteLength) {
        Distance d = ToCore(c, l, p);
        d.phi -= c.r;
        return d;
    }
    const double out = std::max(p.rho - (c.R + c.r), 0.0), above = p.h - c.fluteLength;
    const double psi = std::sqrt(out * out + above * above);
    const double radial = out > 0 ? out / (p.rho * psi) : 0, axial = above / psi;
    return {psi,
            {p.q.x * radial + l.a.x * axial, p.q.y * radial + l.a.y * axial,
             p.q.z * radial + l.a.z * axial}};
}

Vec3 Radial(const Place& p)
{
    if (!(p.rho > 0)) return {};
    return {p.q.x / p.rho, p.q.y / p.rho, p.q.z / p.rho};
}

// The distance's slope along the line and its rate of change, where the line misses the solid.
struct Slope {
    double first, second;
};

Slope SlopeOf(const CutterSolid& c, const Line& l, const Place& p)
{
    const Vec3& a = l.a;
    const double s2 = a.x * a.x + a.y * a.y;
    // rho' and rho'': q moves by d = (-a_z a_x, -a_z a_y, 1 - a_z^2), |d|^2 = s^2, per unit zeta.
    double rho1 = 0, rho2 = 0;
    if (p.rho > 0) {
        rho1 = ((-a.z * a.x) * p.q.x + (-a.z * a.y) * p.q.y + s2 * p.q.z) / p.rho;
        rho2 = std::max(0.0, s2 - rho1 * rho1) / p.rho;
    }
    // A distance sqrt(out^2 + off^2) with out' = rho' and off' = sign a_z.
    auto hypotSlope = [&](double out, double off, double offSlope) -> Slope {
        const double d = std::sqrt(out * out + off * off);
        const double first = (out * rho1 + off * offSlope) / d;
        return {first, (rho1 * rho1 + out * rho2 + offSlope * offSlope - first * first) / d};
    };
    if (p.h <= c.fluteLength) {
        const double out = p.rho - c.R, below = c.r - p.h;
        if (out > 0 && below > 0) return hypotSlope(out, below, -a.z);
        if (out > 0) return {rho1, rho2};
        if (below > 0) return {-a.z, 0};
        return {0, 0};
    }
    const double out = p.rho - (c.R + c.r), above = p.h - c.fluteLength;
    if (out > 0) return hypotSlope(out, above, a.z);
    return {a.z, 0};
}

// The line's point nearest to the solid, which it misses: the distance is convex along the line,
// and its slope changes sign within the solid's own span of heights, where Newton's method,
// kept within the bracket the slopes' signs leave, finds it.
LineContact Nearest(const CutterSolid& c, const Line& l, double tipZ)
{
    const double s2 = l.a.x * l.a.x + l.a.y * l.a.y, reach = (c.R + c.r) * std::sqrt(s2);
    double lo = std::min(0.0, c.fluteLength * l.a.z) - reach;
    double hi = std::max(0.0, c.fluteLength * l.a.z) + reach;
    // From where the line passes closest to the axis.
    double zeta = s2 > 0 ? std::clamp(l.a.z * l.h0 / s2, lo, hi) : lo + (hi - lo) / 2;
    for (int i = 0; i < kMaxNearestSteps; ++i) {
        const Slope d = SlopeOf(c, l, At(l, zeta));
        if (std::fabs(d.first) <= kFlat) break;
        if (d.first < 0)
            lo = zeta;
        else
            hi = zeta;
        double next = zeta - d.first / d.second;
        if (!(next > lo && next < hi)) next = lo + (hi - lo) / 2;
        if (next == lo || next == hi || next == zeta) break;
        zeta = next;
    }
    return {false, tipZ + zeta, ToSolid(c, l, At(l, zeta)).gradient};
}

}  // namespace

LineContact CutterOnLine(const CutterSolid& c, const Vec3& tip, const Vec3& a, double x, double y,
                         bool nearest)
{
    const double dx = x - tip.x, dy = y - tip.y;
    const Line l{dx, dy, a, a.x * dx + a.y * dy};
    const LineContact miss{};
    auto missed = [&] { return nearest ? Nearest(c, l, tip.z) : miss; };

    // The line within the box { rho <= R + r, 0 <= h <= F } that holds the solid: from lo to hi.
    enum class Bound { Bottom, Top, Side };
    double lo = -kInfinity, hi = kInfinity;
    Bound by = Bound::Side;
    if (a.z > 0) {
        lo = -l.h0 / a.z;
        hi = (c.fluteLength - l.h0) / a.z;
        by = Bound::Bottom;
    } else if (a.z < 0) {
        lo = (c.fluteLength - l.h0) / a.z;
        hi = -l.h0 / a.z;
        by = Bound::Top;
    } else if (l.h0 < 0 || l.h0 > c.fluteLength) {
        return missed();
    }
    const double Rc = c.R + c.r, s = std::sqrt(a.x * a.x + a.y * a.y);
    if (s == 0) {
        if (std::sqrt(dx * dx + dy * dy) > Rc) return missed();
    } else {
        // The distance between the line and the axis, and where along the line it is least.
        const double delta = std::fabs(a.x * dy - a.y * dx) / s;
        if (delta > Rc) return missed();
        const double closest = a.z * l.h0 / (s * s);
        const double half = std::sqrt((Rc - delta) * (Rc + delta)) / s;
        if (closest - half > lo) {
            lo = closest - half;
            by = Bound::Side;
        }
        hi = std::min(hi, closest + half);
    }
    if (!(lo <= hi)) return missed();

    Place p = At(l, lo);
    if (c.r == 0) {
        // The flat end mill is its box: the line enters by the face that bounds it first.
        const Vec3 n = by == Bound::Side     ? Radial(p)
                       : by == Bound::Bottom ? Vec3{-a.x, -a.y, -a.z}
                                             : a;
        return {true, tip.z + lo, n};
    }
    Distance d = ToCore(c, l, p);
    if (d.excess <= 0) {
        // On the box's face and in the solid: the flat end, the shank, or the top.
        return {true, tip.z + lo, by == Bound::Top && d.excess < 0 ? a : d.gradient};
    }
    for (int i = 0; i < kMaxNewtonSteps; ++i) {
        const double slope = d.gradient.z;  // phi' along the line; (phi^2 - r^2)' = 2 phi phi'
        if (!(slope < 0)) return missed();
        const double next = p.zeta + d.excess / (2 * d.phi * -slope);
        if (!(next > p.zeta)) break;
        if (next > hi) return missed();
        p = At(l, next);
        d = ToCore(c, l, p);
        if (d.excess <= 0) break;
    }
    return {true, tip.z + p.zeta, d.gradient};
}

}  // namespace machined
