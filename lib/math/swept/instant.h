#pragma once

// One instant of a move in the tool's frame (internal): the velocities scaled by a power of two
// and projected on (e1, e2, a), and the Sampler that places a grazing point of each surface of
// the cutter (the corner's sections, the shank, the flat end) from its coordinates in that frame.

#include <cmath>
#include <cstdint>
#include <vector>

#include "math/swept/motion.h"
#include "math/swept/swept_surface.h"
#include "math/swept/vector_ops.h"

namespace swept::detail {

// A velocity below this share of the move's scale counts as zero: where it decides between a
// regular and a degenerate case, either answer grazes to within it.
inline constexpr double kZero = 1e-12;

// The move's scale, the tip's speed (|u| on a line) + phi times the cutter's reach, and the
// power of two near its inverse by which every velocity is multiplied.
struct VelocityScale {
    double scale = 0, unit = 1;
};

VelocityScale ScaleOf(const CutterSolid& c, const Motion& m);

// One instant of the move, with the velocities in the tool's frame (e1, e2, a): the tip's u (its
// velocity at the instant), and omega's (wx, wy); omega's component along the axis is 0, since
// the axis turns about k and k stays perpendicular to it.
struct Instant {
    double tau;
    Frame f;
    Vec3 origin;  // the corner's centre plane on the axis: tip + r a
    Vec3 u;
    double wx = 0, wy = 0;
    bool turns = false;
    double zero;  // velocities below this count as 0
};

Instant InstantAt(const CutterSolid& c, const Motion& m, const VelocityScale& v, double tau);

// The section angles every instant samples, theta_j = j 360/sections degrees.
struct GridAngle {
    double theta, cosA, sinA;
};

std::vector<GridAngle> SectionGrid(std::uint32_t sections);

inline Vec3 ToWorld(const Vec3& origin, const Frame& f, double x, double y, double z)
{
    return {((origin.x + f.e1.x * x) + f.e2.x * y) + f.a.x * z,
            ((origin.y + f.e1.y * x) + f.e2.y * y) + f.a.y * z,
            ((origin.z + f.e1.z * x) + f.e2.z * y) + f.a.z * z};
}
inline Vec3 DirectionToWorld(const Frame& f, double x, double y, double z)
{
    return {(f.e1.x * x + f.e2.x * y) + f.a.x * z, (f.e1.y * x + f.e2.y * y) + f.a.y * z,
            (f.e1.z * x + f.e2.z * y) + f.a.z * z};
}

// A vertex being built: where it is, along which parameter of its curve (the section's angle in
// degrees on the corner, the height on the shank, the place along the chord on the flat), and,
// on the corner and the shank, its normal in the plane that the parameter's sections span
// (rho outward, zeta along the axis for the corner; e in (e1, e2) for the shank).
struct Node {
    Vec3 point, normal;
    double t;
    double rho, zeta;
};

// The two grazing directions of a section, -/+ n/|n|.
struct SectionNormal {
    double nx, ny, nz, L;
};

class Sampler {
public:
    Sampler(const CutterSolid& c, const Instant& in, std::uint32_t sections)
        : c_(c), in_(in), step_(360.0 / sections), cosStep_(std::cos(step_ * kDegToRad))
    {
    }

    double Step() const { return step_; }
    double CosStep() const { return cosStep_; }

    // n = w x t for the section at (cosA, sinA), w its centre's velocity, in the order of the
    // seed's cross product.
    SectionNormal Normal(double cosA, double sinA) const
    {
        double Vx = in_.u.x, Vy = in_.u.y, Vz = in_.u.z;
        if (in_.turns) {
            const double Cx = c_.R * cosA, Cy = c_.R * sinA, Cz = c_.r;
            Vx = Vx + in_.wy * Cz;
            Vy = Vy - in_.wx * Cz;
            Vz = Vz + (in_.wx * Cy - in_.wy * Cx);
        }
        const double tx = -sinA, ty = cosA, tz = 0;
        SectionNormal n;
        n.nx = Vy * tz - Vz * ty;
        n.ny = Vz * tx - Vx * tz;
        n.nz = Vx * ty - Vy * tx;
        n.L = std::sqrt((n.nx * n.nx + n.ny * n.ny) + n.nz * n.nz);
        return n;
    }

    // The grazing point C + s r n/|n| of the section, s = -1 (the curve's point) or +1.
    Node Corner(double theta, double cosA, double sinA, const SectionNormal& n, double s) const
    {
        const double sr = s * c_.r;
        const double ux = n.nx / n.L, uy = n.ny / n.L, uz = n.nz / n.L;
        const double x = c_.R * cosA + sr * ux, y = c_.R * sinA + sr * uy, z = 0 + sr * uz;
        const double dx = s * ux, dy = s * uy, dz = s * uz;
        return {ToWorld(in_.origin, in_.f, x, y, z), DirectionToWorld(in_.f, dx, dy, dz), theta,
                dx * cosA + dy * sinA, dz};
    }

    // The point of a wholly grazing section whose normal is (rho, zeta) in its plane.
    Node CornerArc(double theta, double cosA, double sinA, double rho, double zeta) const
    {
        const double dx = rho * cosA, dy = rho * sinA;
        const double x = c_.R * cosA + c_.r * dx, y = c_.R * sinA + c_.r * dy, z = c_.r * zeta;
        return {ToWorld(in_.origin, in_.f, x, y, z), DirectionToWorld(in_.f, dx, dy, zeta), theta,
                rho, zeta};
    }

    // On the shank at height h, with the unit radial normal (ex, ey) in (e1, e2).
    Node Shank(double h, double ex, double ey) const
    {
        const double q = c_.R + c_.r;
        return {ToWorld(in_.f.tip, in_.f, q * ex, q * ey, h), DirectionToWorld(in_.f, ex, ey, 0), h,
                ex, ey};
    }

    // On the flat end at (x, y) in (e1, e2).
    Node Flat(double t, double x, double y) const
    {
        return {ToWorld(in_.f.tip, in_.f, x, y, 0), Scale(in_.f.a, -1), t, 0, 0};
    }

    // The sections whose grazing point lies on an end of the corner's quarter, as
    // alpha + beta cos theta + gamma sin theta = 0: at its outer rim (normal e) the centre's
    // velocity w has w . e = e . (u + r omega x a) = 0; at its bottom rim (normal -a),
    // w . a = u . a + R e . (a x omega) = 0.
    void RimCondition(bool bottom, double& alpha, double& beta, double& gamma) const
    {
        if (bottom) {
            alpha = in_.u.z;
            beta = -c_.R * in_.wy;
            gamma = c_.R * in_.wx;
        } else {
            alpha = 0;
            ShankVelocity(c_.r, beta, gamma);
        }
    }

    // The shank's g(h) = u + h omega x a in (e1, e2): its grazing normals are perpendicular to it.
    void ShankVelocity(double h, double& gx, double& gy) const
    {
        gx = in_.u.x;
        gy = in_.u.y;
        if (in_.turns) {
            gx = gx + h * in_.wy;
            gy = gy - h * in_.wx;
        }
    }

private:
    const CutterSolid& c_;
    const Instant& in_;
    double step_, cosStep_;
};

}  // namespace swept::detail
