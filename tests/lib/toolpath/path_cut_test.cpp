// The cut of a whole path: the stock and grid it lays out, its heights against each move's own
// lowest points taken node by node, the same for any number of jobs and for a tile alone, and the
// rapids it names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "calculator/input_error.h"
#include "math/machined/move_on_line.h"
#include "toolpath/path_cut.h"

namespace {

using calculator::CutPlan;
using calculator::CutRequest;
using calculator::PathMove;
using calculator::PathPose;

PathPose Pose(double x, double y, double z, double i = 0, double j = 0, double k = 1)
{
    const double n = std::sqrt(i * i + j * j + k * k);
    return {{x, y, z}, {i / n, j / n, k / n}};
}

std::vector<PathMove> Path(const std::vector<std::pair<PathPose, bool>>& poses)
{
    std::vector<PathMove> moves;
    for (std::size_t k = 1; k < poses.size(); ++k) {
        PathMove m;
        m.index = k - 1;
        m.line = k + 1;
        m.from = poses[k - 1].first;
        m.to = poses[k].first;
        m.rapid = poses[k].second;
        moves.push_back(m);
    }
    return moves;
}

calculator::MoveSource Source(const std::vector<PathMove>& moves)
{
    auto next = std::make_shared<std::size_t>(0);
    return [&moves, next](PathMove& m) {
        if (*next >= moves.size()) return false;
        m = moves[(*next)++];
        return true;
    };
}

CutPlan Plan(const std::vector<PathMove>& moves, const CutRequest& request)
{
    return calculator::PlanCut(Source(moves), request, sizeof(double));
}

std::vector<double> Heights(const std::vector<PathMove>& moves, const CutRequest& request,
                            const CutPlan& plan, unsigned jobs,
                            std::vector<calculator::RapidContact>* rapids = nullptr)
{
    std::vector<double> h;
    const auto found = calculator::CutPath(Source(moves), request, plan, jobs, h);
    if (rapids) *rapids = found;
    return h;
}

swept::Pose ToSwept(const PathPose& p)
{
    return {{p.tip[0], p.tip[1], p.tip[2]}, {p.axis[0], p.axis[1], p.axis[2]}};
}

// 3000 nodes of `heights` picked at random stand at the lowest point on their lines of every
// move's own solid (on the move's path), clamped to the stock; how many of them were cut.
int NodesCheckedAndCut(const std::vector<PathMove>& moves, const CutRequest& request,
                       const CutPlan& plan, const std::vector<double>& heights,
                       const swept::CutterSolid& c, std::uint64_t seed)
{
    std::vector<machined::MachinedMove> solids;
    for (const PathMove& m : moves) solids.emplace_back(c, ToSwept(m.from), ToSwept(m.to), m.path);
    std::mt19937_64 pick(seed);
    std::uniform_int_distribution<std::uint64_t> node(0, heights.size() - 1);
    int cut = 0;
    for (int k = 0; k < 3000; ++k) {
        const std::uint64_t n = node(pick);
        const double x = plan.grid.X(n % plan.grid.nx), y = plan.grid.Y(n / plan.grid.nx);
        double want = request.stock->z1;
        for (const auto& s : solids)
            if (const auto low = s.Lowest(x, y)) want = std::min(want, low->z);
        want = std::max(want, request.stock->z0);
        EXPECT_EQ(heights[n], want) << x << ", " << y;
        if (want < request.stock->z1) ++cut;
    }
    return cut;
}

TEST(PathCut, TheStockIsTheCuttingTipsGrownByTheRadiusAndEveryTipsHeights)
{
    // R 3, r 1: grown by 4; the rapid's tips set the top only.
    const auto moves = Path({{Pose(0, 0, 30), false},
                             {Pose(2, 1, 5), true},
                             {Pose(2, 1, -1), false},
                             {Pose(12, -3, 0, 0.2, 0, 1), false},
                             {Pose(40, 40, 50), true}});
    CutRequest request;
    request.cutter = {{3, 1}};
    const CutPlan plan = Plan(moves, request);
    EXPECT_TRUE(plan.stockFromPath);
    EXPECT_EQ(plan.stock.x0, 2 - 4.0);
    EXPECT_EQ(plan.stock.x1, 12 + 4.0);
    EXPECT_EQ(plan.stock.y0, -3 - 4.0);
    EXPECT_EQ(plan.stock.y1, 1 + 4.0);
    EXPECT_EQ(plan.stock.z0, -1);
    EXPECT_EQ(plan.stock.z1, 50);
    EXPECT_EQ(plan.moves, 4u);
    EXPECT_EQ(plan.cutting, 2u);
    EXPECT_EQ(plan.rapids, 2u);
    // The longer side, 18, in 1000 cells: 1001 nodes across it.
    EXPECT_EQ(plan.grid.spacing, 18.0 / 1000);
    EXPECT_EQ(plan.grid.nx, 1001u);
    EXPECT_EQ(plan.grid.ny, 667u);  // 12 / 0.018 = 666.67
    request.rapids = true;
    const CutPlan all = Plan(moves, request);
    EXPECT_EQ(all.stock.x1, 40 + 4.0);
    EXPECT_EQ(all.cutting, 4u);
}

TEST(PathCut, RefusesAStockAGridOrATileThatCannotBe)
{
    const auto rapidsOnly = Path({{Pose(0, 0, 30), false}, {Pose(2, 1, 5), true}});
    EXPECT_THROW(Plan(rapidsOnly, {}), calculator::InputError);
    const auto moves = Path({{Pose(0, 0, 0), false}, {Pose(10, 0, 0), false}});
    CutRequest r;
    r.tile = machined::NodeBlock{0, 2000, 0, 10};
    EXPECT_THROW(Plan(moves, r), calculator::InputError);
    r.tile = machined::NodeBlock{5, 5, 0, 10};
    EXPECT_THROW(Plan(moves, r), calculator::InputError);
    r.tile.reset();
    r.grid = 1e-7;  // 10^16 nodes
    try {
        Plan(moves, r);
        ADD_FAILURE() << "held";
    } catch (const calculator::InputError& e) {
        EXPECT_NE(std::string(e.what()).find("nodes"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be held"), std::string::npos) << e.what();
    }
    for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        CutRequest g;
        g.grid = bad;
        EXPECT_THROW(calculator::CheckCutRequest(g), calculator::InputError) << bad;
    }
    CutRequest empty;
    empty.stock = calculator::Stock{0, 0, 0, 10, 0, 1};
    EXPECT_THROW(calculator::CheckCutRequest(empty), calculator::InputError);
    empty.stock = calculator::Stock{0, 0, 1, 10, 10, 0};
    EXPECT_THROW(calculator::CheckCutRequest(empty), calculator::InputError);
    empty.stock = calculator::Stock{0, 0, 0, 10, 10, 0};
    EXPECT_NO_THROW(calculator::CheckCutRequest(empty));
}

// A five-axis path with long moves (cut into bands of rows), plunges and turns: every node as
// the moves' own lowest points give it, whatever the jobs, and a tile the same as the whole.
TEST(PathCut, EachNodeIsTheLowestOfEveryMoveTheSameForAnyJobsAndTile)
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::pair<PathPose, bool>> poses{{Pose(0, 0, 2), false}};
    for (int k = 0; k < 14; ++k)
        poses.push_back(
            {Pose(12 * u(rng), 12 * u(rng), u(rng), 0.3 * u(rng), 0.3 * u(rng), 1), false});
    const auto moves = Path(poses);
    CutRequest request;
    request.cutter = {{2, 1.5}};
    request.grid = 0.05;
    request.stock = calculator::Stock{-14, -14, -1.5, 14, 14, 1.2};
    const CutPlan plan = Plan(moves, request);
    const std::vector<double> one = Heights(moves, request, plan, 1);
    EXPECT_EQ(Heights(moves, request, plan, 7), one);

    const swept::CutterSolid c{2, 1.5, calculator::DefaultFluteLength(2, 1.5)};
    EXPECT_GT(NodesCheckedAndCut(moves, request, plan, one, c, 9), 300);

    CutRequest tiled = request;
    tiled.tile = machined::NodeBlock{100, 350, 40, 61};
    const CutPlan part = Plan(moves, tiled);
    const std::vector<double> tile = Heights(moves, tiled, part, 3);
    ASSERT_EQ(tile.size(), 250u * 21);
    for (std::uint64_t j = 40; j < 61; ++j)
        for (std::uint64_t i = 100; i < 350; ++i)
            ASSERT_EQ(tile[(j - 40) * 250 + (i - 100)], one[j * plan.grid.nx + i])
                << i << ", " << j;
}

TEST(PathCut, ARapidIsNamedWhereItRunsIntoMaterialOnly)
{
    const PathPose above = Pose(0, 0, 20), start = Pose(0, 0, 0), end = Pose(10, 0, 0);
    CutRequest request;
    request.cutter = {{2, 1}};
    request.stock = calculator::Stock{-5, -5, -2, 15, 5, 1};
    request.grid = 0.1;
    struct Row {
        std::string name;
        std::vector<std::pair<PathPose, bool>> poses;
        bool contact;
        double depth;
        bool marks = false;  // cutting, the rapid leaves a mark of its own
    };
    const Row rows[] = {
        {"a plunge into the stock", {{above, false}, {start, true}, {end, false}}, true, 1},
        {"a cut, then back along it", {{start, false}, {end, false}, {start, true}}, false, 0},
        {"a cut, then straight up",
         {{start, false}, {end, false}, {Pose(10, 0, 20), true}},
         false,
         0},
        {"a cut, then down through its floor",
         {{start, false}, {end, false}, {Pose(10, 0, -0.5), true}},
         true,
         0.5,
         true},
        {"a rapid across the stock's top",
         {{Pose(-5, 0, 1), false}, {Pose(14, 0, 1), true}},
         false,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto moves = Path(row.poses);
        const CutPlan plan = Plan(moves, request);
        std::vector<calculator::RapidContact> rapids;
        const auto heights = Heights(moves, request, plan, 4, &rapids);
        ASSERT_EQ(rapids.size(), row.contact ? 1u : 0u);
        if (row.contact) {
            const auto rapid =
                std::find_if(moves.begin(), moves.end(), [](const PathMove& m) { return m.rapid; });
            EXPECT_EQ(rapids[0].move, rapid->index);
            EXPECT_EQ(rapids[0].line, rapid->line);
            EXPECT_NEAR(rapids[0].depth, row.depth, 1e-12);
        }
        // Cutting, the rapids are named no more and leave their mark.
        CutRequest cutting = request;
        cutting.rapids = true;
        const CutPlan all = Plan(moves, cutting);
        std::vector<calculator::RapidContact> none;
        const auto cut = Heights(moves, cutting, all, 4, &none);
        EXPECT_TRUE(none.empty());
        EXPECT_EQ(cut != heights, row.marks);
    }
}

swept::TipPath ArcPath(double cx, double cy, double z, double radius, double fromDegrees,
                       double turnDegrees, bool clockwise = false)
{
    const double deg = 4 * std::atan(1.0) / 180;
    swept::TipPath p;
    p.kind = swept::TipPath::Kind::Arc;
    p.centre = {cx, cy, z};
    p.normal = {0, 0, clockwise ? -1.0 : 1.0};
    p.start = {std::cos(fromDegrees * deg), std::sin(fromDegrees * deg), 0};
    p.turn = turnDegrees * deg;
    p.rho0 = p.rho1 = radius;
    return p;
}

// A move on the path, its poses' tips the path's ends.
PathMove OnPath(std::size_t index, const swept::TipPath& path, bool rapid = false)
{
    const swept::Pose up{{}, {0, 0, 1}};
    PathMove m;
    m.index = index;
    m.line = index + 2;
    for (auto [pose, tau] : {std::pair{&m.from, 0.0}, std::pair{&m.to, 1.0}}) {
        const swept::Vec3 t = swept::PoseAt(up, up, path, tau).tip;
        *pose = Pose(t.x, t.y, t.z);
    }
    m.path = path;
    m.rapid = rapid;
    return m;
}

// An arc and a curve: the stock holds the tip's whole range, not only the ends, and each node is
// the lowest of the moves' own solids on their paths, the same for any number of jobs.
TEST(PathCut, ArcsAndCurvesAreCutOnTheirPathsAndTheStockHoldsTheirBulge)
{
    std::vector<PathMove> moves{OnPath(0, ArcPath(0, 0, 0, 10, 0, 180))};
    // A half circle standing in the plane y = 12, dipping 3 below its ends.
    swept::TipPath dip = ArcPath(0, 0, 0, 3, 180, 180);
    dip.centre = {0, 12, 0};
    dip.normal = {0, -1, 0};
    dip.start = {-1, 0, 0};
    moves.push_back(OnPath(1, dip));
    auto curve = std::make_shared<const swept::NurbsCurve>(
        2, std::vector<double>{0, 0, 0, 1, 1, 1},
        std::vector<swept::Vec3>{{10, -4, 0}, {0, -12, 1}, {-10, -4, 0}},
        std::vector<double>{1, 2, 1});
    swept::TipPath along;
    along.kind = swept::TipPath::Kind::Curve;
    along.curve = curve;
    moves.push_back(OnPath(2, along));
    CutRequest request;
    request.cutter = {{1, 2}};
    const CutPlan own = Plan(moves, request);
    // The half circle reaches y = 10, the dip z = -3, the curve (weight 2 in the middle) y = -28/3
    // at its middle, where its height is 2/3.
    EXPECT_NEAR(own.stock.x0, -13, 1e-12);
    EXPECT_NEAR(own.stock.x1, 13, 1e-12);
    EXPECT_NEAR(own.stock.y0, -28.0 / 3 - 3, 1e-12);
    EXPECT_NEAR(own.stock.y1, 15, 1e-12);
    EXPECT_NEAR(own.stock.z0, -3, 1e-12);
    EXPECT_NEAR(own.stock.z1, 2.0 / 3, 1e-12);

    request.grid = 0.1;
    request.stock = calculator::Stock{-14, -14, -4, 14, 16, 1};
    const CutPlan plan = Plan(moves, request);
    const std::vector<double> one = Heights(moves, request, plan, 1);
    EXPECT_EQ(Heights(moves, request, plan, 5), one);
    const swept::CutterSolid c{1, 2, calculator::DefaultFluteLength(1, 2)};
    EXPECT_GT(NodesCheckedAndCut(moves, request, plan, one, c, 4), 100);
}

// A rapid on an arc meets what lies along its arc, not along its chord: after a cut along the
// chord it runs into the stock around the arc's bulge; back along the arc a cut has left, it
// meets nothing.
TEST(PathCut, ARapidOnAnArcIsNamedWhereItsArcRunsIntoMaterial)
{
    CutRequest request;
    request.cutter = {{2, 1}};
    request.stock = calculator::Stock{-10, -10, -2, 10, 10, 1};
    request.grid = 0.1;
    const std::vector<PathMove> along =
        Path({{Pose(5, 0, -0.5), false}, {Pose(-5, 0, -0.5), false}});
    struct Row {
        std::string name;
        std::vector<PathMove> moves;
        bool contact;
    };
    std::vector<PathMove> chord = along;
    chord.push_back(OnPath(1, ArcPath(0, 0, -0.5, 5, 180, 180, true), true));
    std::vector<PathMove> back{OnPath(0, ArcPath(0, 0, -0.5, 5, 0, 180)),
                               OnPath(1, ArcPath(0, 0, -0.5, 5, 180, 180, true), true)};
    const Row rows[] = {{"after its chord", chord, true}, {"back along its own arc", back, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const CutPlan plan = Plan(row.moves, request);
        std::vector<calculator::RapidContact> rapids;
        Heights(row.moves, request, plan, 3, &rapids);
        ASSERT_EQ(rapids.size(), row.contact ? 1u : 0u);
        if (!row.contact) continue;
        EXPECT_EQ(rapids[0].move, 1u);
        EXPECT_EQ(rapids[0].line, 3u);
        // The stock's top, 1, down to the tip's -0.5, where the arc runs beyond the groove, more
        // than R + r from the chord.
        EXPECT_NEAR(rapids[0].depth, 1.5, 1e-12);
        const double x = std::clamp(rapids[0].x, -5.0, 5.0);
        EXPECT_GT(std::hypot(rapids[0].x - x, rapids[0].y), 3);
    }
}

TEST(PathCut, TheReportsFiguresAgainstTheDesign)
{
    CutPlan plan;
    plan.stock = {0, 0, -1, 3, 1, 1};
    plan.grid = {0, 0, 1, 4, 2};
    plan.block = {0, 4, 0, 2};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> heights{1, 0.5, 0.2, 0.2, 1, 0, -0.3, 0.1};
    const std::vector<double> design{nan, 0.5, 0.25, 0.19, 0.2, 0.3, -0.1, nan};
    const auto r = calculator::ReportOfCut(plan, heights, &design, 0.02);
    EXPECT_EQ(r.nodes, 8u);
    EXPECT_EQ(r.cutNodes, 6u);
    EXPECT_EQ(r.designNodes, 6u);
    EXPECT_EQ(r.withinTolerance, 2u);  // 0 and 0.01
    ASSERT_TRUE(r.maxGouge);
    EXPECT_NEAR(r.maxGouge->value, 0.3, 1e-15);
    EXPECT_EQ(r.maxGouge->x, 1);
    EXPECT_EQ(r.maxGouge->y, 1);
    ASSERT_TRUE(r.maxExcess);
    EXPECT_NEAR(r.maxExcess->value, 0.8, 1e-15);
    EXPECT_EQ(r.maxExcess->x, 0);
    const auto alone = calculator::ReportOfCut(plan, heights, nullptr, 0.02);
    EXPECT_EQ(alone.designNodes, 0u);
    EXPECT_FALSE(alone.maxGouge);
    EXPECT_FALSE(alone.maxExcess);
}

}  // namespace
