// The pose interpolation and the velocity field of a move: the frame at tau = 0, the turn's
// axis and angle (a half turn about e2), the frame turned by Rodrigues' formula at each instant;
// the tip on its line, arc or NURBS curve, with its velocity; the NURBS curve's checks and its
// evaluation by its basis functions and their first derivatives; the steps a curve's part needs.

#include "math/swept/motion.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>

#include "math/swept/vector_ops.h"

namespace swept {
namespace detail {
namespace {

// Degrees beyond this are refused: the basis is computed in arrays of this size.
constexpr unsigned kMaxDegree = 15;

Vec3 Unit(const Vec3& v)
{
    if (!Finite(v)) throw SweepError("an axis is not finite");
    // Scaled first, so that neither a tiny nor a huge axis overflows its squares.
    const double big = std::max({std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)});
    if (big == 0) throw SweepError("an axis has length 0");
    const Vec3 s = Scale(v, 1 / big);
    const double L = Norm(s);
    return {s.x / L, s.y / L, s.z / L};
}

Vec3 Rotate(const Vec3& v, const Vec3& k, double c, double s)
{
    return Add(Add(Scale(v, c), Scale(Cross(k, v), s)), Scale(k, Dot(k, v) * (1 - c)));
}

// The span of the knots that holds u: the largest i, from degree to n - 1, whose knot is at most
// u, or, when `left`, below it (so that u at a knot takes the span that ends there).
std::size_t SpanOf(const NurbsCurve& c, double u, bool left)
{
    const std::vector<double>& U = c.Knots();
    const std::size_t p = c.Degree(), n = c.Points().size();
    const auto begin = U.begin(), end = U.begin() + static_cast<std::ptrdiff_t>(n + 1);
    const auto at = left ? std::lower_bound(begin, end, u) : std::upper_bound(begin, end, u);
    const std::ptrdiff_t i = (at - begin) - 1;
    return static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(i, static_cast<std::ptrdiff_t>(p),
                                                               static_cast<std::ptrdiff_t>(n) - 1));
}

struct CurveValue {
    Vec3 point, derivative;
};

// The point at u of the span `span` and, with `scale` above 0, its derivative times scale (the
// scale taken into each basis derivative's knot ratio, so that a span far shorter than the
// curve's parameters does not overflow what the motion's tau makes small again).
CurveValue EvaluateSpan(const NurbsCurve& c, std::size_t span, double u, double scale)
{
    const std::vector<double>& U = c.Knots();
    const std::size_t p = c.Degree();
    // ndu[j][r], r < j: the knot differences; r >= j: the basis functions of degree r... as The
    // NURBS Book's algorithm A2.3 lays them out.
    std::array<std::array<double, kMaxDegree + 1>, kMaxDegree + 1> ndu;
    std::array<double, kMaxDegree + 1> left, right;
    ndu[0][0] = 1;
    for (std::size_t j = 1; j <= p; ++j) {
        left[j] = u - U[span + 1 - j];
        right[j] = U[span + j] - u;
        double saved = 0;
        for (std::size_t r = 0; r < j; ++r) {
            ndu[j][r] = right[r + 1] + left[j - r];
            const double temp = ndu[r][j - 1] / ndu[j][r];
            ndu[r][j] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        ndu[j][j] = saved;
    }
    Vec3 A, dA;
    double W = 0, dW = 0;
    for (std::size_t r = 0; r <= p; ++r) {
        const std::size_t i = span - p + r;
        const double w = c.Weights()[i];
        const Vec3& P = c.Points()[i];
        const double N = ndu[r][p] * w;
        A = Add(A, Scale(P, N));
        W += N;
        if (scale > 0) {
            double d = 0;
            if (r >= 1) d = ndu[r - 1][p - 1] * (scale / ndu[p][r - 1]);
            if (r + 1 <= p) d -= ndu[r][p - 1] * (scale / ndu[p][r]);
            const double dN = static_cast<double>(p) * d * w;
            dA = Add(dA, Scale(P, dN));
            dW += dN;
        }
    }
    CurveValue v;
    v.point = Scale(A, 1 / W);
    if (scale > 0) v.derivative = Scale(Sub(dA, Scale(v.point, dW)), 1 / W);
    return v;
}

bool Unitish(const Vec3& v) { return Finite(v) && std::fabs(Norm(v) - 1) <= 1e-9; }

void CheckPath(const TipPath& path)
{
    if (path.kind == TipPath::Kind::Line) return;
    if (!std::isfinite(path.first) || !std::isfinite(path.last) || !(path.first < path.last))
        throw SweepError("a path's part must run from a first parameter below its last");
    if (path.kind == TipPath::Kind::Arc) {
        if (!Finite(path.centre) || !Within(path.centre))
            throw SweepError("an arc's centre is not finite or beyond 1e100");
        if (!Unitish(path.normal) || !Unitish(path.start) ||
            std::fabs(Dot(path.normal, path.start)) > 1e-9)
            throw SweepError("an arc's normal and start must be perpendicular unit vectors");
        if (!std::isfinite(path.turn) || !(path.turn > 0) || path.turn > 1e9)
            throw SweepError("an arc's turn must be above 0 and at most 1e9 radians");
        for (double v : {path.rho0, path.rho1, path.height0, path.height1})
            if (!std::isfinite(v) || std::fabs(v) > kLargest)
                throw SweepError("an arc's radius or height is not finite or beyond 1e100");
        if (path.rho0 < 0 || path.rho1 < 0) throw SweepError("an arc's radius is below 0");
        if (path.first < 0 || path.last > 1)
            throw SweepError("an arc's part must lie within the arc, from 0 to 1");
        return;
    }
    if (!path.curve) throw SweepError("a curve's path has no curve");
    if (path.first < path.curve->First() || path.last > path.curve->Last())
        throw SweepError("a curve's part must lie within the curve's parameters");
}

// a at s = 0 and b at s = 1, exactly, and linear between: a tall helix keeps its end's height.
double Between(double a, double b, double s) { return (1 - s) * a + s * b; }

// The parameter of a curve or an arc at tau, the part's ends exact.
double ParameterAt(const TipPath& path, double tau)
{
    if (tau == 1) return path.last;
    if (tau == 0) return path.first;
    return path.first + (path.last - path.first) * tau;
}

std::size_t CurveSpanAt(const Motion& m, double u)
{
    return std::clamp(SpanOf(*m.path.curve, u, false), m.spanFirst, m.spanLast);
}

}  // namespace

Motion MakeMotion(const Pose& p0, const Pose& p1)
{
    if (!Finite(p0.tip) || !Finite(p1.tip)) throw SweepError("a tip position is not finite");
    if (!Within(p0.tip) || !Within(p1.tip))
        throw SweepError("a tip position is beyond 1e100 in size");
    Motion m;
    m.p0 = p0.tip;
    m.u = Sub(p1.tip, p0.tip);
    if (!Finite(m.u)) throw SweepError("a move is beyond the range of doubles");
    m.a0 = Unit(p0.axis);
    const Vec3 a1 = Unit(p1.axis);
    // e1: the x axis made perpendicular to the tool axis (exactly x for an upright tool), else y.
    const Vec3 x{1, 0, 0}, y{0, 1, 0};
    Vec3 e1 = Sub(x, Scale(m.a0, m.a0.x));
    if (Norm(e1) < 0.5) e1 = Sub(y, Scale(m.a0, m.a0.y));
    const double L = Norm(e1);
    m.e1 = {e1.x / L, e1.y / L, e1.z / L};
    m.e2 = Cross(m.a0, m.e1);
    const Vec3 c = Cross(m.a0, a1);
    const double sn = Norm(c), cs = Dot(m.a0, a1);
    if (sn > 0) {
        m.k = Scale(c, 1 / sn);
        m.phi = std::atan2(sn, cs);
        m.turns = true;
    } else if (cs < 0) {  // a half turn: any axis perpendicular to the tool's serves
        m.k = m.e2;
        m.phi = 4 * std::atan(1.0);
        m.turns = true;
    }
    m.omega = Scale(m.k, m.phi);
    return m;
}

Motion MakeMotion(const Pose& p0, const Pose& p1, const TipPath& path)
{
    Motion m = MakeMotion(p0, p1);
    CheckPath(path);
    m.path = path;
    if (path.kind == TipPath::Kind::Arc) {
        m.arcSide = Cross(path.normal, path.start);
    } else if (path.kind == TipPath::Kind::Curve) {
        m.spanFirst = SpanOf(*path.curve, path.first, false);
        m.spanLast = SpanOf(*path.curve, path.last, true);
    }
    return m;
}

Vec3 TipAt(const Motion& m, double tau)
{
    const TipPath& path = m.path;
    switch (path.kind) {
    case TipPath::Kind::Line:
        break;
    case TipPath::Kind::Arc: {
        const double s = ParameterAt(path, tau), angle = path.turn * s;
        const double rho = Between(path.rho0, path.rho1, s);
        const double height = Between(path.height0, path.height1, s);
        const Vec3 radial =
            Add(Scale(path.start, std::cos(angle)), Scale(m.arcSide, std::sin(angle)));
        return Add(Add(path.centre, Scale(radial, rho)), Scale(path.normal, height));
    }
    case TipPath::Kind::Curve: {
        const double u = ParameterAt(path, tau);
        if (u == path.curve->First() || u == path.curve->Last()) return path.curve->PointAt(u);
        return EvaluateSpan(*path.curve, CurveSpanAt(m, u), u, 0).point;
    }
    }
    return Add(m.p0, Scale(m.u, tau));
}

Vec3 TipVelocityAt(const Motion& m, double tau)
{
    const TipPath& path = m.path;
    switch (path.kind) {
    case TipPath::Kind::Line:
        break;
    case TipPath::Kind::Arc: {
        const double s = ParameterAt(path, tau), angle = path.turn * s;
        const double rho = Between(path.rho0, path.rho1, s);
        const double c = std::cos(angle), sn = std::sin(angle);
        const Vec3 radial = Add(Scale(path.start, c), Scale(m.arcSide, sn));
        const Vec3 along = Sub(Scale(m.arcSide, c), Scale(path.start, sn));
        const Vec3 perS =
            Add(Add(Scale(radial, path.rho1 - path.rho0), Scale(along, rho * path.turn)),
                Scale(path.normal, path.height1 - path.height0));
        return Scale(perS, path.last - path.first);
    }
    case TipPath::Kind::Curve: {
        const double u = ParameterAt(path, tau);
        return EvaluateSpan(*path.curve, CurveSpanAt(m, u), u, path.last - path.first).derivative;
    }
    }
    return m.u;
}

double TipSpeed(const Motion& m)
{
    switch (m.path.kind) {
    case TipPath::Kind::Line:
        break;
    case TipPath::Kind::Arc:
        // The speed's square is linear and quadratic in the radius, which is linear in s: it
        // is largest at an end.
        return std::max(Length(TipVelocityAt(m, 0)), Length(TipVelocityAt(m, 1)));
    case TipPath::Kind::Curve: {
        double speed = 0;
        constexpr int kSamples = 16;
        for (int i = 0; i <= kSamples; ++i)
            speed = std::max(speed, Length(TipVelocityAt(m, static_cast<double>(i) / kSamples)));
        return speed;
    }
    }
    return Length(m.u);
}

bool Still(const Motion& m)
{
    if (m.turns) return false;
    const TipPath& path = m.path;
    switch (path.kind) {
    case TipPath::Kind::Line:
        break;
    case TipPath::Kind::Arc:
        return path.rho0 == 0 && path.rho1 == 0 && path.height0 == path.height1;
    case TipPath::Kind::Curve: {
        const std::vector<Vec3>& P = path.curve->Points();
        const std::size_t p = path.curve->Degree();
        for (std::size_t i = m.spanFirst - p + 1; i <= m.spanLast; ++i)
            if (!(P[i] == P[m.spanFirst - p])) return false;
        return true;
    }
    }
    return m.u == Vec3{};
}

double CurveSteps(const Motion& m, double spacing, double degree, double& byTurn)
{
    constexpr int kSamples = 32;
    const TipPath& path = m.path;
    const std::vector<double>& U = path.curve->Knots();
    const double width = path.last - path.first;
    double byTip = 0;
    byTurn = 0;
    for (std::size_t span = m.spanFirst; span <= m.spanLast; ++span) {
        const double from = std::max(path.first, U[span]), to = std::min(path.last, U[span + 1]);
        if (!(from < to)) continue;
        // The samples' tau, exact at the span's ends.
        const auto tauOf = [&](int i) {
            const double u = i == kSamples ? to : from + (to - from) * i / kSamples;
            return (u - path.first) / width;
        };
        double tau0 = tauOf(0);
        Vec3 p0 = TipAt(m, tau0), v0 = TipVelocityAt(m, tau0);
        for (int i = 1; i <= kSamples; ++i) {
            const double tau1 = tauOf(i);
            const Vec3 p1 = TipAt(m, tau1), v1 = TipVelocityAt(m, tau1);
            if (!Finite(p1) || !Finite(v1) || !Within(p1))
                throw SweepError("a curve's points leave the range of doubles");
            const double dtau = tau1 - tau0;
            if (dtau > 0) {
                byTip = std::max(byTip, Length(Sub(p1, p0)) / spacing / dtau);
                const double a = Length(v0), b = Length(v1);
                if (a > 0 && b > 0) {
                    const Vec3 ua = Scale(v0, 1 / a), ub = Scale(v1, 1 / b);
                    const double turn = std::atan2(Norm(Cross(ua, ub)), Dot(ua, ub));
                    byTurn = std::max(byTurn, turn / degree / dtau);
                }
            }
            tau0 = tau1;
            p0 = p1;
            v0 = v1;
        }
    }
    byTurn = std::ceil(byTurn - 1e-9);
    return std::ceil(byTip);
}

Frame FrameAt(const Motion& m, double tau)
{
    Frame f{TipAt(m, tau), m.e1, m.e2, m.a0};
    if (m.turns) {
        const double angle = m.phi * tau, c = std::cos(angle), s = std::sin(angle);
        f.e1 = Rotate(m.e1, m.k, c, s);
        f.e2 = Rotate(m.e2, m.k, c, s);
        f.a = Rotate(m.a0, m.k, c, s);
    }
    return f;
}

}  // namespace detail

