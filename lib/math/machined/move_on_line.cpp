#include "math/machined/move_on_line.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "math/swept/motion.h"

namespace machined {
namespace {

constexpr double kLargest = 1e100;
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();
// Brent's method halves its bracket at least every few steps: far more than 64 bits need.
constexpr int kMaxBrentSteps = 400;
// The bracket's width at which an instant near tau = 0 counts as found: far below what the tip's
// own rounding resolves.
constexpr double kFloor = 0x1p-100;

void CheckCutter(const CutterSolid& c)
{
    if (!std::isfinite(c.R) || !std::isfinite(c.r) || !std::isfinite(c.fluteLength))
        throw swept::SweepError("the cutter's dimensions must be finite");
    if (c.R > kLargest || c.r > kLargest || c.fluteLength > kLargest)
        throw swept::SweepError("the cutter's dimensions are beyond 1e100");
    if (c.R < 0) throw swept::SweepError("the flat end's radius R must be at least 0");
    if (c.r < 0) throw swept::SweepError("the corner radius r must be at least 0");
    if (c.fluteLength < c.r)
        throw swept::SweepError("the flute length must be at least the corner radius");
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The rectangle and lowest height of the box { rho <= R + r, 0 <= h <= F } around the solid at
// a pose: the axis segment, widened by the disc of radius R + r square to it.
Bounds PoseBounds(const CutterSolid& c, const Vec3& tip, const Vec3& a)
{
    const double Rc = c.R + c.r, F = c.fluteLength;
    auto across = [&](double ai) { return Rc * std::sqrt(std::max(0.0, (1 - ai) * (1 + ai))); };
    const double wx = across(a.x), wy = across(a.y), wz = across(a.z);
    return {tip.x + std::min(0.0, F * a.x) - wx, tip.y + std::min(0.0, F * a.y) - wy,
            tip.x + std::max(0.0, F * a.x) + wx, tip.y + std::max(0.0, F * a.y) + wy,
            tip.z + std::min(0.0, F * a.z) - wz};
}

Bounds Union(const Bounds& a, const Bounds& b)
{
    return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1),
            std::min(a.z0, b.z0)};
}

Bounds Grown(const Bounds& b, double by)
{
    return {b.x0 - by, b.y0 - by, b.x1 + by, b.y1 + by, b.z0 - by};
}

}  // namespace

MachinedMove::MachinedMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1)
    : cutter_(cutter)
{
    CheckCutter(cutter);
    motion_ = swept::detail::MakeMotion(p0, p1);
    const swept::detail::Motion& m = motion_;
    const double turn = m.turns ? m.phi : 0;
    const std::size_t count =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(turn / kPieceTurn - 1e-9)));
    // A point of the cutter turns about an axis through the tip, at most `reach` from it: over a
    // piece turning by d it strays at most reach d^2 / 8 from the chord between its ends, which
    // the boxes of the two end poses hold.
    const double Rc = cutter.R + cutter.r;
    const double reach = std::sqrt(Rc * Rc + cutter.fluteLength * cutter.fluteLength);
    const double d = turn / static_cast<double>(count);
    pieces_.reserve(count);
    Instant from = InstantAt(0);
    for (std::size_t k = 1; k <= count; ++k) {
        const Instant to = k == count ? InstantAt(1) : InstantAt(static_cast<double>(k) / count);
        const Bounds a = PoseBounds(cutter, from.tip, from.axis);
        const Bounds b = PoseBounds(cutter, to.tip, to.axis);
        // Rounding: the poses and the boxes are a few ulps of their size off.
        const double size =
            std::max({std::fabs(a.x0), std::fabs(a.x1), std::fabs(a.y0), std::fabs(a.y1),
                      std::fabs(a.z0), std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0),
                      std::fabs(b.y1), std::fabs(b.z0), reach});
        const double slack = reach * d * d / 8 + 64 * kEpsilon * size;
        pieces_.push_back({from, to, a, b, slack, Grown(Union(a, b), slack)});
        bounds_ = k == 1 ? pieces_.back().bounds : Union(bounds_, pieces_.back().bounds);
        from = to;
    }
}

MachinedMove::Instant MachinedMove::InstantAt(double tau) const
{
    const swept::detail::Frame f = swept::detail::FrameAt(motion_, tau);
    return {tau, f.tip, f.a};
}

MachinedMove::Sample MachinedMove::Evaluate(const Instant& at, double x, double y) const
{
    const LineContact c = CutterOnLine(cutter_, at.tip, at.axis, x, y, true);
    // v = u + omega x (X - tip) at the line's point X.
    const Vec3 w = Cross(motion_.omega, {x - at.tip.x, y - at.tip.y, c.z - at.tip.z});
    const Vec3 v{motion_.u.x + w.x, motion_.u.y + w.y, motion_.u.z + w.z};
    const double nv = (c.normal.x * v.x + c.normal.y * v.y) + c.normal.z * v.z;
    return {at.tau, c.meets, c.z, -nv};
}

