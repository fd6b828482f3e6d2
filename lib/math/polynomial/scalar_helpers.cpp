/*
 * Arc cosine and arc sine from the arctangent, and a signed cube root; arguments of exactly 1 and
 * -1 return early because the quotient would divide by zero.
 */
#include "math/polynomial/quartic_solver.h"

namespace Module3 {

using arith::Atan;
using arith::Sqrt;

Real ArcCos(Real v)
{
    if (v == 1) return 0;
    if (v == -1) return 4 * Atan(1);
    return 2 * Atan(1) - Atan(v / Sqrt(1 - v * v));
}

Real ArcSin(Real v)
{
    if (v == 1) return 2 * Atan(1);
    if (v == -1) return -2 * Atan(1);
    return Atan(v / Sqrt(1 - v * v));
}

Real CardanoTerm(Real s, Real delta, Real q)
{
    const Real w = (-q) / 2 + s * Sqrt(delta);
    // The power takes the magnitude and the sign is put back, so w = -8 gives -2.
    return arith::Sgn(w) * arith::Pow(arith::Abs(w), Real(1) / 3);
}

}  // namespace Module3