Pose PoseAt(const Pose& p0, const Pose& p1, double tau)
{
    const detail::Frame f = detail::FrameAt(detail::MakeMotion(p0, p1), tau);
    return {f.tip, f.a};
}

Vec3 VelocityAt(const Pose& p0, const Pose& p1, double tau, const Vec3& X)
{
    using namespace detail;
    const Motion m = MakeMotion(p0, p1);
    const Frame f = FrameAt(m, tau);
    return Add(m.u, Cross(m.omega, Sub(X, f.tip)));
}

Pose PoseAt(const Pose& p0, const Pose& p1, const TipPath& path, double tau)
{
    const detail::Frame f = detail::FrameAt(detail::MakeMotion(p0, p1, path), tau);
    return {f.tip, f.a};
}

Vec3 VelocityAt(const Pose& p0, const Pose& p1, const TipPath& path, double tau, const Vec3& X)
{
    using namespace detail;
    const Motion m = MakeMotion(p0, p1, path);
    const Frame f = FrameAt(m, tau);
    return Add(TipVelocityAt(m, tau), Cross(m.omega, Sub(X, f.tip)));
}

TipPath TipPath::Piece(double a, double b) const
{
    TipPath piece = *this;
    if (kind == Kind::Line) return piece;
    piece.first = detail::ParameterAt(*this, a);
    piece.last = detail::ParameterAt(*this, b);
    return piece;
}

