// The public library as a program on it sees it, held to the headless driver and to the
// command line's sentences.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <torus_silhouette/torus_silhouette.hpp>
#include <vector>

#include <unistd.h>

#include "calculator/scenario.h"
#include "commands/cut/cut_cli.h"
#include "commands/profile/profile_cli.h"
#include "commands/scallop/scallop_cli.h"
#include "commands/sweep/sweep_cli.h"
#include "common/failure_cases.h"
#include "math/swept/swept_surface.h"

namespace {

namespace ts = torus_silhouette;
using nlohmann::json;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One call the library must refuse. The message is looked for inside what() rather than compared
// whole, so it may be only a part of the sentence.
struct Refusal {
    const char* name;
    std::function<void()> call;
    ts::Error::Kind kind;
    const char* message;
};

// The command line's sentences, naming each input as the library's calls name it (the member or
// parameter that takes it), or as the caller asks.
TEST(Library, RefusesWithTheCommandLinesSentencesInItsOwnNames)
{
    using Kind = ts::Error::Kind;
    // Each row must throw. Where a row passes a braced set of names, such as {.from = "from_deg"},
    // the message must use those names instead of the library's own. The limits are tried just
    // outside or well outside: a corner radius of 12 against 20 / 2 = 10, or 1025 jobs against
    // 1024.
    const std::vector<Refusal> refusals = {
        {"radius not a number",
         [] {
             ts::SilhouetteAt({kNaN, 4}, {}, 0.0);
         },
         Kind::BadValue, "majorRadius takes a number, not 'nan'"},
        {"feed not finite",
         [] {
             ts::SilhouetteHeight({}, {1, INFINITY, 0}, 0.0);
         },
         Kind::BadValue, "feed takes a number, not 'inf'"},
        {"zero feed",
         [] {
             ts::EveryAngle({}, {0, 0, 0}, 1);
         },
         Kind::BadValue, "the displacement V must not be 0,0,0"},
        {"zero feed for a point",
         [] {
             ts::SilhouetteAt({}, {0, 0, 0}, 0.0);
         },
         Kind::BadValue, "the displacement V must not be 0,0,0"},
        {"zero feed for a curve",
         [] {
             // -0.0 compares equal to 0, so this feed counts as the zero vector too.
             ts::ComputeCurve({}, {0, -0.0, 0});
         },
         Kind::BadValue, "the displacement V must not be 0,0,0"},
        {"height not a number", [] { ts::EveryAngle({}, {}, kNaN); }, Kind::BadValue,
         "height takes a number, not 'nan'"},
        {"diameter not a number", [] { ts::Cutter::FromDiameter(kNaN, 1); }, Kind::BadValue,
         "diameter takes a number, not 'nan'"},
        {"corner beyond half the diameter", [] { ts::Cutter::FromDiameter(20, 12); },
         Kind::BadValue,
         "cornerRadius 12 is more than half the diameter 20: no tool has a corner wider than its "
         "radius"},
        {"corner radius below zero", [] { ts::Cutter::FromDiameter(20, -1); }, Kind::BadValue,
         "cornerRadius must be at least 0, not -1"},
        {"flat end mill where the torus is asked for",
         [] { ts::Cutter::FromOptions({}, {}, 20, 0, {}, ts::Cutter::FlatEndMill::Refused); },
         Kind::BadValue,
         "cornerRadius 0 is a flat end mill, which has no torus and so no silhouette curve or "
         "angles; profile gives its profile"},
        {"zero step",
         [] {
             ts::SectionCount({0, 360, 0});
         },
         Kind::BadValue, "stepDegrees must be above 0"},
        {"range named by the caller",
         [] {
             ts::SectionCount({10, 0, 1}, {.from = "from_deg", .to = "to_deg"});
         },
         Kind::BadValue, "to_deg must not be below from_deg"},
        {"both cutter forms", [] { ts::Cutter::FromOptions(3, std::nullopt, 10, 1); },
         Kind::BadValue, "give diameter and cornerRadius, or the two radii, not both"},
        {"corner radius alone, named by the caller",
         [] { ts::Cutter::FromOptions({}, {}, {}, 1, {.diameter = "D", .cornerRadius = "r"}); },
         Kind::BadValue, "D and r go together"},
        {"number named by the caller", [] { ts::CheckedNumber("depth", -INFINITY); },
         Kind::BadValue, "depth takes a number, not '-inf'"},
        {"separator named by the caller",
         [] { ts::CheckSeparator("ab", {.decimalSeparator = "sep"}); }, Kind::BadValue,
         "sep takes one character"},
        {"too many sections",
         [] {
             // A range of 1e9 degrees in steps of 1 asks for about a thousand million sections,
             // twenty times the limit, so the refusal has to come before the sections are
             // computed.
             ts::ComputeCurve({}, {}, {0, 1e9, 1});
         },
         Kind::BadValue, "more than 50 million sections; take a larger stepDegrees"},
        {"radius by FromRadii", [] { ts::Cutter::FromRadii(1, -INFINITY); }, Kind::BadValue,
         "minorRadius takes a number, not '-inf'"},
        {"range end before its start",
         [] {
             ts::SectionCount({10, 0, 1});
         },
         Kind::BadValue, "toDegrees must not be below fromDegrees"},
        {"jobs named by the caller", [] { ts::CheckedJobs("threads", 1025); }, Kind::BadValue,
         "threads takes a number of threads from 1 to 1024, not '1025'"},
        {"sweep's sections",
         [] {
             ts::CheckPathSweep({std::nullopt, std::nullopt, 2});
         },
         Kind::BadValue, "sections takes a whole number from 3 to 1048576, not 2"},
        {"sweep's flute length",
         [] {
             // The flute length of 1 is below the minor radius of 2, so the straight part of the
             // cutter would end inside its corner.
             ts::CheckPathSweep({ts::Cutter{3, 2}, 1.0});
         },
         Kind::BadValue, "fluteLength is shorter than the corner radius"},
        {"path sweep's jobs",
         [] {
             // The path has no rows at all, so the number of jobs is refused even when there is
             // nothing to sweep.
             ts::PathSource source(std::vector<double>{});
             ts::SweepPath(source, {}, 0, [](const ts::PathChunk&) {});
         },
         Kind::BadValue, "jobs takes a number of threads from 1 to 1024, not '0'"},
        {"separator of a scenario", [] { ts::RunScenario({}, ""); }, Kind::BadValue,
         "decimalSeparator takes one character"},
        {"lead beyond 90",
         [] {
             ts::ScallopForStepover({3, 2}, {95, 0}, {}, 1);
         },
         Kind::BadValue, "leadDegrees must lie within (-90, 90) degrees, not 95"},
        {"profile's tilt not a number",
         [] {
             ts::PassProfile({3, 2}, {0, kNaN});
         },
         Kind::BadValue, "tiltDegrees takes a number, not 'nan'"},
        {"profile's lead named by the caller",
         [] {
             // 90 itself is refused, as the range is open at both ends.
             ts::PassProfile({3, 2}, {90, 0}, 1001, {}, {.lead = "L"});
         },
         Kind::BadValue, "L must lie within (-90, 90) degrees, not 90"},
        {"surface radius 0",
         [] {
             // A radius of 0 is not the same as no radius: the solver test further down passes
             // std::nullopt and is accepted.
             ts::ScallopForStepover({3, 2}, {}, {ts::PassPattern::OneWay, 0.0}, 1);
         },
         Kind::BadValue, "surfaceRadius must not be 0"},
        {"stepover below 0",
         [] {
             ts::ScallopForStepover({3, 2}, {}, {}, -1);
         },
         Kind::BadValue, "stepover must be above 0, not -1"},
        {"scallop height below 0",
         [] {
             ts::StepoverForHeight({3, 2}, {}, {}, -1);
         },
         Kind::BadValue, "height must not be below 0, not -1"},
        {"no coefficients", [] { ts::RealRoots({}); }, Kind::BadValue, "no coefficients"},
        {"all coefficients zero",
         [] {
             ts::RealRoots({0, 0});
         },
         Kind::BadValue, "all coefficients are zero"},
        {"scenario not an array", [] { ts::ReadScenario("{}"); }, Kind::WrongType,
         "a scenario is a JSON array"},
        {"unknown button", [] { ts::RunScenario({ts::Step::Press("Nope")}); }, Kind::BadValue,
         "unknown button 'Nope'"},
        {"unknown field in a batch",
         [] {
             // The first scenario is empty and valid. The message counts scenarios from 0, so the
             // bad one is scenarios[1].
             ts::RunScenarios({{}, {ts::Step::Set("Nope", "1")}});
         },
         Kind::BadValue, "scenarios[1]: unknown field 'Nope'"},
        {"no jobs", [] { ts::RunScenarios({{}}, ".", 0); }, Kind::BadValue,
         "jobs takes a number of threads from 1 to 1024, not '0'"},
        {"separator a digit", [] { ts::Calculator("1"); }, Kind::BadValue,
         "decimalSeparator takes one character that is not a digit, a sign, E or a blank, not '1'"},
        {"calculator's unknown field", [] { ts::Calculator().text("Nope"); }, Kind::BadValue,
         "unknown field 'Nope'"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.name);
        // Caught by the standard type, as a program that knows nothing of the library would.
        try {
            // ADD_FAILURE does not throw, so a call that is accepted is reported and the loop goes
            // on to the next row.
            r.call();
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            // The reference still refers to the object as thrown, so the cast finds out whether it
            // is the library's own error or a plain std::invalid_argument.
            const auto* error = dynamic_cast<const ts::Error*>(&e);
            ASSERT_NE(error, nullptr) << e.what();
            EXPECT_EQ(error->kind(), r.kind);
            EXPECT_NE(std::string(e.what()).find(r.message), std::string::npos) << e.what();
        }
    }
}

TEST(Library, CutterByDiameterAndCornerRadius)
{
    // The major radius is half the diameter less the corner radius: 20 / 2 - 2.5 = 7.5.
    const ts::Cutter c = ts::Cutter::FromDiameter(20, 2.5);
    EXPECT_EQ(c.majorRadius, 7.5);
    EXPECT_EQ(c.minorRadius, 2.5);
    EXPECT_EQ(ts::Cutter::FromRadii(3, 1).majorRadius, 3);
    // A flat end mill is a tool: taken unless the call is the torus's.
    const ts::Cutter flat = ts::Cutter::FromDiameter(10, 0);
    EXPECT_EQ(flat.majorRadius, 5);
    EXPECT_EQ(flat.minorRadius, 0);
    const ts::Cutter taken =
        ts::Cutter::FromOptions({}, {}, 10, 0, {}, ts::Cutter::FlatEndMill::Taken);
    EXPECT_EQ(taken.majorRadius, 5);
    // With FlatEndMill::Refused, a corner radius of 0 given with a diameter throws, as the table
    // of refusals shows, but a minor radius of 0 given as a radius is still accepted.
    EXPECT_EQ(
        ts::Cutter::FromOptions({}, 0.0, {}, {}, {}, ts::Cutter::FlatEndMill::Refused).minorRadius,
        0);
}

TEST(Library, VersionIsTheHeaders) { EXPECT_STREQ(ts::LibraryVersion(), TORUS_SILHOUETTE_VERSION); }

// A feed along Y: the normal vanishes at 0 degrees, whose section is left out.
TEST(Library, CurveVisitorSeesTheCurvesSectionsAndStopsWhenAsked)
{
    const ts::Feed alongY{0, 1, 0};
    const ts::Curve curve = ts::ComputeCurve({}, alongY);
    // One entry per reason, not per section; its count says how many sections the reason removed.
    ASSERT_EQ(curve.counts.leftOut.size(), 1u);
    EXPECT_GE(curve.counts.leftOut[0].count, 1u);
    // The default range takes both ends, 0 and 360, in steps of one degree, which makes 361
    // sections. Those kept and those left out must add up to that.
    EXPECT_EQ(curve.sections.size() + curve.counts.leftOut[0].count, 361u);
    // The left-out angles are named, and the note is the command line's.
    EXPECT_EQ(curve.counts.leftOut[0].firstDegrees, std::vector<double>{0.0});
    EXPECT_EQ(curve.counts.leftOut[0].note,
              "left out 1 section at 0 degrees: V parallel to the centre line's tangent (|n| = 0)");
    // An angle without a silhouette gives an empty optional here, not an exception.
    EXPECT_FALSE(ts::SilhouetteAt({}, alongY, 0.0));
    EXPECT_NE(curve.sections.front().thetaDegrees, 0.0);

    std::vector<double> angles;
    for (const ts::CurveSection& s : curve.sections) angles.push_back(s.thetaDegrees);
    // The calls that take a list of angles return one result for each angle, at the same index.
    // Only angles the curve kept are passed, so every point must exist.
    const auto points = ts::SilhouetteAt({}, alongY, angles);
    const auto heights = ts::SilhouetteHeight({}, alongY, angles);
    for (std::size_t i = 0; i < angles.size(); ++i) {
        const ts::CurveSection& s = curve.sections[i];
        ASSERT_TRUE(points[i]);
        // Compared exactly, with no tolerance: the curve and the calls by angle must come to the
        // same doubles.
        EXPECT_EQ(points[i]->point.y, s.point.y) << s.thetaDegrees;
        EXPECT_EQ(points[i]->opposite.z, s.opposite.z) << s.thetaDegrees;
        EXPECT_EQ(heights[i], s.height) << s.thetaDegrees;
    }

    std::size_t seen = 0;
    // The visitor returns false on its tenth call, when seen reaches 10 and 10 < 10 fails. The
    // range would give 721 sections, so the count of 10 shows that the loop stopped at once.
    ts::ForEachSection({}, {}, {0, 360, 0.5}, [&](const ts::CurveSection&) { return ++seen < 10; });
    EXPECT_EQ(seen, 10u);
}

// What a move's sweep sends, as the library's visitors receive it; each triangle must name
// vertices already sent.
struct Received {
    std::vector<ts::SweepVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    // Number of triangles that named a vertex not yet sent. It has to stay 0, so that a receiver
    // can use each triangle as it comes.
    std::size_t forward = 0;

