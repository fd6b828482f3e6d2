#pragma once

// The vector arithmetic the tests of the swept surface and the machined part write their own
// references in: plain, apart from the code under test.

#include <cmath>

#include "math/swept/swept_surface.h"

namespace vec3_ops {

using swept::Vec3;

inline Vec3 Add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Mul(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Without underflow of the squares, for the tiny moves.
inline double Len(Vec3 a) { return std::hypot(a.x, a.y, a.z); }
inline Vec3 Unit(Vec3 a) { return Mul(a, 1 / Len(a)); }

}  // namespace vec3_ops
