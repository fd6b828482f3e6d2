#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "math/machining/scallop.h"
#include "math/machining/surface_rays.h"

namespace {

using machining::Cutter;
using machining::Passes;
using machining::PassProfile;
using machining::Pattern;
using machining::Pose;
using machining::ProfilePoint;
using machining::Refusal;
using machining::ScallopSolver;

constexpr double kPi = std::numbers::pi;

struct V2 {
    double c, n;
};

// The cutter as a solid, from scratch: the lower quarter of the corner torus and the shank,
// swept about the axis a = (sin L cos T, sin T, cos L cos T) in (f, c, N), tip at the origin.
// Rays through its shadow along f are met by scanning the sweep angle and each generator, with
// no use of the profile's formulation.
class BruteCutter {
public:
    BruteCutter(Cutter k, Pose p) : k_(k)
    {
        const double L = p.leadDegrees * kPi / 180, T = p.tiltDegrees * kPi / 180;
        a_[0] = std::sin(L) * std::cos(T);
        a_[1] = std::sin(T);
        a_[2] = std::cos(L) * std::cos(T);
        // e1 = a x f normalised, e2 = a x e1.
        const double n = std::hypot(a_[2], a_[1]);
        e1_[0] = 0;
        e1_[1] = a_[2] / n;
        e1_[2] = -a_[1] / n;
        e2_[0] = a_[1] * e1_[2] - a_[2] * e1_[1];
        e2_[1] = a_[2] * e1_[0] - a_[0] * e1_[2];
        e2_[2] = a_[0] * e1_[1] - a_[1] * e1_[0];
        // The contact: the lowest point, the solid's support point for -N (the flat's middle
        // where the flat end lies on the surface).
        const double w[3] = {0, 0, -1};
        // w - (w.a) a, its N component -(1 - aN^2) written from its parts.
        const double wp[3] = {a_[2] * a_[0], a_[2] * a_[1], -(a_[0] * a_[0] + a_[1] * a_[1])};
        const double len = std::sqrt(wp[0] * wp[0] + wp[1] * wp[1] + wp[2] * wp[2]);
        double p3[3];
        for (int i = 0; i < 3; ++i)
            p3[i] = k.r * a_[i] + (len > 1e-300 ? k.R * wp[i] / len : 0) + k.r * w[i];
        contact_ = {p3[1], p3[2]};
    }

    // A point of the generator at sweep angle al: t in [0, 1] runs down the corner's quarter
    // from the rim to the equator, t > 1 up the shank.
    V2 point(double al, double t) const
    {
        const double b = std::min(t, 1.0) * kPi / 2;
        const double rad = k_.R + k_.r * std::sin(b);
        const double up = k_.r * (1 - std::cos(b)) + (t > 1 ? (t - 1) * shank_ : 0);
        const double ca = std::cos(al), sa = std::sin(al);
        V2 v;
        v.c = rad * (ca * e1_[1] + sa * e2_[1]) + up * a_[1] - contact_.c;
        v.n = rad * (ca * e1_[2] + sa * e2_[2]) + up * a_[2] - contact_.n;
        return v;
    }

