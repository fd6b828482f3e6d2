/*
 * Checks the silhouette height formula and the bisection, tangent and Newton solvers that invert
 * it. Some tests call the functions directly, in radians, and must run SetAngleConstants first.
 * The others go through the session fixture: they set text fields, press a solver button and read
 * back an angle in degrees and an iteration count. The budget is an in-out argument, so after a
 * direct call it holds the count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/session_fixture.h"
#include "math/geometry/angle_constants.h"
#include "math/silhouette/silhouette_height.h"

namespace {

double Number(const std::string& text) { return std::stod(text); }

// Agreement in at least `digits` significant digits.
void ExpectSignificant(double actual, double expected, int digits)
{
    // The bound is relative: 14 digits of 87.46 allow a difference of about 8.7e-12. An expected
    // value of 0 would demand exact equality.
    EXPECT_LE(std::fabs(actual - expected), std::fabs(expected) * std::pow(10.0, 1 - digits))
        << actual << " vs " << expected;
}

class SolverCommandTest : public SessionTest {
protected:
    // Runs a solver button with the default fields and the given target.
    void Solve(Button b, const char* target)
    {
        fields.setText(FieldId::PInter_2, target);
        // A failed ASSERT returns from Solve only; the calling test carries on with its next line.
        ASSERT_TRUE(Press(b));
    }
    double Angle() const { return Number(Text(FieldId::Text_Angle)); }
    // Stays text so that a marker such as "n" can show that a solver wrote nothing here.
    std::string Count() const { return Text(FieldId::PInter_11); }
};

TEST(SilhouetteHeight, KnownValues)
{
    geometry::SetAngleConstants();
    using solvers::SilhouetteHeight;
    EXPECT_EQ(SilhouetteHeight(0, 4, 4, 100.0789, 1).value(), 0.0);
    // At 90 degrees the height is R plus or minus r by the sign of the fifth argument: 4 + 4 = 8
    // here, 4 - 4 = 0 on the next line.
    EXPECT_EQ(SilhouetteHeight(geometry::Pi / 2, 4, 4, 100.0789, 1).value(), 8.0);
    EXPECT_EQ(SilhouetteHeight(geometry::Pi / 2, 4, 4, 100.0789, -1).value(), 0.0);
    EXPECT_NEAR(SilhouetteHeight(1.52651735313562, 4, 4, 100.0789, 1).value(), 4.876, 1e-13);
}

TEST_F(SolverCommandTest, BisectionExits)
{
    struct Row {
        const char* name;
        const char *R, *r, *x, *z, *target;
        double angle;  // degrees; exact unless tolerance is set
        double tolerance;
        const char* count;
    };
    const double top = (geometry::Pi / 2) * geometry::RadToDeg;
    // Rows with count 0 leave before any halving. With R = r = 0 the target 0 fits both shortcuts,
    // and the answer 90 shows which one wins. The count 51 is the number of halvings that shrink
    // pi/2 to about 7e-16.
    const Row rows[] = {
        {"target R + r", "4", "4", "100.0789", "1", "8", 90, 0, "0"},
        {"target R + r with Vz below 0", "4", "4", "100.0789", "-1", "8", 90, 0, "0"},
        {"target R + r with no displacement", "4", "4", "0", "0", "8", 90, 0, "0"},
        {"target 0", "4", "4", "100.0789", "1", "0", 0, 0, "0"},
        {"R + r is tested first", "0", "0", "100.0789", "1", "0", 90, 0, "0"},
        {"target above every height", "4", "4", "100.0789", "1", "9", top, 1e-15 * 57.3, "51"},
        {"default solution", "4", "4", "100.0789", "1", "4.876", 87.4630016881524, 1e-12, "51"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Fields persist between rows, so each row sets all four inputs.
        Set({{FieldId::TextGrandRayon, row.R},
             {FieldId::TextRayon, row.r},
             {FieldId::P1_1, row.x},
             {FieldId::P1_3, row.z}});
        Solve(Button::Command2, row.target);
        // A tolerance of 0 makes this an exact comparison.
        EXPECT_NEAR(Angle(), row.angle, row.tolerance);
        EXPECT_EQ(Count(), row.count);
    }
}

TEST(Bisection, NegativeTargetMovesTheUpperEndDown)
{
    geometry::SetAngleConstants();
    std::int16_t budget = 100;
    const double theta = Module2::SolveBisection(4, 4, 100.0789, 1, -1, budget).value();
    // The target lies below every height in the interval, so the lower end stays at 0 and the
    // upper end is halved 51 times. Halving is exact in binary, hence the equality.
    EXPECT_EQ(theta, (geometry::Pi / 2) / std::pow(2.0, 51));
    EXPECT_EQ(budget, 51);
}

TEST(Bisection, SignVariantEndsBelowTheTopWithoutASignChange)
{
    geometry::SetAngleConstants();
    // Heights here run from 0 to 8, so neither target gives a sign change, and both searches close
    // in on pi/2 without reaching it.
    for (double target : {9.0, -1.0}) {
        std::int16_t budget = 100;
        const double theta = Module2::SolveBisectionSign(4, 4, 100.0789, 1, target, budget).value();
        EXPECT_LT(geometry::Pi / 2 - theta, 1e-15) << target;
        EXPECT_GT(geometry::Pi / 2 - theta, 0) << target;
        EXPECT_EQ(budget, 51) << target;
    }
    std::int16_t budget = 100;
    const double theta = Module2::SolveBisectionSign(4, 4, 100.0789, 1, 4.876, budget).value();
    ExpectSignificant(theta * geometry::RadToDeg, 87.4630016881524, 14);
}

TEST(Bisection, BudgetCapsTheHalvings)
{
    geometry::SetAngleConstants();
    std::int16_t budget = 5;
    Module2::SolveBisection(4, 4, 100.0789, 1, 4.876, budget);
    // One more than the budget given means the cap ended the search; the tangent method's 101 for
    // a budget of 100 reads the same way.
    EXPECT_EQ(budget, 6);
}

TEST_F(SolverCommandTest, TangentExits)
{
    Solve(Button::Resolution, "4.876");
    ExpectSignificant(Angle(), 87.4630016881524, 14);
    EXPECT_EQ(Count(), "7");

    Solve(Button::Resolution, "6");  // Newton starts beyond pi/2 and finds the mirror angle
    // The mirror is 180 - 90.99107 = 89.00893 degrees, which has the same height.
    EXPECT_NEAR(Angle(), 90.99107, 1e-5);
    EXPECT_EQ(Count(), "7");

    // Height 8 is reached only at 90 degrees, where the curve is flat, so the iteration uses up
    // its budget and ends more than a degree away.
    Solve(Button::Resolution, "8");
    EXPECT_EQ(Count(), "101");
    EXPECT_GT(std::fabs(Angle() - 90), 1);

    Solve(Button::Resolution, "0");
    EXPECT_EQ(Text(FieldId::Text_Angle), "0");
    EXPECT_EQ(Count(), "3");

    Solve(Button::Resolution, "-1");
    EXPECT_NEAR(Angle(), -14.3266, 1e-4);
}

TEST_F(SolverCommandTest, TangentOnAFlatHeight)
{
    // Zero radii make the height 0 at every angle, so its derivative vanishes too. The "x" proves
    // that the count is written.
    Set({{FieldId::TextGrandRayon, "0"}, {FieldId::TextRayon, "0"}, {FieldId::PInter_11, "x"}});
    Solve(Button::Resolution, "1");  // zero derivative: angle 0, budget left at 100
    EXPECT_EQ(Text(FieldId::Text_Angle), "0");
    EXPECT_EQ(Count(), "100");
    Solve(Button::Resolution, "0");  // zero residual at the first value after the scan
    EXPECT_EQ(Text(FieldId::Text_Angle),
              calculator::NumberText(1.6000000000000008 * geometry::RadToDeg, "."));
    EXPECT_NEAR(Angle(), 91.673, 1e-3);
    EXPECT_EQ(Count(), "0");
}

TEST_F(SolverCommandTest, NewtonResults)
{
    struct Row {
        const char* target;
        double angle, tolerance;
    };
    const Row rows[] = {
        {"4.876", 87.4630016881524, 0},  // the same text as the other two methods
        {"0", 0, 1e-29},
        {"-1", -14.32656, 1e-5},
        {"4.5", 76.1645, 1e-4},
        {"7.9", 89.8695, 1e-4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.target);
        Solve(Button::Command3, row.target);
        // Tolerance 0 is a flag here: the field's text is compared, not its number.
        if (row.tolerance == 0) {
            EXPECT_EQ(Text(FieldId::Text_Angle), "87.4630016881524");
        } else {
            EXPECT_NEAR(Angle(), row.angle, row.tolerance);
        }
    }
    Solve(Button::Command3, "8");
    // The flat top again: the command succeeds but stops far short of 90 degrees.
    EXPECT_NEAR(Angle(), 60, 5);
    EXPECT_EQ(Count(), "0");  // Newton leaves the count alone
}

TEST_F(SolverCommandTest, NewtonFailsOnTheFirstIterationForDegenerateInputs)
{
    for (auto [field, text] : {std::pair{FieldId::P1_1, "0"}, std::pair{FieldId::P1_3, "0"},
                               std::pair{FieldId::TextRayon, "0"}}) {
        // Fresh fields leave one input zeroed per pass and only one failure message to expect.
        fields = calculator::RecordingFields();
        Set({{field, text}, {FieldId::Text_Angle, "kept"}, {FieldId::PInter_2, "4.876"}});
        EXPECT_FALSE(Press(Button::Command3));
        // The marker survives, so the failure comes before the angle is written.
        EXPECT_EQ(Text(FieldId::Text_Angle), "kept");
        EXPECT_EQ(Failures(), std::vector<std::string>{"Calcul impossible : division par zéro"});
    }
}

TEST(Newton, WholeTurnCountBeyondSixteenBitsFails)
{
    geometry::SetAngleConstants();
    try {
        Module4::SolveNewton2(-1, 4, 100.0789, 1, 4.876);
        // Reached only if the solver returns; an exception of another type also fails the test.
        FAIL() << "expected a failure";
    } catch (const arith::ArithmeticFailure& f) {
        EXPECT_EQ(f.kind(), arith::Failure::Int16Overflow);
    }
}

TEST_F(SolverCommandTest, NoDisplacementStopsBisectionAndTangentBeforeWriting)
{
    for (Button b : {Button::Command2, Button::Resolution}) {
        fields = calculator::RecordingFields();
        Set({{FieldId::P1_1, "0"},
             {FieldId::P1_3, "0"},
             {FieldId::PInter_2, "4.876"},
             {FieldId::PInter_11, "n"}});
        EXPECT_FALSE(Press(b));
        EXPECT_EQ(Text(FieldId::Text_Angle), "0");
        EXPECT_EQ(Count(), "n");
        EXPECT_EQ(Failures(), std::vector<std::string>{"Calcul impossible : division par zéro"});
    }
}

TEST_F(SolverCommandTest, SolversReadOnlyTheirFrame)
{
    Press(Button::Command1);
    for (Button b : {Button::Command2, Button::Resolution, Button::Command3}) {
        Press(b);
        const std::string angle = Text(FieldId::Text_Angle);
        const std::string count = Text(FieldId::PInter_11);
        // Changes fields the solvers must ignore, and spoils the count so that the second press
        // has to write it again.
        Set({{FieldId::P1_2, "55"}, {FieldId::TextAngle, "12"}, {FieldId::PInter_11, "99"}});
        Press(b);  // a second click: same angle, and the budget is 100 again
        EXPECT_EQ(Text(FieldId::Text_Angle), angle);
        // Newton does not write the count, so the 99 would still be there.
        if (b != Button::Command3) {
            EXPECT_EQ(Text(FieldId::PInter_11), count);
        }
        Set({{FieldId::P1_2, "0"}, {FieldId::TextAngle, "87.464"}});
    }
    EXPECT_EQ(Text(FieldId::PInter_1), "0.216");
}

}  // namespace
