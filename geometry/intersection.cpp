/*
 * Finds silhouette points on a torus, with the vector helpers for it. Sums and products are formed
 * in Real and rounded to single precision where a component is stored, so the places of the
 * ToSingle calls affect the last digits of a result.
 */
#include "geometry/angle_constants.h"
#include "geometry/vector3.h"

namespace intersection {

using arith::Cos;
using arith::Pow;
using arith::Sin;
using arith::Sqrt;
using arith::ToSingle;

Real DotProduct(const Vector3& a, const Vector3& b)
{
    // Widened before multiplying, so the products are not rounded to single precision.
    return (Real(a.X) * b.X + Real(a.Y) * b.Y) + Real(a.Z) * b.Z;
}

Vector3 Difference(const Vector3& a, const Vector3& b)
{
    return {ToSingle(Real(a.X) - b.X), ToSingle(Real(a.Y) - b.Y), ToSingle(Real(a.Z) - b.Z)};
}

Vector3 Normalize(const Vector3& v)
{
    const Real L = Norm(v);
    // A zero vector comes back as the default vector instead of failing in the division.
    if (L == 0) return {};
    Vector3 u;
    u.X = ToSingle(v.X / L);
    u.Y = ToSingle(v.Y / L);
    u.Z = ToSingle(v.Z / L);
    return u;
}

// Steps from the tube's centre C along the unit normal n = V x t, where t is the centre line's
// tangent. For V = (0,0,1), R = r = 4 and 0 degrees, C is (4,0,0), n is (-1,0,0) and the point is
// (8,0,0). Unlike Normalize, it does not catch a zero length: V parallel to t fails in the
// division.
Vector3 SilhouettePoint(const Vector3& V, Real R, Real r, Real thetaDegrees)
{
    const Real a = thetaDegrees * geometry::DegToRad;
    Vector3 C;
    C.X = ToSingle(R * Cos(a));
    C.Y = ToSingle(R * Sin(a));
    Vector3 t;
    t.X = ToSingle(-Sin(a));
    t.Y = ToSingle(Cos(a));
    Vector3 n = CrossProduct(V, t);
    const Real L = Norm(n);
    n.X = ToSingle(n.X / L);
    n.Y = ToSingle(n.Y / L);
    n.Z = ToSingle(n.Z / L);
    return AddScaled(C, n, -r);
}

// The same point written out for V.Y = 0; V.Y is not read. It does not round the normal to single
// precision on the way, so its last digits can differ from SilhouettePoint.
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
