#include "math/machined/move_on_line.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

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

// a at s = 0 and b at s = 1, as the arc's radius and height run.
double Between(double a, double b, double s) { return (1 - s) * a + s * b; }

Vec3 Scaled(const Vec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }

double Largest(const Vec3& v) { return std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}); }

// A curve's degree is at most this (the curve refuses more).
constexpr std::size_t kMostDegree = 15;

// The rectangle of the control points of the curve's piece from ua to ub within the knot span
// `span` (the piece as a rational Bezier curve, its points the blossom's values at
// (ua^(p-i), ub^i) by de Boor's algorithm in homogeneous coordinates): with the weights above 0
// they are positive too, and the piece lies in their convex hull. `size` grows to the largest
// coordinate the span's points reach.
void ControlHull(const swept::NurbsCurve& curve, std::size_t span, double ua, double ub,
                 Bounds& hull, double& size)
{
    const std::vector<double>& U = curve.Knots();
    const std::size_t p = curve.Degree();
    ua = std::clamp(ua, U[span], U[span + 1]);
    ub = std::clamp(ub, U[span], U[span + 1]);
    struct Homogeneous {
        double x, y, z, w;
    };
    std::array<Homogeneous, kMostDegree + 1> base;
    for (std::size_t j = 0; j <= p; ++j) {
        const std::size_t i = span - p + j;
        const Vec3& P = curve.Points()[i];
        const double w = curve.Weights()[i];
        base[j] = {P.x * w, P.y * w, P.z * w, w};
        size = std::max(size, Largest(P));
    }
    for (std::size_t q = 0; q <= p; ++q) {
        std::array<Homogeneous, kMostDegree + 1> d = base;
        for (std::size_t r = 1; r <= p; ++r) {
            const double t = r <= p - q ? ua : ub;
            for (std::size_t j = p; j >= r; --j) {
                const std::size_t i = span - p + j;
                const double alpha = (t - U[i]) / (U[i + p + 1 - r] - U[i]);
                const Homogeneous &a = d[j - 1], &b = d[j];
                d[j] = {(1 - alpha) * a.x + alpha * b.x, (1 - alpha) * a.y + alpha * b.y,
                        (1 - alpha) * a.z + alpha * b.z, (1 - alpha) * a.w + alpha * b.w};
            }
        }
        const Homogeneous& h = d[p];
        const Vec3 Q{h.x / h.w, h.y / h.w, h.z / h.w};
        hull = q == 0
                   ? Bounds{Q.x, Q.y, Q.x, Q.y, Q.z}
                   : Bounds{std::min(hull.x0, Q.x), std::min(hull.y0, Q.y), std::max(hull.x1, Q.x),
                            std::max(hull.y1, Q.y), std::min(hull.z0, Q.z)};
        size = std::max(size, Largest(Q));
    }
}

}  // namespace

MachinedMove::MachinedMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1)
    : MachinedMove(cutter, p0, p1, swept::TipPath{})
{
}

MachinedMove::MachinedMove(const CutterSolid& cutter, const Pose& p0, const Pose& p1,
                           const swept::TipPath& path, double lift)
    : cutter_(cutter), lift_(lift)
{
    CheckCutter(cutter);
    if (!std::isfinite(lift) || lift < 0 || lift > kLargest)
        throw swept::SweepError("a solid's lift up its axis must be from 0 to 1e100");
    motion_ = swept::detail::MakeMotion(p0, p1, path);
    if (path.kind == swept::TipPath::Kind::Line && lift == 0) {
        StraightPieces();
        runs_.push_back({0, pieces_.size(), bounds_});
        return;
    }
    PathPieces();
    const double grow = cutter.R + cutter.r;
    for (std::size_t k = 0; k < pieces_.size(); ++k) {
        const Bounds& b = pieces_[k].bounds;
        if (!runs_.empty()) {
            Run& run = runs_.back();
            const Bounds& first = pieces_[run.first].bounds;
            const Bounds both = Union(run.bounds, b);
            if (both.x1 - both.x0 <= first.x1 - first.x0 + grow &&
                both.y1 - both.y0 <= first.y1 - first.y0 + grow) {
                run.end = k + 1;
                run.bounds = both;
                continue;
            }
        }
        runs_.push_back({k, k + 1, b});
    }
}

