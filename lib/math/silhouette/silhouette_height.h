#pragma once

#include <cstdint>

#include "math/geometry/arithmetic.h"

namespace solvers {

using arith::Real;

// Y of the silhouette point at theta (radians) for the displacement (Vx, 0, Vz), all in double.
// The solvers stop on exact equality of heights, so the order of operations is fixed.
// s and c: the sine and cosine of theta.
inline Real SilhouetteHeightOf(Real s, Real c, Real R, Real r, Real Vx, Real Vz)
{
    const Real N = arith::Sqrt(arith::Pow(Vz, 2) + arith::Pow(Vx * c, 2));
    const Real quotient = (Vz * s) / N;
    return R * s + r * quotient;
}

inline Real SilhouetteHeight(Real theta, Real R, Real r, Real Vx, Real Vz)
{
    return SilhouetteHeightOf(arith::Sin(theta), arith::Cos(theta), R, r, Vx, Vz);
}

}  // namespace solvers

namespace Module2 {

using arith::Real;

// Bisection of [0, pi/2] for the angle whose height is yT. budget: the cap on halvings on entry,
// the number of halvings on return.
Real SolveBisection(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget);

// The same bisection, choosing the half by a change of sign of the residual. No command uses it.
Real SolveBisectionSign(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget);

}  // namespace Module2

namespace Module1 {

using arith::Real;

// Coarse scan for a start, then Newton steps with a central-difference derivative.
Real SolveTangent(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget);

}  // namespace Module1

namespace Module4 {

using arith::Real;

// Newton's method on the angle and the root term together.
Real SolveNewton2(Real R, Real r, Real Vx, Real Vz, Real yT);

}  // namespace Module4
