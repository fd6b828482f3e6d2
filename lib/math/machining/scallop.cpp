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

    // The parameter where the ray meets the rim's arc beyond the shank's side `sign`, between
    // its start and the angle phiEnd, by the same cross product.
    double solveRim(const Ray& r, int sign, double phiEnd, double guess) const
    {
        const double p0 = profile.rimStart();
        const double span = std::fabs(phiEnd - p0);
        const double orientation = rays.kind() == SurfaceKind::Concave ? 1 : -1;
        auto g = [&](double y) {
            const PassProfile::Sample s = profile.rimAt(p0 + sign * y);
            const double f = r.ex * (s.point.up - r.ay) - r.ey * (s.point.across - r.ax);
            const double df = s.speed * (r.ex * s.sinPhi - r.ey * s.cosPhi);
            return ValueSlope{sign * orientation * f, orientation * df};
        };
        const double y =
            Solve(g, 0, span, std::fabs(guess - p0), KTolerance(std::fabs(phiEnd)), false);
        return p0 + sign * y;
    }

    Part partOf(double k) const
    {
        const double face = profile.flatNormal();
        if (profile.flatEdgeOn() && k >= face && k <= face + PassProfile::kFlatWidth)
            return Part::Flat;
        return Part::Corner;
    }

    // The hit of the ray at x (same sign as `sign`: +1 right, -1 left) with that side.
    Hit hit(const Side& side, double x, int sign, double guess) const
    {
        const Ray r = rays.ray(x);
        if (side.line && sign * x > sign * side.xTop) {
            const double phi = solveRim(r, sign, side.rimEnd, guess);
            Hit h = rays.heightOnRay(r, profile.rimAt(phi));
            h.k = phi;
            h.part = Part::Shank;
            return h;
        }
        double k;
        if (x == 0)
            k = profile.kContact();
        else if (sign * x >= sign * side.xEnd)
            k = side.kEnd;  // the end, or the shank's side beyond it
        else
            k = solveSide(r, sign, side.kEnd, guess);
        Hit h = rays.heightOnRay(r, profile.at(k));
        h.k = k;
        h.part = side.line && sign * x > sign * side.xEnd ? Part::Shank : partOf(k);
        if (x == 0) h.height = 0;
        // Toward the shank's side's own direction the ray meets it ever higher, and past it
        // never: the profile stands above any cusp there.
        if (h.grazing && k == side.kEnd && side.line && sign * x > sign * side.xEnd) {
            h.height = std::numeric_limits<double>::max() / 4;
            h.slope = sign * 1e12;
        }
        return h;
    }

    // The shank's side of finite length: its top, and the rim's arc beyond it up to where the
    // rays stop meeting it.
    void finiteShank(Side& side, int sign) const
    {
        const double rho = rays.rho();
        const ProfilePoint top = profile.shankTop();
        side.xTop = rays.rayCoordinate(top);
        side.heightTop = rays.pointHeight(top);
        side.rimEnd = profile.rimEnd();
        side.xLimit = side.xTop;
        side.heightLimit = side.heightTop;
        side.partLimit = Part::Shank;
        // Where the lead is 0 the rim is seen edge on: the side's top is its last point.
        const bool arc = profile.feedComponent() != 0;
        const auto limitAt = [&](double phi) {
            const ProfilePoint e = profile.rimAt(phi).point;
            side.rimEnd = phi;
            side.xLimit = rays.rayCoordinate(e);
            side.heightLimit = rays.pointHeight(e);
        };
        switch (rays.kind()) {
        case SurfaceKind::Flat:
            if (arc) limitAt(side.rimEnd);
            break;
        case SurfaceKind::Convex: {
            if (!arc) break;
            // Seen from the axis, the arc ends where its tangent passes through the axis.
            auto f = [&](const PassProfile::Sample& s) {
                return s.sinPhi * s.point.across - s.cosPhi * (s.point.up + rho);
            };
            const double p0 = profile.rimStart();
            const double span = std::fabs(side.rimEnd - p0);
            if (f(profile.rimAt(side.rimEnd)) >= 0) {
                auto g = [&](double y) {
                    const PassProfile::Sample s = profile.rimAt(p0 + sign * y);
                    const double slope =
                        s.dPhi * (s.point.across * s.cosPhi + (s.point.up + rho) * s.sinPhi);
                    return ValueSlope{f(s), sign * slope};
                };
                limitAt(p0 + sign * Solve(g, 0, span, span / 2, KTolerance(span), false));
            } else {
                limitAt(side.rimEnd);
            }
            break;
        }
        case SurfaceKind::Concave:
            if (sign * side.xTop >= kHalfPi) {
                // The side reaches the axis's height below its top: as an endless one.
                const ProfilePoint end = profile.at(side.kEnd).point;
                const double t = (rho - end.up) / profile.axisCos();
                const double across = end.across + t * profile.axisSin();
                side.xTop = side.xLimit = sign * kHalfPi;
                side.heightTop = side.heightLimit = rho - std::fabs(across);
                break;
            }
            if (!arc) break;
            limitAt(side.rimEnd);
            // Only what lies below the axis meets the surface.
            if (sign * side.xLimit >= kHalfPi) {
                limitAt(solveRim(rays.ray(sign * kHalfPi), sign, side.rimEnd,
                                 profile.rimStart() + (side.rimEnd - profile.rimStart()) / 2));
                side.xLimit = sign * kHalfPi;
            }
            break;
        }
    }

    Side side(int sign, bool endless) const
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
        side.partLimit = partOf(side.kEnd);
        side.open = false;
        side.xTop = sign * kInfinity;
        side.heightTop = kInfinity;
        side.rimEnd = profile.rimEnd();
        if (side.line && !endless && !profile.endless()) {
            finiteShank(side, sign);
        } else if (side.line) {
            side.partLimit = Part::Shank;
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

    // The outermost point of the side `sign` whose height does not exceed h, its ray coordinate
    // in *x and the part it lies on in *part.
    ProfilePoint level(const Side& side, double h, int sign, double* x, Part* part) const
    {
        const double k0 = profile.kContact();
        const double rho = rays.rho();
        const SurfaceKind kind = rays.kind();
        ProfilePoint p;
        *part = partOf(side.kEnd);
        if (h >= side.heightEnd && side.line && h > side.heightTop) {
            // On the rim's arc beyond the shank's top.
            const double p0 = profile.rimStart();
            p = OutermostWithin([&](double y) { return profile.rimAt(p0 + sign * y); }, h,
                                std::fabs(side.rimEnd - p0), sign);
            *part = Part::Shank;
        } else if (h >= side.heightEnd) {
            p = profile.at(side.kEnd).point;
            if (side.line && h > side.heightEnd) {
                *part = Part::Shank;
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
            double k = k0;
            p = OutermostWithin(
                [&](double y) {
                    k = k0 + sign * y;
                    return profile.at(k);
                },
                h, std::fabs(side.kEnd - k0), sign, &k);
            *part = partOf(k);
        }
        *x = rays.rayCoordinate(p);
        return p;
    }

    // The outermost point found at or below the height h along a stretch of a side, sampled by
    // at(y) for y in [0, span] outward, so that the answer never exceeds it; *k, given, is left
    // at that point's parameter.
    template <class At>
    ProfilePoint OutermostWithin(const At& at, double h, double span, int sign,
                                 double* k = nullptr) const
    {
        ProfilePoint within{};
        double withinY = -1, withinK = k ? *k : 0;
        auto g = [&](double y) {
            const PassProfile::Sample s = at(y);
            const double value = rays.pointHeight(s.point) - h;
            if (value <= 0 && y > withinY) {
                withinY = y;
                within = s.point;
                if (k) withinK = *k;
            }
            return ValueSlope{value, sign * rays.pointHeightSlope(s)};
        };
        Solve(g, 0, span, span / 2, KTolerance(span), true);
        if (k) *k = withinK;
        return within;
    }
};

}  // namespace

