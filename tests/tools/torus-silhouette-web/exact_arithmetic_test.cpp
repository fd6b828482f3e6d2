// The web build's own arithmetic, run natively against what it stands in for: the fused
// multiply-add against the machine's, the quick squares against the C library's pow, and the
// quick printf digits against printf. The page's results are the program's only if these agree
// to the bit.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "exact_decimal.h"
#include "glibc_math/exact_square.h"

extern "C" double torus_fma(double a, double b, double c);

namespace {

std::mt19937_64 g_random(20261225);

// A double of random sign and mantissa with its binary exponent in [low, high].
double RandomDouble(int low, int high)
{
    std::uniform_int_distribution<int> exponent(low, high);
    const std::uint64_t mantissa = g_random() & ((std::uint64_t{1} << 52) - 1);
    const double v =
        std::ldexp(1.0 + std::ldexp(static_cast<double>(mantissa), -52), exponent(g_random));
    return (g_random() & 1) != 0 ? -v : v;
}

bool SameBits(double a, double b)
{
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The exponent hidden from the optimiser, which would turn pow(x, 2) into x * x.
double LibraryPow(double x, double y)
{
    volatile double hidden = y;
    return std::pow(x, hidden);
}

TEST(ExactArithmetic, FusedMultiplyAddIsTheMachines)
{
    std::vector<double> special{0.0,
                                -0.0,
                                1.0,
                                -1.0,
                                std::numeric_limits<double>::infinity(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::denorm_min(),
                                0x1p450,
                                0x1p-800,
                                std::numeric_limits<double>::max()};
    int compared = 0, mismatches = 0;
    const auto check = [&](double a, double b, double c) {
        ++compared;
        if (!SameBits(torus_fma(a, b, c), std::fma(a, b, c)) && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << "fma(" << a << ", " << b << ", " << c
                          << ") = " << torus_fma(a, b, c) << ", the machine's "
                          << std::fma(a, b, c);
    };
    for (double a : special)
        for (double b : special)
            for (double c : special) check(a, b, c);
    for (int i = 0; i < 400000; ++i) {
        // Anywhere in the range, near the limits of the quick path included.
        check(RandomDouble(-1080, 1030), RandomDouble(-1080, 1030), RandomDouble(-1080, 1030));
        const double a = RandomDouble(-60, 60), b = RandomDouble(-60, 60);
        // c cancelling the product or standing at every distance below it: the double roundings
        // that a fused operation must not make.
        const double p = a * b;
        std::uniform_int_distribution<int> shift(-110, 5);
        check(a, b, -p);
        check(a, b, std::ldexp(p, shift(g_random)));
        check(a, b, -std::ldexp(p, shift(g_random)));
        check(a, b, -std::nextafter(p, 0.0));
        check(a, b, (g_random() & 1 ? 1 : -1) * std::ldexp(1.0, std::ilogb(p) - 53));
        check(a, b, 0.0);
        // Sums next to a power of two, where the gap below is half the gap above.
        const double power = std::ldexp(1.0, std::ilogb(p) + 1);
        check(a, b, std::copysign(power, p) - p);
        check(a, b, std::copysign(std::nextafter(power, 0.0), p) - p);
        check(a, b, std::copysign(power * 4, p) - p);
        check(0.0, b, RandomDouble(-60, 60));
        check(RandomDouble(440, 460), RandomDouble(-460, -440), RandomDouble(-10, 10));
        check(RandomDouble(-420, -380), RandomDouble(-420, -380), RandomDouble(-900, -780));
    }
    EXPECT_EQ(mismatches, 0) << "of " << compared;
}

TEST(ExactArithmetic, QuickSquaresArePows)
{
    int quick = 0, taken = 0, mismatches = 0;
    const auto check = [&](double x) {
        double square;
        if (!torus_exact_square(x, &square)) return false;
        ++taken;
        if (!SameBits(square, LibraryPow(x, 2)) && ++mismatches <= 5)
            ADD_FAILURE() << std::hexfloat << x << " squared " << square << ", pow "
                          << LibraryPow(x, 2);
        return true;
    };
    constexpr int kRandom = 1000000;
    for (int i = 0; i < kRandom; ++i) quick += check(RandomDouble(-470, 470));
    // The calculator's magnitudes, where the margin is narrowest.
    for (int i = 0; i < 2000000; ++i) check(RandomDouble(-64, 63));
    // Single precision's numbers, whose squares are exact.
    for (int i = 0; i < 100000; ++i) {
        const double x = static_cast<float>(RandomDouble(-100, 100));
        if (std::fabs(x) != std::ldexp(1.0, std::ilogb(x))) {
            EXPECT_TRUE(check(x)) << x;
        }
    }
    EXPECT_EQ(mismatches, 0) << "of " << taken;
    // Most squares take the quick path; the rest, near a half ulp, go to pow.
    EXPECT_GT(quick, kRandom * 85 / 100);
    EXPECT_LT(quick, kRandom);
    // Where pow's bound proves nothing, or nothing is a square in range, pow answers.
    double square;
    for (int k = -470; k <= 470; ++k) EXPECT_FALSE(torus_exact_square(std::ldexp(1.0, k), &square));
    for (double x : {0.0, -0.0, 0x1p-1060, std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN(), 0x1.8p490, 0x1.8p-490})
        EXPECT_FALSE(torus_exact_square(x, &square)) << x;
}

std::string Printf(const char* directive, int precision, double value)
{
    char text[512];
    const int n = std::snprintf(text, sizeof text, directive, precision, value);
    return std::string(text, static_cast<std::size_t>(n));
}

TEST(ExactArithmetic, QuickDigitsArePrintfs)
{
    int quick = 0, mismatches = 0;
    const auto check = [&](double v, int precision) {
        char text[64];
        int n = torus_web_charconv::Scientific(text, v, precision);
        if (n >= 0) {
            ++quick;
            if (std::string(text, static_cast<std::size_t>(n)) != Printf("%.*e", precision, v) &&
                ++mismatches <= 5)
                ADD_FAILURE() << std::string(text, static_cast<std::size_t>(n)) << " for "
                              << Printf("%.*e", precision, v);
        }
        n = torus_web_charconv::General(text, v, precision);
        if (n >= 0 &&
            std::string(text, static_cast<std::size_t>(n)) != Printf("%.*g", precision, v) &&
            ++mismatches <= 5)
            ADD_FAILURE() << std::string(text, static_cast<std::size_t>(n)) << " for "
                          << Printf("%.*g", precision, v);
    };
    std::uniform_int_distribution<int> precision(0, 16);
    for (int i = 0; i < 300000; ++i) {
        check(RandomDouble(-1074, 1023), precision(g_random));
        check(RandomDouble(-70, 130), precision(g_random));
        // The calculator's fifteen digits on its everyday magnitudes.
        check(RandomDouble(-27, 50), 14);
    }
    // Ties, which printf rounds to even, and carries into a new digit.
    for (double v : {0.125, 0.375, 2.5, 3.5, 1e15 + 0.5, 9.5, 0.5, 99.5, 9.999999999999999,
                     999999.5, 1.0 / 3, 1e-20, 123456789012345680.0, 5e-324, 1e38, 8.5e37})
        for (int p = 0; p <= 16; ++p) check(v, p);
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(quick, 300000);  // the everyday magnitudes at least take the quick path
}

}  // namespace
