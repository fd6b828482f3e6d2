#include "math/geometry/angle_constants.h"
#include "math/silhouette/silhouette_height.h"

namespace Module1 {

using solvers::SilhouetteHeight;

Real SolveTangent(Real R, Real r, Real Vx, Real Vz, Real yT, std::int16_t& budget)
{
    const auto h = [&](Real x) { return SilhouetteHeight(x, R, r, Vx, Vz); };
    const std::int16_t cap = budget;
    std::int16_t count = 0;

    // Coarse scan for the first value whose height lies above the target.
    const Real bound = geometry::Pi / 2;
    const Real step = 0.05;
    Real x = 0;
    while (x <= bound) {
        if (h(x) > yT) break;
        x = x + step;
    }

    const Real hs = 1e-8;
    Real x1 = x + 1;
    const Real tolerance = arith::Pow(10, -16);
    while (arith::Abs(x1 - x) > tolerance) {
        const Real fx = h(x) - yT;
        if (fx == 0) {
            x1 = x;
            break;
        }
        const Real fp = h(x + hs) - yT;
        const Real fm = h(x - hs) - yT;
        const Real d = (fp - fm) / (2 * hs);
        if (d == 0) return 0;  // leaves the budget as the caller passed it
        x1 = x;
        x = x - fx / d;
        ++count;
        if (count > cap) break;
    }
    budget = count;
    return x1;
}

}  // namespace Module1
