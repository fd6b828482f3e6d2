// The scallop between neighbouring passes: where the first pass's profile crosses the second's,
// for a stepover, and the widest stepover for a height. Heights are measured along the surface's
// rays (surface_rays.cpp); each side of the profile is met by a ray at one parameter, found by
// the bracketed Newton search, as are the crossing of the two passes' heights and the outermost
// point of a side at a height. A concave surface is first checked for gouging (gouge.cpp).

#include "math/machining/scallop.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "math/machining/gouge.h"
#include "math/polynomial/bracketed_newton.h"

namespace machining {

using detail::Hit;
using detail::Ray;
using detail::Side;
using detail::SurfaceKind;
using detail::SurfaceRays;

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct ValueSlope {
    double value, slope;
};

// The root of g, nondecreasing on [lo, hi] with g(lo) <= 0 <= g(hi), from `start`, until the
// bracket or Newton's step is within `tol`. With `largest` the answer is the largest y with
// g(y) <= 0 (where g is flat at zero, its far end). The answer is the last point g was evaluated
// at, and never leaves the bracket.
template <class G>
double Solve(G&& g, double lo, double hi, double start, double tol, bool largest)
{
    roots::Bracket bracket{lo, hi, -1};
    double value = 0;  // at the last point evaluated
    const auto sample = [&](double y) {
        const ValueSlope v = g(y);
        value = v.value;
        return roots::NewtonSample{v.value, v.slope, v.value == 0 && !largest, true};
    };
    double y = roots::NewtonInBracket(sample, bracket, roots::Within(bracket, start), tol,
                                      roots::StopWithinTolerance{});
    // The largest point known to satisfy g <= 0: Newton may close in from above alone.
    for (double back = tol; largest && value > 0 && y > lo; back *= 2) {
        y = std::max(lo, y - back);
        value = g(y).value;
    }
    return y;
}

double KTolerance(double k) { return 4e-16 * std::max(1.0, std::fabs(k)); }

// A pass's profile as the surface's rays meet it.
struct ProfileOnRays {
    const PassProfile& profile;
    const SurfaceRays& rays;

    // The parameter where the ray meets the corner on the side `sign`, between the contact and
    // kEnd. The ray's cross product with the point runs one way along the side: bracketed.
    double solveSide(const Ray& r, int sign, double kEnd, double guess) const
    {
        const double k0 = profile.kContact();
        const double span = std::fabs(kEnd - k0);
        const double orientation = rays.kind() == SurfaceKind::Concave ? 1 : -1;
        auto g = [&](double y) {
            const PassProfile::Sample s = profile.at(k0 + sign * y);
            const double f = r.ex * (s.point.up - r.ay) - r.ey * (s.point.across - r.ax);
            const double df = s.speed * (r.ex * s.sinPhi - r.ey * s.cosPhi);
            return ValueSlope{sign * orientation * f, orientation * df};
        };
        const double y = Solve(g, 0, span, std::fabs(guess - k0), KTolerance(span), false);
        return k0 + sign * y;
    }

    // The hit of the ray at x (same sign as `sign`: +1 right, -1 left) with that side.
    Hit hit(const Side& side, double x, int sign, double guess) const
    {
        const Ray r = rays.ray(x);
        double k;
        if (x == 0)
            k = profile.kContact();
        else if (sign * x >= sign * side.xEnd)
            k = side.kEnd;  // the end, or the shank's side beyond it
        else
            k = solveSide(r, sign, side.kEnd, guess);
        Hit h = rays.heightOnRay(r, profile.at(k));
        h.k = k;
        if (x == 0) h.height = 0;
        // Toward the shank's side's own direction the ray meets it ever higher, and past it
        // never: the profile stands above any cusp there.
        if (h.grazing && k == side.kEnd && side.line && sign * x > sign * side.xEnd) {
            h.height = std::numeric_limits<double>::max() / 4;
            h.slope = sign * 1e12;
        }
        return h;
    }

