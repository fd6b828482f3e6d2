// The records CAM systems write, each from a short file of its form (fixtures/), read to its
// meaning and held to it: the cutter's radii and height, the arc's and the curve's points written
// out here from the file's numbers, the plunge's depth, the inches' scale, the coordinate system's
// points; and each form the reader does not take refused with its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolpath/path_sweep.h"
#include "toolpath/tool_path.h"

namespace {

using calculator::PathError;
using calculator::PathFormat;
using calculator::PathMove;
using calculator::PathReader;
using Kind = swept::TipPath::Kind;
using V = std::array<double, 3>;

const double kPi = 4 * std::atan(1.0);

// The file is opened in binary so its CR and LF bytes reach the reader as they stand; some tests
// depend on line ends and line numbers. A file that does not open fails the EXPECT but does not
// stop the test: an empty text comes back, and the caller's own checks on the moves then fail too.
std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(TORUS_TOOLPATH_FIXTURES) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one pass over a text gave. The moves are copies, so they outlive the reader, and the
// ignored words and the note are those the reader held once the last move was out.
struct Read {
    std::vector<PathMove> moves;
    std::map<std::string, std::size_t> ignored;
    std::string note;
};

Read ReadText(const std::string& text)
{
    // A PathError is not caught here, so a text that is refused ends the calling test with an
    // exception. Tests of refusals drive a reader of their own instead and count the moves that
    // came before the stop.
    std::istringstream in(text);
    PathReader reader(in, PathFormat::Apt);
    Read r;
    PathMove move;
    while (reader.next(move)) r.moves.push_back(move);
    // Taken only after the loop has run dry, so that the counts cover the records behind the last
    // move as well, a closing FINI for one.
    r.ignored = reader.ignored();
    r.note = reader.note();
    return r;
}

// Vectors here are std::array, so EXPECT_EQ on a V compares the three components exactly. Tests
// use it where a coordinate must come through without any rounding, and ExpectNear where
// arithmetic lies in between.
V Add(V a, V b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
V Sub(V a, V b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
V Mul(V a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
double Dot(V a, V b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
V Cross(V a, V b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Len(V a) { return std::hypot(a[0], a[1], a[2]); }
// The vector must not have length 0: the factor 1 / Len would be infinite and the components NaN.
V Unit(V a) { return Mul(a, 1 / Len(a)); }
V Of(const swept::Vec3& v) { return {v.x, v.y, v.z}; }

// The tolerance bounds the length of the difference, not each component by itself, and a distance
// equal to it already fails.
void ExpectNear(V a, V b, double tolerance, const std::string& what)
{
    EXPECT_LT(Len(Sub(a, b)), tolerance)
        << what << ": (" << a[0] << ", " << a[1] << ", " << a[2] << ") against (" << b[0] << ", "
        << b[1] << ", " << b[2] << ")";
}

// Every vertex the sweep writes for a path, in order.
std::vector<calculator::MeshVertex> Sweep(const std::string& text, std::uint32_t sections = 24,
                                          std::uint64_t steps = 0)
{
    // With `steps` left at 0 the number of steps per move is not fixed by the test. Tests that
    // compare two sweeps vertex by vertex pass 8 instead, so that both sweeps cut each move at the
    // same instants and equal indices mean equal places.
    std::istringstream in(text);
    PathReader reader(in, PathFormat::Apt);
    calculator::PathSweepRequest request;
    request.sections = sections;
    request.steps = steps;
    std::vector<calculator::MeshVertex> vertices;
    // The reader feeds the sweep one move at a time through the first function, which returns
    // false at the end of the path. The first chunk function does nothing, and the second gathers
    // the vertices. Each vertex carries the index of its move, counted as in Read::moves, and the
    // checks below select by it.
    calculator::SweepPath(
        [&](PathMove& m) { return reader.next(m); }, request, 1, [](calculator::MeshChunk&) {},
        [&](const calculator::MeshChunk& chunk) {
            vertices.insert(vertices.end(), chunk.vertices.begin(), chunk.vertices.end());
        });
    return vertices;
}

// The cutter at (tip, axis): the distance from X to the surface of the vertex's part, and whether
// the vertex's normal is that part's there.
struct Against {
    // Both are 0 for a perfect vertex. `normal` is the length of the difference between the two
    // unit normals, so it is no angle: a normal pointing exactly the wrong way gives 2.
    double distance, normal;
};
// R is the radius of the flat end and r that of the corner, so the shank's radius is R + r: a tool
// of diameter 16 and corner radius 1 has R = 7, r = 1. X is split into its height z along the axis
// and its distance rho from it, and the vertex's own part decides which surface it is held to.
Against OnCutter(double R, double r, double flute, V tip, V axis, const calculator::MeshVertex& v)
{
    const V X = Of(v.point), d = Sub(X, tip);
    const double z = Dot(d, axis);
    const V side = Sub(d, Mul(axis, z));
    const double rho = Len(side);
    const V radial = rho > 0 ? Mul(side, 1 / rho) : V{};
    V normal{};
    // Stays this large when the point is beyond the part's patch, as a flat end's vertex farther
    // out than R or a shank's above the flute, so that the caller's tolerance is sure to fail.
    double distance = 1e9;
    switch (v.part) {
    case swept::Part::FlatEnd:
        if (rho <= R + 1e-9) distance = std::fabs(z);
        normal = Mul(axis, -1);
        break;
    case swept::Part::Shank:
        if (z >= r - 1e-9 && z <= flute + 1e-9) distance = std::fabs(rho - (R + r));
        normal = radial;
        break;
    case swept::Part::Corner: {
        // The corner's circle has its centre R out from the axis and r up from the tip. With R = 3
        // and r = 2, a point 5 from the axis at height 2 is 2 from the centre (3, 2): its distance
        // is 0 and its normal points straight out, the same as the shank's there.
        const V out = Sub(X, Add(Add(tip, Mul(radial, R)), Mul(axis, r)));
        distance = std::fabs(Len(out) - r);
        normal = Unit(out);
        break;
    }
    }
    return {distance, Len(Sub(normal, Of(v.normal)))};
}

// Each vertex of the moves `which` on the cutter posed at `tip` (tau) with its fixed axis,
// grazing the tip's velocity there.
void ExpectOnPath(const std::vector<calculator::MeshVertex>& vertices, std::uint32_t which,
                  double R, double r, double flute, V axis, const std::function<V(double)>& tip,
                  const std::function<V(double)>& velocity, const std::string& what)
{
    // The largest error of each kind over the whole move is gathered first and checked once at the
    // end, so a bad move gives up to three failures and not one for each vertex.
    std::size_t seen = 0;
    double distance = 0, normal = 0, grazing = 0;
    for (const calculator::MeshVertex& v : vertices) {
        if (v.move != which) continue;
        ++seen;
        const Against a = OnCutter(R, r, flute, tip(v.tau), axis, v);
        distance = std::max(distance, a.distance);
        normal = std::max(normal, a.normal);
        // Only the direction of the velocity counts, because it is scaled to length 1 here.
        // Callers may therefore leave out a factor common to all its components, but not one that
        // changes their ratio. The product is the cosine between normal and velocity, 0 where the
        // surface grazes.
        grazing = std::max(grazing, std::fabs(Dot(Of(v.normal), Unit(velocity(v.tau)))));
    }
    // Without this, a move that sent no vertices would pass, since the three errors would still be
    // 0.
    EXPECT_GT(seen, 0u) << what;
    // The bound on the distance grows with the cutter: for R 3, r 2 and a flute of 50 it is
    // 5.5e-8. The other two compare unit vectors and need no scale.
    EXPECT_LT(distance, 1e-9 * (R + r + flute)) << what;
    EXPECT_LT(normal, 1e-9) << what;
    EXPECT_LT(grazing, 1e-9) << what;
}

// The notes of the fixtures name only records without geometry.
TEST(CamRecords, EveryFixtureReadsWholeAndItsNoteNamesOnlyRecordsWithoutGeometry)
{
    // A word that carries geometry must not turn up among the ignored ones, for then part of the
    // path would have been dropped without an error. A new fixture with another harmless record
    // needs its word added here.
    const std::vector<std::string> words = {
        "END-OF-PATH", "FEDRAT", "FINI",   "LOADTL",    "MULTAX",
        "PAINT",       "PARTNO", "SPINDL", "TOOL PATH", calculator::kExtraGotoValues};
    for (const char* name :
         {"cutter_diameter_only.cl", "cutter_seven_values.cl", "flat_end_mill_seven_values.cl",
          "nx_tldata.cl", "nx_circle.cl", "nx_helix_times.cl", "nx_nurbs.cl", "nx_nurbs_paired.cl",
          "tlaxis.cl", "nx_drill_cycle.cl", "deep2_cycle.cl", "hypermill_continued_comment.cl",
          "inches.cl", "nx_msys.cl"}) {
        const Read r = ReadText(Fixture(name));
        EXPECT_FALSE(r.moves.empty()) << name;
        for (const auto& [word, count] : r.ignored)
            EXPECT_NE(std::find(words.begin(), words.end(), word), words.end())
                << name << ": " << word;
    }
}

struct CutterCase {
    const char* fixture;
    double diameter, cornerRadius;
    // Empty where the form gives no height; the test then demands that the reader's length is
    // empty too, rather than some default.
    std::optional<double> length;
};

TEST(CamRecords, TheCutterOfEachFormIsItsDiameterCornerRadiusAndHeight)
{
    // The inch tool is written as products by 25.4, that is 12.7, 3.175 and 38.1 mm, the same
    // numbers the millimetre twin of the inches test further down uses.
    const CutterCase cases[] = {
        {"cutter_diameter_only.cl", 10, 0, std::nullopt},
        {"cutter_seven_values.cl", 12, 2.5, 36},
        {"flat_end_mill_seven_values.cl", 6, 0, 51},
        {"nx_tldata.cl", 16, 1, 75},
        {"inches.cl", 0.5 * 25.4, 0.125 * 25.4, 1.5 * 25.4},
    };
    for (const CutterCase& c : cases) {
        const Read r = ReadText(Fixture(c.fixture));
        ASSERT_FALSE(r.moves.empty()) << c.fixture;
        for (const PathMove& m : r.moves) {
            // An ASSERT, because the lines after it dereference the optional.
            ASSERT_TRUE(m.cutter) << c.fixture;
            EXPECT_DOUBLE_EQ(m.cutter->diameter, c.diameter) << c.fixture;
            EXPECT_DOUBLE_EQ(m.cutter->cornerRadius, c.cornerRadius) << c.fixture;
            // Presence is compared first, so a length on one side only fails here, and the values
            // are read only when both sides have one.
            EXPECT_EQ(m.cutter->length.has_value(), c.length.has_value()) << c.fixture;
            if (m.cutter->length && c.length) {
                EXPECT_DOUBLE_EQ(*m.cutter->length, *c.length) << c.fixture;
            }
        }
    }
}

TEST(CamRecords, TldataGivesTheSweptCuttersRadiiAndItsLengthTheShanksTop)
{
    // Along x at y = 0, z = 0, the tip at x = -40 + 80 tau: the flat end's band out to R = 7
    // from the axis, the corner from 7 to 8, the shank 8 from it and up to L = 75.
    const std::vector<calculator::MeshVertex> vertices = Sweep(Fixture("nx_tldata.cl"));
    // The largest values start from 0 and the least from 1e9, so a part with no vertices leaves
    // its start value behind and fails: `flat` would stay 0 instead of 7 and `cornerIn` 1e9.
    double flat = 0, shank = 0, top = 0, cornerIn = 1e9, cornerOut = 0;
    for (const calculator::MeshVertex& v : vertices) {
        if (v.move != 1) continue;
        // The distance from the axis at the vertex's own instant: the tip's x at tau is taken off
        // first, and z plays no part as the axis is upright. At tau 0.25 the tip is at x = -20, so
        // a shank vertex there is 8 from (-20, 0).
        const double rho = std::hypot(v.point.x - (-40 + 80 * v.tau), v.point.y);
        if (v.part == swept::Part::FlatEnd) flat = std::max(flat, rho);
        if (v.part == swept::Part::Shank) {
            // The worst departure from 8 in either direction, not the shank's radius itself, hence
            // the check against 0 below.
            shank = std::max(shank, std::fabs(rho - 8));
            top = std::max(top, v.point.z);
        }
        if (v.part == swept::Part::Corner) {
            cornerIn = std::min(cornerIn, rho);
            cornerOut = std::max(cornerOut, rho);
        }
    }
    EXPECT_NEAR(flat, 7, 1e-9);
    EXPECT_NEAR(cornerIn, 7, 1e-9);
    EXPECT_NEAR(cornerOut, 8, 1e-9);
    EXPECT_LT(shank, 1e-9);
    EXPECT_NEAR(top, 75, 1e-9);
}

struct Refused {
    // Becomes the last part of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    std::string text;
    std::string message;  // what() in full
    // The moves handed out before the error. A first pose only sets the tool down and makes no
    // move, so a record refused straight after kAt has 0 here, and one refused after kAt and a
    // further GOTO has 1.
    std::size_t movesBefore;
};

// One instance runs for each entry of the list below, and each builds a reader of its own.
class RefusedRecord : public testing::TestWithParam<Refused> {};

TEST_P(RefusedRecord, StopsAtTheRecordAndNamesItsLine)
{
    const Refused& c = GetParam();
    std::istringstream in(c.text);
    PathReader reader(in, PathFormat::Apt);
    PathMove move;
    std::size_t moves = 0;
    try {
        while (reader.next(move)) ++moves;
        // Reached only if no error came. FAIL returns from the test at once, so the checks after
        // the try block are skipped.
        FAIL() << "read to the end";
    } catch (const PathError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(moves, c.movesBefore);
    // After an error the reader is finished: asked again, it returns false and does not go on with
    // the records behind the refused one.
    EXPECT_FALSE(reader.next(move));
}

const std::string kAt = "GOTO/30,0,0\n";

// The messages are compared whole, so a change of wording must be made here too. A NURBS block
// wrong as a whole is refused at the line of its NURBS, while a single bad CNTRL is refused at its
// own. An arc whose end is off the circle is refused at the GOTO and names the CIRCLE's line as
// well. In the corner case, D = 10 and r = 2 put the centre at 10/2 - 2 = 3 out and 2 up, so 2, 2
// is refused.
INSTANTIATE_TEST_SUITE_P(
    CamRecords, RefusedRecord,
    testing::Values(
        Refused{"cutter_of_three_values", "CUTTER/10,2,0\n",
                "line 1: CUTTER takes D, D, r or D, r, e, f, a, b, h, not 3 values", 0},
        Refused{"cutter_with_an_angle", "CUTTER/10,2,3,2,5,0,30\n",
                "line 1: CUTTER: a cutter with the angles a = 5 and b = 0 is no bull-nose cutter "
                "(both 0)",
                0},
        Refused{"cutter_with_its_corner_elsewhere", "CUTTER/10,2,2,2,0,0,30\n",
                "line 1: CUTTER: the corner's centre e, f = 2, 2 is not D/2 - r, r = 3, 2 (nor "
                "0, 0)",
                0},
        Refused{"tldata_of_a_drill", "TLDATA/DRILL,MILL,10.0000,0.0000,80.0000,118.0000,35.0000\n",
                "line 1: TLDATA: only MILL tools are read, not 'DRILL'", 0},
        Refused{"tldata_tapered", "TLDATA/MILL,10.0000,2.0000,50.0000,5.0000,0.0000\n",
                "line 1: TLDATA: the taper angle = 5 makes no bull-nose cutter (it must be 0)", 0},
        Refused{"tldata_of_one_value", "TLDATA/MILL,10\n",
                "line 1: TLDATA/MILL takes D, R and up to 8 values more, not 1 value", 0},
        Refused{"circle_off_the_tool", kAt + "CIRCLE/0,0,0,0,0,1,25\nGOTO/0,25,0\n",
                "line 2: CIRCLE: the tool at (30, 0, 0) is 30 from the axis, not on the circle "
                "of radius 25",
                0},
        Refused{"circle_ends_off_it", kAt + "CIRCLE/0,0,0,0,0,1,30\nGOTO/0,31,0\n",
                "line 3: GOTO: the arc's end (0, 31, 0) is 31 from the axis of the CIRCLE of line "
                "2, not on its circle of radius 30",
                0},
        Refused{"circle_times_on_a_part_of_it",
                kAt + "CIRCLE/0,0,0,0,0,1,30,TIMES,2\nGOTO/0,30,0\n",
                "line 2: CIRCLE: TIMES 2 repeats a full circle, but the GOTO of line 3 ends it "
                "elsewhere",
                0},
        Refused{"circle_without_its_goto", kAt + "GOTO/31,0,0\nCIRCLE/0,0,0,0,0,1,31\n",
                "line 3: CIRCLE: no GOTO after it ends the arc", 1},
        Refused{"circle_then_from", kAt + "CIRCLE/0,0,0,0,0,1,30\nFEDRAT/100\nFROM/0,30,0\n",
                "line 4: FROM between the CIRCLE of line 2 and the GOTO that ends its arc", 0},
        Refused{"circle_before_any_pose", "CIRCLE/0,0,0,0,0,1,30\nGOTO/0,30,0\n",
                "line 1: CIRCLE: no pose before it starts the arc", 0},
        Refused{"circle_of_radius_0", kAt + "CIRCLE/0,0,0,0,0,1,0\n",
                "line 2: CIRCLE: the radius 0 is not above 0 (and at most 1e100)", 0},
        Refused{"circle_of_six_values", kAt + "CIRCLE/0,0,0,0,0,1\n",
                "line 2: CIRCLE takes xc, yc, zc, i, j, k, r and more, not 6 values", 0},
        Refused{"circle_with_a_word_unknown", kAt + "CIRCLE/0,0,0,0,0,1,30,TWICE\n",
                "line 2: CIRCLE: 'TWICE' is not a number", 0},
        Refused{"nurbs_away_from_the_tool",
                kAt + "NURBS/\nKNOT/0,0,1,1\nCNTRL/0,0,0\nCNTRL/10,0,0\nGOTO/10,0,0\n",
                "line 2: NURBS: the curve starts at (0, 0, 0), 30 from the tool at (30, 0, 0)", 0},
        Refused{"nurbs_knots_miscounted",
                "GOTO/0,0,0\nNURBS/\nKNOT/0,0,1\nCNTRL/0,0,0\nCNTRL/10,0,0\n",
                "line 2: NURBS: 3 knots for 2 control points: a curve of order k takes as many "
                "knots as points and k",
                0},
        Refused{"nurbs_of_another_order",
                "GOTO/0,0,0\nNURBS/3\nKNOT/0,0,1,1\nCNTRL/0,0,0\nCNTRL/10,0,0\n",
                "line 2: NURBS: a curve of order 3 and 2 control points takes 5 knots, not 4", 0},
        Refused{"nurbs_unclamped",
                "GOTO/0,0,0\nNURBS/\nKNOT/0,0.5,1,1\nCNTRL/0,0,0\nCNTRL/10,0,0\nFINI\n",
                "line 2: NURBS: a curve's first and last degree + 1 knots must each be equal", 0},
        Refused{"knot_outside_a_block", "GOTO/0,0,0\nKNOT/0,0,1,1\n",
                "line 2: KNOT outside a NURBS block", 0},
        Refused{"control_point_of_five_values", "GOTO/0,0,0\nNURBS/\nCNTRL/0,0,0,1,1\n",
                "line 3: CNTRL takes x, y, z[, w], not 5 values", 0},
        Refused{"control_point_of_weight_0", "GOTO/0,0,0\nNURBS/\nCNTRL/0,0,0,0\n",
                "line 3: CNTRL: the weight 0 is not above 0", 0},
        Refused{"cycle_of_milling", "GOTO/0,0,10\nCYCLE/MILL,5\n",
                "line 2: CYCLE: 'MILL' is not a drilling cycle (DRILL, DEEP, BRKCHP, TAP, BORE, "
                "REAM, CSINK, CBORE, SPOT or FACE)",
                0},
        Refused{"cycle_back_boring", "CYCLE/BORE,BACK,FEDTO,-5\n",
                "line 1: CYCLE: a back boring cuts upward from under the hole, which is not read "
                "here",
                0},
        Refused{"cycle_without_a_depth", "CYCLE/DRILL,MMPM,100\n",
                "line 1: CYCLE/DRILL gives no depth (FEDTO, DEPTH or its first number)", 0},
        Refused{"cycle_fedto_alone", "CYCLE/DRILL,FEDTO\n",
                "line 1: CYCLE: FEDTO takes the depth after it", 0},
        Refused{"cycle_with_a_word_unknown", "CYCLE/DRILL,10,WOBBLE,3\n",
                "line 1: CYCLE: 'WOBBLE' is not a cycle parameter read here", 0},
        Refused{"cycle_on_without_one", "CYCLE/ON,FEDTO,-3\n",
                "line 1: CYCLE/ON without a cycle before it", 0},
        Refused{"circle_inside_a_cycle", kAt + "CYCLE/DRILL,5\nCIRCLE/0,0,0,0,0,1,30\n",
                "line 3: CIRCLE inside a CYCLE (line 2)", 0},
        Refused{"units_in_centimetres", "UNITS/CM\n",
                "line 1: UNITS takes MM, INCH or INCHES, not 'CM'", 0},
        Refused{"msys_of_eight_values", "MSYS/0,0,0,1,0,0,0,1\n",
                "line 1: MSYS takes x, y, z and its x and y axes, 9 values, not 8 values", 0},
        Refused{"msys_not_perpendicular", "MSYS/0,0,0,1,0,0,0.6,0.8,0\n",
                "line 1: MSYS: its x and y axes are not perpendicular (cosine 0.6)", 0},
        Refused{"tlaxis_by_a_surface", "TLAXIS/NORMPS\n",
                "line 1: TLAXIS takes i, j, k, not 1 value", 0},
        Refused{"tlaxis_of_length_0", "TLAXIS/0,0,0\n",
                "line 1: TLAXIS: the tool axis has length 0", 0},
        Refused{"goto_of_five_values", "GOTO/0,0,0,0,0\n",
                "line 1: GOTO takes x, y, z or x, y, z, i, j, k, not 5 values", 0},
        Refused{"godlta_before_any_pose", "GODLTA/0,0,5\n",
                "line 1: GODLTA: no pose before it to move from", 0},
        Refused{"cutter_compensation", kAt + "GOTO/40,0,0\nCUTCOM/LEFT,1\nGOTO/50,0,0\n",
                "line 3: CUTCOM moves the tool off the poses given (compensating, repeating, "
                "transforming or retracting them), which is not read here",
                1},
        Refused{"copy", kAt + "COPY/1,SAME,3\n",
                "line 2: COPY moves the tool off the poses given (compensating, repeating, "
                "transforming or retracting them), which is not read here",
                0},
        Refused{"part_program_motion", kAt + "GOLFT/L1,PAST,L2\n",
                "line 2: GOLFT is a part program's motion along its geometry, not a cutter "
                "location: the poses it reaches are not in the file",
                0},
        Refused{"word_with_an_umlaut", kAt + "GOT\xC3\x96/20,0,0\n",
                "line 2: a record's word is plain ASCII, not 'GOT\\xC3\\x96'", 0},
        // The block's moves come first, then the statement that ends it is refused.
        Refused{"after_a_curve",
                "GOTO/0,0,0\nNURBS/\nKNOT/0,0,0.5,1,1\nCNTRL/0,0,0\nCNTRL/5,5,0\nCNTRL/10,0,0\n"
                "GOTO/1,2\n",
                "line 7: GOTO takes x, y, z or x, y, z, i, j, k, not 2 values", 2}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

TEST(CamRecords, ThreeValueGotosTakeTheAxisOfTheLastTlaxis)
{
    const Read r = ReadText(Fixture("tlaxis.cl"));
    ASSERT_EQ(r.moves.size(), 4u);
    // The seven-digit numbers fall about 3e-9 short of length 1, far more than the tolerance of
    // 1e-15, so the test also holds the reader to scaling its axes to unit length.
    const V tilted = Unit({0, -0.5, 0.8660254});
    EXPECT_EQ(r.moves[0].to.axis, (V{0, 0, 1}));
    ExpectNear(r.moves[1].to.axis, tilted, 1e-15, "after TLAXIS");
    ExpectNear(r.moves[2].to.axis, tilted, 1e-15, "kept");
    EXPECT_EQ(r.moves[3].to.axis, (V{0, 0, 1}));
}

// The arcs of nx_circle.cl, written out from its numbers: a quarter counter-clockwise about +z,
// then three quarters counter-clockwise about -z (clockwise from above).
TEST(CamRecords, ACircleIsItsArcAndTheSweepFollowsItExactly)
{
    const std::string text = Fixture("nx_circle.cl");
    const Read r = ReadText(text);
    ASSERT_EQ(r.moves.size(), 3u);
    // The line between the two arcs is move 1, which is why the sweeps of the arcs are picked out
    // below as moves 0 and 2.
    EXPECT_EQ(r.moves[0].path.kind, Kind::Arc);
    EXPECT_EQ(r.moves[1].path.kind, Kind::Line);
    EXPECT_EQ(r.moves[2].path.kind, Kind::Arc);
    EXPECT_NEAR(r.moves[0].path.turn, kPi / 2, 1e-12);
    EXPECT_NEAR(r.moves[2].path.turn, 3 * kPi / 2, 1e-12);
    EXPECT_EQ(r.moves[0].line, 6u);
    const std::vector<calculator::MeshVertex> vertices = Sweep(text);
    const V up{0, 0, 1};
    // TLDATA/MILL,10,2,50: R 3, r 2, the shank to 50.
    ExpectOnPath(
        vertices, 0, 3, 2, 50, up,
        [](double t) {
            return V{30 * std::cos(kPi / 2 * t), 30 * std::sin(kPi / 2 * t), -2};
        },
        [](double t) {
            // The tip's derivative without its factor 30 * pi / 2, which the scaling to unit
            // length would take out anyway.
            return V{-std::sin(kPi / 2 * t), std::cos(kPi / 2 * t), 0};
        },
        "quarter");
    ExpectOnPath(
        vertices, 2, 3, 2, 50, up,
        [](double t) {
            // The angle falls from pi/2 to -pi, which is clockwise from above: the tip goes from
            // (-20, 30), over the top of the centre (-20, 20), round to (-30, 20) on its west
            // side.
            const double a = kPi / 2 - 3 * kPi / 2 * t;
            return V{-20 + 10 * std::cos(a), 20 + 10 * std::sin(a), -2};
        },
        [](double t) {
            // Because the angle falls, the derivative's sign is the reverse of the quarter's. The
            // common factor 10 * 3 pi / 2 is left out.
            const double a = kPi / 2 - 3 * kPi / 2 * t;
            return V{std::sin(a), -std::cos(a), 0};
        },
        "three quarters clockwise");
}

TEST(CamRecords, TimesTurnsAHelixAndAFullCircleIsWhole)
{
    const std::string text = Fixture("nx_helix_times.cl");
    const Read r = ReadText(text);
    ASSERT_EQ(r.moves.size(), 2u);
    for (const PathMove& m : r.moves) EXPECT_EQ(m.path.kind, Kind::Arc);
    // The turn is the whole angle travelled, 3 times 2 pi for the helix, and is not brought back
    // to within one circle.
    EXPECT_NEAR(r.moves[0].path.turn, 6 * kPi, 1e-12);
    EXPECT_NEAR(r.moves[1].path.turn, 2 * kPi, 1e-12);
    const std::vector<calculator::MeshVertex> vertices = Sweep(text);
    // TLDATA/MILL,8,1,40: R 3, r 1. Three turns of radius 6 about (50, 40) from z 3 down to -6.
    ExpectOnPath(
        vertices, 0, 3, 1, 40, {0, 0, 1},
        [](double t) {
            const double a = 6 * kPi * t;
            return V{50 + 6 * std::cos(a), 40 + 6 * std::sin(a), 3 - 9 * t};
        },
        [](double t) {
            const double a = 6 * kPi * t;
            // The factors must stay here: across the axis the speed is 6 * 6 pi = 36 pi, about
            // 113, against -9 along it, and dropping 36 pi alone would give a much steeper
            // tangent.
            return V{-36 * kPi * std::sin(a), 36 * kPi * std::cos(a), -9};
        },
        "helix");
    ExpectOnPath(
        vertices, 1, 3, 1, 40, {0, 0, 1},
        [](double t) {
            return V{50 + 6 * std::cos(2 * kPi * t), 40 + 6 * std::sin(2 * kPi * t), -6};
        },
        [](double t) {
            return V{-std::sin(2 * kPi * t), std::cos(2 * kPi * t), 0};
        },
        "full circle");
    // The full circle at the bottom reaches all round: the lowest points make a ring.
    double west = 1e9, east = -1e9;
    for (const calculator::MeshVertex& v : vertices)
        if (v.move == 1) {
            west = std::min(west, v.point.x);
            east = std::max(east, v.point.x);
        }
    // The centre's x less the path's radius 6 and the cutter's radius R + r = 4, so 40 on the west
    // side and 60 on the east.
    EXPECT_NEAR(west, 50 - 6 - 4, 1e-9);
    EXPECT_NEAR(east, 50 + 6 + 4, 1e-9);
}

// The curve's points by the Cox-de Boor recursion, on spans closed at their start.
double Basis(const std::vector<double>& U, std::size_t i, unsigned p, double u)
{
    // A span between equal knots is empty and gives 0, so of the functions of degree 0 just one is
    // 1 at a given u within the knots.
    if (p == 0) {
        if (!(U[i] < U[i + 1])) return 0;
        // Spans are open at their end, so without this line no function would be 1 at the last
        // knot; the sum of weights in CurvePoint would be 0 and the end point would come from a
        // division by it.
        if (u == U.back()) return U[i + 1] == U.back() ? 1 : 0;
        return U[i] <= u && u < U[i + 1] ? 1 : 0;
    }
    double b = 0;
    // Repeated knots make the denominator 0, and the term then counts as 0. For the knots 0, 0, 0,
    // 1, 1, 1, degree 2 and u = 0.5, the middle function (i = 1) gets 0.5 * 0.5 from each of its
    // two terms, 0.5 in all, and its neighbours get 0.25 each.
    if (U[i + p] > U[i]) b += (u - U[i]) / (U[i + p] - U[i]) * Basis(U, i, p - 1, u);
    if (U[i + p + 1] > U[i + 1])
        b += (U[i + p + 1] - u) / (U[i + p + 1] - U[i + 1]) * Basis(U, i + 1, p - 1, u);
    return b;
}
// Needs as many knots as points plus p + 1, since the last basis function reads up to U[i + p +
// 1]. For the points (20, 0), (20, 20), (0, 20) with the weights 1, 0.7071, 1, u = 0.5 gives a
// weighted sum of 12.07 in x and y and W = 0.8536, so the point (14.14, 14.14), which is 20 from
// the origin.
V CurvePoint(unsigned p, const std::vector<double>& U, const std::vector<V>& P,
             const std::vector<double>& w, double u)
{
    V A{};
    double W = 0;
    for (std::size_t i = 0; i < P.size(); ++i) {
        const double b = Basis(U, i, p, u) * w[i];
        A = Add(A, Mul(P[i], b));
        W += b;
    }
    return Mul(A, 1 / W);
}

TEST(CamRecords, ANurbsBlockIsItsCurveAMoveASpanAndTheSweepFollowsIt)
{
    const std::string text = Fixture("nx_nurbs.cl");
    const Read r = ReadText(text);
    // Two knot spans of the cubic, then the GOTO after the block.
    ASSERT_EQ(r.moves.size(), 3u);
    // Nine knots for five points of degree 3 (5 + 3 + 1). The single inner knot 0.4 parts the
    // curve into the two spans that become moves 0 and 1.
    const std::vector<double> U = {0, 0, 0, 0, 0.4, 1, 1, 1, 1};
    const std::vector<V> P = {{0, 0, 0}, {10, 30, 0}, {30, -25, 1}, {45, 15, 2}, {60, 0, 2}};
    const std::vector<double> w(5, 1.0);
    const double spans[2][2] = {{0, 0.4}, {0.4, 1}};
    for (int s = 0; s < 2; ++s) {
        const PathMove& m = r.moves[static_cast<std::size_t>(s)];
        EXPECT_EQ(m.path.kind, Kind::Curve);
        // Both spans come from one block and so carry the same line.
        EXPECT_EQ(m.line, 4u);
        EXPECT_FALSE(m.rapid);
        // Compared exactly: a move's part of the curve is bounded by the knots themselves, in the
        // curve's own parameter and not scaled to 0 to 1.
        EXPECT_EQ(m.path.first, spans[s][0]);
        EXPECT_EQ(m.path.last, spans[s][1]);
        ExpectNear(m.to.tip, CurvePoint(3, U, P, w, spans[s][1]), 1e-12, "span end");
    }
    EXPECT_EQ(r.moves[1].to.tip, (V{60, 0, 2}));  // the last control point, exactly
    EXPECT_EQ(r.moves[2].path.kind, Kind::Line);
    const std::vector<calculator::MeshVertex> vertices = Sweep(text);
    for (int s = 0; s < 2; ++s) {
        const double u0 = spans[s][0], u1 = spans[s][1];
        // Tau runs from 0 to 1 within each move, while the curve is known by its knots: in the
        // second span tau 0.5 is u = 0.4 + 0.6 * 0.5 = 0.7.
        const auto tip = [&](double t) { return CurvePoint(3, U, P, w, u0 + (u1 - u0) * t); };
        // The tangent by a difference of the recursion's points, inside the span.
        const auto velocity = [&](double t) {
            // Cut off at 0 and 1, so the difference becomes one-sided at a span's ends and does
            // not reach past the knot, where the curve belongs to the other move. Dividing by b -
            // a keeps it right for the narrower step.
            const double h = 1e-7, a = std::max(0.0, t - h), b = std::min(1.0, t + h);
            return Mul(Sub(tip(b), tip(a)), 1 / (b - a));
        };
        std::size_t seen = 0;
        double distance = 0, grazing = 0;
        for (const calculator::MeshVertex& v : vertices) {
            if (v.move != static_cast<std::uint32_t>(s)) continue;
            ++seen;
            distance = std::max(distance, OnCutter(2, 1, 30, tip(v.tau), {0, 0, 1}, v).distance);
            grazing = std::max(grazing, std::fabs(Dot(Of(v.normal), Unit(velocity(v.tau)))));
        }
        EXPECT_GT(seen, 0u);
        EXPECT_LT(distance, 1e-9 * 33) << "span " << s;
        EXPECT_LT(grazing, 1e-5) << "span " << s;  // the difference's own error
    }
}

TEST(CamRecords, KnotsBesideTheirControlPointsAndWeightsMakeTheRationalCurve)
{
    const std::string text = Fixture("nx_nurbs_paired.cl");
    const Read r = ReadText(text);
    ASSERT_EQ(r.moves.size(), 2u);
    const PathMove& quarter = r.moves[0];
    ASSERT_EQ(quarter.path.kind, Kind::Curve);
    EXPECT_EQ(quarter.to.tip, (V{0, 20, -1}));
    // The weights 1, 0.7071068, 1 make a quarter circle of radius 20, to within their rounding.
    const swept::Pose a{{20, 0, -1}, {0, 0, 1}}, b{{0, 20, -1}, {0, 0, 1}};
    // The weight 0.7071068 is about 2e-8 above the root of 1/2, which pushes the middle of the
    // curve outward by about 1e-7, hence the loose tolerance for the circle.
    for (double tau : {0.1, 0.35, 0.5, 0.8}) {
        const V p = Of(swept::PoseAt(a, b, quarter.path, tau).tip);
        EXPECT_NEAR(std::hypot(p[0], p[1]), 20, 1e-6) << tau;
        EXPECT_NEAR(p[2], -1, 1e-14);
    }
    const std::vector<double> U = {0, 0, 0, 1, 1, 1};
    const std::vector<V> P = {{20, 0, -1}, {20, 20, -1}, {0, 20, -1}};
    // The rounded weight, not the root of 1/2: the vertices are held to the very curve these
    // numbers describe, so the distance can be checked far more tightly than the circle's radius
    // above.
    const std::vector<double> w = {1, 0.7071068, 1};
    const auto tip = [&](double t) { return CurvePoint(2, U, P, w, t); };
    std::size_t seen = 0;
    double distance = 0;
    for (const calculator::MeshVertex& v : Sweep(text))
        if (v.move == 0) {
            ++seen;
            distance = std::max(distance, OnCutter(2, 1, 30, tip(v.tau), {0, 0, 1}, v).distance);
        }
    EXPECT_GT(seen, 0u);
    EXPECT_LT(distance, 1e-9 * 33);
}

TEST(CamRecords, ACycleDrillsEachHoleItsDepthAlongTheAxisAsTheMachineDoes)
{
    struct Hole {
        const char* fixture;
        // Shifts the index of the first hole's moves: with 1 before the cycle, the second hole's
        // three moves are 4, 5 and 6.
        std::size_t before;  // moves before the cycle
        std::vector<V> holes;
        double depth;
    };
    const Hole cases[] = {
        {"nx_drill_cycle.cl", 0, {{20, 10, 5}, {45, 10, 5}}, 12},  // FEDTO, -12
        {"deep2_cycle.cl", 1, {{10, 10, 2}, {30, 10, 2}}, 15},     // its first number
    };
    for (const Hole& c : cases) {
        const std::string text = Fixture(c.fixture);
        const Read r = ReadText(text);
        // Each hole: reached at rapid, plunged, left at rapid; a rapid away at the end.
        ASSERT_EQ(r.moves.size(), c.before + 3 * c.holes.size() + 1) << c.fixture;
        for (std::size_t h = 0; h < c.holes.size(); ++h) {
            const PathMove& reach = r.moves[c.before + 3 * h];
            const PathMove& plunge = r.moves[c.before + 3 * h + 1];
            const PathMove& leave = r.moves[c.before + 3 * h + 2];
            EXPECT_TRUE(reach.rapid && !plunge.rapid && leave.rapid) << c.fixture;
            EXPECT_EQ(reach.to.tip, c.holes[h]) << c.fixture;
            // The plunge must start exactly at the pose given, so the depth is measured from there
            // and not from some clearance height.
            EXPECT_EQ(plunge.from.tip, c.holes[h]) << c.fixture;
            ExpectNear(plunge.to.tip, Sub(c.holes[h], {0, 0, c.depth}), 1e-12, c.fixture);
            EXPECT_EQ(leave.to.tip, c.holes[h]) << c.fixture;
            // The GOTO that names the hole is the source of its moves, so an error or a report on
            // either leads to the same line.
            EXPECT_EQ(reach.line, plunge.line);
        }
        // Swept without the rapids, the plunges alone: nothing lies beside the holes, and the
        // lowest point is the hole's bottom (the grazing corner's equator, r above the tip).
        double lowest = 1e9;
        for (const calculator::MeshVertex& v : Sweep(text)) {
            lowest = std::min(lowest, v.point.z);
            const double nearest =
                std::min(std::hypot(v.point.x - c.holes[0][0], v.point.y - c.holes[0][1]),
                         std::hypot(v.point.x - c.holes[1][0], v.point.y - c.holes[1][1]));
            // A vertex farther than the cutter's radius from both hole axes could only come from a
            // move between the holes.
            EXPECT_LE(nearest, r.moves[0].cutter->diameter / 2 + 1e-9) << c.fixture;
        }
        // For the first file the tip ends at 5 - 12 = -7. A plunge along the axis is grazed only
        // where the normal is level, and on the corner that is r above the tip, so r is added.
        EXPECT_NEAR(lowest, c.holes[0][2] - c.depth + r.moves[0].cutter->cornerRadius, 1e-9)
            << c.fixture;
    }
}

TEST(CamRecords, ACyclesDepthIsAfterFedtoOrDepthOrItsFirstNumber)
{
    // The sign of the depth does not matter: -33.0043 and 10 both cut downward from the pose.
    // Numbers that belong to other words, such as the 20 after STEP, are not the depth when FEDTO
    // follows. In the last case the word is in small letters and its own 6 is not taken for the
    // first number.
    const std::pair<const char*, double> cases[] = {
        {"CYCLE/DRILL,RAPTO,3.0000,FEDTO,-33.0043,RTRCTO,AUTO,MMPM,250.0000", 33.0043},
        {"CYCLE/DRILL,DEEP,STEP,20,CLEAR,3,FEDTO,-72,RTRCTO,AUTO,MMPM,250", 72},
        {"CYCLE/DRILL, FEDTO, 10, MMPM, 100, CLEAR, 2, RTRCTO, 5", 10},
        {"CYCLE/DRILL, 10, MMPM, 100, 2", 10},
        {"CYCLE/DRILL, 126.000000, 85.000000, 1.000000,MMPR", 126},
        {"CYCLE/DRILL,BRKCHP,12,STEP,2,IPM,10", 12},
        {"CYCLE/TAP, DEPTH, 8, MMPR, 1.25", 8},
        {"cycle/bore6, 20, 3", 20},
    };
    for (const auto& [cycle, depth] : cases) {
        const Read r = ReadText("GOTO/0,0,50\n" + std::string(cycle) + "\nGOTO/0,0,5\n");
        // The first GOTO only sets the tool down; the second, under the cycle, makes the three
        // moves of a hole at z = 5: reach, plunge and leave. The plunge is therefore move 1.
        ASSERT_EQ(r.moves.size(), 3u) << cycle;
        EXPECT_DOUBLE_EQ(r.moves[1].to.tip[2], 5 - depth) << cycle;
    }
}

TEST(CamRecords, CycleOnTakesTheCycleBackWithItsNewDepth)
{
    const Read r = ReadText(
        "GOTO/0,0,5\nCYCLE/DRILL,FEDTO,-4,MMPM,100\nGOTO/1,0,5\nCYCLE/OFF\nGOTO/2,0,5\n"
        "CYCLE/ON,FEDTO,-7\nGOTO/3,0,5\nCYCLE/OFF\n");
    // Three moves for the hole at x = 1, one plain move to x = 2 after CYCLE/OFF, and three for
    // the hole at x = 3. Their plunges, moves 1 and 5, end at 5 - 4 = 1 and, with the new depth,
    // at 5 - 7 = -2.
    ASSERT_EQ(r.moves.size(), 7u);
    EXPECT_EQ(r.moves[1].to.tip, (V{1, 0, 1}));
    EXPECT_FALSE(r.moves[3].rapid);  // between the cycles, a move of its own
    EXPECT_EQ(r.moves[5].to.tip, (V{3, 0, -2}));
}

TEST(CamRecords, InchesAreMillimetresTimes25Point4AndTheNoteSaysSo)
{
    const std::string inches = Fixture("inches.cl");
    const Read r = ReadText(inches);
    EXPECT_EQ(r.note, "read in inches, written in millimetres; read and ignored: PARTNO 1");
    ASSERT_EQ(r.moves.size(), 4u);
    // The expected value is written as the product rather than as 2.54, so that it rounds as the
    // reader's own scaling does and can be compared exactly.
    EXPECT_EQ(r.moves[0].to.tip, (V{0, 0, 0.1 * 25.4}));
    EXPECT_EQ(r.moves[1].to.tip, (V{2 * 25.4, 0, 0.1 * 25.4}));
    EXPECT_EQ(r.moves[3].path.kind, Kind::Arc);
    EXPECT_DOUBLE_EQ(r.moves[3].path.rho0, 25.4);
    // The same path written in millimetres sweeps the same surface.
    const std::string millimetres =
        "UNITS/MM\nCUTTER/12.7, 3.175, 0, 0, 0, 0, 38.1\nFROM/0, 0, 25.4\nGOTO/0, 0, 2.54\n"
        "GOTO/50.8, 0, 2.54\nGOTO/50.8, 38.1, 7.62, 0.1, 0.1, 1\nCIRCLE/50.8, 63.5, 7.62, 0, 0, 1, "
        "25.4\nGOTO/76.2, 63.5, 7.62\n";
    // At the same instants: a move whose steps fall on a whole number by its length may round
    // either way.
    const std::vector<calculator::MeshVertex> a = Sweep(inches, 24, 8),
                                              b = Sweep(millimetres, 24, 8);
    // An ASSERT, because the loop indexes both lists together; with different lengths it could
    // read past the end of the shorter one.
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, Len(Sub(Of(a[i].point), Of(b[i].point))));
    EXPECT_LT(worst, 1e-9 * 100);
}

TEST(CamRecords, MsysTurnsThePosesOfItsCoordinateSystemIntoThePartsOwn)
{
    const std::string text = Fixture("nx_msys.cl");
    const Read r = ReadText(text);
    ASSERT_EQ(r.moves.size(), 4u);
    // Its axes as the file gives them, z = x cross y.
    const V origin{100, 50, 20}, x{0, 1, 0}, y{-0.8660254, 0, 0.5};
    // With these axes z is (0.5, 0, 0.866), so a point 10 up in the file's system lies near (105,
    // 50, 28.66) in the part's.
    const V z = Cross(x, y);
    const auto part = [&](V p) {
        return Add(origin, Add(Mul(x, p[0]), Add(Mul(y, p[1]), Mul(z, p[2]))));
    };
    // A direction takes the rotation but not the origin. It is scaled to length 1 because the axis
    // in the file, (0.2, 0.3, 0.9), is not of unit length.
    const auto turned = [&](V d) {
        return Unit(Add(Mul(x, d[0]), Add(Mul(y, d[1]), Mul(z, d[2]))));
    };
    // The tolerance is 1e-6 because the system's axes have only seven digits, so the way they are
    // squared up can shift a point by a few times 1e-8 for every unit of distance.
    ExpectNear(r.moves[0].from.tip, part({0, 0, 10}), 1e-6, "first pose");
    ExpectNear(r.moves[0].from.axis, z, 1e-6, "first axis");
    ExpectNear(r.moves[1].to.tip, part({30, 0, 0}), 1e-6, "along x");
    ExpectNear(r.moves[2].to.tip, part({30, 10, 0}), 1e-6, "tilted");
    ExpectNear(r.moves[2].to.axis, turned({0.2, 0.3, 0.9}), 1e-6, "tilted axis");
    ASSERT_EQ(r.moves[3].path.kind, Kind::Arc);
    ExpectNear(Of(r.moves[3].path.centre), part({30, 20, 0}), 1e-6, "arc's centre");
    ExpectNear(Of(r.moves[3].path.normal), z, 1e-6, "arc's normal");
    ExpectNear(r.moves[3].to.tip, part({40, 20, 0}), 1e-6, "arc's end");
    // Written in the part's own coordinates instead, the same surface.
    std::ostringstream twin;
    // Enough digits for a double to be read back as the same value, so the twin adds no rounding
    // of its own through the text.
    twin.precision(17);
    const auto pose = [&](V p, V a) {
        const V q = part(p), b = turned(a);
        twin << "GOTO/" << q[0] << "," << q[1] << "," << q[2] << "," << b[0] << "," << b[1] << ","
             << b[2] << "\n";
    };
    // The twin repeats the same run of records as the file, pose for pose, so that both give four
    // moves and the vertices can be paired by index.
    twin << "TLDATA/MILL,10,2,50,0,0\nRAPID\n";
    pose({0, 0, 10}, {0, 0, 1});
    pose({0, 0, 0}, {0, 0, 1});
    pose({30, 0, 0}, {0, 0, 1});
    pose({30, 10, 0}, {0.2, 0.3, 0.9});
    // The centre moves with the system and the normal turns into z, but the radius stays 10, since
    // neither a shift nor a rotation changes lengths.
    const V c = part({30, 20, 0});
    twin << "CIRCLE/" << c[0] << "," << c[1] << "," << c[2] << "," << z[0] << "," << z[1] << ","
         << z[2] << ",10\n";
    pose({40, 20, 0}, {0.2, 0.3, 0.9});
    const std::vector<calculator::MeshVertex> a = Sweep(text, 24, 8), b = Sweep(twin.str(), 24, 8);
    ASSERT_EQ(a.size(), b.size());
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, Len(Sub(Of(a[i].point), Of(b[i].point))));
    EXPECT_LT(worst, 1e-6);
}

TEST(CamRecords, AnMsysOfThePartsOwnAxesChangesNothing)
{
    const std::string path = "GOTO/1,2,3,0,0.6,0.8\nGOTO/4.25,-5,6\n";
    const Read plain = ReadText(path);
    const Read identity = ReadText("MSYS/0,0,0,1,0,0,0,1,0\n" + path);
    ASSERT_EQ(plain.moves.size(), 1u);
    // Equal to the last bit: multiplying by the axes' ones and zeros and adding an origin of 0
    // must not round anything, nor may the unit axis be altered.
    EXPECT_EQ(identity.moves[0].to.tip, plain.moves[0].to.tip);
    EXPECT_EQ(identity.moves[0].from.axis, plain.moves[0].from.axis);
}

TEST(CamRecords, AContinuedCommentTakesItsLinesAndGotosPastSixValuesReadTheirFirstSix)
{
    const Read r = ReadText(Fixture("hypermill_continued_comment.cl"));
    ASSERT_EQ(r.moves.size(), 3u);
    EXPECT_FALSE(r.moves[0].rapid);   // the RAPID was the first pose's
    EXPECT_EQ(r.moves[0].line, 10u);  // CRLF lines, the comment's three among them
    EXPECT_EQ(r.moves[1].to.tip, (V{25, 0, 0}));
    ExpectNear(r.moves[2].to.axis, Unit({0, 0.258819, 0.965926}), 1e-15, "axis of six of eight");
    EXPECT_EQ(r.ignored.at(calculator::kExtraGotoValues), 8u);
    // The words stand in sorted order, as in the map of ignored records, each with its count.
    EXPECT_EQ(r.note,
              "read and ignored: FEDRAT 1, FINI 1, GOTO values past the sixth 8, MULTAX "
              "1, PARTNO 1");
}

TEST(CamRecords, LineEndsByteOrderMarksAndCommentsReadAsTheyAreMeant)
{
    struct Text {
        const char* name;
        std::string text;
        std::vector<std::size_t> lines;  // of the moves
    };
    const Text cases[] = {
        {"cr_only", "GOTO/0,0,0\rGOTO/1,0,0\rGOTO/2,0,0\r", {2, 3}},
        {"crlf_and_lf_mixed", "GOTO/0,0,0\r\nGOTO/1,0,0\nGOTO/2,0,0\r\n", {2, 3}},
        {"byte_order_mark", "\xEF\xBB\xBFGOTO/0,0,0\nGOTO/1,0,0\n", {2}},
        {"cr_inside_a_continuation", "GOTO/0,0,0\rGOTO/1,$\r0,0\r", {2}},
        {"comment_of_dollars_only_ends", "GOTO/0,0,0\n$$$$$$$$$$\nGOTO/1,0,0\n", {3}},
        {"comment_continued_twice", "GOTO/0,0,0\n$$ one $\n two $\n three\nGOTO/1,0,0\n", {5}},
        {"statement_then_continued_comment",
         "GOTO/0,0,0 $$ a note $\nmore of it\nGOTO/1,0,0\n",
         {3}},
    };
    for (const Text& c : cases) {
        const Read r = ReadText(c.text);
        std::vector<std::size_t> lines;
        for (const PathMove& m : r.moves) lines.push_back(m.line);
        EXPECT_EQ(lines, c.lines) << c.name;
        EXPECT_TRUE(r.ignored.empty()) << c.name;
    }
}

TEST(CamRecords, RapidLoadsAndNxsHeadingsAreCountedByTheirWords)
{
    const Read r = ReadText(
        "TOOL PATH/OP1,TOOL,T1\nLOAD/TOOL,3\nLOADTL/3\nSELECT/TOOL,4\nCUTCOM/OFF\nRAPID/\n"
        "GOTO/0,0,0\nRAPID/\nGOTO/1,0,0\nGOTO/2,0,0\nEND-OF-PATH\n");
    ASSERT_EQ(r.moves.size(), 2u);
    // The first RAPID is used up by the opening pose; the second holds for the next GOTO only, so
    // the move after that is at feed again.
    EXPECT_TRUE(r.moves[0].rapid);
    EXPECT_FALSE(r.moves[1].rapid);
    // RAPID is missing from the map because it was acted on. CUTCOM/OFF is merely counted, whereas
    // CUTCOM/LEFT is refused in the list above, since it would move the tool off its poses.
    EXPECT_EQ(r.ignored, (std::map<std::string, std::size_t>{{"CUTCOM", 1},
                                                             {"END-OF-PATH", 1},
                                                             {"LOAD", 1},
                                                             {"LOADTL", 1},
                                                             {"SELECT", 1},
                                                             {"TOOL PATH", 1}}));
}

TEST(CamRecords, GodltaMovesByItsOffsetOrAlongTheAxis)
{
    const Read r = ReadText("GOTO/1,2,3,0,0.6,0.8\nGODLTA/10,0,-1\nGODLTA/5\n");
    ASSERT_EQ(r.moves.size(), 2u);
    EXPECT_EQ(r.moves[0].to.tip, (V{11, 2, 2}));
    // A single value goes along the tool axis: 5 * (0, 0.6, 0.8) = (0, 3, 4), added to (11, 2, 2).
    // The axis itself stays that of the pose before.
    ExpectNear(r.moves[1].to.tip, {11, 5, 6}, 1e-14, "along the axis");
    EXPECT_EQ(r.moves[1].to.axis, r.moves[0].from.axis);
}

}  // namespace