void MachinedMove::Solve(const Piece& piece, double x, double y, double ceiling,
                         std::optional<MoveLowest>& best) const
{
    // The instants at which the line can meet the cutter: where (x, y) lies in the box of the
    // chord's bodies, (1 - s) A + s B widened by the piece's slack, s from 0 to 1 over the piece.
    double s0 = 0, s1 = 1;
    auto keep = [&](double c0, double c1) {  // s with c0 + c1 s <= 0
        if (c1 == 0) {
            if (c0 > 0) s1 = -1;
        } else if (c1 > 0) {
            s1 = std::min(s1, -c0 / c1);
        } else {
            s0 = std::max(s0, -c0 / c1);
        }
    };
    const Bounds &A = piece.start, &B = piece.end;
    const double g = piece.slack;
    keep(A.x0 - g - x, (B.x0 - A.x0));
    keep(x - (A.x1 + g), -(B.x1 - A.x1));
    keep(A.y0 - g - y, (B.y0 - A.y0));
    keep(y - (A.y1 + g), -(B.y1 - A.y1));
    if (!(s0 <= s1)) return;
    const double lowest = std::min(A.z0 + s0 * (B.z0 - A.z0), A.z0 + s1 * (B.z0 - A.z0)) - g;
    if (!(lowest < ceiling)) return;
    const double span = piece.to.tau - piece.from.tau;
    auto instant = [&](double s, const Instant& end) {
        return s == 0 ? piece.from : s == 1 ? end : InstantAt(piece.from.tau + s * span);
    };
    auto consider = [&](const Sample& s) {
        if (s.meets && (!best || s.z < best->z)) best = MoveLowest{s.z, s.tau};
    };
    Sample a = Evaluate(instant(s0, piece.to), x, y), b = Evaluate(instant(s1, piece.to), x, y);
    consider(a);
    consider(b);
    if (!(a.grazing < 0 && b.grazing > 0)) return;
    // Brent's method (zeroin): b the best iterate, c the other end of its bracket, a the one
    // before b; each step interpolates through them or halves the bracket.
    Sample c = a;
    double d = b.tau - a.tau, e = d;
    for (int i = 0; i < kMaxBrentSteps; ++i) {
        if ((b.grazing > 0) == (c.grazing > 0)) {
            c = a;
            d = e = b.tau - a.tau;
        }
        if (std::fabs(c.grazing) < std::fabs(b.grazing)) {
            a = b;
            b = c;
            c = a;
        }
        const double tol = 2 * kEpsilon * std::fabs(b.tau) + kFloor;
        const double m = (c.tau - b.tau) / 2;
        if (std::fabs(m) <= tol || b.grazing == 0) return;
        if (std::fabs(e) >= tol && std::fabs(a.grazing) > std::fabs(b.grazing)) {
            // Inverse quadratic interpolation, or the secant where a and c are one point.
            const double s = b.grazing / a.grazing;
            double p, q;
            if (a.tau == c.tau) {
                p = 2 * m * s;
                q = 1 - s;
            } else {
                const double qa = a.grazing / c.grazing, rb = b.grazing / c.grazing;
                p = s * (2 * m * qa * (qa - rb) - (b.tau - a.tau) * (rb - 1));
                q = (qa - 1) * (rb - 1) * (s - 1);
            }
            if (p > 0)
                q = -q;
            else
                p = -p;
            if (2 * p < std::min(3 * m * q - std::fabs(tol * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = e = m;
            }
        } else {
            d = e = m;
        }
        double next = b.tau + (std::fabs(d) > tol ? d : (m > 0 ? tol : -tol));
        // Never an instant outside the bracket, nor one taken already.
        const double lower = std::min(b.tau, c.tau), upper = std::max(b.tau, c.tau);
        if (!(next > lower && next < upper)) next = lower + (upper - lower) / 2;
        if (next == lower || next == upper) return;
        a = b;
        b = Evaluate(InstantAt(next), x, y);
        consider(b);
    }
}

std::optional<MoveLowest> MachinedMove::Lowest(double x, double y, double ceiling) const
{
    std::optional<MoveLowest> best;
    if (x < bounds_.x0 || x > bounds_.x1 || y < bounds_.y0 || y > bounds_.y1 ||
        !(bounds_.z0 < ceiling))
        return best;
    for (const Piece& piece : pieces_) {
        const Bounds& b = piece.bounds;
        const double below = best ? std::min(best->z, ceiling) : ceiling;
        if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1 || !(b.z0 < below)) continue;
        Solve(piece, x, y, below, best);
    }
    if (best && !(best->z < ceiling)) best.reset();
    return best;
}

}  // namespace machined