    // The extreme distance along the ray from o in direction e (unit) at which it meets the
    // shadow: the nearest (entering from below) or the farthest; nothing if it misses.
    std::optional<double> ray(V2 o, V2 e, bool farthest) const
    {
        auto crossing = [&](double al) -> std::optional<double> {
            std::optional<double> best;
            auto side = [&](double t) {
                const V2 p = point(al, t);
                return e.c * (p.n - o.n) - e.n * (p.c - o.c);
            };
            const int n = 48;
            double t0 = 0, f0 = side(0);
            for (int i = 1; i <= n + 1; ++i) {
                const double t1 = i <= n ? double(i) / n : 2.0, f1 = side(t1);
                if ((f0 <= 0) != (f1 <= 0)) {
                    double lo = t0, hi = t1, flo = f0;
                    for (int it = 0; it < 80; ++it) {
                        const double mid = 0.5 * (lo + hi), fm = side(mid);
                        if ((fm <= 0) == (flo <= 0)) {
                            lo = mid;
                            flo = fm;
                        } else {
                            hi = mid;
                        }
                    }
                    const V2 p = point(al, 0.5 * (lo + hi));
                    const double lam = (p.c - o.c) * e.c + (p.n - o.n) * e.n;
                    if (lam > 0 && (!best || (farthest ? lam > *best : lam < *best))) best = lam;
                }
                t0 = t1;
                f0 = f1;
            }
            return best;
        };
        const int grid = 720;
        std::optional<double> best;
        int bestAt = 0;
        for (int i = 0; i < grid; ++i) {
            const auto lam = crossing(2 * kPi * i / grid);
            if (lam && (!best || (farthest ? *lam > *best : *lam < *best))) {
                best = lam;
                bestAt = i;
            }
        }
        if (!best) return best;
        // Golden-section refinement of the sweep angle about the best of the grid.
        auto value = [&](double al) {
            const auto lam = crossing(al);
            if (!lam) return 1e300;
            return farthest ? -*lam : *lam;
        };
        const double g = (std::sqrt(5.0) - 1) / 2;
        double lo = 2 * kPi * (bestAt - 1) / grid, hi = 2 * kPi * (bestAt + 1) / grid;
        double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
        double v1 = value(x1), v2 = value(x2);
        for (int it = 0; it < 60; ++it) {
            if (v1 < v2) {
                hi = x2;
                x2 = x1;
                v2 = v1;
                x1 = hi - g * (hi - lo);
                v1 = value(x1);
            } else {
                lo = x1;
                x1 = x2;
                v1 = v2;
                x2 = lo + g * (hi - lo);
                v2 = value(x2);
            }
        }
        const double v = std::min({v1, v2, farthest ? -*best : *best});
        return farthest ? -v : v;
    }