    void sweep(const ts::Cutter& cutter, const ts::Pose& from, const ts::Pose& to,
               const ts::SweepOptions& options)
    {
        ts::SweepMove(
            cutter, from, to, options, [&](const ts::SweepVertex& v) { vertices.push_back(v); },
            [&](const std::array<std::uint32_t, 3>& t) {
                // Checked at the moment the triangle arrives: with three vertices received, the
                // indexes 0 to 2 are good and 3 counts as forward. A check after the sweep could
                // not see the order.
                if (std::max({t[0], t[1], t[2]}) >= vertices.size()) ++forward;
                triangles.push_back(t);
            });
    }
};

// The same from the swept surface itself.
struct Direct : swept::SweepVisitor {
    std::vector<swept::SweepVertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;
    void Vertex(const swept::SweepVertex& v) override { vertices.push_back(v); }
    void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        triangles.push_back({a, b, c});
    }
};

bool Same(const ts::Vec3& a, const swept::Vec3& b)
{
    // Exact equality on purpose. The public call should pass the same computed numbers on, so a
    // tolerance would hide a second computation.
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

void ExpectSameSurface(const Received& library, const Direct& direct)
{
    // An ASSERT in a helper returns from the helper only. Here it keeps the loop from indexing
    // past the shorter vector, while the calling test goes on.
    ASSERT_EQ(library.vertices.size(), direct.vertices.size());
    for (std::size_t i = 0; i < direct.vertices.size(); ++i) {
        const ts::SweepVertex& a = library.vertices[i];
        const swept::SweepVertex& b = direct.vertices[i];
        // The two Part enumerations are different types and are compared by number, so their
        // enumerators have to stay in the same order.
        ASSERT_TRUE(Same(a.point, b.point) && Same(a.normal, b.normal) && a.tau == b.tau &&
                    static_cast<int>(a.part) == static_cast<int>(b.part))
            << "vertex " << i;
    }
    EXPECT_EQ(library.triangles, direct.triangles);
    EXPECT_EQ(library.forward, 0u);
}

// The one Cutter sweeps as the solid of its radii and flute length, by default twice the
// diameter, as the sweep command takes it.
TEST(Library, SweepOfTheCutterIsTheSweptSurfaceOfItsSolid)
{
    const ts::Pose from{{0, 0, 0}, {0, 0, 1}}, to{{10, 0, -1}, {0.2, 0, 1}};
    const swept::Pose sweptFrom{{0, 0, 0}, {0, 0, 1}}, sweptTo{{10, 0, -1}, {0.2, 0, 1}};
    // The same cutter twice: as the public Cutter with an optional flute length, and as the solid
    // with the three lengths it should become.
    struct Row {
        const char* name;
        ts::Cutter cutter;
        std::optional<double> fluteLength;
        swept::CutterSolid solid;
    };
    // Without a flute length the third number is twice the diameter: for radii 3 and 2 the
    // diameter is 2 * (3 + 2) = 10, so the flute is 20. The ball end's flute equals its minor
    // radius, which leaves no shank above the corner.
    const Row rows[] = {
        {"the default cutter, its flute twice its diameter", {}, std::nullopt, {4, 4, 32}},
        {"a bull-nose cutter, its flute twice its diameter", {3, 2}, std::nullopt, {3, 2, 20}},
        {"a flute length given", {3, 2}, 12.0, {3, 2, 12}},
        {"a ball end without a shank", {0, 1.5}, 1.5, {0, 1.5, 1.5}},
        {"a flat end mill, its flute twice its diameter", {5, 0}, std::nullopt, {5, 0, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!row.fluteLength) {
            EXPECT_EQ(ts::DefaultFluteLength(row.cutter),
                      2 * (2 * (row.cutter.majorRadius + row.cutter.minorRadius)));
        }
        Received library;
        library.sweep(row.cutter, from, to, {36, 0, row.fluteLength});
        Direct direct;
        swept::SweepMove(row.solid, sweptFrom, sweptTo, {36, 0}, direct);
        // Two empty surfaces would compare equal, so the reference must contain something.
        EXPECT_GT(direct.triangles.size(), 0u);
        ExpectSameSurface(library, direct);
        // The last vertex sent belongs to the end of the move.
        EXPECT_EQ(library.vertices.back().tau, 1.0);
        EXPECT_EQ(ts::DefaultSteps(row.cutter, from, to),
                  swept::DefaultSteps(row.solid, sweptFrom, sweptTo));
    }

    Received still;
    // A move that goes nowhere is accepted and sends nothing; it does not throw.
    still.sweep({}, from, from, {36});
    EXPECT_EQ(still.vertices.size() + still.triangles.size(), 0u);

    // Refused before anything is sent.
    const std::pair<ts::Cutter, ts::SweepOptions> refused[] = {
        {{3, -1}, {36}}, {{0, 0}, {36}}, {{3, 2}, {36, 0, 1.0}}};
    // In turn: a negative minor radius, a cutter with no size, and a flute length of 1 below the
    // minor radius of 2.
    for (const auto& [cutter, options] : refused) {
        Received none;
        EXPECT_THROW(none.sweep(cutter, from, to, options), ts::Error);
        EXPECT_EQ(none.vertices.size(), 0u);
    }
    EXPECT_THROW(ts::DefaultSteps(ts::Cutter{3, -1}, from, to), ts::Error);

    // A visitor's own exception reaches the caller as it was thrown.
    try {
        // The visitor throws std::invalid_argument, the very type through which the library's
        // errors can be caught. The handler for ts::Error must therefore come first, or an
        // exception turned into the library's would look like the caller's.
        ts::SweepMove(
            {}, from, to, {36},
            [](const ts::SweepVertex&) { throw std::invalid_argument("the caller's"); },
            [](const std::array<std::uint32_t, 3>&) {});
        ADD_FAILURE() << "the visitor's exception was lost";
    } catch (const ts::Error&) {
        ADD_FAILURE() << "the visitor's exception came back as the library's";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the caller's");
    }
}

// The names 1.1 deprecates still compile, and mean what they meant in 1.0.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
struct OldVisitor : ts::SweepVisitor {
    Received received;
    void vertex(const ts::SweepVertex& v) override { received.vertices.push_back(v); }
    void triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) override
    {
        // The same check as in Received::sweep, made here because the old interface delivers three
        // separate indexes.
        if (std::max({a, b, c}) >= received.vertices.size()) ++received.forward;
        received.triangles.push_back({a, b, c});
    }
};

TEST(Library, DeprecatedCutterSolidAndSweepVisitorSweepAsBefore)
{
    const ts::Pose from{{0, 0, 0}, {0, 0, 1}}, to{{10, 0, -1}, {0.2, 0, 1}};
    const swept::Pose sweptFrom{{0, 0, 0}, {0, 0, 1}}, sweptTo{{10, 0, -1}, {0.2, 0, 1}};
    // The old default solid has radii 3 and 2 and a flute of 20, while the default Cutter has
    // radii 4 and 4. An empty pair of braces therefore sweeps a different tool depending on which
    // overload it selects.
    const ts::CutterSolid solid;
    EXPECT_EQ(solid.majorRadius, 3);
    EXPECT_EQ(solid.minorRadius, 2);
    EXPECT_EQ(solid.fluteLength, 20);

    // A braced cutter of three numbers, and an empty one, are the CutterSolid they were; the
    // solid's flute length is its own, whatever the options say.
    OldVisitor braced, empty, own;
    ts::SweepMove({3, 2, 12}, from, to, {36, 0}, braced);
    ts::SweepMove({}, from, to, {36, 0}, empty);
    // The 5.0 in the options would shorten a Cutter's flute; here the surface must still be that
    // of the solid's own 20, which is why it is compared with twenty below.
    ts::SweepMove(solid, from, to, {36, 0, 5.0}, own);
    Direct twelve, twenty;
    swept::SweepMove({3, 2, 12}, sweptFrom, sweptTo, {36, 0}, twelve);
    swept::SweepMove({3, 2, 20}, sweptFrom, sweptTo, {36, 0}, twenty);
    ExpectSameSurface(braced.received, twelve);
    ExpectSameSurface(empty.received, twenty);
    ExpectSameSurface(own.received, twenty);

    // Both sides describe one tool: the default flute of Cutter{3, 2} is 2 * 2 * (3 + 2) = 20, the
    // solid's own length.
    EXPECT_EQ(ts::DefaultSteps(solid, from, to), ts::DefaultSteps(ts::Cutter{3, 2}, from, to));
    EXPECT_THROW(ts::DefaultSteps(ts::CutterSolid{3, 2, 1}, from, to), ts::Error);
    OldVisitor none;
    EXPECT_THROW(ts::SweepMove(ts::CutterSolid{3, -1, 20}, from, to, {36, 0}, none), ts::Error);
    EXPECT_EQ(none.received.vertices.size(), 0u);
}
#pragma GCC diagnostic pop

// A path of three moves: its surface is the same on any number of jobs, a move at a time.
TEST(Library, PathSweepIsTheSameOnAnyNumberOfJobs)
{
    // Six numbers to a pose, the tip and then the axis. The 24 numbers are four poses, and so
    // three moves between neighbours.
    const std::vector<double> rows = {0,  0, 0,  0, 0,   1, 10, 0, 0,  0,   0, 1,
                                      10, 5, -1, 0, 0.3, 1, 0,  5, -1, 0.2, 0, 1};
    ts::PathSource counted(rows);
    EXPECT_EQ(counted.countMoves(), 3u);

    // Sweeps the whole path from a new source and returns the x of every vertex in the order
    // received, so that two runs can be compared for order as well as for values.
    auto sweep = [&](int jobs) {
        ts::PathSource source(rows);
        std::vector<double> xs;
        std::size_t triangles = 0, moves = 0;
        ts::SweepPath(source, {ts::Cutter{3, 2}, std::nullopt, 24}, jobs,
                      [&](const ts::PathChunk& chunk) {
                          for (const ts::PathVertex& v : chunk.vertices) xs.push_back(v.point.x);
                          // The indexes in a chunk count from the chunk's own first vertex, not
                          // from the start of the path.
                          for (const auto& t : chunk.triangles)
                              EXPECT_LT(std::max({t[0], t[1], t[2]}), chunk.vertices.size());
                          triangles += chunk.triangles.size();
                          moves += chunk.movesDone;
                      });
        // The movesDone of the chunks are added up, so each is a share of the path and not a
        // running total.
        EXPECT_EQ(moves, 3u);
        EXPECT_GT(triangles, 0u);
        return xs;
    };
    // With three jobs the chunks must still arrive in the order of the moves, or the two lists
    // would differ.
    EXPECT_EQ(sweep(1), sweep(3));
    EXPECT_EQ(counted.ignoredNote(), "");

    // The visitor's own exception reaches the caller as it was thrown, not as the library's.
    ts::PathSource refused(rows);
    try {
        ts::SweepPath(refused, {ts::Cutter{3, 2}, std::nullopt, 24}, 1,
                      [](const ts::PathChunk&) { throw std::invalid_argument("the caller's"); });
        ADD_FAILURE() << "the visitor's exception was lost";
    } catch (const ts::Error&) {
        ADD_FAILURE() << "the visitor's exception came back as the library's";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "the caller's");
    }

    // What the reader passed over, so far, as the command line reports it.
    std::istringstream apt(
        "PARTNO DEMO\nFROM/0,0,0\nFEDRAT/100\nGOTO/1,0,0\nFEDRAT/50\n"
        "GOTO/2,0,0\nFINI\n");
    ts::PathSource read(apt, ts::PathFormat::Apt);
    // Creating the source reads nothing that is reported yet; the note fills up while countMoves
    // goes through the statements.
    EXPECT_EQ(read.ignoredNote(), "");
    // FROM sets the starting pose without being a move, so the two GOTO statements give two moves.
    EXPECT_EQ(read.countMoves(), 2u);
    EXPECT_EQ(read.ignoredNote(), "read and ignored: FEDRAT 2, FINI 1, PARTNO 1");

    std::istringstream bad("x,y,z,i,j,k\n0,0,0,0,0,1\n1,0,nan,0,0,1\n");
    ts::PathSource unreadable(bad, ts::PathFormatOf("path.CSV"));
    try {
        unreadable.countMoves();
        ADD_FAILURE() << "a row with nan was read";
    } catch (const ts::Error& e) {
        EXPECT_NE(std::string(e.what()).find("line 3"), std::string::npos) << e.what();
    }
    EXPECT_THROW(ts::CheckPathSweep({std::nullopt, std::nullopt, 2}), ts::Error);
}

