#include "math/polynomial/quartic_solver.h"
#include "math/geometry/angle_constants.h"

namespace Module3 {

using arith::Abs;
using arith::Cos;
using arith::Pow;
using arith::Sqrt;

namespace {

// How a coefficient joins the text of an equation: NumberText supplies a negative one's sign.
const char* Separator(Real coefficient) { return coefficient >= 0 ? " + " : " "; }

}  // namespace

Real SolveQuartic(Real& A, Real& B, Real& C, Real& D, Real& E, RootTable& Roots,
                  MessageSink& messages)
{
    Roots[0] = Roots[1] = Roots[2] = Roots[3] = 0;

    // Depressed quartic y^4 + P y^2 + Q y + S with x = y - Shift.
    const Real Shift = B / 4 / A;
    const Real P = 3 * B * B / 8 / A / A - 3 * B * B / 4 / A / A + C / A;
    const Real Q = 2 * B * B * B / 16 / A / A / A - B * C / 2 / A / A + D / A;
    const Real S = -3 * B * B * B * B / 256 / A / A / A / A + C * B * B / 16 / A / A / A -
                   B * D / 4 / A / A + E / A;

    // Resolvent cubic u^3 - P u^2 - 4S u + (4PS - Q^2).
    const Real b2 = -P;
    const Real b1 = -4 * S;
    const Real b0 = 4 * P * S - Pow(Q, 2);
    const char* sep2 = Separator(b2);
    const char* sep1 = Separator(b1);
    const char* sep0 = Separator(b0);

    if (Abs(Q) < 1e-12) {
        messages.ShowMessage("B = 0, l'équation est bicarrée");
        SolveBiquadratic(P, S, Shift, Roots, messages);
        return 0;
    }

    (Message(messages) << "A = " << P << "\nB = " << Q << "\nC = " << S).Show();
    (Message(messages) << "Equation résolvante : u³" << sep2 << b2 << "u²" << sep1 << b1 << "u"
                       << sep0 << b0 << " = 0")
        .Show();

    A = 1;
    B = b2;
    C = b1;
    D = b0;
    const Real &a = A, &b = B, &c = C, &d = D;

    // Depressed cubic U^3 + p U + q with u = U + t.
    const Real t = (-b) / 3 / a;
    Real p = c / a - b * b / 3 / a / a;
    Real q = b * b * b / a / a / a / 13.5 + d / a - b * c / 3 / a / a;
    if (Abs(p) < 1e-12) p = 0;
    if (Abs(q) < 1e-12) q = 0;
    Real delta = q * q / 4 + p * p * p / 27;
    if (Abs(delta) < 1e-12) delta = 0;

    (Message(messages) << "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = " << -t << "\np = " << p
                       << " ; q = " << q << "\ndelta = " << delta)
        .Show();

    Real u;
    if (delta <= 0) {
        // Three real roots, by the trigonometric method.
        Real k = 0;
        Real r = 0;
        if (p != 0) {
            const Real m = Sqrt((-p) * p * p / 27);
            k = (-q) / 2 / m;
            r = Sqrt((-p) / 3);
        }
        const Real phi = (k == 1 || k == -1) ? (-geometry::Pi) * (k - 1) / 2 : ArcCos(k);
        for (int i = 0; i < 3; ++i)
            Roots[i] = (2 * r * Cos((phi + 2 * i * geometry::Pi) / 3) + t).value();
        if (r == 0 || Roots[0] > P)
            u = Roots[0];
        else if (Roots[2] > P)
            u = Roots[2];
        else
            u = Roots[1];
    } else {
        // One real root, by Cardano's formula.
        const Real minus = CardanoTerm(-1, delta, q);
        const Real plus = CardanoTerm(1, delta, q);
        u = plus + minus + t;
    }

    SolveQuadraticPair(P, u, Q, Shift, Roots, messages);
    return 0;
}

}  // namespace Module3
