/*
 * Finds the angle between 0 and pi/2 where the silhouette height equals yT, by halving a bracket.
 * One solver picks the half by comparing heights, the other by a change of sign. In both, budget
 * brings in the limit on halvings and takes out the number done.
 */
#include "math/geometry/angle_constants.h"
#include "math/silhouette/silhouette_height.h"

namespace Module2 {

using solvers::SilhouetteHeight;

Real SolveBisection(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget)
{
    const std::int16_t cap = budget;
    std::int16_t count = 0;
    Real theta;
    // The two shortcuts evaluate no height, so they answer even where the height cannot be formed.
    if (yT == R + r) {
        theta = geometry::Pi / 2;
    } else if (yT == 0) {
        theta = 0;
    } else {
        Real a = 0;
        Real b = geometry::Pi / 2;
        while (b - a > 1e-15) {
            if (SilhouetteHeight(a, R, r, Vx, Vz) == yT) {
                theta = a;
                break;
            }
            const Real m = (a + b) / 2;
            theta = m;
            const Real h = SilhouetteHeight(m, R, r, Vx, Vz);
            if (h == yT) break;
            // Dropping the upper half when h is too high relies on the height rising with theta
            // across the bracket.
            if (h > yT)
                b = m;
            else
                a = m;
            ++count;
            // Tested after the increment, so a limit of 10 lets an eleventh halving through.
            if (count > cap) break;
        }
    }
    budget = count;
    return theta;
}

Real SolveBisectionSign(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget)
{
    const auto f = [&](Real x) { return SilhouetteHeight(x, R, r, Vx, Vz) - yT; };
    const std::int16_t cap = budget;
    std::int16_t count = 0;
    Real a = 0;
    Real b = 2 * arith::Atan(1);
    Real theta;
    if (f(b) == 0) {
        theta = b;
    } else {
        while (b - a > 1e-15) {
            theta = a;
            if (f(a) == 0) break;
            const Real m = (a + b) / 2;
            theta = m;
            const Real fm = f(m);
            if (fm == 0) break;
            // Opposite signs at a and m put the root in the lower half, whether f rises or falls;
            // otherwise the search moves up, even if no root is bracketed.
            if (fm * f(a) < 0)
                b = m;
            else
                a = m;
            ++count;
            if (count > cap) break;
        }
    }
    budget = count;
    return theta;
}

}  // namespace Module2
