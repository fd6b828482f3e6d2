// The cut command as the program runs it: a floor machined with lead and tilt against the
// scallop solver's cusp, its files and report, its exit statuses, what it refuses before writing
// anything, and its output for any number of jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "commands/cut/cut_cli.h"
#include "commands/cut/cut_plot.h"
#include "math/machining/scallop.h"

namespace {

namespace fs = std::filesystem;

const double kPi = 4 * std::atan(1.0);

// Every digit, as --stock must take a node's place.
std::string Num(double v)
{
    char text[32];
    return {text, std::to_chars(text, text + sizeof text, v).ptr};
}

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

struct Node {
    double x, y, z;
};

std::vector<Node> ReadCsv(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    std::vector<Node> nodes;
    while (std::getline(in, line)) {
        Node n;
        char comma;
        std::istringstream row(line);
        row >> n.x >> comma >> n.y >> comma >> n.z;
        nodes.push_back(n);
    }
    return nodes;
}

class CutFiles : public testing::Test {
protected:
    void SetUp() override
    {
        // The process's own: builds side by side run the same tests at once.
        dir_ = fs::path(testing::TempDir()) /
               ("cut_" + std::to_string(getpid()) + "_" +
                testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    struct Run {
        int status;
        std::string out, err;
    };
    static Run Cut(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        const int status = cut::RunCut(args, out, err);
        return {status, out.str(), err.str()};
    }

    fs::path dir_;
};

// CSV rows x,y,z,i,j,k of a raster of straight passes along x over the floor z = 0, each pass
// with the cutter in the same pose against its own feed, its lowest point on the floor, and
// links outside the rectangle x in [0, 20].
std::string Raster(double R, double r, double lead, double tilt, double stepover,
                   machining::Pattern pattern, int passes)
{
    const double L = lead * kPi / 180, T = tilt * kPi / 180;
    std::ostringstream csv;
    csv.precision(17);
    auto pose = [&](double x, double y, bool back) {
        // The axis in the pass's frame (f, c, N), f along the feed and c = N x f.
        const double f = back ? -1 : 1;
        const double ax = f * std::sin(L) * std::cos(T), ay = f * std::sin(T);
        const double az = std::cos(L) * std::cos(T), s = std::hypot(ax, ay);
        // The lowest point is tip + r a - R d - r z, d the vertical made square to the axis.
        const double dx = -az * ax / s, dy = -az * ay / s, dz = s;
        const double ox = r * ax - R * dx, oy = r * ay - R * dy, oz = r * az - R * dz - r;
        csv << x - ox << ',' << y - oy << ',' << -oz << ',' << ax << ',' << ay << ',' << az << '\n';
    };
    for (int k = 0; k < passes; ++k) {
        const double y = k * stepover;
        const bool back = pattern == machining::Pattern::Zigzag && k % 2 == 1;
        const double from = back ? 35 : -15, to = back ? -15 : 35;
        pose(from, y, back);
        pose(to, y, back);
        if (pattern == machining::Pattern::OneWay) {
            csv << to + 5 << ',' << y << ",30,0,0,1\n";
            csv << -20 << ',' << y + stepover << ",30,0,0,1\n";
        }
    }
    return csv.str();
}

// The nodes on the cusp line between two passes stand at the scallop solver's height for that
// stepover, lead, tilt and pattern, and no node between the passes stands higher. (The solver
// takes the two passes alone: the poses here keep every other pass out of their gap, as a lead
// does; with tilt alone the tip stands R off the contact, across the feed, and a zig-zag's
// next passes reach in.)
TEST_F(CutFiles, AFloorMachinedWithLeadAndTiltLeavesTheScallopsCusp)
{
    const double R = 3, r = 2, stepover = 4, G = 0.02;
    struct Row {
        std::string name;
        double lead, tilt;
        machining::Pattern pattern;
        int first;  // the pair of passes first, first + 1
    };
    const Row rows[] = {
        {"one way", 10, 5, machining::Pattern::OneWay, 1},
        {"one way, tilted the other way", 7, -12, machining::Pattern::OneWay, 1},
        {"zig-zag", 10, 5, machining::Pattern::Zigzag, 0},
        {"zig-zag, its third pair", 10, 5, machining::Pattern::Zigzag, 2},
        {"zig-zag, tilted the other way", 15, -6, machining::Pattern::Zigzag, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const machining::ScallopSolver solver({R, r}, {row.lead, row.tilt}, {row.pattern, {}});
        const machining::ScallopAnswer answer = solver.forStepover(stepover);
        ASSERT_EQ(answer.refusal, machining::Refusal::None);
        // The cusp between a pass and its neighbour along c: zig-zag's first, each pair here
        // starting at an even pass.
        const machining::Cusp& cusp = answer.scallop.cusps[0];
        const double contact = row.first * stepover, cuspY = contact + cusp.point.across;
        // A row of nodes on the cusp line, the pair's contacts within the stock.
        const int below = static_cast<int>(std::ceil((cuspY - contact + 0.1) / G));
        const double y0 = cuspY - below * G;
        const std::string stock = "0," + Num(y0) + ",-1,20," + Num(contact + stepover + 0.1) + ",1";
        const std::string file =
            write("raster.csv", Raster(R, r, row.lead, row.tilt, stepover, row.pattern, 5));
        const Run run = Cut({file, "--major-radius", "3", "--minor-radius", "2", "--stock", stock,
                             "--grid", "0.02", "-o", path("heights.csv")});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Node> nodes = ReadCsv(Slurp(path("heights.csv")));
        ASSERT_FALSE(nodes.empty());
        const double cuspRow = nodes.front().y + below * G;
        int onLine = 0;
        for (const Node& n : nodes) {
            if (std::fabs(n.y - cuspRow) < G / 4) {
                ++onLine;
                EXPECT_NEAR(n.z, cusp.height, 1e-9 * (R + r)) << n.x << ", " << n.y;
            }
            if (n.y > contact && n.y < contact + stepover) {
                EXPECT_LE(n.z, cusp.height + 1e-9 * (R + r)) << n.x << ", " << n.y;
            }
        }
        EXPECT_EQ(onLine, 1001);
    }
}

TEST_F(CutFiles, WritesEachFormatTheSameForAnyJobs)
{
    const std::string path5 = write("path.cl",
                                    "CUTTER/8, 1\n"
                                    "GOTO/0, 0, 0\n"
                                    "GOTO/10, 2, -0.5, 0.1, 0, 1\n"
                                    "GOTO/12, 8, -0.2, 0, 0.2, 1\n");
    const std::string stock = "--stock=-6,-6,-1,18,14,0.5";
    const Run one = Cut({path5, stock, "--grid", "0.1", "--jobs", "1"});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.rfind("x,y,z\n", 0), 0u);
    EXPECT_EQ(ReadCsv(one.out).size(), 241u * 201);
    for (const char* jobs : {"2", "9"})
        EXPECT_EQ(Cut({path5, stock, "--grid", "0.1", "--jobs", jobs}).out, one.out);
    for (const std::string format : {"ply", "stl"}) {
        const Run a = Cut({path5, stock, "--grid", "0.1", "--jobs", "1", "--format", format});
        const Run b = Cut({path5, stock, "--grid", "0.1", "-o", path("part." + format)});
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(Slurp(path("part." + format)), a.out);
        EXPECT_FALSE(a.out.empty());
    }
    EXPECT_EQ(Slurp(path("part.stl")).size(), 84u + 50 * 2 * 240 * 200);
}

// A flat end mill, from the options or the file's CUTTER: a level pass leaves its floor as wide
// as the cutter, the rim's line included, and the stock's top beyond.
TEST_F(CutFiles, AFlatEndMillLeavesItsFloorAsWideAsItself)
{
    const std::string csv = write("path.csv", "0,0,-0.5,0,0,1\n10,0,-0.5,0,0,1\n");
    const std::string apt = write("path.cl", "CUTTER/8, 0\nGOTO/0, 0, -0.5\nGOTO/10, 0, -0.5\n");
    const std::vector<std::string> grid{"--stock=2,-6,-1,8,6,0", "--grid", "0.25"};
    std::vector<std::string> options{csv, "--diameter", "8", "--corner-radius", "0"};
    options.insert(options.end(), grid.begin(), grid.end());
    std::vector<std::string> file{apt};
    file.insert(file.end(), grid.begin(), grid.end());
    const Run given = Cut(options), read = Cut(file);
    ASSERT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(read.out, given.out);
    int floor = 0;
    for (const Node& n : ReadCsv(given.out)) {
        EXPECT_EQ(n.z, std::fabs(n.y) <= 4 ? -0.5 : 0) << n.x << ", " << n.y;
        floor += n.z < 0;
    }
    EXPECT_EQ(floor, 25 * 33);
}

// A ball end mill around a full CIRCLE at a constant height leaves the tube of its ball about
// the circle: at a node d from the circle of its tip, r - sqrt(r^2 - d^2) above the tip. The
// stock the path gives holds the whole circle, not only its ends.
TEST_F(CutFiles, AFullCircleGrooveIsTheBallsTubeAboutTheCircle)
{
    const std::string apt = write("circle.cl",
                                  "CUTTER/6, 3\nGOTO/10, 0, -1\nCIRCLE/0, 0, -1, 0, 0, 1, 10\n"
                                  "GOTO/10, 0, -1\n");
    const Run run = Cut({apt, "--stock=-14,-14,-1,14,14,2", "--grid", "0.1"});
    ASSERT_EQ(run.status, 0) << run.err;
    const double r = 3;
    int groove = 0;
    for (const Node& n : ReadCsv(run.out)) {
        const double d = std::fabs(std::hypot(n.x, n.y) - 10);
        if (d > r * (1 + 1e-9)) {
            EXPECT_EQ(n.z, 2) << n.x << ", " << n.y;
            continue;
        }
        // Along the tube's normal, whose z is sqrt(r^2 - d^2) / r (a node on its wall is held
        // to nothing in z).
        const double depth = std::sqrt(std::max(0.0, (r - d) * (r + d)));
        const double want = std::min(2.0, -1 + r - depth);
        EXPECT_LE(std::fabs(n.z - want) * depth / r, 1e-9 * r) << n.x << ", " << n.y;
        groove += n.z < 2;
    }
    EXPECT_GT(groove, 30000);
    const Run own = Cut({apt, "-o", path("own.csv")});
    EXPECT_NE(own.err.find("torus-silhouette: stock -13,-13,-1,13,13,-1\n"), std::string::npos)
        << own.err;
}

// A design below part of the floor and above the rest: the report's figures, the deviation's
// columns, and exit status 1 with one line for a gouge deeper than the tolerance.
TEST_F(CutFiles, TheDesignsDeviationAndTheReport)
{
    const std::string path5 = write("path.csv", "0,0,0,0,0,1\n20,0,0,0,0,1\n");
    // Two triangles over x in [0, 6], y in [-1.5, 1.5], where the flat end cuts the floor:
    // the design at z = -0.02 + 0.01 x.
    const std::string design = write("design.obj",
                                     "v 0 -1.5 -0.02\nv 6 -1.5 0.04\nv 6 1.5 0.04\nv 0 1.5 -0.02\n"
                                     "f 1 2 3 4\n");
    const std::vector<std::string> base{path5,
                                        "--diameter",
                                        "6",
                                        "--corner-radius",
                                        "1",
                                        "--stock",
                                        "-4,-4,-1,24,4,1",
                                        "--grid",
                                        "0.5",
                                        "--design",
                                        design,
                                        "--report",
                                        path("report.json")};
    std::vector<std::string> args = base;
    args.insert(args.end(), {"--tolerance", "0.05"});
    const Run within = Cut(args);
    EXPECT_EQ(within.status, 0) << within.err;
    EXPECT_EQ(within.out.rfind("x,y,z,design,deviation\n", 0), 0u);
    // A node beyond the design: empty fields; one on it: its design and deviation.
    EXPECT_NE(within.out.find("\n10,0,0,,\n"), std::string::npos);
    const std::size_t on = within.out.find("\n4,0,0,");
    ASSERT_NE(on, std::string::npos);
    double d = 0, dev = 0;
    char comma;
    std::istringstream(within.out.substr(on + 7)) >> d >> comma >> dev;
    EXPECT_NEAR(d, 0.02, 1e-15);
    EXPECT_NEAR(dev, -0.02, 1e-15);
    const auto report = nlohmann::json::parse(Slurp(path("report.json")));
    EXPECT_EQ(report["nodes"], 57 * 17);
    EXPECT_EQ(report["grid"], 0.5);
    EXPECT_EQ(report["stock"], nlohmann::json::parse("[-4, -4, -1, 24, 4, 1]"));
    EXPECT_EQ(report["tolerance"], 0.05);
    ASSERT_TRUE(report["max_gouge"].is_object());
    EXPECT_NEAR(report["max_gouge"]["depth"].get<double>(), 0.04, 1e-12);
    EXPECT_EQ(report["max_gouge"]["x"], 6);
    ASSERT_TRUE(report["max_excess"].is_object());
    EXPECT_NEAR(report["max_excess"]["height"].get<double>(), 0.02, 1e-12);
    EXPECT_EQ(report["max_excess"]["x"], 0);
    EXPECT_EQ(report["within_tolerance"], 1.0);
    int cut = 0;
    for (const Node& n : ReadCsv(within.out)) cut += n.z < 1;
    EXPECT_EQ(report["cut_nodes"], cut);

    args = base;
    args.insert(args.end(), {"--tolerance", "0.01", "-o", path("part.csv")});
    const Run gouged = Cut(args);
    EXPECT_EQ(gouged.status, 1);
    EXPECT_NE(gouged.err.find("gouges the design 0.04"), std::string::npos) << gouged.err;
    EXPECT_NE(gouged.err.find(" at 6, "), std::string::npos) << gouged.err;
    EXPECT_TRUE(fs::exists(path("part.csv")));
    const auto share = nlohmann::json::parse(Slurp(path("report.json")))["within_tolerance"];
    EXPECT_GT(share.get<double>(), 0.1);
    EXPECT_LT(share.get<double>(), 0.5);
}

TEST_F(CutFiles, ARapidIntoMaterialIsNamedAndExitsOne)
{
    const std::string apt = write("path.cl",
                                  "FROM/0, 0, 10\n"
                                  "RAPID\n"
                                  "GOTO/0, 0, -0.5\n"
                                  "GOTO/10, 0, -0.5\n"
                                  "RAPID\n"
                                  "GOTO/10, 0, 10\n");
    const Run run = Cut({apt, "--stock=-6,-6,-1,16,6,0", "--grid", "0.25", "-o", path("p.csv")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("rapid move 0 (line 3) meets the material 0.5 deep at"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(run.err.find("rapid move 2"), std::string::npos) << run.err;
    const Run cutting =
        Cut({apt, "--stock=-6,-6,-1,16,6,0", "--grid", "0.25", "--rapids", "-o", path("q.csv")});
    EXPECT_EQ(cutting.status, 0) << cutting.err;
    EXPECT_EQ(cutting.err.find("rapid"), std::string::npos);
    // Without --stock, the path's own, said on standard error.
    const Run own = Cut({apt, "-o", path("r.csv")});
    EXPECT_NE(own.err.find("torus-silhouette: stock -8,-8,-0.5,18,8,10\n"), std::string::npos)
        << own.err;
}

// Bad input: status 2, one line, nothing written.
TEST_F(CutFiles, RefusesBadInputWritingNothing)
{
    const std::string good = write("path.csv", "0,0,0,0,0,1\n5,0,0,0,0,1\n");
    const std::string design = write("design.stl", "solid d\nfacet normal 0 0 1\nouter loop\n");
    std::string binary = "binary";
    binary.resize(80, ' ');
    binary += std::string("\x05\0\0\0", 4) + std::string(70, '\0');
    const std::string cutShort = write("short.stl", binary);
    const std::string unreadable = write("bad.cl", "GOTO/0, 0, 0\nGOTO/1, x, 0\n");
    struct Row {
        std::string name;
        std::vector<std::string> args;
        std::string says;
    };
    const Row rows[] = {
        {"a grid of 0", {good, "--grid", "0"}, "--grid"},
        {"a grid not finite", {good, "--grid", "nan"}, "--grid"},
        {"an empty stock", {good, "--stock", "0,0,0,0,5,1"}, "--stock is empty"},
        {"a stock of five", {good, "--stock", "0,0,0,5,1"}, "--stock takes"},
        {"a tolerance below 0", {good, "--tolerance", "-0.1"}, "--tolerance"},
        {"a missing path", {path("none.cl")}, "cannot read"},
        {"a path that cannot be read", {unreadable}, "line 2: "},
        {"a missing design", {good, "--design", path("none.stl")}, "cannot read"},
        {"a design cut short", {good, "--design", design}, "line 3: the file ends inside a facet"},
        {"a binary design cut short", {good, "--design", cutShort}, "byte 154: "},
        {"a design of no known format", {good, "--design", path("d.step")}, "design's format"},
        {"an output of no known format", {good}, "cannot tell a format"},
        {"no path", {"--grid", "1"}, "cut takes a path"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<std::string> args = row.args;
        if (row.name == "an output of no known format")
            args.insert(args.end(), {"-o", path("part.xyz")});
        else
            args.insert(args.end(), {"-o", path("part.csv"), "--report", path("r.json")});
        const Run run = Cut(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(row.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_TRUE(run.out.empty());
        EXPECT_FALSE(fs::exists(path("part.csv")));
        EXPECT_FALSE(fs::exists(path("part.xyz")));
        EXPECT_FALSE(fs::exists(path("r.json")));
    }
}

// A build with pictures draws the PNG, of the stock alone or of the deviation; one without
// refuses it.
TEST_F(CutFiles, ThePictureIsAPng)
{
    const std::string p = write("path.csv", "0,0,0,0,0,1\n10,3,-0.5,0.2,0,1\n");
    const std::string design =
        write("design.obj", "v -6 -6 -0.2\nv 16 -6 -0.2\nv 16 9 -0.2\nv -6 9 -0.2\nf 1 2 3 4\n");
    for (bool withDesign : {false, true}) {
        std::vector<std::string> args{
            p, "--stock=-6,-6,-1,16,9,0.5", "--grid", "0.1", "-o", path("part.png")};
        if (withDesign) args.insert(args.end(), {"--design", design});
        const Run run = Cut(args);
        if (!cut::kDrawsPictures) {
            EXPECT_EQ(run.status, 2);
            EXPECT_FALSE(fs::exists(path("part.png")));
            continue;
        }
        ASSERT_EQ(run.status, withDesign ? 1 : 0) << run.err;
        const std::string png = Slurp(path("part.png"));
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
}

}  // namespace