void MachinedMove::StraightPieces()
{
    const CutterSolid& cutter = cutter_;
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
        pieces_.push_back({from, to, a, b, slack, Grown(Union(a, b), slack), true});
        bounds_ = k == 1 ? pieces_.back().bounds : Union(bounds_, pieces_.back().bounds);
        from = to;
    }
}

void MachinedMove::PathPieces()
{
    using swept::TipPath;
    const swept::detail::Motion& m = motion_;
    const TipPath& path = m.path;
    const CutterSolid& c = cutter_;
    const double Rc = c.R + c.r, top = c.fluteLength + lift_;
    // Every point of the solid, lifted, lies within `reach` of the path's tip.
    const double reach = std::sqrt(Rc * Rc + top * top);
    const double width = path.last - path.first;
    const double speed = swept::detail::TipSpeed(m);
    // How many pieces: the axis's turn, the tip's direction's turn and the tip's run over each
    // at most kPieceTurn, kPieceTurn and R + r.
    const double byAxis = m.turns ? m.phi / kPieceTurn : 0;
    double byTurn = 0, byTip = 0;
    if (path.kind == TipPath::Kind::Arc) {
        // The tangent per unit of s is (D, rho T, H) in the frame (radial, along, normal), which
        // turns by T: it turns by T and by that vector's own turn, fastest at the least rho.
        const double D = path.rho1 - path.rho0, H = path.height1 - path.height0, T = path.turn;
        const double rhoMin = std::min(Between(path.rho0, path.rho1, path.first),
                                       Between(path.rho0, path.rho1, path.last));
        double bend = 0;
        if (D != 0) {
            const double side = std::hypot(D, H), across = rhoMin * T;
            bend = std::fabs(D) * T * side / (side * side + across * across);
        }
        byTurn = width * (T + bend) / kPieceTurn;
        if (Rc > 0) byTip = speed / Rc;
    } else if (path.kind == TipPath::Kind::Curve) {
        byTip = swept::detail::CurveSteps(m, Rc > 0 ? Rc : reach, kPieceTurn, byTurn);
    }
    const double count = std::max(
        {1.0, std::ceil(byAxis - 1e-9), std::ceil(byTurn - 1e-9), std::ceil(byTip - 1e-9)});
    if (!(count <= static_cast<double>(kMaxPieces)))
        throw swept::SweepError("a move would be cut into more than " + std::to_string(kMaxPieces) +
                                " pieces");
    const auto n = static_cast<std::size_t>(count);

    // The pieces' ends in tau, and on a curve the knot span each piece lies in.
    std::vector<double> taus;
    std::vector<std::size_t> spans;
    if (path.kind != TipPath::Kind::Curve) {
        for (std::size_t k = 0; k <= n; ++k)
            taus.push_back(static_cast<double>(k) / static_cast<double>(n));
    } else {
        const std::vector<double>& U = path.curve->Knots();
        taus.push_back(0);
        for (std::size_t span = m.spanFirst; span <= m.spanLast; ++span) {
            const double from = std::max(path.first, U[span]),
                         to = std::min(path.last, U[span + 1]);
            if (!(from < to)) continue;
            const double ta = taus.back(), tb = to == path.last ? 1 : (to - path.first) / width;
            const double share = std::ceil((tb - ta) * count - 1e-9);
            const auto k = static_cast<std::size_t>(std::max(1.0, std::min(share, count)));
            for (std::size_t i = 1; i <= k; ++i) {
                taus.push_back(i == k ? tb : ta + (tb - ta) * static_cast<double>(i) / k);
                spans.push_back(span);
            }
        }
    }

    // Rounding: the path's parameter at tau is a few ulps of the largest parameter off, which
    // moves the tip by its speed times that share of the part.
    const double parameters = std::max(std::fabs(path.first), std::fabs(path.last)) + width;
    const double drift = 8 * kEpsilon * speed * (parameters / width);
    const std::size_t degree = path.curve ? path.curve->Degree() : 0;
    pieces_.reserve(taus.size() - 1);
    Instant from = InstantAt(taus[0]);
    for (std::size_t k = 1; k < taus.size(); ++k) {
        const Instant to = InstantAt(taus[k]);
        const double share = to.tau - from.tau;
        const double d = m.turns ? m.phi * share : 0;
        Piece piece;
        piece.from = from;
        piece.to = to;
        piece.start = PoseBounds(c, from.tip, from.axis);
        piece.end = PoseBounds(c, to.tip, to.axis);
        const Bounds &a = piece.start, &b = piece.end;
        double size = std::max({std::fabs(a.x0), std::fabs(a.x1), std::fabs(a.y0), std::fabs(a.y1),
                                std::fabs(a.z0), std::fabs(b.x0), std::fabs(b.x1), std::fabs(b.y0),
                                std::fabs(b.y1), std::fabs(b.z0), reach});
        // The axis's part: a point turns about the tip, at most `reach` from it.
        double stray = reach * d * d / 8;
        Bounds hull{};
        if (path.kind == TipPath::Kind::Arc) {
            // The tip at s of the piece, rho(s) (cos, sin) of the angle with rho linear, strays
            // from its chord by at most a bound of its second derivative over 8.
            const double angle = path.turn * width * share;
            const double rise = std::fabs(path.rho1 - path.rho0) * width * share;
            const double sa = path.first + width * from.tau, sb = path.first + width * to.tau;
            const double rhoMax =
                std::max(Between(path.rho0, path.rho1, sa), Between(path.rho0, path.rho1, sb));
            stray += (2 * rise * angle + rhoMax * angle * angle) / 8;
            size = std::max(size, path.rho0 + path.rho1 + std::fabs(path.height0) +
                                      std::fabs(path.height1) + Largest(path.centre));
        } else if (path.kind == TipPath::Kind::Curve) {
            // The tip lies in the hull of the piece's own control points, the solid in that box
            // and the boxes of the body about the tip at the two ends (the chord between them
            // holds every turned point but for the axis's stray).
            const std::size_t span = spans[k - 1];
            const double ua = path.first + width * from.tau, ub = path.first + width * to.tau;
            ControlHull(*path.curve, span, ua, ub, hull, size);
            const Bounds body = Union(PoseBounds(c, Scaled(from.axis, lift_), from.axis),
                                      PoseBounds(c, Scaled(to.axis, lift_), to.axis));
            hull = {hull.x0 + body.x0, hull.y0 + body.y0, hull.x1 + body.x1, hull.y1 + body.y1,
                    hull.z0 + body.z0};
            piece.narrows = false;
        }
        piece.slack = stray + (64 + 8 * static_cast<double>(degree)) * kEpsilon * size + drift;
        piece.bounds = Grown(piece.narrows ? Union(a, b) : hull, piece.slack);
        bounds_ = k == 1 ? piece.bounds : Union(bounds_, piece.bounds);
        pieces_.push_back(piece);
        from = to;
    }
}

