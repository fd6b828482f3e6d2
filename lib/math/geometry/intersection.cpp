#include "math/geometry/angle_constants.h"
#include "math/geometry/vector3.h"

namespace intersection {

using arith::Cos;
using arith::Pow;
using arith::Sin;
using arith::Sqrt;
using arith::ToSingle;

Real DotProduct(const Vector3& a, const Vector3& b)
{
    return (double(a.X) * b.X + double(a.Y) * b.Y) + double(a.Z) * b.Z;
}

Vector3 Difference(const Vector3& a, const Vector3& b)
{
    return {ToSingle(double(a.X) - b.X), ToSingle(double(a.Y) - b.Y), ToSingle(double(a.Z) - b.Z)};
}

Vector3 Normalize(const Vector3& v)
{
    const Real L = Norm(v);
    if (L == 0) return {};
    Vector3 u;
    u.X = ToSingle(v.X / L);
    u.Y = ToSingle(v.Y / L);
    u.Z = ToSingle(v.Z / L);
    return u;
}

namespace {

// The section's centre C and the unit vector n along V x t, which both silhouette points share.
struct Section {
    Vector3 C, n;
};

// sinA and cosA: the sine and cosine of the section's angle in radians. Both are at most 1 in
// magnitude, so R cos a and R sin a cannot leave the double range, and the tangent's components
// cannot leave single precision.
Section SilhouetteSection(const Vector3& V, Real R, double sinA, double cosA)
{
    Section s;
    s.C.X = ToSingle(R.value() * cosA);
    s.C.Y = ToSingle(R.value() * sinA);
    Vector3 t;
    t.X = static_cast<float>(-sinA);
    t.Y = static_cast<float>(cosA);
    s.n = CrossProduct(V, t);
    const Real L = Norm(s.n);
    s.n.X = ToSingle(s.n.X / L);
    s.n.Y = ToSingle(s.n.Y / L);
    s.n.Z = ToSingle(s.n.Z / L);
    return s;
}

Section SilhouetteSection(const Vector3& V, Real R, Real thetaDegrees)
{
    const double a = thetaDegrees.value() * geometry::DegToRad;
    return SilhouetteSection(V, R, std::sin(a), std::cos(a));
}

}  // namespace

Vector3 SilhouettePoint(const Vector3& V, Real R, Real r, Real thetaDegrees)
{
    const Section s = SilhouetteSection(V, R, thetaDegrees);
    return AddScaled(s.C, s.n, -r);
}

SilhouettePair SilhouettePoints(const Vector3& V, Real R, Real r, double sinA, double cosA)
{
    const Section s = SilhouetteSection(V, R, sinA, cosA);
    return {AddScaled(s.C, s.n, -r), AddScaled(s.C, s.n, r)};
}

Vector3 SilhouettePointXZ(const Vector3& V, Real R, Real r, Real thetaDegrees)
{
    const Real a = thetaDegrees * geometry::DegToRad;
    const Real N = Sqrt(Pow(V.Z, 2) + Pow(V.X * Cos(a), 2));
    Vector3 p;
    // Each quotient is formed before its term is added, so a zero N fails at the first one.
    const Real qx = (V.Z * Cos(a)) / N;
    p.X = ToSingle(R * Cos(a) + r * qx);
    const Real qy = (V.Z * Sin(a)) / N;
    p.Y = ToSingle(R * Sin(a) + r * qy);
    p.Z = ToSingle((-r) * ((V.X * Cos(a)) / N));
    return p;
}

}  // namespace intersection