    // The profile's height at `across`: the lowest point of the shadow over it.
    std::optional<double> up(double across) const
    {
        const double depth = 100 * (k_.R + k_.r);
        const auto lam = ray({across, -depth}, {0, 1}, false);
        if (!lam) return lam;
        return *lam - depth;
    }

private:
    Cutter k_;
    double a_[3], e1_[3], e2_[3];
    double shank_ = 1e3;  // long enough for every ray here, short enough to keep its digits
    V2 contact_;
};

// The surface seen from its axis: a ray from the axis through p, and the distance along it.
struct Polar {
    V2 origin, dir;
    double dist;
};
Polar FromAxis(double rho, ProfilePoint p)
{
    const V2 o{0, -rho};
    const double dc = p.across - o.c, dn = p.up - o.n, len = std::hypot(dc, dn);
    return {o, {dc / len, dn / len}, len};
}

// The cusp of the answer lies on the first pass's profile and on the second's.
void ExpectOnBothProfiles(const BruteCutter& brute, const Passes& passes, double stepover,
                          ProfilePoint cusp, double tol)
{
    const bool zigzag = passes.pattern == Pattern::Zigzag;
    if (!passes.surfaceRadius) {
        const auto first = brute.up(cusp.across);
        ASSERT_TRUE(first);
        EXPECT_NEAR(*first, cusp.up, tol) << "first pass";
        const double own = zigzag ? stepover - cusp.across : cusp.across - stepover;
        const auto second = brute.up(own);
        ASSERT_TRUE(second);
        EXPECT_NEAR(*second, cusp.up, tol) << "second pass";
        return;
    }
    const double rho = *passes.surfaceRadius;
    const bool concave = rho < 0;
    const Polar first = FromAxis(rho, cusp);
    const auto lam = brute.ray(first.origin, first.dir, concave);
    ASSERT_TRUE(lam);
    EXPECT_NEAR(*lam, first.dist, tol) << "first pass";
    // Into the second pass's frame: turned back about the axis, mirrored for zig-zag.
    const double beta = -stepover / rho;  // the second pass is the first turned by beta
    const double c = std::cos(beta), s = std::sin(beta);
    const double dc = cusp.across, dn = cusp.up + rho;
    ProfilePoint own{c * dc + s * dn, -s * dc + c * dn - rho};
    if (zigzag) own.across = -own.across;
    const Polar second = FromAxis(rho, own);
    const auto lam2 = brute.ray(second.origin, second.dir, concave);
    ASSERT_TRUE(lam2);
    EXPECT_NEAR(*lam2, second.dist, tol) << "second pass";
}

double HeightOf(const Passes& passes, ProfilePoint p)
{
    if (!passes.surfaceRadius) return p.up;
    const double rho = *passes.surfaceRadius;
    const double d = std::hypot(p.across, p.up + rho);
    return rho > 0 ? d - rho : -rho - d;
}

struct Row {
    const char* name;
    Cutter cutter;
    Pose pose;
    std::optional<double> rho;
    Pattern pattern;
    double stepover;
};

class ScallopTable : public testing::TestWithParam<Row> {};

// Every scallop within 1e-9 (R + r) of the solid's own, its cusp on both passes' profiles, and
// the stepover for its height the largest.
TEST_P(ScallopTable, CuspLiesOnBothPassesAndTheInverseIsTheLargest)
{
    const Row row = GetParam();
    const Passes passes{row.pattern, row.rho};
    const ScallopSolver solver(row.cutter, row.pose, passes);
    const double scale = row.cutter.R + row.cutter.r;
    ASSERT_FALSE(solver.gouge()) << "depth " << solver.gouge()->depth;
    const auto answer = solver.forStepover(row.stepover);
    ASSERT_EQ(answer.refusal, Refusal::None);
    const auto& sc = answer.scallop;
    EXPECT_GE(sc.height, 0);
    EXPECT_NEAR(HeightOf(passes, sc.cusp), sc.height, 1e-12 * scale);
    const BruteCutter brute(row.cutter, row.pose);
    ExpectOnBothProfiles(brute, passes, row.stepover, sc.cusp, 1e-9 * scale);

    const auto inverse = solver.forHeight(sc.height);
    ASSERT_EQ(inverse.refusal, Refusal::None);
    // At least this stepover, since its scallop is the height...
    EXPECT_GE(inverse.scallop.stepover, row.stepover - 1e-7 * scale);
    EXPECT_LE(inverse.scallop.height, sc.height + 1e-9 * scale);
    // ...and no more than that: a little wider is already above the height.
    const auto wider = solver.forStepover(inverse.scallop.stepover + 1e-7 * scale);
    if (wider.refusal == Refusal::None) {
        EXPECT_GT(wider.scallop.height, sc.height);
    }
}

const Cutter kBull{3, 2}, kBall{0, 3}, kWide{5, 0.5}, kTall{1, 4};

INSTANTIATE_TEST_SUITE_P(
    CuttersPosesSurfaces, ScallopTable,
    testing::Values(
        Row{"bull_flat_lead10_tilt5_oneway", kBull, {10, 5}, {}, Pattern::OneWay, 4},
        Row{"bull_flat_lead10_tilt5_zigzag", kBull, {10, 5}, {}, Pattern::Zigzag, 4},
        Row{"bull_flat_upright_oneway", kBull, {0, 0}, {}, Pattern::OneWay, 8},
        Row{"bull_flat_tilt20_oneway", kBull, {0, 20}, {}, Pattern::OneWay, 5},
        Row{"bull_flat_tilt20_zigzag", kBull, {0, 20}, {}, Pattern::Zigzag, 5},
        Row{"bull_flat_lead30_oneway", kBull, {30, 0}, {}, Pattern::OneWay, 6},
        Row{"bull_flat_negative_angles_oneway", kBull, {-15, -40}, {}, Pattern::OneWay, 3},
        Row{"bull_flat_lead_1e_minus6_oneway", kBull, {1e-6, 0}, {}, Pattern::OneWay, 7.5},
        Row{"bull_flat_tilt_1e_minus6_zigzag", kBull, {0, 1e-6}, {}, Pattern::Zigzag, 3.5},
        Row{"bull_flat_steep_oneway", kBull, {80, 10}, {}, Pattern::OneWay, 3},
        Row{"ball_flat_tilted_oneway", kBall, {25, -35}, {}, Pattern::OneWay, 2},
        Row{"wide_flat_lead45_tilt30_oneway", kWide, {45, 30}, {}, Pattern::OneWay, 4},
        Row{"tall_flat_lead5_tilt60_zigzag", kTall, {5, 60}, {}, Pattern::Zigzag, 3},
        Row{"bull_convex_lead10_tilt5_oneway", kBull, {10, 5}, 30.0, Pattern::OneWay, 4},
        Row{"bull_convex_lead10_tilt5_zigzag", kBull, {10, 5}, 30.0, Pattern::Zigzag, 4},
        Row{"bull_convex_small_upright_oneway", kBull, {0, 0}, 4.0, Pattern::OneWay, 5},
        Row{"bull_convex_tilt20_oneway", kBull, {0, 20}, 12.0, Pattern::OneWay, 3},
        Row{"wide_convex_lead45_tilt30_zigzag", kWide, {45, 30}, 50.0, Pattern::Zigzag, 4},
        Row{"bull_concave_tilt40_oneway", kBull, {0, 40}, -60.0, Pattern::OneWay, 3},
        Row{"bull_concave_lead60_tilt20_zigzag", kBull, {60, 20}, -40.0, Pattern::Zigzag, 3},
        Row{"ball_concave_lead20_oneway", kBall, {20, 0}, -15.0, Pattern::OneWay, 4},
        Row{"tall_concave_lead30_tilt30_oneway", kTall, {30, 30}, -25.0, Pattern::OneWay, 2}),
    [](const testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

// The closed forms: an upright cutter on a flat surface, and a ball end, whatever its pose, on
// a flat surface and on cylinders, where the profiles are circles of radius r.
TEST(ScallopClosedForms, UprightCutterOnAFlatSurface)
{
    const Cutter k{3, 2};
    for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
        const ScallopSolver solver(k, {0, 0}, {pattern, {}});
        for (double s : {0.5, 3.0, 6.0, 6.0 + 1e-9, 7.0, 9.5, 10.0}) {
            const double e = s / 2 - k.R;
            const double exact = s <= 2 * k.R ? 0 : k.r - std::sqrt(k.r * k.r - e * e);
            const auto a = solver.forStepover(s);
            ASSERT_EQ(a.refusal, Refusal::None) << s;
            EXPECT_NEAR(a.scallop.height, exact, 1e-9 * (k.R + k.r)) << s;
            EXPECT_DOUBLE_EQ(a.scallop.cusp.across, s / 2) << s;
        }
        // The largest stepover with no scallop at all is where the flats just meet.
        EXPECT_NEAR(solver.forHeight(0).scallop.stepover, 2 * k.R, 1e-7 * (k.R + k.r));
        EXPECT_EQ(solver.forStepover(10 + 1e-9).refusal, Refusal::NeverMeet);
    }
}

TEST(ScallopClosedForms, BallEndLooksTheSameInAnyPose)
{
    const double r = 2.5;
    for (Pose pose : {Pose{0, 0}, Pose{10, 5}, Pose{-30, 20}, Pose{1e-6, 0}}) {
        for (std::optional<double> rho :
             {std::optional<double>{}, std::optional<double>{20.0}, std::optional<double>{-20.0}}) {
            for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
                const ScallopSolver solver({0, r}, pose, {pattern, rho});
                for (double s : {0.3, 2.0, 4.0}) {
                    double exact;
                    if (!rho) {
                        exact = r - std::sqrt(r * r - s * s / 4);
                    } else {
                        // Two circles of radius r, centres on the circle of radius |rho| +- r,
                        // s / |rho| apart about the axis: the cusp on their bisector.
                        const double R0 = *rho > 0 ? *rho + r : -*rho - r;
                        const double half = s / std::fabs(*rho) / 2;
                        const double along = R0 * std::cos(half), off = R0 * std::sin(half);
                        const double chord = std::sqrt(r * r - off * off);
                        exact = *rho > 0 ? along - chord - *rho : -*rho - (along + chord);
                    }
                    const auto a = solver.forStepover(s);
                    ASSERT_EQ(a.refusal, Refusal::None);
                    EXPECT_NEAR(a.scallop.height, exact, 1e-9 * r)
                        << pose.leadDegrees << " " << pose.tiltDegrees << " " << s;
                    const auto back = solver.forHeight(exact);
                    EXPECT_NEAR(back.scallop.stepover, s, 1e-7 * r);
                }
            }
        }
    }
}

// Zig-zag's cusp lies halfway between the contacts; one way's does not once the cutter is
// tilted, and does without tilt.
TEST(ScallopPatterns, ZigzagCuspHalfwayOneWayNotOnceTilted)
{
    const Cutter k{3, 2};
    const double s = 4;
    const auto zig = ScallopSolver(k, {10, 5}, {Pattern::Zigzag, {}}).forStepover(s);
    EXPECT_DOUBLE_EQ(zig.scallop.cusp.across, s / 2);
    const auto one = ScallopSolver(k, {10, 5}, {Pattern::OneWay, {}}).forStepover(s);
    EXPECT_GT(std::fabs(one.scallop.cusp.across - s / 2), 1e-3);
    const auto untilted = ScallopSolver(k, {10, 0}, {Pattern::OneWay, {}}).forStepover(s);
    EXPECT_NEAR(untilted.scallop.cusp.across, s / 2, 1e-12);
    // On a cylinder: halfway in angle about its axis.
    const double rho = 25;
    const auto zc = ScallopSolver(k, {10, 5}, {Pattern::Zigzag, rho}).forStepover(s);
    const double angle = std::atan2(zc.scallop.cusp.across, zc.scallop.cusp.up + rho);
    EXPECT_NEAR(angle, s / rho / 2, 1e-14);
}

// With neither lead nor tilt the flat end lies on the surface: the profile is a straight flat
// between two arcs of radius r. Beside it (1e-6 degrees) the profile hardly moves, and one way's
// scallop with it; the contact, though, leaves the flat's middle for its lowest point, so that
// zig-zag's mirror image is another profile, held to the solid alone.
TEST(ProfileDegenerate, FlatEndOnTheSurfaceAndBesideIt)
{
    const Cutter k{3, 2};
    const PassProfile exact(k, {0, 0});
    for (double t = 0; t <= 1.0; t += 1.0 / 64) {
        const double kk = exact.kMin() + t * (exact.kMax() - exact.kMin());
        const ProfilePoint p = exact.at(kk).point;
        const double beyond = std::max(0.0, std::fabs(p.across) - k.R);
        const double want = k.r - std::sqrt(std::max(0.0, k.r * k.r - beyond * beyond));
        EXPECT_NEAR(p.up, want, 1e-15 * (k.R + k.r)) << kk;
    }
    const auto points = exact.curve(101);
    EXPECT_NE(std::find_if(points.begin(), points.end(),
                           [](ProfilePoint p) { return p.across == 0 && p.up == 0; }),
              points.end());
    EXPECT_NEAR(points.front().across, -(k.R + k.r), 1e-15);
    EXPECT_NEAR(points.back().across, k.R + k.r, 1e-15);
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_LT(points[i - 1].across, points[i].across);
    const BruteCutter bruteExact(k, {0, 0});
    for (Pose beside : {Pose{1e-6, 0}, Pose{0, 1e-6}, Pose{1e-6, -1e-6}}) {
        const BruteCutter brute(k, beside);
        for (Pattern pattern : {Pattern::OneWay, Pattern::Zigzag}) {
            for (double s : {2.0, 3.5, 6.0, 7.0}) {
                if (pattern == Pattern::Zigzag && s > 2 * k.r) continue;
                const auto at = ScallopSolver(k, {0, 0}, {pattern, {}}).forStepover(s);
                const auto near = ScallopSolver(k, beside, {pattern, {}}).forStepover(s);
                ASSERT_EQ(near.refusal, Refusal::None);
                // Within what 1e-6 degrees can lift the flat: 2 R sin(1e-6 degrees).
                if (pattern == Pattern::OneWay) {
                    EXPECT_NEAR(near.scallop.height, at.scallop.height, 2.1e-7) << s;
                }
                ExpectOnBothProfiles(brute, {pattern, {}}, s, near.scallop.cusp, 1e-9 * 5);
                ExpectOnBothProfiles(bruteExact, {pattern, {}}, s, at.scallop.cusp, 1e-9 * 5);
            }
        }
    }
}

// The profile's points against the solid's shadow, over the whole corner.
TEST(ProfileCurve, PointsLieOnTheShadowsLowerBoundary)
{
    struct Case {
        Cutter k;
        Pose pose;
    };
    for (const Case& c : {Case{{3, 2}, {10, 5}}, Case{{3, 2}, {0, 30}}, Case{{5, 0.5}, {45, -30}},
                          Case{{1, 4}, {-70, 10}}, Case{{3, 2}, {1e-6, 1e-6}}}) {
        const PassProfile profile(c.k, c.pose);
        const BruteCutter brute(c.k, c.pose);
        const auto points = profile.curve(24);
        for (std::size_t i = 1; i + 1 < points.size(); ++i) {
            const auto up = brute.up(points[i].across);
            ASSERT_TRUE(up);
            EXPECT_NEAR(*up, points[i].up, 1e-9 * (c.k.R + c.k.r))
                << c.pose.leadDegrees << " " << c.pose.tiltDegrees << " " << points[i].across;
        }
    }
}

// A flat end on a concave surface always reaches into it; so does a ball wider than the
// surface's radius. A tilted corner that fits does not.
TEST(Gouging, ConcaveSurfacesReportDepthAndWhere)
{
    const Cutter k{3, 2};
    const double rho = 50;
    const ScallopSolver upright(k, {0, 0}, {Pattern::OneWay, -rho});
    ASSERT_TRUE(upright.gouge());
    // Deepest on the arc beyond the flat's edge: |E - A| + r - |rho| for the edge's centre E.
    const double exact = std::hypot(k.R, rho - k.r) + k.r - rho;
    EXPECT_NEAR(upright.gouge()->depth, exact, 1e-12 * rho);
    const ProfilePoint w = upright.gouge()->where;
    EXPECT_NEAR(std::hypot(w.across, rho - w.up) - rho, exact, 1e-12 * rho);
    EXPECT_EQ(upright.forStepover(1).refusal, Refusal::Gouges);
    EXPECT_EQ(upright.forHeight(0.01).refusal, Refusal::Gouges);

    const ScallopSolver ball({0, 3}, {10, 20}, {Pattern::Zigzag, -2.5});
    ASSERT_TRUE(ball.gouge());
    EXPECT_GT(ball.gouge()->depth, 0.1);

    // Against the solid: the deepest point found lies on the profile, and no ray from the axis
    // finds the profile farther out.
    for (Pose pose : {Pose{0, 0}, Pose{2, 0}, Pose{0, 0.5}, Pose{1, 1}}) {
        const ScallopSolver solver(k, pose, {Pattern::OneWay, -rho});
        ASSERT_TRUE(solver.gouge());
        const BruteCutter brute(k, pose);
        double deepest = 0;
        for (int i = -40; i <= 40; ++i) {
            const double th = i * (kPi / 2) / 41;
            const auto lam = brute.ray({0, rho}, {std::sin(th), -std::cos(th)}, true);
            if (lam) deepest = std::max(deepest, *lam - rho);
        }
        EXPECT_GE(solver.gouge()->depth, deepest - 1e-9);
        const ProfilePoint g = solver.gouge()->where;
        const Polar at = FromAxis(-rho, g);
        const auto lam = brute.ray(at.origin, at.dir, true);
        ASSERT_TRUE(lam);
        EXPECT_NEAR(*lam - rho, solver.gouge()->depth, 1e-9);
    }
    // The rows of the table that run on concave surfaces fit: no ray finds a gouge either.
    const ScallopSolver fits(k, {0, 40}, {Pattern::OneWay, -60.0});
    EXPECT_FALSE(fits.gouge());
}

// The rays of each surface: the point at a height on the ray at x lies on that ray, at that
// height and ray coordinate; and where a ray passes through a point of a profile, the height on
// the tangent line there is the point's own.
TEST(SurfaceRays, HeightsAlongEachSurfacesRays)
{
    using machining::detail::SurfaceRays;
    const PassProfile profile({3, 2}, {10, 25});
    for (std::optional<double> rho :
         {std::optional<double>{}, std::optional<double>{30.0}, std::optional<double>{-30.0}}) {
        SCOPED_TRACE(rho ? *rho : 0.0);
        const SurfaceRays rays(rho);
        const double unit = rho ? 1 / std::fabs(*rho) : 1;  // x is an angle on a cylinder
        for (double x : {2.5 * unit, -1.0 * unit, 1e-6 * unit}) {
            for (double h : {0.0, 0.5, 4.0}) {
                const ProfilePoint p = rays.cuspPoint(x, h);
                const machining::detail::Ray r = rays.ray(x);
                EXPECT_NEAR(r.ex * (p.up - r.ay) - r.ey * (p.across - r.ax), 0, 1e-13) << x;
                EXPECT_NEAR(rays.rayCoordinate(p), x, 1e-15) << x << " " << h;
                EXPECT_NEAR(rays.pointHeight(p), h, 1e-14) << x << " " << h;
            }
        }
        for (double t : {0.25, 0.4, 0.6, 0.75}) {
            const double k = profile.kMin() + t * (profile.kMax() - profile.kMin());
            const PassProfile::Sample s = profile.at(k);
            const double x = rays.rayCoordinate(s.point);
            const auto hit = rays.heightOnRay(rays.ray(x), s);
            EXPECT_FALSE(hit.grazing) << k;
            EXPECT_NEAR(hit.height, rays.pointHeight(s.point), 1e-12) << k;
        }
    }
}

TEST(ScallopRefusals, BadInputAndStepoversTooWide)
{
    EXPECT_THROW(PassProfile({-1, 2}, {}), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 0}, {}), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 1}, {90, 0}), std::invalid_argument);
    EXPECT_THROW(PassProfile({1, 1}, {0, -90}), std::invalid_argument);
    EXPECT_THROW(ScallopSolver({1, 1}, {}, {Pattern::OneWay, 0.0}), std::invalid_argument);
    const ScallopSolver s({3, 2}, {10, 0}, {});
    EXPECT_THROW(s.forStepover(0), std::invalid_argument);
    EXPECT_THROW(s.forStepover(std::numeric_limits<double>::infinity()), std::invalid_argument);
    EXPECT_THROW(s.forHeight(-1e-300), std::invalid_argument);
    // Untilted, the profile ends in vertical tangents R + r either side of the contact.
    EXPECT_EQ(s.forStepover(10 - 1e-9).refusal, Refusal::None);
    EXPECT_EQ(s.forStepover(10 + 1e-9).refusal, Refusal::NeverMeet);
    // A height beyond what it can bridge: the widest stepover, whose scallop is the ends'.
    const auto widest = s.forHeight(100);
    EXPECT_NEAR(widest.scallop.stepover, 10, 1e-9);
    // On a convex cylinder the shank's side runs off at its own angle about the axis: zig-zag
    // passes turned by more than twice that never meet.
    const ScallopSolver convex({3, 2}, {0, 20}, {Pattern::Zigzag, 12.0});
    const double asymptote = 2 * 12.0 * (20 * kPi / 180);
    EXPECT_EQ(convex.forStepover(asymptote * 0.99).refusal, Refusal::None);
    EXPECT_GT(convex.forStepover(asymptote * 0.99).scallop.height, 100);
    EXPECT_EQ(convex.forStepover(asymptote * 1.01).refusal, Refusal::NeverMeet);
    EXPECT_LT(convex.forHeight(1e6).scallop.stepover, asymptote);
    // Tilted, the shank's side continues the profile: any stepover bridges one way...
    const ScallopSolver tilted({3, 2}, {0, 30}, {Pattern::Zigzag, {}});
    EXPECT_EQ(tilted.forStepover(1000).refusal, Refusal::None);
    EXPECT_NEAR(tilted.forHeight(tilted.forStepover(1000).scallop.height).scallop.stepover, 1000,
                1e-7 * 5 * 200);
}

}  // namespace