// Reads the file in binary mode, so that the comparison is byte for byte. A file that cannot be
// opened reads as empty text, so two missing files would compare equal; the writing has to be
// checked first.
std::string Bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A path's surface written chunk by chunk through MeshFile is the command line's file, in every
// format; a file not closed leaves nothing.
TEST(Library, MeshFileWritesTheCommandLinesFile)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "library_mesh_file";
    // Files left by an earlier run would upset the count of files at the end.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // These rows and the text of path.csv below are the same four poses and must be changed
    // together.
    const std::vector<double> rows = {0,  0, 0,  0, 0,   1, 10, 0, 0,  0,   0, 1,
                                      10, 5, -1, 0, 0.3, 1, 0,  5, -1, 0.2, 0, 1};
    std::ofstream(dir / "path.csv") << "0,0,0,0,0,1\n10,0,0,0,0,1\n10,5,-1,0,0.3,1\n"
                                       "0,5,-1,0.2,0,1\n";
    for (const char* name : {"ply", "stl", "obj", "csv"}) {
        const std::string program = (dir / ("program." + std::string(name))).string();
        std::ostringstream out, err;
        ASSERT_EQ(sweep::RunSweep({(dir / "path.csv").string(), "--major-radius", "3",
                                   "--minor-radius", "2", "--sections", "60", "-o", program},
                                  out, err),
                  0)
            << err.str();
        const std::string library = (dir / ("library." + std::string(name))).string();
        // An unknown extension gives an empty optional, while MeshFormatNamed throws for an
        // unknown name.
        const std::optional<ts::MeshFormat> format = ts::MeshFormatOf(library);
        ASSERT_TRUE(format) << name;
        EXPECT_EQ(*format, ts::MeshFormatNamed(name));
        ts::MeshFile file(library, *format);
        ts::PathSource source(rows);
        std::size_t chunks = 0;
        // The library sweeps on three jobs and writes from inside the visitor. The bytes can match
        // the command's only if the chunks come in path order and the header's counts, where a
        // format has them, cover the whole surface.
        ts::SweepPath(source, {ts::Cutter{3, 2}, std::nullopt, 60}, 3,
                      [&](const ts::PathChunk& chunk) {
                          file.write(chunk);
                          ++chunks;
                      });
        // Makes sure that the file really was put together from several chunks.
        EXPECT_GT(chunks, 1u);
        // Nothing may stand under the final name until close() succeeds, so a reader never meets
        // half a file.
        EXPECT_FALSE(fs::exists(library));
        file.close();
        EXPECT_EQ(Bytes(library), Bytes(program)) << name;
        // A closed file takes no further chunk, not even an empty one.
        EXPECT_THROW(file.write({}), ts::Error);
    }
    {
        // The inner block ends the object's life without close(), before the files are counted.
        ts::MeshFile unfinished((dir / "unfinished.ply").string(), ts::MeshFormat::Ply);
        ts::PathChunk bad;
        bad.vertices.resize(3);
        // Three vertices have the indexes 0 to 2, so 3 names none of them and the chunk is
        // refused.
        bad.triangles.push_back({0, 1, 3});
        EXPECT_THROW(unfinished.write(bad), ts::Error);
    }
    // Nine files: path.csv, and for each of the four formats one from the command and one from the
    // library. The unfinished file, or a temporary one left behind, would make a tenth.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 9);
    EXPECT_FALSE(ts::MeshFormatOf("surface.mesh"));
    EXPECT_EQ(ts::MeshFormatOf("SURFACE.Stl"), ts::MeshFormat::Stl);
    EXPECT_THROW(ts::MeshFormatNamed("gltf"), ts::Error);
    fs::remove_all(dir);
}