    Side side(int sign) const
    {
        Side side{};
        const double k0 = profile.kContact();
        const double rho = rays.rho();
        side.kEnd = sign > 0 ? profile.kMax() : profile.kMin();
        side.line = sign > 0 ? profile.shankAtRight() : profile.shankAtLeft();
        PassProfile::Sample end = profile.at(side.kEnd);
        switch (rays.kind()) {
        case SurfaceKind::Flat:
            side.xEnd = end.point.across;
            break;
        case SurfaceKind::Convex: {
            // Seen from the axis, the profile ends where its tangent passes through the axis.
            auto f = [&](const PassProfile::Sample& s) {
                return s.sinPhi * s.point.across - s.cosPhi * (s.point.up + rho);
            };
            if (f(end) >= 0) {
                const double span = std::fabs(side.kEnd - k0);
                auto g = [&](double y) {
                    const PassProfile::Sample s = profile.at(k0 + sign * y);
                    const double slope =
                        s.dPhi * (s.point.across * s.cosPhi + (s.point.up + rho) * s.sinPhi);
                    return ValueSlope{f(s), sign * slope};
                };
                side.kEnd = k0 + sign * Solve(g, 0, span, span / 2, KTolerance(span), false);
                side.line = false;
                end = profile.at(side.kEnd);
            }
            side.xEnd = rays.rayCoordinate(end.point);
            break;
        }
        case SurfaceKind::Concave:
            side.xEnd = rays.rayCoordinate(end.point);
            // Only what lies below the axis meets the surface.
            if (sign * side.xEnd >= kHalfPi) {
                side.kEnd =
                    solveSide(rays.ray(sign * kHalfPi), sign, side.kEnd, (k0 + side.kEnd) / 2);
                side.line = false;
                end = profile.at(side.kEnd);
                side.xEnd = sign * kHalfPi;
            }
            break;
        }
        side.heightEnd = rays.pointHeight(end.point);
        side.xLimit = side.xEnd;
        side.heightLimit = side.heightEnd;
        side.open = false;
        if (side.line) {
            switch (rays.kind()) {
            case SurfaceKind::Flat:
                side.xLimit = sign * kInfinity;
                side.open = true;
                side.heightLimit = kInfinity;
                break;
            case SurfaceKind::Convex:
                // Rays up to the side's own direction meet it; its height grows without bound.
                side.xLimit = std::atan2(profile.axisSin(), profile.axisCos());
                side.open = true;
                side.heightLimit = kInfinity;
                break;
            case SurfaceKind::Concave: {
                // Up to the axis's height, where the side is |across| from the axis.
                const double t = (rho - end.point.up) / profile.axisCos();
                const double across = end.point.across + t * profile.axisSin();
                side.xLimit = sign * kHalfPi;
                side.heightLimit = rho - std::fabs(across);
                break;
            }
            }
        }
        return side;
    }

    // The outermost point of the side `sign` whose height does not exceed h, and its ray
    // coordinate in *x.
    ProfilePoint level(const Side& side, double h, int sign, double* x) const
    {
        const double k0 = profile.kContact();
        const double rho = rays.rho();
        const SurfaceKind kind = rays.kind();
        ProfilePoint p;
        if (h >= side.heightEnd) {
            p = profile.at(side.kEnd).point;
            if (side.line && h > side.heightEnd) {
                // Along the shank's straight side, upward along the projected axis.
                const double dx = profile.axisSin(), dy = profile.axisCos();
                double t = 0;
                if (kind == SurfaceKind::Flat) {
                    t = (h - p.up) / dy;
                } else {
                    const double wy = kind == SurfaceKind::Convex ? p.up + rho : p.up - rho;
                    const double along = p.across * dx + wy * dy, off = p.across * dy - wy * dx;
                    const double target = kind == SurfaceKind::Convex ? rho + h : rho - h;
                    const double root = std::sqrt(std::max(0.0, target * target - off * off));
                    if (kind == SurfaceKind::Convex)
                        t = root - along;
                    else  // the first crossing, approaching the axis
                        t = (p.across * p.across + wy * wy - target * target) / (root - along);
                }
                p = {p.across + t * dx, p.up + t * dy};
            }
        } else {
            const double span = std::fabs(side.kEnd - k0);
            // The outermost point found at or below the height, so that the answer never
            // exceeds it.
            ProfilePoint within{};
            double withinY = -1;
            auto g = [&](double y) {
                const PassProfile::Sample s = profile.at(k0 + sign * y);
                const double value = rays.pointHeight(s.point) - h;
                if (value <= 0 && y > withinY) {
                    withinY = y;
                    within = s.point;
                }
                return ValueSlope{value, sign * rays.pointHeightSlope(s)};
            };
            Solve(g, 0, span, span / 2, KTolerance(span), true);
            p = within;
        }
        *x = rays.rayCoordinate(p);
        return p;
    }
};

}  // namespace

