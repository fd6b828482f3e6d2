#pragma once

// The quartics' fast way: a closed-form start, Newton's method on compensated values, and a
// proof that the count is right (see fast_quartic.cpp). False where the proof cannot settle it;
// the general isolation then does.

#include "math/polynomial/polynomial_evaluation.h"
#include "math/polynomial/root_isolation.h"

namespace polynomial::detail {

// The real roots of the quartic q (q.n = 4, roots in (-1, 1)) into `out`, each simple, where it
// proves that they are all and each is found within an ulp or so; false, with `out` untouched,
// where it cannot.
bool CertifiedQuartic(const Poly& q, Distinct& out);

}  // namespace polynomial::detail
