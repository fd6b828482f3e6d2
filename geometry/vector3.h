#pragma once

#include "geometry/arithmetic.h"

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
inline Vector3 CrossProduct(const Vector3& a, const Vector3& b)
{
    Vector3 c;
    c.X = arith::ToSingle(Real(a.Y) * b.Z - Real(a.Z) * b.Y);
    c.Y = arith::ToSingle(Real(a.Z) * b.X - Real(a.X) * b.Z);
    c.Z = arith::ToSingle(Real(a.X) * b.Y - Real(a.Y) * b.X);
    return c;
}

inline Real Norm(const Vector3& v)
{
    return arith::Sqrt((arith::Pow(v.X, 2) + arith::Pow(v.Y, 2)) + arith::Pow(v.Z, 2));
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

}  // namespace intersection
