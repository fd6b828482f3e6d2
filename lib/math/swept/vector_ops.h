#pragma once

// The vector arithmetic of the swept surface's internals, on Vec3 (not part of the public
// header). Dot sums x and y first, then z: the order every result depends on.

#include <algorithm>
#include <cmath>

#include "math/swept/swept_surface.h"

namespace swept::detail {

inline Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Sub(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 Scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const Vec3& a, const Vec3& b) { return (a.x * b.x + a.y * b.y) + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }
// The length without underflow or overflow of the squares.
inline double Length(const Vec3& a)
{
    const double big = std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
    return big == 0 ? 0 : big * Norm(Scale(a, 1 / big));
}
inline bool Finite(const Vec3& a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// Sizes up to this keep every product of two of them within the doubles.
inline constexpr double kLargest = 1e100;
inline bool Within(const Vec3& a)
{
    return std::fabs(a.x) <= kLargest && std::fabs(a.y) <= kLargest && std::fabs(a.z) <= kLargest;
}

}  // namespace swept::detail
