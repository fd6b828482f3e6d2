/*
 * Pins how the calculator turns typed text into doubles and writes numbers back as text. The
 * reading tests cover malformed input, agreement between two parsing paths, overflow and the
 * regional separator. The writing tests fix the exact output strings, including when exponent form
 * starts and how signs and ties are treated. The last test joins both directions through a
 * session, where one command's output text becomes the next command's input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "calculator/conversions.h"
#include "calculator/failure_text.h"
#include "common/session_fixture.h"

namespace {

using calculator::IntegerText;
using calculator::NumberText;
using calculator::ReadNumber;
using calculator::ThreeDecimalText;

TEST(ReadNumber, TakesTheLeadingNumber)
{
    struct Row {
        const char* text;
        double value;
    };
    // Blanks, tabs and newlines are skipped even between digits, so "1 000" is 1000. Reading stops
    // at the first character that cannot continue the number, and an exponent without digits is
    // dropped: "2e+" is 2. Text with no leading number gives 0, and so does an underflow such as
    // 1e-400.
    const Row rows[] = {
        {"", 0},
        {"abc", 0},
        {"4,5", 4},
        {"2.5.1", 2.5},
        {"1e3", 1000},
        {"-.5", -0.5},
        {"1 000", 1000},
        {" 12 .5", 12.5},
        {"7x", 7},
        {"+3", 3},
        {"\t1\n2", 12},
        {"1E-2", 0.01},
        {"2e", 2},
        {"2e+", 2},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"5.e2", 500},
        {"0.000123", 0.000123},
        {"100.0789", 100.0789},
        {"1e-400", 0},
        {"00012.50", 12.5},
        {"1.7976931348623157e308", std::numeric_limits<double>::max()},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadNumber(row.text, ".").value(), row.value) << '"' << row.text << '"';
}

// A plain decimal is read by a short path; with a blank in front, the same text goes the general
// way. Both must give the same double, bit for bit.
TEST(ReadNumber, PlainDecimalsReadAsTheGeneralPathReadsThem)
{
    // The fixed seed gives the same texts on every run, so a mismatch can be reproduced.
    std::mt19937 rng(3);
    const char alphabet[] = "0123456789.-";
    for (int n = 0; n < 50000; ++n) {
        std::string text;
        for (int k = 0, length = 1 + int(rng() % 17); k < length; ++k)
            text += alphabet[rng() % (n % 3 == 0 ? 12 : 11)];
        for (const char* sep : {".", ","}) {
            const double fast = calculator::ReadNumber(text, sep).value();
            const double general = calculator::ReadNumber(" " + text, sep).value();
            // Needed besides the equality check because -0.0 == 0.0 is true, so a lost sign on
            // zero would go unnoticed.
            ASSERT_EQ(std::signbit(fast), std::signbit(general)) << text;
            ASSERT_EQ(fast, general) << text;
        }
    }
}

TEST(ReadNumber, BeyondTheDoubleRangeIsAFailure)
{
    // 1.8e308 lies just above the largest double, about 1.7977e308. The last text has an exponent
    // too large for a 32-bit int.
    for (const char* text : {"1e999", "-1e999", "1.8e308", "99999e99999999999999999"}) {
        try {
            ReadNumber(text, ".");
            // Reached only when nothing was thrown; it does not end the test, so the remaining
            // texts are still tried.
            ADD_FAILURE() << text << " read as a number";
        } catch (const arith::ArithmeticFailure& f) {
            EXPECT_EQ(calculator::FailureText(f.kind()),
                      "Calcul impossible : dépassement de capacité");
        }
    }
}

TEST(ReadNumber, AcceptsTheRegionalSeparatorAsWellAsThePoint)
{
    EXPECT_EQ(ReadNumber("4,876", ",").value(), 4.876);
    EXPECT_EQ(ReadNumber("4.876", ",").value(), 4.876);
    EXPECT_EQ(ReadNumber("4,8.76", ",").value(), 4.8);  // still one decimal point in all
    EXPECT_EQ(ReadNumber("4.8,76", ",").value(), 4.8);
    EXPECT_EQ(ReadNumber("-,5e1", ",").value(), -5.0);
    // With the point as separator a comma ends the number, leaving 4.
    EXPECT_EQ(ReadNumber("4,876", ".").value(), 4.0);
}

TEST(NumberText, FifteenSignificantDigits)
{
    struct Row {
        double value;
        const char* text;
    };
    // Rounding to 15 digits comes before the choice of form: 999999999999999.9 rounds up to 1E+15,
    // while 0.000099999999999999995 becomes 0.0001 and stays plain. Negative zero loses its sign.
    const Row rows[] = {
        {87.464, "87.464"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {100, "100"},
        {-2.5, "-2.5"},
        {0.0001, "0.0001"},
        {0.00001, "1E-05"},
        {1e15, "1E+15"},
        {123456789012345, "123456789012345"},
        {0, "0"},
        {-0.0, "0"},
        {-1.5e-300, "-1.5E-300"},
        {999999999999999.9, "1E+15"},
        {0.000099999999999999995, "0.0001"},
        {1.2345678901234567e20, "1.23456789012346E+20"},
        {-533.333333333332, "-533.333333333332"},
    };
    for (const Row& row : rows) EXPECT_EQ(NumberText(row.value, "."), row.text) << row.text;
    EXPECT_EQ(NumberText(-2.5, ","), "-2,5");
    EXPECT_EQ(NumberText(1.5e-7, ","), "1,5E-07");
}

TEST(IntegerText, DigitsWithASignOnlyWhenNegative)
{
    EXPECT_EQ(IntegerText(100), "100");
    EXPECT_EQ(IntegerText(-1), "-1");
    EXPECT_EQ(IntegerText(0), "0");
}

TEST(ThreeDecimalText, RoundsHalvesAwayFromZero)
{
    struct Row {
        float value;
        const char* text;
    };
    // 0.0625 is exactly representable, so it is a true tie; rounding half to even would give
    // 0.062. A negative value that rounds to zero is written without its sign.
    const Row rows[] = {
        {4.876333f, "4.876"},
        {-3.901748f, "-3.902"},
        {0.2f, "0.200"},
        {8.0f, "8.000"},
        {1234.5f, "1234.500"},
        {0.0625f, "0.063"},
        {-0.0625f, "-0.063"},
        {0.0f, "0.000"},
        {-0.0001f, "0.000"},
        {-0.0005f, "-0.001"},
        {3.4028235e38f, "340282346638528859811704183484516925440.000"},
    };
    for (const Row& row : rows) EXPECT_EQ(ThreeDecimalText(row.value, "."), row.text) << row.text;
    EXPECT_EQ(ThreeDecimalText(-3.901748f, ","), "-3,902");
}

// With a comma as regional separator the point command writes "4,876"; the solvers must read it
// back as 4.876, not as 4.
class CommaLocale : public SessionTest {};

TEST_F(CommaLocale, SolversReadBackWhatThePointCommandWrote)
{
    calculator::Session comma(fields, ",");
    // Must come before Command2, which works from the text this press leaves in the fields.
    calculator::Press(Button::Command1, comma);
    EXPECT_EQ(Text(FieldId::PInter_2), "4,876");
    calculator::Press(Button::Command2, comma);
    EXPECT_EQ(Text(FieldId::Text_Angle), "87,4630016881524");
    EXPECT_EQ(Text(FieldId::PInter_11), "51");
}

}  // namespace
