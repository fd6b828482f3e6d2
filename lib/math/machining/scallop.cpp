#include "math/machining/scallop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

#include "math/polynomial/real_roots.h"

namespace machining {

namespace {

constexpr double kHalfPi = std::numbers::pi / 2;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

struct ValueSlope {
    double value, slope;
};

// The root of g, nondecreasing on [lo, hi] with g(lo) <= 0 <= g(hi): Newton steps from `start`
// while they stay inside the bracket, halving it otherwise, until the bracket or the step is
// within `tol`. With `largest` the answer is the largest y with g(y) <= 0 (where g is flat at
// zero, its far end). The answer is always the last point g was evaluated at, and never leaves
// the bracket.
template <class G>
double Solve(G&& g, double lo, double hi, double start, double tol, bool largest)
{
    double y = start > lo && start < hi ? start : lo + 0.5 * (hi - lo);
    const double bottom = lo;
    double value = 0;
    for (int i = 0; i < 400; ++i) {
        const ValueSlope v = g(y);
        value = v.value;
        if (v.value == 0 && !largest) return y;
        if (v.value <= 0)
            lo = y;
        else
            hi = y;
        if (hi - lo <= tol) break;
        double next = y - v.value / v.slope;
        const bool newton = next > lo && next < hi;  // false for a NaN too
        if (!newton) next = lo + 0.5 * (hi - lo);
        if (next == y) break;
        if (newton && std::fabs(next - y) <= tol) {
            y = next;
            value = g(y).value;
            break;
        }
        y = next;
    }
    // The largest point known to satisfy g <= 0: Newton may close in from above alone.
    for (double back = tol; largest && value > 0 && y > bottom; back *= 2) {
        y = std::max(bottom, y - back);
        value = g(y).value;
    }
    return y;
}

double KTolerance(double k) { return 4e-16 * std::max(1.0, std::fabs(k)); }

}  // namespace

struct ScallopSolver::Ray {
    double x;
    double ax, ay;  // origin, in the pass's frame
    double ex, ey;  // direction
    double sx, cx;  // sin and cos of x (cylinders)
    double sh, ch;  // sin and cos of x / 2 (cylinders)
};

ScallopSolver::ScallopSolver(Cutter cutter, Pose pose, Passes passes)
    : profile_(cutter, pose), passes_(passes), scale_(cutter.R + cutter.r)
{
    if (!passes.surfaceRadius) {
        kind_ = Kind::Flat;
    } else {
        const double rho = *passes.surfaceRadius;
        if (!std::isfinite(rho) || rho == 0)
            throw std::invalid_argument("the surface radius must be finite and not 0");
        kind_ = rho > 0 ? Kind::Convex : Kind::Concave;
        rho_ = std::fabs(rho);
    }
    right_ = makeSide(+1);
    left_ = makeSide(-1);
    if (kind_ == Kind::Concave) gouge_ = findGouge();
}

ScallopSolver::Ray ScallopSolver::ray(double x) const
{
    Ray r{};
    r.x = x;
    switch (kind_) {
    case Kind::Flat:
        r.ax = x;
        r.ey = 1;
        break;
    case Kind::Convex:
    case Kind::Concave:
        r.sx = std::sin(x);
        r.cx = std::cos(x);
        r.sh = std::sin(x / 2);
        r.ch = std::cos(x / 2);
        r.ex = r.sx;
        if (kind_ == Kind::Convex) {
            r.ay = -rho_;
            r.ey = r.cx;
        } else {
            r.ay = rho_;
            r.ey = -r.cx;
        }
        break;
    }
    return r;
}

// Above the design surface: up, or along the radius, written so that nothing cancels.
double ScallopSolver::pointHeight(ProfilePoint p) const
{
    const double p2 = p.across * p.across + p.up * p.up;
    switch (kind_) {
    case Kind::Flat:
        return p.up;
    case Kind::Convex:
        return (p2 + 2 * rho_ * p.up) / (std::hypot(p.across, p.up + rho_) + rho_);
    case Kind::Concave:
        return (2 * rho_ * p.up - p2) / (std::hypot(p.across, rho_ - p.up) + rho_);
    }
    return 0;
}

// d height / d k along the profile.
double ScallopSolver::pointHeightSlope(const PassProfile::Sample& s) const
{
    const ProfilePoint p = s.point;
    switch (kind_) {
    case Kind::Flat:
        return s.speed * s.sinPhi;
    case Kind::Convex: {
        const double wy = p.up + rho_;
        return s.speed * (p.across * s.cosPhi + wy * s.sinPhi) / std::hypot(p.across, wy);
    }
    case Kind::Concave: {
        const double wy = p.up - rho_;
        return -s.speed * (p.across * s.cosPhi + wy * s.sinPhi) / std::hypot(p.across, wy);
    }
    }
    return 0;
}

// The height where the ray meets the profile's tangent line at s. At the hit this is the
// profile's own height, and it is stationary there, so an error in s costs only its square:
// the same holds on the flat seen edge on and on the shank's straight side.
ScallopSolver::Hit ScallopSolver::heightOnRay(const Ray& ray, const PassProfile::Sample& s) const
{
    const double sp = s.sinPhi, cp = s.cosPhi;
    const ProfilePoint p = s.point;
    const double dp = sp * p.across - cp * p.up;  // the tangent line's offset
    constexpr double kGrazing = 1e-9, kSteep = 1e12;
    Hit hit{0, 0, 0};
    switch (kind_) {
    case Kind::Flat:
        if (cp > kGrazing) {
            hit.height = p.up + (sp / cp) * (ray.x - p.across);
            hit.slope = sp / cp;
        } else {
            hit.height = p.up;
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    case Kind::Convex: {
        const double den = cp * ray.cx - sp * ray.sx;  // cos(phi + x)
        if (den > kGrazing) {
            hit.height = (2 * rho_ * (sp * ray.ch + cp * ray.sh) * ray.sh - dp) / den;
            hit.slope = (rho_ + hit.height) * (sp * ray.cx + cp * ray.sx) / den;
        } else {
            hit.height = pointHeight(p);
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    }
    case Kind::Concave: {
        const double den = cp * ray.cx + sp * ray.sx;  // cos(phi - x)
        if (den > kGrazing) {
            hit.height = (2 * rho_ * ray.sh * (sp * ray.ch - cp * ray.sh) - dp) / den;
            hit.slope = (rho_ - hit.height) * (sp * ray.cx - cp * ray.sx) / den;
        } else {
            hit.height = pointHeight(p);
            hit.slope = std::copysign(kSteep, sp);
            hit.grazing = true;
        }
        break;
    }
    }
    hit.slope = std::clamp(hit.slope, -kSteep, kSteep);
    return hit;
}

// The parameter where the ray meets the corner on the side `sign`, between the contact and
// kEnd. The ray's cross product with the point runs one way along the side: bracketed.
double ScallopSolver::solveSide(const Ray& r, int sign, double kEnd, double guess) const
{
    const double k0 = profile_.kContact();
    const double span = std::fabs(kEnd - k0);
    const double orientation = kind_ == Kind::Concave ? 1 : -1;
    auto g = [&](double y) {
        const PassProfile::Sample s = profile_.at(k0 + sign * y);
        const double f = r.ex * (s.point.up - r.ay) - r.ey * (s.point.across - r.ax);
        const double df = s.speed * (r.ex * s.sinPhi - r.ey * s.cosPhi);
        return ValueSlope{sign * orientation * f, orientation * df};
    };
    const double y = Solve(g, 0, span, std::fabs(guess - k0), KTolerance(span), false);
    return k0 + sign * y;
}

ScallopSolver::Hit ScallopSolver::hit(double x, int sign, double guess) const
{
    const Side& side = sign > 0 ? right_ : left_;
    const Ray r = ray(x);
    double k;
    if (x == 0)
        k = profile_.kContact();
    else if (sign * x >= sign * side.xEnd)
        k = side.kEnd;  // the end, or the shank's side beyond it
    else
        k = solveSide(r, sign, side.kEnd, guess);
    Hit h = heightOnRay(r, profile_.at(k));
    h.k = k;
    if (x == 0) h.height = 0;
    // Toward the shank's side's own direction the ray meets it ever higher, and past it never:
    // the profile stands above any cusp there.
    if (h.grazing && k == side.kEnd && side.line && sign * x > sign * side.xEnd) {
        h.height = std::numeric_limits<double>::max() / 4;
        h.slope = sign * 1e12;
    }
    return h;
}

double ScallopSolver::rayCoordinate(ProfilePoint p) const
{
    switch (kind_) {
    case Kind::Flat:
        return p.across;
    case Kind::Convex:
        return std::atan2(p.across, p.up + rho_);
    case Kind::Concave:
        return std::atan2(p.across, rho_ - p.up);
    }
    return 0.0;
}

ScallopSolver::Side ScallopSolver::makeSide(int sign) const
{
    Side side{};
    const double k0 = profile_.kContact();
    side.kEnd = sign > 0 ? profile_.kMax() : profile_.kMin();
    side.line = sign > 0 ? profile_.shankAtRight() : profile_.shankAtLeft();
    PassProfile::Sample end = profile_.at(side.kEnd);
    switch (kind_) {
    case Kind::Flat:
        side.xEnd = end.point.across;
        break;
    case Kind::Convex: {
        // Seen from the axis, the profile ends where its tangent passes through the axis.
        auto f = [&](const PassProfile::Sample& s) {
            return s.sinPhi * s.point.across - s.cosPhi * (s.point.up + rho_);
        };
        if (f(end) >= 0) {
            const double span = std::fabs(side.kEnd - k0);
            auto g = [&](double y) {
                const PassProfile::Sample s = profile_.at(k0 + sign * y);
                const double slope =
                    s.dPhi * (s.point.across * s.cosPhi + (s.point.up + rho_) * s.sinPhi);
                return ValueSlope{f(s), sign * slope};
            };
            side.kEnd = k0 + sign * Solve(g, 0, span, span / 2, KTolerance(span), false);
            side.line = false;
            end = profile_.at(side.kEnd);
        }
        side.xEnd = rayCoordinate(end.point);
        break;
    }
    case Kind::Concave:
        side.xEnd = rayCoordinate(end.point);
        // Only what lies below the axis meets the surface.
        if (sign * side.xEnd >= kHalfPi) {
            side.kEnd = solveSide(ray(sign * kHalfPi), sign, side.kEnd, (k0 + side.kEnd) / 2);
            side.line = false;
            end = profile_.at(side.kEnd);
            side.xEnd = sign * kHalfPi;
        }
        break;
    }
    side.heightEnd = pointHeight(end.point);
    side.xLimit = side.xEnd;
    side.heightLimit = side.heightEnd;
    side.open = false;
    if (side.line) {
        switch (kind_) {
        case Kind::Flat:
            side.xLimit = sign * kInfinity;
            side.open = true;
            side.heightLimit = kInfinity;
            break;
        case Kind::Convex:
            // Rays up to the side's own direction meet it; its height grows without bound.
            side.xLimit = std::atan2(profile_.axisSin(), profile_.axisCos());
            side.open = true;
            side.heightLimit = kInfinity;
            break;
        case Kind::Concave: {
            // Up to the axis's height, where the side is |across| from the axis.
            const double t = (rho_ - end.point.up) / profile_.axisCos();
            const double across = end.point.across + t * profile_.axisSin();
            side.xLimit = sign * kHalfPi;
            side.heightLimit = rho_ - std::fabs(across);
            break;
        }
        }
    }
    return side;
}

ProfilePoint ScallopSolver::cuspPoint(double x, double h) const
{
    switch (kind_) {
    case Kind::Flat:
        return {x, h};
    case Kind::Convex: {
        const double sh = std::sin(x / 2);
        return {(rho_ + h) * std::sin(x), h * std::cos(x) - 2 * rho_ * sh * sh};
    }
    case Kind::Concave: {
        const double sh = std::sin(x / 2);
        return {(rho_ - h) * std::sin(x), 2 * rho_ * sh * sh + h * std::cos(x)};
    }
    }
    return {};
}

ScallopAnswer ScallopSolver::forStepover(double stepover) const
{
    if (!(stepover > 0) || !std::isfinite(stepover))
        throw std::invalid_argument("the stepover must be a finite number above 0");
    if (gouge_) return ScallopAnswer::Gouged(*gouge_);
    ScallopAnswer answer;
    const double delta = kind_ == Kind::Flat ? stepover : stepover / rho_;
    answer.scallop.stepover = stepover;
    const double k0 = profile_.kContact();
    if (passes_.pattern == Pattern::Zigzag) {
        // The second pass is the first's mirror image about the bisector: the cusp lies on it.
        const double x = delta / 2;
        if (right_.open ? x >= right_.xLimit : x > right_.xLimit) {
            answer.refusal = Refusal::NeverMeet;
            return answer;
        }
        const double h = hit(x, +1, (k0 + right_.kEnd) / 2).height;
        answer.scallop.height = h;
        answer.scallop.cusp = cuspPoint(x, h);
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
        const Hit a = hit(x, +1, kRight);
        const Hit b = x - delta < left_.xLimit ? Hit{left_.heightLimit, 0, left_.kEnd}
                                               : hit(x - delta, -1, kLeft);
        kRight = a.k;
        kLeft = b.k;
        cuspHeight = a.height;
        return ValueSlope{a.height - b.height, a.slope - b.slope};
    };
    auto finish = [&](double x) {
        answer.scallop.height = cuspHeight;
        answer.scallop.cusp = cuspPoint(x, cuspHeight);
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
        const Hit b = hit(xb - delta, -1, kLeft);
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

ProfilePoint ScallopSolver::level(double h, int sign, double* x) const
{
    const Side& side = sign > 0 ? right_ : left_;
    const double k0 = profile_.kContact();
    ProfilePoint p;
    if (h >= side.heightEnd) {
        p = profile_.at(side.kEnd).point;
        if (side.line && h > side.heightEnd) {
            // Along the shank's straight side, upward along the projected axis.
            const double dx = profile_.axisSin(), dy = profile_.axisCos();
            double t = 0;
            if (kind_ == Kind::Flat) {
                t = (h - p.up) / dy;
            } else {
                const double wy = kind_ == Kind::Convex ? p.up + rho_ : p.up - rho_;
                const double along = p.across * dx + wy * dy, off = p.across * dy - wy * dx;
                const double target = kind_ == Kind::Convex ? rho_ + h : rho_ - h;
                const double root = std::sqrt(std::max(0.0, target * target - off * off));
                if (kind_ == Kind::Convex)
                    t = root - along;
                else  // the first crossing, approaching the axis
                    t = (p.across * p.across + wy * wy - target * target) / (root - along);
            }
            p = {p.across + t * dx, p.up + t * dy};
        }
    } else {
        const double span = std::fabs(side.kEnd - k0);
        // The outermost point found at or below the height, so that the answer never exceeds it.
        ProfilePoint within{};
        double withinY = -1;
        auto g = [&](double y) {
            const PassProfile::Sample s = profile_.at(k0 + sign * y);
            const double value = pointHeight(s.point) - h;
            if (value <= 0 && y > withinY) {
                withinY = y;
                within = s.point;
            }
            return ValueSlope{value, sign * pointHeightSlope(s)};
        };
        Solve(g, 0, span, span / 2, KTolerance(span), true);
        p = within;
    }
    *x = rayCoordinate(p);
    return p;
}

ScallopAnswer ScallopSolver::forHeight(double height) const
{
    if (!(height >= 0) || !std::isfinite(height))
        throw std::invalid_argument("the height must be a finite number not below 0");
    if (gouge_) return ScallopAnswer::Gouged(*gouge_);
    ScallopAnswer answer;
    const bool oneWay = passes_.pattern == Pattern::OneWay;
    double h = std::min(height, right_.heightLimit);
    if (oneWay) h = std::min(h, left_.heightLimit);
    double xRight = 0, xLeft = 0;
    const ProfilePoint cusp = level(h, +1, &xRight);
    double width;
    if (oneWay) {
        level(h, -1, &xLeft);
        width = xRight - xLeft;
    } else {
        width = 2 * xRight;
    }
    answer.scallop.stepover = kind_ == Kind::Flat ? width : width * rho_;
    answer.scallop.height = pointHeight(cusp);
    answer.scallop.cusp = cusp;
    return answer;
}

// The deepest point below the axis of a concave surface, if any lies beyond its radius. The
// distance from the axis along the profile is stationary only where the normal passes through
// the axis, and the profile's normals are the end ellipse's: the feet of the normals from a
// point to an ellipse are the real roots of a quartic. The ends of what lies below the axis,
// and, where the ellipse is a segment or a point, the arcs around its ends, complete the list.
std::optional<Gouge> ScallopSolver::findGouge() const
{
    const PassProfile& pr = profile_;
    const double R = pr.cutter().R;
    const double sg = pr.axisSin(), cg = pr.axisCos();
    std::vector<double> ks = {pr.kMin(), pr.kMax(), pr.kContact()};
    if (pr.flatEdgeOn()) {
        ks.push_back(pr.flatNormal());
        ks.push_back(pr.flatNormal() + PassProfile::kFlatWidth);
    }
    auto addPhi = [&](double phi) {
        if (!std::isfinite(phi)) return;
        if (pr.flatEdgeOn() && phi == pr.flatNormal()) return;
        const double k = pr.kOfPhi(phi);
        if (k >= pr.kMin() && k <= pr.kMax()) ks.push_back(k);
    };
    // The farthest point from the axis of a circle of radius r about e: along the axis to e.
    const ProfilePoint centre = pr.ellipseCentre();
    auto addCircleAbout = [&](ProfilePoint e) {
        const double dx = e.across, dy = e.up - rho_;
        if (dx == 0 && dy == 0) return;
        addPhi(std::atan2(dx, -dy));
    };
    addCircleAbout(centre);
    addCircleAbout({centre.across + R * cg, centre.up - R * sg});
    addCircleAbout({centre.across - R * cg, centre.up + R * sg});
    const double af = std::fabs(pr.feedComponent());
    if (R > 0 && af > 0) {
        // The axis relative to the ellipse's centre, in the axis's frame, in units of R.
        const double bx = -centre.across, by = rho_ - centre.up;
        const double X = (bx * cg - by * sg) / R, Y = (bx * sg + by * cg) / R;
        const double e2 = 1 - af * af;  // (a^2 - b^2) / R^2
        const std::array<double, 5> quartic = {af * Y, 2 * (X + e2), 0, 2 * (X - e2), -af * Y};
        bool finite = true;
        for (double c : quartic) finite = finite && std::isfinite(c);
        if (finite) {
            for (double t : polynomial::RealRoots(quartic)) {
                if (!std::isfinite(t)) continue;
                const double tau = 2 * std::atan(t);
                // The outward normal at (cos tau, af sin tau) is along (af cos tau, sin tau).
                const double psi = std::atan2(af * std::cos(tau), -std::sin(tau));
                addPhi(psi - std::atan2(sg, cg));
            }
        }
    }
    double lowest = 0;
    ProfilePoint where{};
    for (double k : ks) {
        const ProfilePoint p = pr.at(k).point;
        if (p.up >= rho_) continue;
        const double h = pointHeight(p);
        if (h < lowest) {
            lowest = h;
            where = p;
        }
    }
    // Where the profile rises to the axis's height, the side's last point below it.
    for (const Side* side : {&left_, &right_}) {
        if (std::fabs(side->xLimit) == kHalfPi && side->heightLimit < lowest) {
            lowest = side->heightLimit;
            const double across = std::copysign(rho_ - side->heightLimit, side->xLimit);
            where = {across, rho_};
        }
    }
    if (-lowest > 1e-12 * (scale_ + rho_)) return Gouge{-lowest, where};
    return std::nullopt;
}

}  // namespace machining
