// The instant's frame and scaled velocities, and the grid of section angles.

#include "math/swept/instant.h"

namespace swept::detail {

VelocityScale ScaleOf(const CutterSolid& c, const Motion& m)
{
    VelocityScale v;
    const double reach = c.R + c.r + c.fluteLength;
    v.scale = TipSpeed(m) + m.phi * reach;
    // Only the velocities' directions matter: scaled by a power of two near 1/scale, exactly,
    // so that no square of theirs leaves the doubles and each n/|n| is the unscaled one's.
    int exponent = 0;
    std::frexp(v.scale, &exponent);
    v.unit = std::ldexp(1.0, -exponent);
    return v;
}

Instant InstantAt(const CutterSolid& c, const Motion& m, const VelocityScale& v, double tau)
{
    Instant in;
    in.tau = tau;
    in.f = FrameAt(m, tau);
    in.origin = Add(in.f.tip, Scale(in.f.a, c.r));
    const Vec3 u = Scale(TipVelocityAt(m, tau), v.unit), omega = Scale(m.omega, v.unit);
    in.u = {Dot(u, in.f.e1), Dot(u, in.f.e2), Dot(u, in.f.a)};
    in.turns = m.turns;
    if (m.turns) {
        in.wx = Dot(omega, in.f.e1);
        in.wy = Dot(omega, in.f.e2);
    }
    in.zero = kZero * (v.scale * v.unit);
    return in;
}

std::vector<GridAngle> SectionGrid(std::uint32_t sections)
{
    std::vector<GridAngle> grid(sections);
    const double step = 360.0 / sections;
    for (std::uint32_t j = 0; j < sections; ++j) {
        const double theta = static_cast<double>(j) * step;
        const double a = theta * kDegToRad;
        grid[j] = {theta, std::cos(a), std::sin(a)};
    }
    return grid;
}

}  // namespace swept::detail