MachinedMove::Instant MachinedMove::InstantAt(double tau) const
{
    const swept::detail::Frame f = swept::detail::FrameAt(motion_, tau);
    Instant at{tau, f.tip, f.a, swept::detail::TipVelocityAt(motion_, tau)};
    if (lift_ != 0) {
        // The lifted tip is a point of the turning body: it moves with omega x its offset too.
        const Vec3 up = Scaled(f.a, lift_), turn = Cross(motion_.omega, up);
        at.tip = {f.tip.x + up.x, f.tip.y + up.y, f.tip.z + up.z};
        at.velocity = {at.velocity.x + turn.x, at.velocity.y + turn.y, at.velocity.z + turn.z};
    }
    return at;
}

MachinedMove::Sample MachinedMove::Evaluate(const Instant& at, double x, double y) const
{
    const LineContact c = CutterOnLine(cutter_, at.tip, at.axis, x, y, true);
    // v = u + omega x (X - tip) at the line's point X, u the tip's velocity.
    const Vec3 w = Cross(motion_.omega, {x - at.tip.x, y - at.tip.y, c.z - at.tip.z});
    const Vec3 v{at.velocity.x + w.x, at.velocity.y + w.y, at.velocity.z + w.z};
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
    if (piece.narrows) {
        keep(A.x0 - g - x, (B.x0 - A.x0));
        keep(x - (A.x1 + g), -(B.x1 - A.x1));
        keep(A.y0 - g - y, (B.y0 - A.y0));
        keep(y - (A.y1 + g), -(B.y1 - A.y1));
        if (!(s0 <= s1)) return;
        const double lowest = std::min(A.z0 + s0 * (B.z0 - A.z0), A.z0 + s1 * (B.z0 - A.z0)) - g;
        if (!(lowest < ceiling)) return;
    }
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

MachinedMove::TipBox MachinedMove::TipRange() const
{
    const swept::detail::Motion& m = motion_;
    TipBox box{swept::detail::TipAt(m, 0), swept::detail::TipAt(m, 0)};
    auto take = [&](const Vec3& p) {
        box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
        box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y),
                    std::max(box.high.z, p.z)};
    };
    take(swept::detail::TipAt(m, 1));
    if (m.path.kind == swept::TipPath::Kind::Line) return box;
    auto along = [&](double tau, int axis) {
        const Vec3 v = swept::detail::TipVelocityAt(m, tau);
        return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
    };
    for (const Piece& piece : pieces_) {
        take(swept::detail::TipAt(m, piece.to.tau));
        // Where a coordinate's rate changes sign within the piece, the coordinate turns back.
        for (int axis = 0; axis < 3; ++axis) {
            double lo = piece.from.tau, hi = piece.to.tau;
            const double va = along(lo, axis), vb = along(hi, axis);
            if (!((va < 0 && vb > 0) || (va > 0 && vb < 0))) continue;
            for (int i = 0; i < kMaxBrentSteps; ++i) {
                const double mid = lo + (hi - lo) / 2;
                if (mid == lo || mid == hi) break;
                const double vm = along(mid, axis);
                if (vm == 0) {
                    lo = hi = mid;
                    break;
                }
                ((vm > 0) == (va > 0) ? lo : hi) = mid;
            }
            take(swept::detail::TipAt(m, lo));
            take(swept::detail::TipAt(m, hi));
        }
    }
    return box;
}

std::optional<MoveLowest> MachinedMove::Lowest(double x, double y, double ceiling) const
{
    return Lowest(x, y, ceiling, {0, pieces_.size(), bounds_});
}

std::optional<MoveLowest> MachinedMove::Lowest(double x, double y, double ceiling,
                                               const Run& run) const
{
    std::optional<MoveLowest> best;
    const Bounds& all = run.bounds;
    if (x < all.x0 || x > all.x1 || y < all.y0 || y > all.y1 || !(all.z0 < ceiling)) return best;
    for (std::size_t k = run.first; k < run.end; ++k) {
        const Piece& piece = pieces_[k];
        const Bounds& b = piece.bounds;
        const double below = best ? std::min(best->z, ceiling) : ceiling;
        if (x < b.x0 || x > b.x1 || y < b.y0 || y > b.y1 || !(b.z0 < below)) continue;
        Solve(piece, x, y, below, best);
    }
    if (best && !(best->z < ceiling)) best.reset();
    return best;
}

}  // namespace machined
