// The pose interpolation and the velocity field of a move: the frame at tau = 0, the turn's
// axis and angle (a half turn about e2), the frame turned by Rodrigues' formula at each instant.

#include "math/swept/motion.h"

#include <algorithm>
#include <cmath>

#include "math/swept/vector_ops.h"

namespace swept {
namespace detail {
namespace {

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

Frame FrameAt(const Motion& m, double tau)
{
    Frame f{Add(m.p0, Scale(m.u, tau)), m.e1, m.e2, m.a0};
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

}  // namespace swept
