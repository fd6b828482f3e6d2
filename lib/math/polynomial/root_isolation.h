#pragma once

// The general way to every real root: isolation between the critical points (see the .cpp).

#include <array>

#include "math/polynomial/polynomial_evaluation.h"
#include "math/polynomial/real_roots.h"

namespace polynomial::detail {

// Distinct roots with their multiplicities.
struct Distinct {
    std::array<double, kMaxDegree> x;  // only the first count are set and read
    std::array<int, kMaxDegree> m;
    int count = 0;
    void add(double v, int mult)
    {
        x[count] = v;
        m[count] = mult;
        ++count;
    }
};

// The distinct real roots of q, all of which lie in (-1, 1), and their multiplicities. The
// critical points (the derivative's distinct roots) go to `critical` when asked for.
// Below the top, roots serve only as the ends of the next level's brackets, and Horner's values
// are precise enough for them (not precise).
void Isolate(const Poly& q, Distinct& out, Distinct* critical, bool precise);

}  // namespace polynomial::detail
