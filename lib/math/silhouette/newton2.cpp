#include <array>

#include "math/silhouette/silhouette_height.h"

namespace Module4 {

using arith::Cos;
using arith::Pow;
using arith::Sin;
using arith::Sqrt;

Real SolveNewton2(Real R, Real r, Real Vx, Real Vz, Real yT)
{
    Real theta = 1;
    Real N = 20;
    const Real pi = 4 * arith::Atan(1);
    const Real tolerance = 1e-9;
    const std::int16_t cap = 100;
    std::int16_t count = 0;
    // Indexed from 1 as the equations and unknowns are numbered; index 0 stays unused.
    std::array<std::array<Real, 3>, 3> J{};
    std::array<Real, 3> d{};

    for (;;) {
        ++count;
        const Real F1 = (R * Sin(theta) + ((r * Vz) * Sin(theta)) / N) - yT;
        const Real F2 = Sqrt(Pow(Vz, 2) + Pow(Vx * Cos(theta), 2)) - N;

        const Real slope = (r * Vz) * Cos(theta);
        J[1][1] = R * Cos(theta) + slope / N;
        J[2][1] = ((((-r) * Vz) * Sin(theta)) / N) / N;
        const Real dRoot = (((-Vx) * Vx) * Cos(theta)) * Sin(theta);
        J[1][2] = dRoot / Sqrt(Pow(Vz, 2) + Pow(Vx * Cos(theta), 2));
        J[2][2] = -1;

        // Each quotient: numerator terms left to right, then the denominator, then the division.
        // The terms are named so that a failing division is met in that order.
        Real t1 = F1 / J[1][1];
        Real t2 = F2 / J[1][2];
        Real t3 = J[2][1] / J[1][1];
        Real t4 = J[2][2] / J[1][2];
        d[2] = (t1 - t2) / (t3 - t4);
        t1 = F1 / J[2][1];
        t2 = F2 / J[2][2];
        t3 = J[1][1] / J[2][1];
        t4 = J[1][2] / J[2][2];
        d[1] = (t1 - t2) / (t3 - t4);

        theta = theta - d[1];
        N = N - d[2];
        const Real L = Sqrt(d[1] * d[1] + d[2] * d[2]);

        // Whole turns come off theta without changing its sine or cosine.
        const std::int16_t C = arith::ToInt16(arith::Floor((theta / 2) / pi + 0.5));
        theta = theta - (C * pi) * 2;

        if (count > cap) break;
        if (!(L > tolerance)) break;
    }
    while (theta > pi / 2) theta = pi - theta;
    return theta;
}

}  // namespace Module4
