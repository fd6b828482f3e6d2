/*
 * Checks RealRootVector against answers worked out independently. Simple roots are judged by error
 * in ulps: a polynomial is built from chosen roots, solved, and each answer is refined in
 * __float128 to the exact root of the same rounded coefficients. The chosen roots themselves
 * supply only the expected count, because rounding the coefficients shifts the roots. Repeated
 * roots and special shapes are compared with a table at a wider tolerance, and the remaining tests
 * cover refused input and coefficients of extreme size.
 */
#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "quartic/real_roots.h"

namespace {

using polynomial::RealRootVector;

// Coefficients (highest first) of the product of (x - root), rounded to doubles as they go.
std::vector<double> FromRoots(const std::vector<double>& roots)
{
    std::vector<double> c{1};
    for (double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
            // Multiplying by (x - r) adds c shifted up one degree and -r times c in place. Roots 1
            // and 2 take {1} to {1, -1} and then to {1, -3, 2}.
            next[i] += c[i];
            next[i + 1] -= r * c[i];
        }
        c = next;
    }
    return c;
}

// The exact root of the given double coefficients near `start`, by Newton's method in __float128.
__float128 Reference(const std::vector<double>& c, double start)
{
    __float128 x = start;
    for (int it = 0; it < 100; ++it) {
        __float128 p = 0, dp = 0;
        for (double a : c) {
            // Horner's scheme for the value and the derivative together. dp must be updated first,
            // since it needs p from before this coefficient.
            dp = dp * x + p;
            p = p * x + a;
        }
        // A zero derivative would make the step a division by zero, so the current x is returned
        // as it is.
        if (dp == 0) break;
        const __float128 step = p / dp;
        x -= step;
        if (fabsq(step) <= __float128(1e-32) * fabsq(x)) break;
    }
    return x;
}

double Ulps(double x, __float128 exact)
{
    // The ulp is the gap from |e| to the next double above it. The error is subtracted in
    // __float128, so a fraction of an ulp is not lost.
    const double e = static_cast<double>(exact);
    const double ulp = std::nextafter(std::fabs(e), INFINITY) - std::fabs(e);
    return static_cast<double>(fabsq(exact - x)) / ulp;
}

struct SimpleRootsCase {
    const char* name;
    std::vector<double> roots;  // the polynomial's roots before its coefficients are rounded
};

// Each simple root within 4 ulps of the exact root of the rounded coefficients, none missed and
// none invented.
TEST(RealRoots, SimpleRootsWithinFourUlps)
{
    std::vector<SimpleRootsCase> cases = {
        {"clustered", {1, 1.001, 1.002, 1.003}},
        {"spread", {1, 1e3, 1e6, 1e9}},
        {"integers of degree eight", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"signs mixed, degree five", {-3.5, -0.25, 0.125, 2, 40}},
        {"tiny and huge", {-1e-8, 3e-5, 7e4}},
        {"degree one", {0.1}},
    };
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> u(-10, 10);
    // Forty polynomials for each degree from 2 to 8 add 280 cases, drawn from a fixed seed.
    for (int n = 2; n <= 8; ++n)
        for (int k = 0; k < 40; ++k) {
            std::vector<double> roots(static_cast<std::size_t>(n));
            for (double& r : roots) r = u(rng);
            cases.push_back({"random", roots});
        }
    for (const SimpleRootsCase& c : cases) {
        const std::vector<double> coefficients = FromRoots(c.roots);
        const std::vector<double> found = RealRootVector(coefficients);
        // The count must match before the loop below, which uses the same index for `found` and
        // `sorted`.
        ASSERT_EQ(found.size(), c.roots.size()) << c.name;
        std::vector<double> sorted = c.roots;
        std::sort(sorted.begin(), sorted.end());
        // Newton's method in __float128 from each answer finds the exact root it stands for;
        // distinct answers must stand for distinct roots.
        for (std::size_t i = 0; i < found.size(); ++i) {
            const __float128 exact = Reference(coefficients, found[i]);
            EXPECT_LE(Ulps(found[i], exact), 4) << c.name << " root " << sorted[i];
            if (i > 0) {
                EXPECT_LT(Reference(coefficients, found[i - 1]), exact) << c.name;
            }
        }
    }
}

TEST(RealRoots, MultipleRootsComeWithTheirMultiplicity)
{
    struct Row {
        const char* name;
        std::vector<double> coefficients;
        std::vector<double> roots;
    };
    // A root is listed as often as its multiplicity. Leading zeros are dropped first, so {0, 0, 2,
    // -4} is 2x - 4 with the root 2.
    const Row rows[] = {
        {"double root of (x-1)^2 (x-2)(x-3)", {1, -7, 17, -17, 6}, {1, 1, 2, 3}},
        {"triple root of (x-2)^3", {1, -6, 12, -8}, {2, 2, 2}},
        {"square of x^2 - 2",
         {1, 0, -4, 0, 4},
         {-std::sqrt(2.0), -std::sqrt(2.0), std::sqrt(2.0), std::sqrt(2.0)}},
        {"roots at 0: x^3 (x - 1)", {1, -1, 0, 0, 0}, {0, 0, 0, 1}},
        {"leading zeros lower the degree", {0, 0, 2, -4}, {2}},
        {"no real root", {1, 0, 1}, {}},
        {"a constant has none", {0, 5}, {}},
        {"huge coefficients", {1e300, 0, -1e300}, {-1, 1}},
        {"tiny coefficients", {1e-300, -1e-300}, {1}},
    };
    for (const Row& row : rows) {
        const std::vector<double> found = RealRootVector(row.coefficients);
        ASSERT_EQ(found.size(), row.roots.size()) << row.name;
        // A double root shifts by about the square root of a relative error in the coefficients,
        // so 1e-16 can become 1e-8. The tolerance is relative for roots above 1 in size and
        // absolute below, which lets it work at 0.
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], row.roots[i], 1e-7 * std::max(1.0, std::fabs(row.roots[i])))
                << row.name;
    }
}

TEST(RealRoots, RefusesWhatHasNoAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In turn: no coefficients, the zero polynomial, which every x solves, a NaN, an infinity, and
    // degree nine.
    const std::vector<std::vector<double>> bad = {
        {}, {0, 0, 0}, {1, nan}, {INFINITY, 1}, {1, 0, 0, 0, 0, 0, 0, 0, 0, 1}};
    for (const auto& c : bad) EXPECT_THROW(RealRootVector(c), std::invalid_argument);
}

TEST(RealRoots, ExtremeButFiniteCoefficientsNeverFail)
{
    std::mt19937_64 rng(11);
    std::uniform_int_distribution<int> exponent(-300, 300);
    std::uniform_real_distribution<double> mantissa(-1, 1);
    for (int k = 0; k < 2000; ++k) {
        // One to nine coefficients, so degrees 0 to 8.
        std::vector<double> c(1 + k % 9);
        for (double& a : c) a = std::ldexp(mantissa(rng), exponent(rng));
        // A zero in front would lower the degree, and as the only coefficient it would be the zero
        // polynomial, which is refused with an exception.
        if (c.front() == 0) c.front() = 1;
        const std::vector<double> found = RealRootVector(c);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_TRUE(std::isfinite(found[i]));
            if (i > 0) {
                // Equal neighbours are allowed, because a multiple root is returned more than
                // once.
                EXPECT_LE(found[i - 1], found[i]);
            }
        }
    }
}

}  // namespace
