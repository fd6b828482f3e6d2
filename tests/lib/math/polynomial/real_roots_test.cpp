#include <gtest/gtest.h>
#include <quadmath.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "math/polynomial/bracketed_newton.h"
#include "math/polynomial/real_roots.h"

namespace {

using polynomial::RealRootVector;

// Coefficients (highest first) of the product of (x - root), rounded to doubles as they go.
std::vector<double> FromRoots(const std::vector<double>& roots)
{
    std::vector<double> c{1};
    for (double r : roots) {
        std::vector<double> next(c.size() + 1, 0.0);
        for (std::size_t i = 0; i < c.size(); ++i) {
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
            dp = dp * x + p;
            p = p * x + a;
        }
        if (dp == 0) break;
        const __float128 step = p / dp;
        x -= step;
        if (fabsq(step) <= __float128(1e-32) * fabsq(x)) break;
    }
    return x;
}

double Ulps(double x, __float128 exact)
{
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
    for (int n = 2; n <= 8; ++n)
        for (int k = 0; k < 40; ++k) {
            std::vector<double> roots(static_cast<std::size_t>(n));
            for (double& r : roots) r = u(rng);
            cases.push_back({"random", roots});
        }
    for (const SimpleRootsCase& c : cases) {
        const std::vector<double> coefficients = FromRoots(c.roots);
        const std::vector<double> found = RealRootVector(coefficients);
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

// Products of two quadratics with dyadic coefficients, so that the quartic's coefficients are
// exact and its real roots known: pairs that nearly meet, complex pairs close to the axis, two
// pairs with one real part, none real. Quartics take a fast way whose count rests on a proof;
// these sit where the proof is tight or cannot be made.
TEST(RealRoots, QuarticsWithNearlyMeetingRootsAreCountedExactly)
{
    struct Row {
        const char* name;
        double b1, c1, b2, c2;  // (x^2 + b1 x + c1)(x^2 + b2 x + c2)
        std::size_t real;
    };
    const double e = std::ldexp(1.0, -40), f = std::ldexp(1.0, -24), g = std::ldexp(1.0, -10);
    const Row rows[] = {
        {"real pair 1 +- 2^-20 beside 3 and 4", -2, 1 - e, -7, 12, 4},
        {"complex pair 1 +- 2^-20 i beside 3 and 4", -2, 1 + e, -7, 12, 2},
        {"two real pairs about 1, 2^-12 and 2^-11 apart", -2, 1 - f, -2, 1 - 4 * f, 4},
        {"two complex pairs about 1, 2^-12 i and 2^-11 i off the axis", -2, 1 + f, -2, 1 + 4 * f,
         0},
        {"a real and a complex pair about 1", -2, 1 - f, -2, 1 + f, 2},
        {"two complex pairs with one real part", -2, 2, -2, 5, 0},
        {"none real, the resolvent's largest root 0", 0, 1, 0, 4, 0},
        {"biquadratic", 0, -2, 0, -3, 4},
        {"roots 2^-10, 2^-9 beside 2^10, 2^11", -3 * g, 2 * g * g, -3 / g, 2 / (g * g), 4},
    };
    for (const Row& row : rows) {
        const std::vector<double> c = {1, row.b1 + row.b2, row.c1 + row.c2 + row.b1 * row.b2,
                                       row.b1 * row.c2 + row.b2 * row.c1, row.c1 * row.c2};
        const __float128 b1 = row.b1, c1 = row.c1, b2 = row.b2, c2 = row.c2;
        const __float128 exact[] = {1, b1 + b2, c1 + c2 + b1 * b2, b1 * c2 + b2 * c1, c1 * c2};
        for (std::size_t i = 0; i < c.size(); ++i)
            ASSERT_TRUE(__float128(c[i]) == exact[i]) << row.name << ": coefficient " << i;
        const std::vector<double> found = RealRootVector(c);
        ASSERT_EQ(found.size(), row.real) << row.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const __float128 root = Reference(c, found[i]);
            EXPECT_LE(Ulps(found[i], root), 4) << row.name;
            if (i > 0) {
                EXPECT_LT(Reference(c, found[i - 1]), root) << row.name;
            }
        }
    }
}

// Quartics near every way the fast way's proof can fail: real pairs about to meet, complex pairs
// about to reach the axis, two pairs about to meet each other. Its count must be the general
// isolation's, whatever the closed form made of them.
TEST(RealRoots, QuarticsCountAsTheGeneralIsolationCounts)
{
    std::mt19937_64 rng(20261222);
    std::uniform_real_distribution<double> u(-4, 4);
    std::uniform_int_distribution<int> bits(8, 60);
    const auto gap = [&](double scale) { return scale * std::ldexp(1.0, -bits(rng)); };
    // The pair a +- sqrt(d), real for d > 0 and complex for d < 0, as x^2 - 2a x + a^2 - d.
    const auto pair = [](double a, double d) {
        return std::array<double, 3>{1, -2 * a, a * a - d};
    };
    for (int k = 0; k < 6000; ++k) {
        const double a = u(rng), b = k % 3 == 2 ? a + gap(1) : u(rng);
        const double d1 = (k % 2 ? 1 : -1) * gap(1) * gap(1);
        const double d2 = (k % 5 < 2 ? 1 : -1) * (k % 3 == 0 ? u(rng) * u(rng) : gap(1) * gap(1));
        const auto p = pair(a, d1), q = pair(b, d2);
        const std::vector<double> c = {1, p[1] + q[1], p[2] + q[2] + p[1] * q[1],
                                       p[1] * q[2] + q[1] * p[2], p[2] * q[2]};
        const polynomial::RootList fast = polynomial::RealRoots(c);
        const polynomial::RootList general = polynomial::detail::RealRootsByIsolation(c);
        ASSERT_EQ(fast.count, general.count)
            << "a " << a << " d1 " << d1 << " b " << b << " d2 " << d2;
        for (std::size_t i = 0; i < fast.count; ++i) {
            // The same root within a few ulps, or a member of what the isolation took for a
            // double root.
            const double x = general.x[i];
            const bool doubled = (i > 0 && general.x[i - 1] == x) ||
                                 (i + 1 < general.count && general.x[i + 1] == x);
            const double ulp = std::nextafter(std::fabs(x), INFINITY) - std::fabs(x);
            EXPECT_NEAR(fast.x[i], x, doubled ? 1e-7 * std::max(1.0, std::fabs(x)) : 8 * ulp)
                << std::hexfloat << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " "
                << c[4];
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
        for (std::size_t i = 0; i < found.size(); ++i)
            EXPECT_NEAR(found[i], row.roots[i], 1e-7 * std::max(1.0, std::fabs(row.roots[i])))
                << row.name;
    }
}

// Roots too far apart in size for one scale keep their digits: each group comes from its own part
// of the polynomial. A root beyond the largest double is an infinity, its rounding.
TEST(RealRoots, RootsFarApartInSizeKeepTheirDigits)
{
    const double big = std::ldexp(1.0, 400), small = std::ldexp(1.0, -600);
    struct Row {
        const char* name;
        std::vector<double> coefficients;
        std::vector<double> roots;
    };
    // -c2 x^2 + c0 = 0; the linear term moves these roots by far less than an ulp.
    const double tiny = static_cast<double>(
        sqrtq(__float128(3.0540229429831e-310) / __float128(1.0565890622713453e+270)));
    const Row rows[] = {
        {"+-2^-600 beside +-2^400",
         {1, 0, -big * big, 0, std::ldexp(1.0, -400)},
         {-big, -small, small, big}},
        {"a root beyond the doubles",
         {5.993992557878104e-256, -1.0565890622713453e+270, 6.27e-322, 3.0540229429831e-310},
         {-tiny, tiny, INFINITY}},
    };
    for (const Row& row : rows) {
        const std::vector<double> found = RealRootVector(row.coefficients);
        ASSERT_EQ(found.size(), row.roots.size()) << row.name;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const double r = row.roots[i];
            if (std::isinf(r)) {
                EXPECT_EQ(found[i], r) << row.name;
                continue;
            }
            const double ulp = std::nextafter(std::fabs(r), INFINITY) - std::fabs(r);
            EXPECT_NEAR(found[i], r, 4 * ulp) << row.name;
        }
    }
}

TEST(RealRoots, RefusesWhatHasNoAnswer)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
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
        std::vector<double> c(1 + k % 9);
        for (double& a : c) a = std::ldexp(mantissa(rng), exponent(rng));
        if (c.front() == 0) c.front() = 1;
        const std::vector<double> found = RealRootVector(c);
        for (std::size_t i = 0; i < found.size(); ++i) {
            EXPECT_TRUE(std::isfinite(found[i]));
            if (i > 0) {
                EXPECT_LE(found[i - 1], found[i]);
            }
        }
    }
}

