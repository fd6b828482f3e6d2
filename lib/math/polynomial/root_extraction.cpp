/*
 * Turns the depressed quartic into real roots x = y - Shift, either by splitting it into two
 * quadratics with a resolvent root u, or, without a linear term, by solving for y^2 first. Both
 * ways write a pair to entries 1 and 2 or 3 and 4 of the table before showing it from there.
 */
#include "math/polynomial/quartic_solver.h"

namespace Module3 {

using arith::Sqrt;

namespace {

// The pair box of entries i and j of the root table.
void ShowPair(const RootTable& Roots, MessageSink& messages, std::size_t i, std::size_t j,
              const char* first, const char* second)
{
    (Message(messages) << first << Roots[i] << "\n" << second << Roots[j]).Show();
}

}  // namespace

void SolveQuadraticPair(Real P, Real u, Real Q, Real Shift, RootTable& Roots, MessageSink& messages)
{
    // Must be positive, as it is divided by and its root taken. At u = P the resolvent cubic
    // equals -Q^2, so a nonzero Q guarantees a real root above P.
    const Real d = u - P;
    const Real z = Q / 2 / d;
    (Message(messages) << "z = " << z << " , u - A = " << d).Show();

    // The depressed quartic is (y^2 - m y + u/2 + m z)(y^2 + m y + u/2 - m z).
    const Real m = Sqrt(d);
    const Real disc1 = d - (m * z + u / 2) * 4;
    // Zero counts as real: the pair then holds one value twice.
    const bool firstReal = disc1 >= 0;
    if (firstReal) {
        Roots[1] = ((m + Sqrt(disc1)) / 2 - Shift).value();
        Roots[2] = ((m - Sqrt(disc1)) / 2 - Shift).value();
    }
    const Real disc2 = d - (m * (-z) + u / 2) * 4;
    const bool secondReal = disc2 >= 0;
    if (secondReal) {
        Roots[3] = ((-m + Sqrt(disc2)) / 2 - Shift).value();
        Roots[4] = ((-m - Sqrt(disc2)) / 2 - Shift).value();
    }

    if (firstReal && secondReal) {
        messages.ShowMessage("Quatre solutions");
        ShowPair(Roots, messages, 1, 2, "x1 = ", "x2 = ");
        ShowPair(Roots, messages, 3, 4, "x3 = ", "x4 = ");
    } else if (firstReal) {
        messages.ShowMessage("Deux solutions");
        ShowPair(Roots, messages, 1, 2, "x1 = ", "x2 = ");
    } else if (secondReal) {
        messages.ShowMessage("Deux solutions");
        // Numbered from x1 on screen, though the values stay in entries 3 and 4.
        ShowPair(Roots, messages, 3, 4, "x1 = ", "x2 = ");
    } else {
        messages.ShowMessage("Pas de solutions");
    }
}

void SolveBiquadratic(Real P, Real S, Real Shift, RootTable& Roots, MessageSink& messages)
{
    Real e = P * P - 4 * S;
    if (e < 0) {
        messages.ShowMessage("Pas de solutions");
        return;
    }
    e = Sqrt(e);
    // For P = -5, S = 4, e goes from 9 to 3, so y^2 is 4 or 1 and y is ±2 or ±1.
    const Real z1 = (-P + e) / 2;
    const Real z2 = (-P - e) / 2;
    bool firstShown = false;
    if (z1 >= 0) {
        const Real y = Sqrt(z1);
        Roots[1] = (y - Shift).value();
        Roots[2] = (-y - Shift).value();
        ShowPair(Roots, messages, 1, 2, "x1 = ", "x2 = ");
        firstShown = true;
    }
    // As e >= 0, z2 never exceeds z1.
    if (z2 >= 0 && firstShown) {
        const Real y = Sqrt(z2);
        Roots[3] = (y - Shift).value();
        Roots[4] = (-y - Shift).value();
        ShowPair(Roots, messages, 3, 4, "x3 = ", "x4 = ");
        return;
    }
    messages.ShowMessage("C'est tout !");
}

}  // namespace Module3