// A file that cannot be written, or a surface its format cannot hold, is an IoError: an Error
// like every other failure, of its own kind, with the command line's sentence.
TEST(Library, MeshFileFailuresAreTheLibrarysError)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(testing::TempDir()) / "library_mesh_file_failures";
    fs::remove_all(dir);
    fs::create_directories(dir);
    ts::PathChunk far;
    // 1e300 is an ordinary double but far above the largest float, about 3.4e38, so the triangle
    // is valid until a format with single precision has to store it.
    far.vertices.push_back({{1e300, 0, 0}, {0, 0, 1}, 0, 0, ts::Part::Corner});
    far.vertices.push_back({{0, 1, 0}, {0, 0, 1}, 0, 0, ts::Part::Corner});
    far.vertices.push_back({{0, 0, 1}, {0, 0, 1}, 0, 0, ts::Part::Corner});
    far.triangles.push_back({0, 1, 2});
    struct Row {
        const char* name;
        std::function<void()> call;
        std::string message;
    };
    // The folder between is never created, so the constructor alone must already fail; the row
    // calls neither write nor close.
    const std::string missing = (dir / "missing" / "s.ply").string();
    const Row rows[] = {
        {"a folder that is not there", [&] { ts::MeshFile file(missing, ts::MeshFormat::Ply); },
         "cannot write " + missing + ": No such file or directory"},
        {"a coordinate STL cannot hold",
         [&] {
             // The failure may come from any of the three calls; the row only asks that it comes
             // by the end of close().
             ts::MeshFile file((dir / "far.stl").string(), ts::MeshFormat::Stl);
             file.write(far);
             file.close();
         },
         "a coordinate beyond single precision, which STL cannot hold"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.call();
            ADD_FAILURE() << "written";
        } catch (const ts::Error& e) {
            // Callers may catch IoError by its type or look at kind() on a general Error, so both
            // must agree.
            EXPECT_NE(dynamic_cast<const ts::IoError*>(&e), nullptr);
            EXPECT_EQ(e.kind(), ts::Error::Kind::Io);
            EXPECT_EQ(e.what(), row.message);
        }
    }
    // Nothing is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0);
    fs::remove_all(dir);
}

