/*
 * Holds checked arithmetic, single-precision vector algebra and a torus's silhouette points to
 * known values, then drives the command that writes such points through a session's text fields.
 * In the command tests Set fills the input texts, Press runs Command1 and tells whether it
 * succeeded, and Text and Failures read back what was written and reported. The angle constants
 * are shared state that SetAngleConstants fills, so tests that convert angles themselves call it
 * first. Numbers are compared for exact equality, so a change in rounding or in the order of
 * operations can fail a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/session_fixture.h"
#include "math/geometry/angle_constants.h"
#include "math/geometry/vector3.h"

namespace {

using namespace intersection;

TEST(AngleConstants, AreSetByLoadAndConvertBothWays)
{
    geometry::SetAngleConstants();
    EXPECT_EQ(geometry::Pi, 3.141592653589793);
    EXPECT_EQ(geometry::RadToDeg, 57.29577951308232);
    EXPECT_EQ(geometry::DegToRad, 0.017453292519943295);
    EXPECT_EQ(87.464 * geometry::DegToRad, 1.5265347769643203);
    // The round trip is exact for this angle; nothing here promises it for others.
    EXPECT_EQ(87.464 * geometry::DegToRad * geometry::RadToDeg, 87.464);
}

TEST(Arithmetic, PowersAreTheLibrarysPowNotProducts)
{
    // The library's pow rounds this square differently from x * x; every x^2 must be pow's.
    const double x = 8.853045567505065;
    EXPECT_EQ(arith::Pow(x, 2).value(), 78.376415820321085);
    EXPECT_NE(arith::Pow(x, 2).value(), x * x);
}

TEST(Arithmetic, RefusesWhatCannotBeCarriedOut)
{
    using arith::Failure;
    // Runs f and returns the kind of failure it threw. When nothing is thrown, ADD_FAILURE has
    // already failed the test, and the Overflow returned only satisfies the return type, so a
    // missing failure cannot pass as an expected Overflow.
    const auto kind = [](auto&& f) {
        try {
            f();
        } catch (const arith::ArithmeticFailure& e) {
            return e.kind();
        }
        ADD_FAILURE() << "no failure";
        return Failure::Overflow;
    };
    const arith::Real zero = 0, big = 1e308, minus = -8;
    EXPECT_EQ(kind([&] { return zero / zero; }), Failure::DivisionByZero);
    // A negative zero divisor is refused like a positive one instead of giving minus infinity.
    EXPECT_EQ(kind([&] { return arith::Real(1) / -zero; }), Failure::DivisionByZero);
    EXPECT_EQ(kind([&] { return big * big; }), Failure::Overflow);
    EXPECT_EQ(kind([&] { return big + big; }), Failure::Overflow);
    EXPECT_EQ(kind([&] { return arith::Sqrt(-1e-300); }), Failure::SquareRootOfNegative);
    // The double 1.0 / 3 is not exactly a third, so -8 has no real power here, although its cube
    // root is -2. The whole exponent 3 further down is accepted and gives -512.
    EXPECT_EQ(kind([&] { return arith::Pow(minus, 1.0 / 3); }), Failure::PowerWithoutRealValue);
    EXPECT_EQ(kind([&] { return arith::Pow(zero, -1); }), Failure::DivisionByZero);
    EXPECT_EQ(kind([&] { return arith::Pow(big, 2); }), Failure::Overflow);
    EXPECT_EQ(kind([&] { return arith::ToSingle(3.5e38); }), Failure::SingleOverflow);
    EXPECT_EQ(kind([&] { return arith::ToInt16(32768); }), Failure::Int16Overflow);
    EXPECT_EQ(kind([&] { return arith::ToInt16(-32769); }), Failure::Int16Overflow);
    EXPECT_EQ(arith::ToInt16(-32768), -32768);
    EXPECT_EQ(arith::Pow(minus, 3).value(), -512);
    // Negative zero is not below zero, so its root is allowed; the comparison takes -0 and 0 as
    // equal.
    EXPECT_EQ(arith::Sqrt(-0.0).value(), 0.0);
    EXPECT_EQ(arith::ToSingle(3.4028235e38), 3.4028235e38f);
}

TEST(VectorAlgebra, MatchesHandValues)
{
    EXPECT_EQ(CrossProduct({1, 0, 0}, {0, 1, 0}), (Vector3{0, 0, 1}));
    EXPECT_EQ(CrossProduct({0, 1, 0}, {1, 0, 0}), (Vector3{0, 0, -1}));
    EXPECT_EQ(CrossProduct({2, -3, 5}, {2, -3, 5}), (Vector3{0, 0, 0}));
    EXPECT_EQ(Norm({3, 4, 12}).value(), 13.0);
    EXPECT_EQ(Norm({0, 0, 0}).value(), 0.0);
    EXPECT_EQ(AddScaled({1, 2, 3}, {1, 1, 1}, -2), (Vector3{-1, 0, 1}));
    EXPECT_EQ(DotProduct({1, 2, 3}, {4, 5, 6}).value(), 32.0);
    EXPECT_EQ(Difference({1, 2, 3}, {3, 2, 1}), (Vector3{-2, 0, 2}));
    // A zero vector comes back as zero and does not raise a division failure.
    EXPECT_EQ(Normalize({0, 0, 0}), (Vector3{0, 0, 0}));
    EXPECT_EQ(Normalize({0, 3, 4}), (Vector3{0, 0.6f, 0.8f}));
}

TEST(VectorAlgebra, StoresRoundToSinglePrecision)
{
    // The scale 0.1 arrives as a double, but the component is stored as a float, so the nearest
    // float to 0.1 is what remains.
    const Vector3 p = AddScaled({0, 0, 0}, {1, 0, 0}, 0.1);
    EXPECT_EQ(static_cast<double>(p.X), 0.100000001490116119384765625);
    EXPECT_NE(static_cast<double>(p.X), 0.1);
}

TEST(VectorAlgebra, ComponentBeyondSinglePrecisionFails)
{
    // Twice the largest float is about 6.8e38, which a double holds easily; the failure therefore
    // comes from storing the component, and its kind is SingleOverflow, not Overflow.
    const float big = std::numeric_limits<float>::max();
    try {
        AddScaled({big, 0, 0}, {big, 0, 0}, 1);
        FAIL() << "expected a failure";
    } catch (const arith::ArithmeticFailure& f) {
        EXPECT_EQ(f.kind(), arith::Failure::SingleOverflow);
    }
}

TEST(SilhouettePoints, AreThePointForRAndForMinusR)
{
    geometry::SetAngleConstants();
    const Vector3 V{-0.4f, 1, -0.7f};
    // Runs past a full turn both ways. The pair computed from one sine and cosine must match, bit
    // for bit, the two single calls that take degrees, the opposite point being the one with r
    // negated.
    for (double theta = -400; theta <= 400; theta += 7.3) {
        const double a = theta * geometry::DegToRad;
        const auto both = SilhouettePoints(V, 5, 1.5, std::sin(a), std::cos(a));
        EXPECT_EQ(both.point, SilhouettePoint(V, 5, 1.5, theta)) << theta;
        EXPECT_EQ(both.opposite, SilhouettePoint(V, 5, -1.5, theta)) << theta;
    }
}

class PointCommandTest : public SessionTest {};

TEST_F(PointCommandTest, WritesBothConstructions)
{
    struct Row {
        const char* name;
        const char *R, *r, *x, *y, *z, *angle;
        std::array<const char*, 6> expected;
    };
    // The first three results come from the vector construction, the last three from the closed
    // form. They agree while y is 0. In the last row the vector normal is (0.866, 0.5, -1.366) /
    // 1.693, giving x = 3.464 + 0.512 = 3.976; with y taken as 0 it is (0.866, 0.5, -0.866) /
    // 1.323, giving 4.119.
    const Row rows[] = {
        {"initial texts",
         "4",
         "4",
         "100.0789",
         "0",
         "1",
         "87.464",
         {"0.216", "4.876", "-3.902", "0.216", "4.876", "-3.902"}},
        {"angle zero",
         "4",
         "4",
         "100.0789",
         "0",
         "1",
         "0",
         {"4.040", "0.000", "-4.000", "4.040", "0.000", "-4.000"}},
        {"horizontal feed gives the lowest point",
         "4",
         "4",
         "1",
         "0",
         "0",
         "87.464",
         {"0.177", "3.996", "-4.000", "0.177", "3.996", "-4.000"}},
        {"closed form ignores Y",
         "4",
         "1",
         "1",
         "1",
         "1",
         "30",
         {"3.976", "2.295", "-0.807", "4.119", "2.378", "-0.655"}},
    };
    const FieldId out[] = {FieldId::PInter_1, FieldId::PInter_2, FieldId::PInter_3,
                           FieldId::PInter_4, FieldId::PInter_5, FieldId::PInter_6};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share one set of fields, so each sets all six inputs and inherits none from the
        // row before.
        Set({{FieldId::TextGrandRayon, row.R},
             {FieldId::TextRayon, row.r},
             {FieldId::P1_1, row.x},
             {FieldId::P1_2, row.y},
             {FieldId::P1_3, row.z},
             {FieldId::TextAngle, row.angle}});
        EXPECT_TRUE(Press(Button::Command1));
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Text(out[i]), row.expected[i]) << "PInter " << i + 1;
    }
    EXPECT_TRUE(fields.events.empty());
}

TEST_F(PointCommandTest, RoundsTheDisplacementToSinglePrecision)
{
    // No text is set, so the command reads the initial x, 100.0789, and keeps the float nearest to
    // it.
    Press(Button::Command1);
    EXPECT_EQ(static_cast<double>(session.Displacement.X), 100.07890319824219);
}

TEST_F(PointCommandTest, ClosedFormFailureKeepsTheVectorConstruction)
{
    // A feed along y alone gives the vector construction a vertical normal, hence (4 cos 30°, 4
    // sin 30°, -4). The closed form ignores y and is left with a zero feed, so it divides by zero.
    // The letters show that its three fields stay untouched, while the first three keep what was
    // already written.
    Set({{FieldId::P1_1, "0"},
         {FieldId::P1_2, "1"},
         {FieldId::P1_3, "0"},
         {FieldId::TextAngle, "30"},
         {FieldId::PInter_4, "a"},
         {FieldId::PInter_5, "b"},
         {FieldId::PInter_6, "c"}});
    EXPECT_FALSE(Press(Button::Command1));
    EXPECT_EQ(Text(FieldId::PInter_1), "3.464");
    EXPECT_EQ(Text(FieldId::PInter_2), "2.000");
    EXPECT_EQ(Text(FieldId::PInter_3), "-4.000");
    EXPECT_EQ(Text(FieldId::PInter_4), "a");
    EXPECT_EQ(Text(FieldId::PInter_5), "b");
    EXPECT_EQ(Text(FieldId::PInter_6), "c");
    EXPECT_EQ(Failures(), std::vector<std::string>{"Calcul impossible : division par zéro"});
}

TEST_F(PointCommandTest, ZeroNormalWritesNothing)
{
    struct Row {
        const char *x, *y, *z, *angle;
    };
    // At angle 0 the circle's tangent is (0, 1, 0), parallel to the first feed, so their cross
    // product vanishes; a zero feed does the same at any angle.
    for (const Row& row :
         {Row{"0", "1", "0", "0"}, Row{"0", "0", "0", "87.464"}, Row{"0", "0", "0", "-12"}}) {
        // Fresh fields for each row: otherwise earlier failures would pile up and the
        // single-message check would not hold.
        fields = calculator::RecordingFields();
        Set({{FieldId::P1_1, row.x},
             {FieldId::P1_2, row.y},
             {FieldId::P1_3, row.z},
             {FieldId::TextAngle, row.angle}});
        EXPECT_FALSE(Press(Button::Command1));
        for (FieldId id : {FieldId::PInter_1, FieldId::PInter_2, FieldId::PInter_3,
                           FieldId::PInter_4, FieldId::PInter_5, FieldId::PInter_6})
            EXPECT_EQ(Text(id), "0");
        EXPECT_EQ(Failures(), std::vector<std::string>{"Calcul impossible : division par zéro"});
    }
}

TEST_F(PointCommandTest, CoordinateBeyondSinglePrecisionStopsTheCommand)
{
    // 1e39 fits a double but exceeds the largest float, about 3.4e38, so the command stops before
    // the first result is written and its field keeps "0".
    Set({{FieldId::TextGrandRayon, "1e39"}, {FieldId::TextAngle, "0"}});
    EXPECT_FALSE(Press(Button::Command1));
    EXPECT_EQ(Text(FieldId::PInter_1), "0");
    EXPECT_EQ(Failures(), std::vector<std::string>{"Calcul impossible : dépassement de capacité"});
}

}  // namespace
