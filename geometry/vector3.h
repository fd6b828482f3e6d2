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

// Vector algebra
Vector3 CrossProduct(const Vector3& a, const Vector3& b);
Real Norm(const Vector3& v);
Vector3 AddScaled(const Vector3& point, const Vector3& direction, Real t);
Real DotProduct(const Vector3& a, const Vector3& b);
Vector3 Difference(const Vector3& a, const Vector3& b);
Vector3 Normalize(const Vector3& v);

// The silhouette point C - r*n/|n| of the tube circle at theta (degrees) for the displacement V:
// by the vector construction, and by the closed form that holds when V lies in the XZ plane.
Vector3 SilhouettePoint(const Vector3& V, Real R, Real r, Real thetaDegrees);
Vector3 SilhouettePointXZ(const Vector3& V, Real R, Real r, Real thetaDegrees);

}  // namespace intersection