// "name value" lines of the scallop command, by name.
std::map<std::string, double> ScallopLines(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    // EXPECT, because ASSERT cannot be used in a function that returns a value. After a failure
    // the map may be empty, and looking up a missing name in it gives 0.
    EXPECT_EQ(scallop::RunScallop(args, out, err), 0) << err.str();
    std::map<std::string, double> values;
    std::istringstream lines(out.str());
    std::string name;
    double value;
    while (lines >> name >> value) values[name] = value;
    return values;
}

// The scallop and the profile as the commands give them, and what they refuse.
TEST(Library, PassesAreTheScallopAndProfileCommands)
{
    const ts::Cutter cutter = ts::Cutter::FromDiameter(10, 2);
    const ts::PassPose pose{10, 5};
    const ts::Passes zigzag{ts::PassPattern::Zigzag, 40.0};
    // The same cutter, pose and passes as the three constants above, spelled as options; a change
    // to one side needs the same change to the other.
    const std::vector<std::string> options = {"--diameter", "10",     "--corner-radius",  "2",
                                              "--lead",     "10",     "--tilt",           "5",
                                              "--pattern",  "zigzag", "--surface-radius", "40"};
    // Works on a copy of the options, so that the stepover and the height are never both given to
    // one command.
    auto with = [&](std::string name, std::string value) {
        std::vector<std::string> args = options;
        args.insert(args.end(), {name, value});
        return ScallopLines(args);
    };
    const ts::ScallopResult byStepover = ts::ScallopForStepover(cutter, pose, zigzag, 4);
    // ASSERT, because the optional is dereferenced below. A result holds a scallop or a gouge, and
    // each has to be looked at before it is used.
    ASSERT_TRUE(byStepover.scallop);
    EXPECT_FALSE(byStepover.gouge);
    auto expected = with("--stepover", "4");
    // Exact equality of doubles: the command must print enough digits for its text to read back as
    // the same number.
    EXPECT_EQ(byStepover.scallop->height, expected["scallop_height"]);
    EXPECT_EQ(byStepover.scallop->cusp.across, expected["cusp_across"]);
    const ts::ScallopResult byHeight = ts::StepoverForHeight(cutter, pose, zigzag, 0.1);
    ASSERT_TRUE(byHeight.scallop);
    expected = with("--height", "0.1");
    EXPECT_EQ(byHeight.scallop->stepover, expected["stepover"]);
    EXPECT_EQ(byHeight.scallop->cusp.up, expected["cusp_up"]);

    std::ostringstream csv, err;
    ASSERT_EQ(
        profile::RunProfile(
            {"--diameter", "10", "--corner-radius", "2", "--lead", "10", "--tilt", "5"}, csv, err),
        0)
        << err.str();
    // Rebuilds the command's CSV by hand. std::to_chars without a precision gives the shortest
    // text that reads back as the same double, which fits in 32 characters, and it does not depend
    // on the locale.
    std::string text = "across,up\n";
    for (const ts::ProfilePoint& p : ts::PassProfile(cutter, pose)) {
        char a[32], u[32];
        text.append(a, std::to_chars(a, a + sizeof a, p.across).ptr) += ',';
        text.append(u, std::to_chars(u, u + sizeof u, p.up).ptr) += '\n';
    }
    EXPECT_EQ(text, csv.str());

    // A flat end on a concave surface reaches into it; a stepover too wide is refused.
    const ts::ScallopResult gouged =
        ts::ScallopForStepover({3, 2}, {}, {ts::PassPattern::OneWay, -50.0}, 1);
    ASSERT_TRUE(gouged.gouge);
    EXPECT_FALSE(gouged.scallop);
    EXPECT_GT(gouged.gouge->depth, 0);
    EXPECT_THROW(ts::ScallopForStepover({3, 2}, {}, {}, 100), ts::Error);
    EXPECT_THROW(ts::PassProfile({3, 2}, {90, 0}), ts::Error);
}