// The bracketed search on functions where plain Newton fails: atan from beyond 1.39 steps ever
// farther out, a slope that is not to be trusted bisects, and a start on a flat point moves on.
// Every point evaluated lies in the bracket, which the answer lies in too.
TEST(NewtonInBracket, StaysInsideWhereNewtonWouldNot)
{
    struct Row {
        const char* name;
        double (*f)(double);
        double (*df)(double);
        bool sloped;
        double lo, hi, start;
    };
    const Row rows[] = {
        {"atan, Newton diverging", [](double x) { return std::atan(x); },
         [](double x) { return 1 / (1 + x * x); }, true, -1, 10, 3},
        {"x^2 - 2 by bisection alone", [](double x) { return x * x - 2; },
         [](double x) { return 2 * x; }, false, 0, 2, 1.5},
        {"x^3 - x from its flat point", [](double x) { return x * x * x - x - 0.25; },
         [](double x) { return 3 * x * x - 1; }, true, 0.5, 2, 1 / std::sqrt(3.0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        roots::Bracket bracket{row.lo, row.hi, roots::Sign(row.f(row.lo))};
        bool inside = true;
        const auto sample = [&](double x) {
            inside = inside && x >= row.lo && x <= row.hi;
            const double value = row.f(x);
            return roots::NewtonSample{value, row.df(x), value == 0, row.sloped && row.df(x) != 0};
        };
        const double x = roots::NewtonInBracket(sample, bracket, roots::Within(bracket, row.start),
                                                std::numeric_limits<double>::epsilon());
        EXPECT_TRUE(inside);
        EXPECT_GE(x, bracket.lo);
        EXPECT_LE(x, bracket.hi);
        EXPECT_LE(std::fabs(row.f(x)), 1e-15) << x;  // a root to within an ulp or two
    }
}

// The rule to an absolute tolerance: the answer is the last point evaluated and lies within the
// tolerance of the root; a loose tolerance ends a bisection after the halvings it needs, whether
// it bisects for want of a slope or because every step would leave the bracket.
TEST(NewtonInBracket, WithinToleranceEndsOnAnEvaluatedPointNearTheRoot)
{
    struct Row {
        const char* name;
        double (*f)(double);
        double (*df)(double);
        bool sloped;
        double lo, hi, start, tolerance, root;
        int mostEvaluations;
    };
    const Row rows[] = {
        {"atan, Newton diverging", [](double x) { return std::atan(x); },
         [](double x) { return 1 / (1 + x * x); }, true, -1, 10, 3, 1e-12, 0, 60},
        {"x^2 - 2 by bisection, loosely", [](double x) { return x * x - 2; },
         [](double x) { return 2 * x; }, false, 0, 2, 1.5, 1e-3, std::sqrt(2.0), 12},
        {"steps always out of the bracket, loosely", [](double x) { return x - 0.3; },
         [](double) { return 1e-300; }, true, 0, 2, 1.5, 1e-3, 0.3, 12},
        {"cos x - x", [](double x) { return std::cos(x) - x; },
         [](double x) { return -std::sin(x) - 1; }, true, 0, 1, 0.5, 1e-14, 0.7390851332151607, 60},
        {"exp x - 2 from an end", [](double x) { return std::exp(x) - 2; },
         [](double x) { return std::exp(x); }, true, 0, 1, 0, 1e-15, std::log(2.0), 60},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        roots::Bracket bracket{row.lo, row.hi, roots::Sign(row.f(row.lo))};
        int evaluations = 0;
        double last = std::numeric_limits<double>::quiet_NaN();
        const auto sample = [&](double x) {
            ++evaluations;
            last = x;
            const double value = row.f(x);
            return roots::NewtonSample{value, row.df(x), value == 0, row.sloped};
        };
        const double x = roots::NewtonInBracket(sample, bracket, roots::Within(bracket, row.start),
                                                row.tolerance, roots::StopWithinTolerance{});
        EXPECT_EQ(x, last);
        EXPECT_LE(std::fabs(x - row.root), row.tolerance) << x;
        EXPECT_LE(evaluations, row.mostEvaluations);
    }
}

// Under that rule a zero counts as lo's sign: where f is zero along a stretch and the evaluation
// does not settle there, the search goes on past the zeros to the stretch's far end.
TEST(NewtonInBracket, WithinToleranceGoesPastZerosToTheirFarEnd)
{
    const double tolerance = 1e-9;
    roots::Bracket bracket{0, 3, -1};
    const auto sample = [](double x) {
        return roots::NewtonSample{x <= 1 ? 0 : x - 1, x <= 1 ? 0.0 : 1.0, false, true};
    };
    const double x =
        roots::NewtonInBracket(sample, bracket, 0.5, tolerance, roots::StopWithinTolerance{});
    EXPECT_GE(x, 1);
    EXPECT_LE(x, 1 + tolerance);
}

}  // namespace