ScallopSolver::ScallopSolver(Cutter cutter, Pose pose, Passes passes, double fluteLength)
    : profile_(cutter, pose, fluteLength),
      passes_(passes),
      rays_(passes.surfaceRadius),
      scale_(cutter.R + cutter.r)
{
    const ProfileOnRays seen{profile_, rays_};
    right_ = seen.side(+1, false);
    left_ = seen.side(-1, false);
    rightEndless_ = seen.side(+1, true);
    leftEndless_ = seen.side(-1, true);
    if (rays_.kind() == SurfaceKind::Concave)
        gouge_ = detail::FindGouge(profile_, rays_, left_, right_, scale_);
}

namespace {

// The scallop of its cusps: the higher, the first where they are equal; on the shank where
// either pass meets it there.
void Settle(Scallop& s)
{
    const Cusp& top =
        s.cuspCount == 2 && s.cusps[1].height > s.cusps[0].height ? s.cusps[1] : s.cusps[0];
    s.height = top.height;
    s.cusp = top.point;
    s.on = top.on;
}

}  // namespace

ScallopAnswer ScallopSolver::forStepover(double stepover) const
{
    if (!(stepover > 0) || !std::isfinite(stepover))
        throw std::invalid_argument("the stepover must be a finite number above 0");
    if (gouge_) return ScallopAnswer::Gouged(*gouge_);
    // Below the shank's top the cutter is the endless one: where the endless shank's passes
    // meet there, that is the answer, found as it always was; above it, or where they do not
    // meet, the shank ends.
    double x = 0;
    const ScallopAnswer endless = cross(stepover, leftEndless_, rightEndless_, &x);
    if (profile_.shankSide() == 0 || profile_.endless()) return endless;
    const bool zigzag = passes_.pattern == Pattern::Zigzag;
    const double delta = rays_.kind() == SurfaceKind::Flat ? stepover : stepover / rays_.rho();
    const double xLeft = zigzag ? -x : x - delta;  // the cusp on the left side it lies on
    if (endless.refusal == Refusal::None && (!right_.line || x <= right_.xTop) &&
        (!left_.line || xLeft >= left_.xTop))
        return endless;
    ScallopAnswer answer = cross(stepover, left_, right_, &x);
    if (answer.refusal == Refusal::NeverMeet && endless.refusal == Refusal::None)
        answer.refusal = Refusal::AboveFlutes;
    return answer;
}