// The solver set up once gives what `scallop --format json` gives: every cusp, where it lies on
// the cutter, the flute length; the passes that never meet with the command's sentence.
TEST(Library, ScallopSolverIsTheScallopCommandsJson)
{
    // One setting in two forms, the command's arguments and the solver's typed values, which must
    // describe the same passes.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        ts::Cutter cutter;
        ts::PassPose pose;
        ts::Passes passes;
        std::optional<double> fluteLength;
        double stepover;
    };
    const ts::Passes zigzag{ts::PassPattern::Zigzag, std::nullopt};
    const Case cases[] = {
        {"zigzag_tilted_the_other_way",
         {"--diameter", "10", "--corner-radius", "2", "--lead", "10", "--tilt", "-5", "--pattern",
          "zigzag"},
         ts::Cutter::FromDiameter(10, 2),
         {10, -5},
         zigzag,
         std::nullopt,
         4},
        {"wall_on_the_shank",
         {"--diameter", "10", "--corner-radius", "1", "--tilt", "5", "--pattern", "zigzag"},
         ts::Cutter::FromDiameter(10, 1),
         {0, 5},
         zigzag,
         std::nullopt,
         5},
        {"flat_end_mill_with_a_flute_length",
         {"--major-radius", "4", "--minor-radius", "0", "--lead", "10", "--tilt", "5",
          "--flute-length", "6", "--surface-radius", "30"},
         ts::Cutter::FromRadii(4, 0),
         {10, 5},
         {ts::PassPattern::OneWay, 30.0},
         6.0,
         3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One solver answers both questions below, so the first answer must not disturb the
        // second.
        const ts::ScallopSolver solver(c.cutter, c.pose, c.passes, c.fluteLength);
        for (bool byHeight : {false, true}) {
            std::vector<std::string> args = c.args;
            const ts::PassScallopResult mine =
                byHeight ? solver.forHeight(0.1) : solver.forStepover(c.stepover);
            // std::to_string writes six decimals, so 4 becomes "4.000000". A stepover with more
            // decimals would reach the command rounded, and the exact comparisons below would
            // fail.
            args.insert(args.end(),
                        {byHeight ? "--height" : "--stepover",
                         byHeight ? "0.1" : std::to_string(c.stepover), "--format", "json"});
            std::ostringstream out, err;
            ASSERT_EQ(scallop::RunScallop(args, out, err), 0) << err.str();
            const json doc = json::parse(out.str());
            ASSERT_TRUE(mine.scallop);
            const ts::PassScallop& s = *mine.scallop;
            EXPECT_EQ(s.stepover, doc["stepover"].get<double>());
            EXPECT_EQ(s.height, doc["scallop_height"].get<double>());
            EXPECT_EQ(s.cusp.across, doc["cusp"]["across"].get<double>());
            EXPECT_EQ(s.cusp.up, doc["cusp"]["up"].get<double>());
            // Indexed by the number of the enumerator, so the names must stay in the enumeration's
            // order.
            const char* parts[] = {"flat", "corner", "shank"};
            EXPECT_EQ(parts[static_cast<int>(s.on)], doc["on"].get<std::string>());
            EXPECT_EQ(solver.fluteLength(), doc["flute_length"].get<double>());
            // The JSON has a "cusps" list only in some cases, but the library always lists at
            // least one. Without the key the array is empty and the size expected is max(0, 1) =
            // 1; the loop then has nothing more to compare.
            const json cusps = doc.contains("cusps") ? doc["cusps"] : json::array();
            ASSERT_EQ(s.cusps.size(), std::max<std::size_t>(cusps.size(), 1));
            for (std::size_t i = 0; i < cusps.size(); ++i) {
                EXPECT_EQ(s.cusps[i].height, cusps[i]["height"].get<double>());
                EXPECT_EQ(s.cusps[i].where.across, cusps[i]["across"].get<double>());
                EXPECT_EQ(s.cusps[i].where.up, cusps[i]["up"].get<double>());
            }
        }
    }
    // Passes too far apart come back with the command's sentence; a stepover refused throws.
    const ts::ScallopSolver wall(ts::Cutter::FromDiameter(10, 1), {0, 5}, zigzag, 18.0);
    const ts::PassScallopResult above = wall.forStepover(5);
    ASSERT_TRUE(above.neverMeet);
    EXPECT_FALSE(above.scallop);
    std::ostringstream out, err;
    EXPECT_EQ(
        scallop::RunScallop({"--diameter", "10", "--corner-radius", "1", "--tilt", "5", "--pattern",
                             "zigzag", "--flute-length", "18", "--stepover", "5"},
                            out, err),
        2);
    // The library returns the bare sentence, and the command adds its prefix and a line feed. The
    // same outcome is a result here and status 2 there.
    EXPECT_EQ(err.str(), "torus-silhouette: " + *above.neverMeet + "\n");
    EXPECT_THROW(wall.forStepover(0), ts::Error);
    EXPECT_THROW(wall.forHeight(-1), ts::Error);
    EXPECT_THROW(ts::ScallopSolver(ts::Cutter::FromRadii(3, 2), {}, {}, 1.0), ts::Error);
    EXPECT_THROW(ts::ScallopSolver(ts::Cutter::FromRadii(0, 0), {}, {}), ts::Error);
    const ts::ScallopSolver gouging(ts::Cutter::FromRadii(3, 2), {},
                                    {ts::PassPattern::OneWay, -50.0});
    // The gouge is known as soon as the solver is built, before any stepover is given. Building it
    // does not throw, and each later answer carries the same gouge.
    ASSERT_TRUE(gouging.gouge());
    EXPECT_EQ(gouging.forStepover(1).gouge->depth, gouging.gouge()->depth);

    // The profile to a flute length, as `profile --flute-length` writes it.
    std::ostringstream csv;
    ASSERT_EQ(profile::RunProfile({"--diameter", "10", "--corner-radius", "2", "--tilt", "30",
                                   "--lead", "20", "--flute-length", "7"},
                                  csv, err),
              0);
    std::string text = "across,up\n";
    // The pose takes the lead first, so --tilt 30 --lead 20 becomes {20, 30}. The command was
    // given no number of points, so its default has to match the 1001 passed here.
    for (const ts::ProfilePoint& p : ts::PassProfile(ts::Cutter::FromDiameter(10, 2), {20, 30},
                                                     ts::ProfileOptions{1001, 7.0})) {
        char a[32], u[32];
        text.append(a, std::to_chars(a, a + sizeof a, p.across).ptr) += ',';
        text.append(u, std::to_chars(u, u + sizeof u, p.up).ptr) += '\n';
    }
    EXPECT_EQ(text, csv.str());
}

