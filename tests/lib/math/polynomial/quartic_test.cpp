/*
 * Checks a quartic solver from its arithmetic helpers up to the command that drives it. The
 * quartic is divided by its leading coefficient and shifted to y^4 + Ay^2 + By + C; with B near
 * zero it is solved as a quadratic in y^2, otherwise a root u of a cubic resolvent splits it into
 * two quadratics. Results are read from the session in two places: the French messages, and the
 * root table, whose entries 1 to 4 take the roots. A change in wording, number format or message
 * order therefore fails here even when the roots are right.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "common/session_fixture.h"
#include "math/polynomial/quartic_solver.h"

namespace {

using Messages = std::vector<std::string>;
using Module3::Real;

// EXPECT_EQ on doubles allows no tolerance, so a formula that moves the last digit of one of these
// angles fails.
TEST(ScalarHelpers, ArcCosAndArcSin)
{
    const double halfPi = 2 * std::atan(1.0);
    EXPECT_EQ(Module3::ArcCos(1).value(), 0.0);
    EXPECT_EQ(Module3::ArcCos(-1).value(), 4 * std::atan(1.0));
    EXPECT_EQ(Module3::ArcCos(0).value(), halfPi);
    EXPECT_EQ(Module3::ArcCos(0.5).value(), 1.0471975511965976);
    EXPECT_EQ(Module3::ArcSin(1).value(), halfPi);
    EXPECT_EQ(Module3::ArcSin(-1).value(), -halfPi);
    EXPECT_EQ(Module3::ArcSin(0.5).value(), 0.5235987755982989);
}

TEST(ScalarHelpers, ValuesJustOutsideTheRangeFail)
{
    // These are the doubles next to 1 and -1 on the outside: the helpers must not clamp an
    // argument that rounding has pushed over the limit.
    for (double v : {1.0000000000000002, -1.0000000000000002}) {
        EXPECT_THROW(Module3::ArcCos(v), arith::ArithmeticFailure);
        EXPECT_THROW(Module3::ArcSin(v), arith::ArithmeticFailure);
    }
}

TEST(ScalarHelpers, CardanoTerm)
{
    // The arguments are a sign, delta and q, and the result is the cube root of -q/2 + sign *
    // sqrt(delta). Here that is 0.5 + 0.5 = 1, and with the other sign 0.5 - 0.5 = 0.
    EXPECT_EQ(Module3::CardanoTerm(1, 0.25, -1).value(), 1.0);
    EXPECT_EQ(Module3::CardanoTerm(-1, 0.25, -1).value(), 0.0);
    // The radicand is -2 - 1 = -3. std::pow gives NaN for a negative base with a fractional
    // exponent, so the sign has to be handled apart from the power.
    EXPECT_EQ(Module3::CardanoTerm(-1, 1, 4).value(), -1.4422495703074083);
    // The cube root of 64 is a power with exponent 1.0 / 3, which is slightly below a third, so it
    // lands one double under 4. std::cbrt would change this result.
    EXPECT_EQ(Module3::CardanoTerm(1, 0, -128).value(), std::pow(64.0, 1.0 / 3));
    EXPECT_EQ(Module3::CardanoTerm(1, 0, -128).value(), 3.9999999999999996);
}

class QuarticTest : public SessionTest {};

TEST_F(QuarticTest, QuadraticPairCases)
{
    struct Row {
        const char* name;
        double P, u, Q, shift;
        Messages messages;
    };
    // With k = sqrt(u - P) and z = Q / (2(u - P)), the two quadratics are y^2 - k(y - z) + u/2 and
    // y^2 + k(y - z) + u/2, and x = y - shift. First row: k = 3.5 gives y^2 - 3.5y + 2.8125, so y
    // = 2.25 and 1.25, and x = 2 and 1. In the third row the first quadratic has discriminant -3,
    // so the second one's roots are numbered x1 and x2.
    const Row rows[] = {
        {"four real roots",
         -7.375,
         4.875,
         2.625,
         0.25,
         {"z = 0.107142857142857 , u - A = 12.25", "Quatre solutions", "x1 = 2\nx2 = 1",
          "x3 = -1\nx4 = -3"}},
        {"first pair only",
         -0.375,
         1.875,
         -1.875,
         -0.75,
         {"z = -0.416666666666667 , u - A = 2.25", "Deux solutions", "x1 = 2\nx2 = 1"}},
        {"second pair shown as x1 and x2",
         0,
         1,
         1,
         0,
         {"z = 0.5 , u - A = 1", "Deux solutions", "x1 = 0\nx2 = -1"}},
        {"no real pair", 4.5, 5.5, -3, 0.5, {"z = -1.5 , u - A = 1", "Pas de solutions"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        session.Roots = {9, 9, 9, 9, 9};
        Module3::SolveQuadraticPair(row.P, row.u, row.Q, row.shift, session.Roots, session);
        // TakeMessages has to empty the list as it returns it, or each row would also see the
        // messages of the rows before.
        EXPECT_EQ(TakeMessages(), row.messages);
    }
    session.Roots = {9, 9, 9, 9, 9};
    Module3::SolveQuadraticPair(-0.375, 1.875, -1.875, -0.75, session.Roots, session);
    // The 9s are markers: a single real pair writes entries 1 and 2 and leaves the others as they
    // were.
    EXPECT_EQ(session.Roots, (Module3::RootTable{9, 2, 1, 9, 9}));
}

TEST_F(QuarticTest, QuadraticPairNeedsUAboveP)
{
    // With u = P the division for z fails before anything is shown. With u - P = -1 below, z =
    // -0.5 is still shown and the square root fails after it.
    EXPECT_THROW(Module3::SolveQuadraticPair(5, 5, 1e-11, 0, session.Roots, session),
                 arith::ArithmeticFailure);
    EXPECT_EQ(TakeMessages(), Messages{});
    EXPECT_THROW(Module3::SolveQuadraticPair(5, 4, 1, 0, session.Roots, session),
                 arith::ArithmeticFailure);
    EXPECT_EQ(TakeMessages(), Messages{"z = -0.5 , u - A = -1"});
}

TEST_F(QuarticTest, BiquadraticCases)
{
    struct Row {
        double P, S, shift;
        Messages messages;
    };
    // The roots are y^2 = (-P ± sqrt(P^2 - 4S)) / 2, then x = y - shift. First row: y^2 = 4 and 1,
    // so y = ±2 and ±1, and x = 3, -1, 2, 0. A negative y^2 ends the list with "C'est tout !",
    // even if it is the first one, as with P = 5, S = 4; "Pas de solutions" is for a negative
    // discriminant.
    const Row rows[] = {
        {-5, 4, -1, {"x1 = 3\nx2 = -1", "x3 = 2\nx4 = 0"}},
        {0, -1, 0, {"x1 = 1\nx2 = -1", "C'est tout !"}},
        {5, 4, 0, {"C'est tout !"}},
        {0, 1, 0, {"Pas de solutions"}},
        {-2, 1, 0.5, {"x1 = 0.5\nx2 = -1.5", "x3 = 0.5\nx4 = -1.5"}},
    };
    for (const Row& row : rows) {
        Module3::SolveBiquadratic(row.P, row.S, row.shift, session.Roots, session);
        EXPECT_EQ(TakeMessages(), row.messages) << row.P << ", " << row.S;
    }
}

TEST_F(QuarticTest, FerrariShowsEveryStep)
{
    // Shared by three rows, since dividing by the leading coefficient makes multiples of one
    // quartic show identical steps. The resolvent is u^3 - Au^2 - 4Cu + (4AC - B^2), so A = -7.375
    // and C = 5.80078125 give 7.375 and -23.203125.
    const Messages factored = {
        "A = -7.375\nB = 2.625\nC = 5.80078125",
        "Equation résolvante : u³ + 7.375u² -23.203125u -178.013671875 = 0",
        "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = 2.45833333333333\n"
        "p = -41.3333333333333 ; q = -91.2592592592593\ndelta = -533.333333333332",
        "z = 0.107142857142857 , u - A = 12.25",
        "Quatre solutions",
        "x1 = 2\nx2 = 1",
        "x3 = -1\nx4 = -3"};
    struct Row {
        const char* name;
        double A, B, C, D, E;
        Messages messages;
    };
    // The rows cover both signs of delta = (q/2)^2 + (p/3)^3 as well as zero. By Cardano, p = -2
    // and q = -4 give 4 - 8/27 = 3.7037, U = 2 and u = 2 - 0.125 = 1.875. In the last row B =
    // 1e-13 counts as zero, and the roots shown are those of x^4 - 5x^2 + 4.
    const Row rows[] = {
        {"(x-1)(x-2)(x+1)(x+3)", 1, 1, -7, -1, 6, factored},
        {"the same times 2", 2, 2, -14, -2, 12, factored},
        {"the same times -3", -3, -3, 21, 3, -18, factored},
        {"(x2+1)(x-1)(x-2), by Cardano",
         1,
         -3,
         3,
         -3,
         2,
         {"A = -0.375\nB = -1.875\nC = 0.48828125",
          "Equation résolvante : u³ + 0.375u² -1.953125u -4.248046875 = 0",
          "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = 0.125\np = -2 ; q = -4\n"
          "delta = 3.7037037037037",
          "z = -0.416666666666667 , u - A = 2.25", "Deux solutions", "x1 = 2\nx2 = 1"}},
        {"(x2+1)(x2+2x+5)",
         1,
         2,
         6,
         2,
         5,
         {"A = 4.5\nB = -3\nC = 5.3125", "Equation résolvante : u³ -4.5u² -21.25u + 86.625 = 0",
          "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = -1.5\np = -28 ; q = 48\n"
          "delta = -237.037037037037",
          "z = -1.5 , u - A = 1", "Pas de solutions"}},
        {"x(x+1)(x-2)(x-3), biquadratic",
         1,
         -4,
         1,
         6,
         0,
         {"B = 0, l'équation est bicarrée", "x1 = 3\nx2 = -1", "x3 = 2\nx4 = 0"}},
        {"(x-1)^3(x+3), triple resolvent root",
         1,
         0,
         -6,
         8,
         -3,
         {"A = -6\nB = 8\nC = -3", "Equation résolvante : u³ + 6u² + 12u + 8 = 0",
          "Forme U^3 + pU + q avec u = U - b/3a\nb/3a = 2\np = 0 ; q = 0\ndelta = 0",
          "z = 1 , u - A = 4", "Quatre solutions", "x1 = 1\nx2 = 1", "x3 = 1\nx4 = -3"}},
        {"biquadratic test is strict below",
         1,
         0,
         -5,
         1e-13,
         4,
         {"B = 0, l'équation est bicarrée", "x1 = 2\nx2 = -2", "x3 = 1\nx4 = -1"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fresh variables for each row, because the solver overwrites some of its coefficient
        // arguments.
        Real A = row.A, B = row.B, C = row.C, D = row.D, E = row.E;
        EXPECT_EQ(Module3::SolveQuartic(A, B, C, D, E, session.Roots, session).value(), 0.0);
        EXPECT_EQ(TakeMessages(), row.messages);
    }
}

TEST_F(QuarticTest, KEqualOneTakesTheExactAngle)
{
    // Here -p/3 = 1.5625 = 1.25^2 and -q/2 = 1.953125 = 1.25^3, so delta is 0 and the cosine of
    // the angle is exactly 1. That gives U = 2 * 1.25 = 2.5, u = 2.5 - 0.75 = 1.75 and u - A = 4.
    Real A = 1, B = 0, C = -2.25, D = 0.5, E = 0.75;
    Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
    const Messages m = TakeMessages();
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(Messages(m.begin() + 3, m.end()),
              (Messages{"z = 0.0625 , u - A = 4", "Quatre solutions", "x1 = 1\nx2 = 1",
                        "x3 = -0.5\nx4 = -1.5"}));
}

TEST_F(QuarticTest, WritesTheResolventBackAndKeepsTheRootTable)
{
    session.Roots = {9, 9, 9, 9, 7};
    Real A = 1, B = 1, C = -7, D = -1, E = 6;
    Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
    EXPECT_EQ(A.value(), 1);
    // B, C and D come back holding the resolvent's u^2, u and constant coefficients, so a caller
    // that still needs the quartic must keep its own copy.
    EXPECT_EQ(B.value(), 7.375);
    EXPECT_EQ(C.value(), -23.203125);
    EXPECT_EQ(D.value(), -178.013671875);
    EXPECT_EQ(E.value(), 6);
    // When delta is negative, entry 0 receives the resolvent root u. It is found through a cosine,
    // hence the tolerance.
    EXPECT_NEAR(session.Roots[0], 4.875, 1e-12);
    EXPECT_EQ(session.Roots[1], 2);
    EXPECT_EQ(session.Roots[4], -3);

    // Cardano leaves entry 0 as the start of the solve set it.
    Real a = 1, b = -3, c = 3, d = -3, e = 2;
    Module3::SolveQuartic(a, b, c, d, e, session.Roots, session);
    EXPECT_EQ(session.Roots[0], 0);

    // The biquadratic branch writes no argument.
    Real p = 1, q = -4, r = 1, s = 6, t = 0;
    Module3::SolveQuartic(p, q, r, s, t, session.Roots, session);
    EXPECT_EQ(q.value(), -4);
    EXPECT_EQ(s.value(), 6);
}

TEST_F(QuarticTest, JustAboveTheBiquadraticThreshold)
{
    // B = 1e-12 is no longer taken as zero. The resolvent is then close to (u + 5)(u^2 - 16), so u
    // = 4, k = 3, and the pairs are 2, 1 and -1, -2 instead of the biquadratic order 2, -2, 1, -1.
    // The linear term moves each root by about 1e-12 / 6 = 1.7e-13, just inside the tolerance.
    Real A = 1, B = 0, C = -5, D = 1e-12, E = 4;
    Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
    const Messages m = TakeMessages();
    ASSERT_EQ(m.size(), 7u);
    EXPECT_EQ(m[0], "A = -5\nB = 1E-12\nC = 4");
    EXPECT_EQ(m[4], "Quatre solutions");
    EXPECT_NEAR(session.Roots[1], 2, 2e-13);
    EXPECT_NEAR(session.Roots[2], 1, 2e-13);
    EXPECT_NEAR(session.Roots[3], -1, 2e-13);
    EXPECT_NEAR(session.Roots[4], -2, 2e-13);
}

TEST_F(QuarticTest, TinyDeltaWithPositivePFailsAfterThreeMessages)
{
    // The resolvent is u^3 + 1e-5u - 1e-14, so p = 1e-5 and delta is about 3.7e-17. The three
    // messages are the reduced coefficients, the resolvent and its p, q form; no z line follows.
    Real A = 1, B = 0, C = 0, D = 1e-7, E = -2.5e-6;
    // Caught by hand because EXPECT_THROW checks the type but not the kind of failure.
    try {
        Module3::SolveQuartic(A, B, C, D, E, session.Roots, session);
        FAIL() << "expected a failure";
    } catch (const arith::ArithmeticFailure& f) {
        EXPECT_EQ(f.kind(), arith::Failure::SquareRootOfNegative);
    }
    EXPECT_EQ(TakeMessages().size(), 3u);
}

class QuarticCommandTest : public SessionTest {};

TEST_F(QuarticCommandTest, DefaultFields)
{
    ASSERT_TRUE(Press(Button::Command4));
    const Messages m = TakeMessages();
    // Six messages come from the command itself and six from the solver, whose first is m[6].
    ASSERT_EQ(m.size(), 12u);
    EXPECT_EQ(m[0].rfind(" calcul A 4.87633313018", 0), 0u);
    EXPECT_EQ(m[1], " calcul A D0");
    // Checks that the message starts with the label, then returns the size of the number after it.
    // The residuals are rounding noise, so they are bounded, not compared digit for digit.
    const auto residual = [](const std::string& msg, const std::string& label) {
        EXPECT_EQ(msg.rfind(label, 0), 0u) << msg;
        return std::fabs(std::stod(msg.substr(label.size())));
    };
    EXPECT_LT(residual(m[2], " calcul diff "), 2e-13);
    EXPECT_LT(residual(m[3], " calcul A avant développe "), 1e-12);
    EXPECT_LT(residual(m[4], " calcul 17 "), 2e-10);
    EXPECT_LT(residual(m[5], " calcul 17 "), 1e-15);
    EXPECT_EQ(m[6].rfind("A = -1.743082", 0), 0u) << m[6];
    EXPECT_EQ(m[10], "Deux solutions");
    EXPECT_EQ(m[11].rfind("x1 = 0.99902061751", 0), 0u) << m[11];
    EXPECT_NE(m[11].find("\nx2 = -1.00003978"), std::string::npos) << m[11];
}

TEST_F(QuarticCommandTest, ZeroLeadingCoefficient)
{
    for (auto [field, text] :
         {std::pair{FieldId::P1_1, "0"}, std::pair{FieldId::TextGrandRayon, "0"}}) {
        // Set changes just the fields it names, so without a reset the first row's zero would
        // still be there in the second.
        fields = calculator::RecordingFields();
        Set({{field, text}});
        ASSERT_TRUE(Press(Button::Command4));
        const Messages m = TakeMessages();
        // The refusal is an ordinary message: Press still succeeds, and no solver step follows it.
        ASSERT_EQ(m.size(), 6u);
        EXPECT_EQ(m[5], "a ne peut être nul !");
    }
}

TEST_F(QuarticCommandTest, HorizontalFeedShowsZeroResidualsBeforeTheResolventFails)
{
    // The resolvent then has a double root too, and rounding puts k just beyond 1: the command
    // stops inside the arc cosine after the third message of the solver.
    Set({{FieldId::P1_3, "0"}, {FieldId::TextAngle, "30"}});
    EXPECT_FALSE(Press(Button::Command4));
    EXPECT_EQ(Failures(), Messages{"Calcul impossible : racine carrée d'un nombre négatif"});
    const Messages m = TakeMessages();
    // The command's six messages plus three from the solver; what was shown before the failure
    // stays in the list.
    ASSERT_EQ(m.size(), 9u);
    EXPECT_EQ(m[0], " calcul A 2");
    EXPECT_EQ(m[2], " calcul diff 0");
    EXPECT_EQ(m[3], " calcul A avant développe 0");
}

TEST_F(QuarticCommandTest, ZeroRootTermStopsBeforeAnyMessage)
{
    // P1_3 is zero in each row, joined by an angle of ±90 or by a zero P1_1. A zero P1_1 with P1_3
    // at its default gets as far as the message about a zero leading coefficient instead.
    for (auto [vx, angle] :
         {std::pair{"100.0789", "90"}, std::pair{"100.0789", "-90"}, std::pair{"0", "10"}}) {
        fields = calculator::RecordingFields();
        Set({{FieldId::P1_3, "0"}, {FieldId::P1_1, vx}, {FieldId::TextAngle, angle}});
        EXPECT_FALSE(Press(Button::Command4));
        EXPECT_EQ(Failures(), Messages{"Calcul impossible : division par zéro"});
        EXPECT_EQ(TakeMessages(), Messages{});
    }
}

TEST_F(QuarticCommandTest, IgnoresTheSolverFields)
{
    Press(Button::Command4);
    const Messages first = TakeMessages();
    // Text_Angle is a different field from the TextAngle set in the tests above, which does affect
    // the command.
    Set({{FieldId::Text_Angle, "12"}, {FieldId::PInter_2, "3"}, {FieldId::P1_2, "7"}});
    Press(Button::Command4);
    EXPECT_EQ(TakeMessages(), first);
}

}  // namespace