NurbsCurve::NurbsCurve(unsigned degree, std::vector<double> knots, std::vector<Vec3> points,
                       std::vector<double> weights)
    : degree_(degree),
      knots_(std::move(knots)),
      points_(std::move(points)),
      weights_(std::move(weights))
{
    using namespace detail;
    const std::size_t p = degree_, n = points_.size();
    if (p < 1 || p > kMaxDegree)
        throw SweepError("a curve's degree must be from 1 to " + std::to_string(kMaxDegree));
    if (n < p + 1) throw SweepError("a curve needs more control points than its degree");
    if (weights_.size() != n) throw SweepError("a curve needs a weight for each control point");
    if (knots_.size() != n + p + 1)
        throw SweepError("a curve of " + std::to_string(n) + " control points and degree " +
                         std::to_string(p) + " takes " + std::to_string(n + p + 1) +
                         " knots, not " + std::to_string(knots_.size()));
    for (std::size_t i = 0; i < knots_.size(); ++i) {
        if (!std::isfinite(knots_[i]) || std::fabs(knots_[i]) > kLargest)
            throw SweepError("a curve's knot is not finite or beyond 1e100");
        if (i > 0 && knots_[i] < knots_[i - 1])
            throw SweepError("a curve's knots must not decrease");
    }
    for (std::size_t i = 1; i <= p; ++i)
        if (knots_[i] != knots_[0] || knots_[n + p - i] != knots_[n + p])
            throw SweepError("a curve's first and last degree + 1 knots must each be equal");
    if (!(knots_[p] < knots_[p + 1]) || !(knots_[n - 1] < knots_[n]))
        throw SweepError("a curve's end knots must be repeated degree + 1 times, no more");
    // Inner knots repeated at most `degree` times: the curve has no gap.
    for (std::size_t i = p + 1, run = 1; i < n; ++i) {
        run = knots_[i] == knots_[i - 1] ? run + 1 : 1;
        if (run > p) throw SweepError("a curve's inner knot is repeated more than its degree");
    }
    double wMax = 0, wMin = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!Finite(points_[i]) || !Within(points_[i]))
            throw SweepError("a curve's control point is not finite or beyond 1e100");
        if (!std::isfinite(weights_[i]) || !(weights_[i] > 0))
            throw SweepError("a curve's weights must be above 0");
        wMax = i == 0 ? weights_[i] : std::max(wMax, weights_[i]);
        wMin = i == 0 ? weights_[i] : std::min(wMin, weights_[i]);
    }
    if (wMax / wMin > 1e100) throw SweepError("a curve's weights are more than 1e100 apart");
}

Vec3 NurbsCurve::PointAt(double u) const
{
    if (!(u >= First() && u <= Last()))
        throw SweepError("a curve's parameter lies outside its knots");
    if (u == First()) return points_.front();
    if (u == Last()) return points_.back();
    return detail::EvaluateSpan(*this, detail::SpanOf(*this, u, false), u, 0).point;
}

}  // namespace swept