json Document(const ts::ScenarioResult& result)
{
    // Indexed by the event's kind; the order must follow the enumeration.
    const char* keys[] = {"press", "message", "failure"};
    // Starts as an empty array, because a default json value is null and would not equal the
    // driver's [] when there are no events.
    json events = json::array();
    for (const ts::Event& e : result.events)
        events.push_back({{keys[static_cast<int>(e.kind)], e.text}});
    json fields = json::object();
    for (const ts::FieldText& f : result.fields) fields[f.name] = f.text;
    return {{"events", events}, {"fields", fields}};
}

// Each failure case and a quartic's message boxes, run by the library three ways and by the
// headless driver.
TEST(Library, ScenariosAreTheHeadlessDriversDocuments)
{
    std::vector<ts::Scenario> scenarios;
    std::vector<std::string> lines;
    for (const FailureCase& c : FailureCases()) {
        json line = json::array();
        // One set step for each text keeps the order of the case; a single object with all the
        // fields would be sorted by key.
        for (const auto& [field, text] : c.texts) line.push_back({{"set", {{field, text}}}});
        line.push_back({{"press", c.button}});
        lines.push_back(line.dump());
    }
    lines.push_back(R"([{"set": {"TextAngle": "30"}}, {"press": "Calcul Racine 4"}])");
    for (const std::string& line : lines) scenarios.push_back(ts::ReadScenario(line));

    // Three jobs share the batch, but each result must be at the index of its scenario, as the
    // loop below relies on it.
    const std::vector<ts::ScenarioResult> many = ts::RunScenarios(scenarios, ",", 3);
    ASSERT_EQ(many.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i]);
        const json expected =
            json::parse(calculator::RunScenario(calculator::ParseScenario(lines[i]), ",", -1));
        EXPECT_EQ(Document(ts::RunScenario(scenarios[i], ",")), expected);
        EXPECT_EQ(Document(many[i]), expected);

        // The third way: one calculator keeps its fields between steps, and each press returns
        // only its own events, which are joined here into the full list.
        ts::Calculator calculator(",");
        ts::ScenarioResult stepwise;
        for (const ts::Step& step : scenarios[i]) {
            if (step.kind == ts::Step::Kind::Set) {
                calculator.set(step.name, step.text);
            } else {
                const auto events = calculator.press(step.name);
                stepwise.events.insert(stepwise.events.end(), events.begin(), events.end());
            }
        }
        // Moved after the last step, so that the fields and the text read below show whether the
        // state went along with the move.
        ts::Calculator moved = std::move(calculator);
        stepwise.fields = moved.fields();
        EXPECT_EQ(Document(stepwise), expected);
        EXPECT_EQ(moved.text("PInter(1)"), expected["fields"]["PInter(1)"]);
    }
}

}  // namespace

