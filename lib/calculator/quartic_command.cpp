/*
 * Computes a height y from the sine of the entered angle, then treats that sine as the unknown of
 * a quartic whose coefficients depend on y. On the way it shows messages comparing equivalent
 * forms of the relation, whose differences are zero apart from rounding. The coefficients finally
 * go to the solver together with session.Roots.
 */
#include "calculator/commands.h"
#include "math/geometry/angle_constants.h"
#include "math/polynomial/quartic_solver.h"

namespace calculator {

using arith::Pow;
using arith::Real;
using arith::Sqrt;

void QuarticCommand(Session& session)
{
    const Real angle = session.Read(FieldId::TextAngle);
    const Real Vz = session.Read(FieldId::P1_3);
    const Real Vx = session.Read(FieldId::P1_1);
    const Real R = session.Read(FieldId::TextGrandRayon);
    const Real r = session.Read(FieldId::TextRayon);
    const Real theta = angle * geometry::DegToRad;
    const Real s = arith::Sin(theta);

    // The root term written through sin theta, and the height it gives.
    const auto rootTerm = [&] { return Sqrt((Pow(Vz, 2) + Pow(Vx, 2)) - Pow(Vx, 2) * Pow(s, 2)); };
    const auto height = [&](Real root) {
        const Real quotient = ((r * Vz) * s) / root;
        return R * s + quotient;
    };
    Real Q = rootTerm();
    const Real y = height(Q);
    (Module3::Message(session) << " calcul A " << y).Show();

    Q = rootTerm();
    (Module3::Message(session) << " calcul A D" << y - height(Q)).Show();

    Q = rootTerm();
    const Real c = arith::Cos(theta);
    // Since c^2 = 1 - s^2, this root equals the one written through the sine, and the difference
    // shown below is rounding alone.
    const Real Qc = Sqrt(Pow(Vz, 2) + Pow(Vx, 2) * Pow(c, 2));
    const Real bySine = height(Q);
    (Module3::Message(session) << " calcul diff " << bySine - height(Qc)).Show();

    // The squared equation (Vz^2 + Vx^2 (1 - s^2)) (y - R s)^2 = r^2 Vz^2 s^2, before expansion.
    const Real lhs = (Pow(Vz, 2) + Pow(Vx, 2) * (1 - Pow(s, 2))) * Pow(y - R * s, 2);
    const Real rhs = (Pow(r, 2) * Pow(Vz, 2)) * Pow(s, 2);
    (Module3::Message(session) << " calcul A avant développe " << lhs - rhs).Show();

    // With K = Vz^2 + Vx^2, the coefficients collect (K - Vx^2 s^2) (y - R s)^2 - r^2 Vz^2 s^2 by
    // powers of s, from A for s^4 down to E. For Vx = Vz = r = 1, R = 2 and s = 1, y is 3 and they
    // are -4, 12, -2, -24 and 18, whose sum is 0.
    Real A = (-Pow(Vx, 2)) * Pow(R, 2);
    Real B = ((2 * y) * R) * Pow(Vx, 2);
    const Real c1 = (-Pow(y, 2)) * Pow(Vx, 2);
    const Real c2 = Pow(R, 2) * (Pow(Vz, 2) + Pow(Vx, 2));
    Real C = (c1 + c2) - Pow(r, 2) * Pow(Vz, 2);
    Real D = ((-2 * y) * R) * (Pow(Vz, 2) + Pow(Vx, 2));
    Real E = Pow(y, 2) * (Pow(Vz, 2) + Pow(Vx, 2));

    const Real residual = A * Pow(s, 4) + B * Pow(s, 3) + C * Pow(s, 2) + D * Pow(s, 1) + E;
    (Module3::Message(session) << " calcul 17 " << residual).Show();
    // A is zero when Vx or R is zero. The divisions by A below need it non-zero, so the command
    // ends here without calling the solver.
    if (A == 0) {
        session.ShowMessage("a ne peut être nul !");
        return;
    }
    // The divided coefficients serve the next message; the solver receives the undivided ones.
    const Real b = B / A;
    const Real cA = C / A;
    const Real dA = D / A;
    const Real normalised = Pow(s, 4) + b * Pow(s, 3) + cA * Pow(s, 2) + dA * Pow(s, 1) + E / A;
    (Module3::Message(session) << " calcul 17 " << normalised).Show();

    Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
}

}  // namespace calculator