ScallopAnswer ScallopSolver::cross(double stepover, const Side& left, const Side& right,
                                   double* cuspX) const
{
    const ProfileOnRays seen{profile_, rays_};
    ScallopAnswer answer;
    const double delta = rays_.kind() == SurfaceKind::Flat ? stepover : stepover / rays_.rho();
    Scallop& sc = answer.scallop;
    sc.stepover = stepover;
    const double k0 = profile_.kContact();
    if (passes_.pattern == Pattern::Zigzag) {
        // Each pass is its neighbours' mirror image about the bisectors: the cusps lie on them,
        // the first on the first pass's right side, the second on its left.
        const double x = delta / 2;
        *cuspX = x;
        if ((right.open ? x >= right.xLimit : x > right.xLimit) ||
            (left.open ? -x <= left.xLimit : -x < left.xLimit)) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        const Hit a = seen.hit(right, x, +1, (k0 + right.kEnd) / 2);
        const Hit b = seen.hit(left, -x, -1, (k0 + left.kEnd) / 2);
        sc.cusps[0] = {a.height, rays_.cuspPoint(x, a.height), a.part};
        sc.cusps[1] = {b.height, rays_.cuspPoint(3 * x, b.height), b.part};
        sc.cuspCount = 2;
        Settle(sc);
        return answer;
    }
    // One way: the first pass's right side against the second's left, its own left side turned
    // by delta. Their difference grows with x, since each side climbs away from its contact.
    const double xa = std::max(0.0, left.xLimit + delta);
    const double xb = std::min(delta, right.xLimit);
    const double closeEnough = 1e-13 * scale_;
    if (xa > xb) {
        answer.refusal = Refusal::NeverMeet;
        return answer;
    }
    double kRight = (k0 + right.kEnd) / 2, kLeft = (k0 + left.kEnd) / 2;
    double cuspHeight = 0;
    Part rightPart = Part::Corner, leftPart = Part::Corner;
    auto d = [&](double x) {
        const Hit a = seen.hit(right, x, +1, kRight);
        Hit b{left.heightLimit, 0, left.kEnd};
        b.part = left.partLimit;
        if (x - delta >= left.xLimit) b = seen.hit(left, x - delta, -1, kLeft);
        kRight = a.k;
        kLeft = b.k;
        cuspHeight = a.height;
        rightPart = a.part;
        leftPart = b.part;
        return ValueSlope{a.height - b.height, a.slope - b.slope};
    };
    auto finish = [&](double x) {
        *cuspX = x;
        const Part on = leftPart == Part::Shank ? Part::Shank : rightPart;
        sc.cusps[0] = {cuspHeight, rays_.cuspPoint(x, cuspHeight), on};
        Settle(sc);
        return answer;
    };
    if (xa > 0 && !left.open) {
        // The second pass's left end lies at xa: it must not be below the first pass there.
        const ValueSlope v = d(xa);
        if (v.value > closeEnough) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        if (v.value >= -closeEnough) return finish(xa);
    }
    if (xb < delta && !right.open) {
        const Hit b = seen.hit(left, xb - delta, -1, kLeft);
        const double v = right.heightLimit - b.height;
        if (v < -closeEnough) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        if (v <= closeEnough) {
            cuspHeight = right.heightLimit;
            rightPart = right.partLimit;
            leftPart = b.part;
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
    Scallop& sc = answer.scallop;
    const double rho = rays_.rho();
    const bool flat = rays_.kind() == SurfaceKind::Flat;
    const double k0 = profile_.kContact();
    double xRight = 0, xLeft = 0;
    Part rightPart, leftPart;
    if (passes_.pattern == Pattern::OneWay) {
        const double h = std::min({height, right_.heightLimit, left_.heightLimit});
        const ProfilePoint cusp = seen.level(right_, h, +1, &xRight, &rightPart);
        seen.level(left_, h, -1, &xLeft, &leftPart);
        const double width = xRight - xLeft;
        sc.stepover = flat ? width : width * rho;
        sc.cusps[0] = {rays_.pointHeight(cusp), cusp,
                       leftPart == Part::Shank ? Part::Shank : rightPart};
        Settle(sc);
        return answer;
    }
    // Zig-zag: the narrower of the stepovers each side allows, whose cusp is the height, the
    // other cusp where that stepover puts it.
    const ProfilePoint right =
        seen.level(right_, std::min(height, right_.heightLimit), +1, &xRight, &rightPart);
    const ProfilePoint left =
        seen.level(left_, std::min(height, left_.heightLimit), -1, &xLeft, &leftPart);
    sc.cuspCount = 2;
    if (xRight <= -xLeft) {
        const Hit b = seen.hit(left_, -xRight, -1, (k0 + left_.kEnd) / 2);
        sc.stepover = flat ? 2 * xRight : 2 * xRight * rho;
        sc.cusps[0] = {rays_.pointHeight(right), right, rightPart};
        sc.cusps[1] = {b.height, rays_.cuspPoint(3 * xRight, b.height), b.part};
    } else {
        const Hit a = seen.hit(right_, -xLeft, +1, (k0 + right_.kEnd) / 2);
        const double h = rays_.pointHeight(left);
        sc.stepover = flat ? -2 * xLeft : -2 * xLeft * rho;
        sc.cusps[0] = {a.height, rays_.cuspPoint(-xLeft, a.height), a.part};
        sc.cusps[1] = {h, rays_.cuspPoint(-3 * xLeft, h), leftPart};
    }
    Settle(sc);
    return answer;
}

}  // namespace machining
