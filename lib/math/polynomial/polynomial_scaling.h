#pragma once

// The scaling every search starts from, by powers of two (see the .cpp).

#include <cstddef>
#include <span>

#include "math/polynomial/polynomial_evaluation.h"
#include "math/polynomial/real_roots.h"
#include "math/polynomial/root_isolation.h"

namespace polynomial::detail {

struct Prepared {
    Poly q;         // the polynomial in z = x / 2^scale, roots in (-1, 1)
    int scale = 0;  // x = z * 2^scale
    int zeros = 0;  // roots at 0 taken out
    bool constant = false;
    // Where the roots fall into two groups too far apart in size for one scale: the power k
    // (0 < k < n) that parts them, and the nonzero coefficients' range in the given span.
    int split = 0;
    std::size_t first = 0, last = 0;
};

// The given coefficients (highest power first) prepared; throws std::invalid_argument as
// RealRoots says.
Prepared Prepare(std::span<const double> coefficients);

// The roots found for the prepared polynomial, scaled back, with the roots at 0 put in place,
// into `out` (ascending where `found` is).
void Expand(const Prepared& p, const Distinct& found, RootList& out);

}  // namespace polynomial::detail
