#pragma once

#include "math/geometry/arithmetic.h"

// A point or direction with single-precision components. Operations compute in double and round
// each component to single precision where it is stored.
struct Vector3 {
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;

    friend bool operator==(const Vector3&, const Vector3&) = default;
};

namespace intersection {

using arith::Real;

// Vector algebra. The three the silhouette point uses are inline: they are most of its work.
// Products and sums of single-precision components stay far inside the double range (below
// 4e77), so there only the stores back into single precision can fail, and only they are checked.
inline Vector3 CrossProduct(const Vector3& a, const Vector3& b)
{
    const double ax = a.X, ay = a.Y, az = a.Z, bx = b.X, by = b.Y, bz = b.Z;
    Vector3 c;
    c.X = arith::ToSingle(ay * bz - az * by);
    c.Y = arith::ToSingle(az * bx - ax * bz);
    c.Z = arith::ToSingle(ax * by - ay * bx);
    return c;
}

inline Real Norm(const Vector3& v)
{
    using arith::PlatformPow;
    return std::sqrt((PlatformPow(v.X, 2) + PlatformPow(v.Y, 2)) + PlatformPow(v.Z, 2));
}

inline Vector3 AddScaled(const Vector3& point, const Vector3& direction, Real t)
{
    Vector3 p;
    p.X = arith::ToSingle(point.X + t * direction.X);
    p.Y = arith::ToSingle(point.Y + t * direction.Y);
    p.Z = arith::ToSingle(point.Z + t * direction.Z);
    return p;
}

Real DotProduct(const Vector3& a, const Vector3& b);
Vector3 Difference(const Vector3& a, const Vector3& b);
Vector3 Normalize(const Vector3& v);

// The silhouette point C - r*n/|n| of the tube circle at theta (degrees) for the displacement V:
// by the vector construction, and by the closed form that holds when V lies in the XZ plane.
Vector3 SilhouettePoint(const Vector3& V, Real R, Real r, Real thetaDegrees);
Vector3 SilhouettePointXZ(const Vector3& V, Real R, Real r, Real thetaDegrees);

// Both silhouette points of the section: C - r*n/|n| as above, and its opposite C + r*n/|n|,
// each exactly what SilhouettePoint gives for r and for -r. The section is given by the sine and
// cosine of its angle a = theta * DegToRad, so that a caller that needs them too forms them once.
struct SilhouettePair {
    Vector3 point, opposite;
};
SilhouettePair SilhouettePoints(const Vector3& V, Real R, Real r, double sinA, double cosA);

}  // namespace intersection