namespace {

// The machined part through the library: the command line's CSV and figures, band by band.
TEST(Library, CutPathIsTheCommandLinesCut)
{
    namespace fs = std::filesystem;
    // The process id keeps test programs that run at the same time out of each other's folder.
    const fs::path dir = fs::path(testing::TempDir()) / ("library_cut_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "path.csv") << "0,0,0,0,0,1\n10,0,-0.2,0.1,0,1\n10,5,-0.4,0,0.3,1\n";
    std::ofstream(dir / "design.obj") << "v -2 -2 -0.3\nv 12 -2 -0.3\nv 12 4 -0.3\nf 1 2 3\n";
    const std::string path = (dir / "path.csv").string(), design = (dir / "design.obj").string();
    const std::string program = (dir / "program.csv").string();
    std::ostringstream out, err;
    const int status = cut::RunCut(
        {path, "--diameter", "6", "--corner-radius", "1.5", "--stock=-5,-5,-1,15,10,0.5", "--grid",
         "0.1", "--design", design, "-o", program},
        out, err);
    // The same request as the command's options above. The tolerance is left at its default on
    // both sides, and the status check below depends on that.
    ts::PathCut request;
    request.cutter = ts::Cutter::FromDiameter(6, 1.5);
    request.grid = 0.1;
    request.stock = ts::Stock{-5, -5, -1, 15, 10, 0.5};
    request.design = design;
    const ts::MachinedPart whole = ts::CutPath(path, request, 4);
    // The command returns 1 only when there is a greatest gouge and it is above the tolerance; a
    // part without any gouge gives 0.
    EXPECT_EQ(status, whole.maxGouge && whole.maxGouge->value > whole.tolerance ? 1 : 0);
    // Nodes lie on both edges of the stock: (15 - -5) / 0.1 + 1 = 201 along x, and (10 - -5) / 0.1
    // + 1 = 151 along y.
    EXPECT_EQ(whole.nx, 201u);
    EXPECT_EQ(whole.ny, 151u);
    EXPECT_EQ(ts::CutCsvHeader(true) + ts::CutCsvRows(whole), Bytes(program));
    std::string bands = ts::CutCsvHeader(true);
    // Bands of 40 rows, each cut on its own: 0 to 40, 40 to 80, 80 to 120, and 120 to 151, where
    // std::min shortens the last. The end of a tile is not included, so no row comes twice, and
    // the header is written once.
    for (std::size_t j = 0; j < whole.ny; j += 40) {
        request.tile = ts::NodeTile{0, whole.nx, j, std::min(j + 40, whole.ny)};
        bands += ts::CutCsvRows(ts::CutPath(path, request, 1));
    }
    EXPECT_EQ(bands, Bytes(program));
    // Ends one row past the grid. Such a tile must be refused, not cut down to fit.
    request.tile = ts::NodeTile{0, 1, 0, whole.ny + 1};
    EXPECT_THROW(ts::CutPath(path, request, 1), ts::Error);
    // Without the bad tile, the spacing is the only thing left to refuse.
    request.tile.reset();
    request.grid = -1;
    try {
        ts::CutPath(path, request, 1);
        ADD_FAILURE() << "cut";
    } catch (const ts::Error& e) {
        EXPECT_STREQ(e.what(), "grid takes a spacing above 0, not -1");
    }
}

}  // namespace
