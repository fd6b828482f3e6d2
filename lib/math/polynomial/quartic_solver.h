#pragma once

#include "math/geometry/arithmetic.h"
#include "math/polynomial/message_sink.h"
#include "math/polynomial/root_table.h"

namespace Module3 {

using arith::Real;

// Scalar helpers
Real ArcCos(Real v);
Real ArcSin(Real v);
// The real cube root of -q/2 + s*sqrt(delta), by the general power function.
Real CardanoTerm(Real s, Real delta, Real q);

// Root extraction: the real roots x = y - Shift of the depressed quartic, reported pair by pair in
// messages and kept in the root table.
void SolveQuadraticPair(Real P, Real u, Real Q, Real Shift, RootTable& Roots,
                        MessageSink& messages);
void SolveBiquadratic(Real P, Real S, Real Shift, RootTable& Roots, MessageSink& messages);

// Ferrari's method for A x^4 + B x^3 + C x^2 + D x + E = 0, A not 0, showing every intermediate
// quantity. In the general case A, B, C, D receive the resolvent cubic's coefficients. Returns 0.
Real SolveQuartic(Real& A, Real& B, Real& C, Real& D, Real& E, RootTable& Roots,
                  MessageSink& messages);

}  // namespace Module3