ScallopSolver::ScallopSolver(Cutter cutter, Pose pose, Passes passes)
    : profile_(cutter, pose),
      passes_(passes),
      rays_(passes.surfaceRadius),
      scale_(cutter.R + cutter.r)
{
    const ProfileOnRays seen{profile_, rays_};
    right_ = seen.side(+1);
    left_ = seen.side(-1);
    if (rays_.kind() == SurfaceKind::Concave)
        gouge_ = detail::FindGouge(profile_, rays_, left_, right_, scale_);
}

ScallopAnswer ScallopSolver::forStepover(double stepover) const
{
    if (!(stepover > 0) || !std::isfinite(stepover))
        throw std::invalid_argument("the stepover must be a finite number above 0");
    if (gouge_) return ScallopAnswer::Gouged(*gouge_);
    const ProfileOnRays seen{profile_, rays_};
    ScallopAnswer answer;
    const double delta = rays_.kind() == SurfaceKind::Flat ? stepover : stepover / rays_.rho();
    answer.scallop.stepover = stepover;
    const double k0 = profile_.kContact();
    if (passes_.pattern == Pattern::Zigzag) {
        // The second pass is the first's mirror image about the bisector: the cusp lies on it.
        const double x = delta / 2;
        if (right_.open ? x >= right_.xLimit : x > right_.xLimit) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        const double h = seen.hit(right_, x, +1, (k0 + right_.kEnd) / 2).height;
        answer.scallop.height = h;
        answer.scallop.cusp = rays_.cuspPoint(x, h);
        return answer;
    }
    // One way: the first pass's right side against the second's left, its own left side turned
    // by delta. Their difference grows with x, since each side climbs away from its contact.
    const double xa = std::max(0.0, left_.xLimit + delta);
    const double xb = std::min(delta, right_.xLimit);
    const double closeEnough = 1e-13 * scale_;
    if (xa > xb) {
        answer.refusal = Refusal::NeverMeet;
        return answer;
    }
    double kRight = (k0 + right_.kEnd) / 2, kLeft = (k0 + left_.kEnd) / 2;
    double cuspHeight = 0;
    auto d = [&](double x) {
        const Hit a = seen.hit(right_, x, +1, kRight);
        const Hit b = x - delta < left_.xLimit ? Hit{left_.heightLimit, 0, left_.kEnd}
                                               : seen.hit(left_, x - delta, -1, kLeft);
        kRight = a.k;
        kLeft = b.k;
        cuspHeight = a.height;
        return ValueSlope{a.height - b.height, a.slope - b.slope};
    };
    auto finish = [&](double x) {
        answer.scallop.height = cuspHeight;
        answer.scallop.cusp = rays_.cuspPoint(x, cuspHeight);
        return answer;
    };
    if (xa > 0 && !left_.open) {
        // The second pass's left end lies at xa: it must not be below the first pass there.
        const ValueSlope v = d(xa);
        if (v.value > closeEnough) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        if (v.value >= -closeEnough) return finish(xa);
    }
    if (xb < delta && !right_.open) {
        const Hit b = seen.hit(left_, xb - delta, -1, kLeft);
        const double v = right_.heightLimit - b.height;
        if (v < -closeEnough) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        if (v <= closeEnough) {
            cuspHeight = right_.heightLimit;
            return finish(xb);
        }
    }
    const double tol = 4e-16 * std::max(std::fabs(xa), std::fabs(xb));
    const double x = Solve(d, xa, xb, xa + 0.5 * (xb - xa), tol, false);
    return finish(x);
}

ScallopAnswer ScallopSolver::forHeight(double height) const
{
    if (!(height >= 0) || !std::isfinite(height))
        throw std::invalid_argument("the height must be a finite number not below 0");
    if (gouge_) return ScallopAnswer::Gouged(*gouge_);
    const ProfileOnRays seen{profile_, rays_};
    ScallopAnswer answer;
    const bool oneWay = passes_.pattern == Pattern::OneWay;
    double h = std::min(height, right_.heightLimit);
    if (oneWay) h = std::min(h, left_.heightLimit);
    double xRight = 0, xLeft = 0;
    const ProfilePoint cusp = seen.level(right_, h, +1, &xRight);
    double width;
    if (oneWay) {
        seen.level(left_, h, -1, &xLeft);
        width = xRight - xLeft;
    } else {
        width = 2 * xRight;
    }
    answer.scallop.stepover = rays_.kind() == SurfaceKind::Flat ? width : width * rays_.rho();
    answer.scallop.height = rays_.pointHeight(cusp);
    answer.scallop.cusp = cusp;
    return answer;
}

}  // namespace machining
