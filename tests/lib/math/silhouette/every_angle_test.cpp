#include <gtest/gtest.h>
#include <quadmath.h>

#include <cmath>
#include <iomanip>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz/invariants.h"
#include "math/silhouette/every_angle.h"

namespace {

using solvers::Cutter;
using solvers::EveryAngle;

constexpr double kEps = std::numeric_limits<double>::epsilon();

// Y - y of the typed doubles, in __float128.
__float128 F(const Cutter& k, double y, __float128 t)
{
    const __float128 s = sinq(t), c = cosq(t);
    const __float128 W = __float128(k.Vx) * c + __float128(k.Vy) * s;
    const __float128 N = __float128(k.Vz) * k.Vz + W * W;
    return s * (__float128(k.R) + __float128(k.r) * k.Vz / sqrtq(N)) - y;
}

__float128 Slope(const Cutter& k, double y, __float128 t)
{
    const __float128 h = 1e-12;
    return (F(k, y, t + h) - F(k, y, t - h)) / (2 * h);
}

struct ExactRoot {
    __float128 theta;
    double slope;
};

// Every sign change of Y - y over a fine scan of the circle, each refined by bisection in
// __float128: the roots where Y crosses the height.
std::vector<ExactRoot> CrossingRoots(const Cutter& k, double y)
{
    std::vector<ExactRoot> roots;
    const int n = 20000;
    const __float128 twoPi = 8 * atanq(1);
    __float128 a = 0, fa = F(k, y, a);
    for (int i = 1; i <= n; ++i) {
        const __float128 b = twoPi * i / n, fb = F(k, y, b);
        if (fa == 0) roots.push_back({a, double(Slope(k, y, a))});
        if ((fa < 0 && fb > 0) || (fa > 0 && fb < 0)) {
            __float128 lo = a, hi = b, flo = fa;
            for (int it = 0; it < 120; ++it) {
                const __float128 mid = (lo + hi) / 2, fm = F(k, y, mid);
                if ((fm < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            roots.push_back({(lo + hi) / 2, double(Slope(k, y, (lo + hi) / 2))});
        }
        a = b, fa = fb;
    }
    return roots;
}

struct Row {
    const char* name;
    Cutter cutter;
    double height;
};

// Every crossing found within 4 ulps plus 4 eps M / |Y'|, nothing else, each once.
TEST(EveryAngle, FindsEveryCrossingToItsConditionAndNothingElse)
{
    const Row rows[] = {
        {"window defaults", {}, 4.876},
        {"height 0", {}, 0},
        {"negative height", {}, -3.5},
        {"beyond R + r", {}, 8.5},
        {"Vx = 0", {4, 4, 0, 0, 1}, 2},
        {"Vz = 0", {4, 4, 1, 0, 0}, 3},
        {"Vz = 0 with a Y part", {7.5, 2.5, 1, 0.3, 0}, -6},
        {"r = 0", {5, 0, 1, 0, 0.2}, 2.5},
        {"R = 0", {0, 3, 1, 0, 0.2}, 0.4},
        {"r > R", {1, 6, 2, 0, 1}, 1.5},
        {"r > R, negative Vz", {1, 6, 2, 0, -1}, 1.5},
        {"bull-nose with a Y part", {7.5, 2.5, 1, 0.3, 0.25}, 4.0486627},
        {"Y part, height 0", {7.5, 2.5, 1, 0.3, 0.25}, 0},
        {"Y part dominant", {3, 2, 0.1, 5, 0.5}, 1},
        {"feed along the axis", {3, 2, 0, 0, 1}, 4},
        {"very large V", {4, 4, 1e200, 3e199, 1e199}, 2},
        {"very small V", {4, 4, 1e-200, 0, 3e-201}, 2},
        {"negative radii", {-4, 1.5, 1, 0.5, 1}, 1},
        // Steep crossings where Vx cos + Vy sin is about 0, beside the exact ones at 0 and 180
        // degrees; one of them used to be lost.
        {"r > R, height 0, Vz 5% of the feed",
         {1.0680386089918295, 1.7896764153081908, -0.19321065898152223, -0.46319045748951948,
          -0.021709828083228262},
         0},
        {"r > R, height 0, Vz 1% of the feed",
         {1.8309193418942311, 5.856490393251736, -0.58028823993323342, -0.019778161667141081,
          -0.0078070843804383637},
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto result = EveryAngle(row.cutter, row.height);
        EXPECT_FALSE(result.everyAngle);
        const auto exact = CrossingRoots(row.cutter, row.height);
        ASSERT_EQ(result.angles.size(), exact.size());
        const double M = std::fabs(row.cutter.R) + std::fabs(row.cutter.r) + std::fabs(row.height);
        for (std::size_t i = 0; i < exact.size(); ++i) {
            const double theta = result.angles[i].radians;
            const double ulp = std::nextafter(theta, 10.0) - theta;
            const double bound = 4 * ulp + 4 * kEps * M / std::fabs(exact[i].slope);
            EXPECT_LE(double(fabsq(exact[i].theta - theta)), bound) << "angle " << i;
            EXPECT_NEAR(result.angles[i].degrees, theta * 180 / M_PI, 1e-12);
            EXPECT_FALSE(result.angles[i].tangent);
        }
    }
}

// Y(theta + pi) = -Y(theta): the angles for -y are those for y turned by 180 degrees, and at
// y = 0 they come in pairs. Held, to each angle's own condition (see AntisymmetryFailure), on
// random cutters and feeds: r on either side of R, Vz from 1e-6 to 1 times the rest of the feed
// and of both signs, heights 0, from 1e-15 to 1e-3 of the radii and anywhere. The two rows first
// are feeds of the shape that once lost one of the six crossings of 0; the third lost both
// crossings near 90 degrees.
TEST(EveryAngle, AnglesForTheOppositeHeightAreTurnedByHalfATurn)
{
    struct Problem {
        Cutter cutter;
        double height;
    };
    std::vector<Problem> problems = {
        {{1.0680386089918295, 1.7896764153081908, -0.19321065898152223, -0.46319045748951948,
          -0.021709828083228262},
         0},
        {{1.8309193418942311, 5.856490393251736, -0.58028823993323342, -0.019778161667141081,
          -0.0078070843804383637},
         0},
        {{4, 4, 444440000000000001.789, 11, 4}, 4},
    };
    std::mt19937_64 random(18);
    std::uniform_real_distribution<double> unit(0, 1);
    const auto side = [&] { return unit(random) < 0.5 ? -1.0 : 1.0; };
    while (problems.size() < 120000) {
        const double R = 0.5 + 7.5 * unit(random);
        const double r = R * (0.2 + 2.8 * unit(random));
        const double Vx = 2 * unit(random) - 1, Vy = 2 * unit(random) - 1;
        const double Vz =
            side() * std::pow(10.0, -6 * unit(random)) * std::max(std::fabs(Vx), std::fabs(Vy));
        const double kind = unit(random);
        const double y = kind < 0.25  ? 0
                         : kind < 0.5 ? side() * std::pow(10.0, -15 + 12 * unit(random)) * (R + r)
                                      : side() * 1.1 * unit(random) * (R + r);
        problems.push_back({{R, r, Vx, Vy, Vz}, y});
    }
    int failures = 0, excused = 0;
    for (const Problem& p : problems) {
        const Cutter& k = p.cutter;
        const std::string failure = AntisymmetryFailure(k, p.height, EveryAngle(k, p.height),
                                                        EveryAngle(k, -p.height), &excused);
        if (failure.empty()) continue;
        if (++failures <= 10)
            ADD_FAILURE() << std::setprecision(17) << "R " << k.R << " r " << k.r << " V " << k.Vx
                          << "," << k.Vy << "," << k.Vz << " height " << p.height << ": "
                          << failure;
    }
    EXPECT_EQ(failures, 0) << "of " << problems.size();
    // No height of the table touches Y within rounding, nor lies among the fuzzer's degenerate
    // feeds: here every count must match exactly, and none is excused.
    EXPECT_EQ(excused, 0);
}

// A feed almost along X with a small Y component: the squared polynomial is so ill-conditioned
// that rounding could claim more double roots than its degree holds (the fuzzer found inputs
// that wrote past the root list), and from Vx about 1e17 on its Vz^2 terms are lost in rounding
// altogether. The two crossings near 90 degrees are still found, each where Y - y changes sign.
TEST(EveryAngle, IllConditionedFeedGivesItsCrossingsAndNoMore)
{
    // Beyond double resolution of theta, what remains is that nothing breaks.
    EXPECT_LE(solvers::EveryAngle({4, 4, 5.44e20, 11, 4}, 4).angles.size(), 2u);
    EXPECT_LE(solvers::EveryAngle({4, 4, 4.4e64, 11, 4}, 4).angles.size(), 2u);
    for (double Vx : {370152015.0, 13092216944.0, 300000012216945.0, 444440000000000001.789}) {
        const Cutter cutter{4, 4, Vx, 11, 4};
        const auto result = solvers::EveryAngle(cutter, 4);
        ASSERT_EQ(result.angles.size(), 2u) << Vx;
        for (const auto& angle : result.angles) {
            const double step = 1e-9 + 4 * std::numeric_limits<double>::epsilon() * angle.radians;
            EXPECT_LT((solvers::SilhouetteY(cutter, angle.radians - step) - 4) *
                          (solvers::SilhouetteY(cutter, angle.radians + step) - 4),
                      0)
                << Vx << " " << angle.degrees;
        }
    }
}

// A Vz so small beside the feed that its square underflows once V is scaled: Y is still formed
// (no 0/0 at theta = 0, where the fuzzer once saw a NaN angle), and the crossings of 0 are 0
// and 180 degrees.
TEST(EveryAngle, TinyVzBesideAHugeFeedStaysANumber)
{
    for (const Cutter& cutter :
         {Cutter{4, 4, 3.45e-9, 8.5e195, 4}, Cutter{4, 4, 1e200, 0, 1e-190}}) {
        const auto result = solvers::EveryAngle(cutter, 0);
        ASSERT_EQ(result.angles.size(), 2u) << cutter.Vx;
        EXPECT_EQ(result.angles[0].degrees, 0);
        EXPECT_NEAR(result.angles[1].degrees, 180, 1e-9);
        EXPECT_TRUE(std::isfinite(solvers::SilhouetteY(cutter, 0.5)));
    }
}

TEST(EveryAngle, WindowDefaultsGiveTheBisectionsAnswerAndItsMirror)
{
    const auto result = EveryAngle({}, 4.876);
    ASSERT_EQ(result.angles.size(), 2u);
    char text[2][32];
    std::snprintf(text[0], sizeof text[0], "%.15g", result.angles[0].degrees);
    std::snprintf(text[1], sizeof text[1], "%.15g", result.angles[1].degrees);
    EXPECT_STREQ(text[0], "87.4630016881524");
    EXPECT_STREQ(text[1], "92.5369983118476");
}

// At a maximum of Y the height is touched, not crossed: one tangent angle, two angles within the
// tangency's window, or none.
TEST(EveryAngle, HeightAtAMaximumIsTouched)
{
    struct Touch {
        const char* name;
        Cutter cutter;
        double theta;  // where Y has its maximum
    };
    const Touch touches[] = {
        {"Vz = 0: R sin theta at 90 degrees", {4, 4, 1, 0, 0}, M_PI / 2},
        {"feed along the axis", {3, 2, 0, 0, 1}, M_PI / 2},
        {"window defaults at 90 degrees", {}, M_PI / 2},
    };
    for (const Touch& t : touches) {
        SCOPED_TRACE(t.name);
        const double top = solvers::SilhouetteY(t.cutter, t.theta);
        const auto result = EveryAngle(t.cutter, top);
        ASSERT_LE(result.angles.size(), 2u);
        const double M = std::fabs(t.cutter.R) + std::fabs(t.cutter.r) + std::fabs(top);
        const __float128 h = 1e-6;
        const double curvature =
            double(fabsq((F(t.cutter, top, t.theta + h) - 2 * F(t.cutter, top, t.theta) +
                          F(t.cutter, top, t.theta - h)) /
                         (h * h)));
        const double window = std::sqrt(16 * kEps * M / curvature);
        for (const auto& a : result.angles) EXPECT_NEAR(a.radians, t.theta, window);
        if (result.angles.size() == 1) {
            EXPECT_TRUE(result.angles[0].tangent);
        }
    }
}

TEST(EveryAngle, HeightOfEveryAngleAndWhatIsRefused)
{
    EXPECT_TRUE(EveryAngle({0, 0, 1, 0.5, 1}, 0).everyAngle);      // R = r = 0
    EXPECT_TRUE(EveryAngle({2, -2, 0, 0, 3}, 0).everyAngle);       // R + r sign(Vz) = 0
    EXPECT_TRUE(EveryAngle({2, 2, 0, 0, -3}, 0).everyAngle);       // the same with Vz < 0
    EXPECT_TRUE(EveryAngle({0, 5, 1, 1, 0}, 0).everyAngle);        // Vz = 0 and R = 0
    EXPECT_FALSE(EveryAngle({2, 2, 0, 0, 3}, 0).everyAngle);       // R + r sign(Vz) = 4
    EXPECT_TRUE(EveryAngle({0, 0, 1, 0.5, 1}, 1).angles.empty());  // never that high
    EXPECT_THROW(EveryAngle({4, 4, 0, 0, 0}, 1), std::invalid_argument);
    EXPECT_THROW(EveryAngle({4, 4, 1, 0, 1}, NAN), std::invalid_argument);
    EXPECT_THROW(EveryAngle({INFINITY, 4, 1, 0, 1}, 1), std::invalid_argument);
}

// With Vz = 0 the angles where V is parallel to the centre line's tangent are outside the domain:
// R sin theta = R at 90 degrees, but there V = (1, 0, 0) is the tangent's direction.
TEST(EveryAngle, AnglesOutsideTheDomainAreNeverAnswers)
{
    EXPECT_TRUE(EveryAngle({1, 1, 1, 0, 0}, 1).angles.empty());
    const auto elsewhere = EveryAngle({1, 1, 0, 1, 0}, 1);  // V along Y: 90 degrees is fine
    ASSERT_EQ(elsewhere.angles.size(), 1u);
    EXPECT_TRUE(elsewhere.angles[0].tangent);
}

}  // namespace
