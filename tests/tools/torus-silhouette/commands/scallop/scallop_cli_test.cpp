/*
 * Runs the scallop and profile commands in process and checks their numbers against the machining
 * solver called directly, their exit statuses and their error lines. Status 0 is an answer, 1 a
 * gouge or a file that could not be written, 2 arguments refused. The profile command's drawings
 * are read back, the SVG as XML and the PNG as pixels, to see where the ink lies. The last tests
 * write real files and look at what is left in the folder, after success and after failure.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QXmlStreamReader>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/option_reader.h"
#include "commands/profile/profile_cli.h"
#include "commands/scallop/scallop_cli.h"
#include "common/output_files.h"
#include "math/machining/scallop.h"

namespace {

// What one run of either command leaves: its status and both streams, filled by position from the
// braces below.
struct Outcome {
    int status;
    std::string out, err;
};

Outcome Scallop(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = scallop::RunScallop(args, out, err);
    return {status, out.str(), err.str()};
}

Outcome Profile(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = profile::RunProfile(args, out, err);
    return {status, out.str(), err.str()};
}

// Diameter 10 with corner radius 2 is the torus R = 10 / 2 - 2 = 3, r = 2, which is how the solver
// is given it below. No pattern and no format are named, so runs with these arguments alone also
// check the defaults, one way and text.
const std::vector<std::string> kExample = {
    "--diameter", "10", "--corner-radius", "2", "--lead", "10", "--tilt", "5", "--stepover", "4"};

// The command answers with the mathematics' own numbers, in the shortest digits that read back.
TEST(ScallopCommand, TextAndJsonCarryTheMathematicsNumbers)
{
    const auto answer =
        machining::ScallopSolver({3, 2}, {10, 5}, {machining::Pattern::Zigzag, {}}).forStepover(4);
    std::vector<std::string> args = kExample;
    args.insert(args.end(), {"--pattern", "zigzag", "--format", "json"});
    const Outcome json = Scallop(args);
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const auto doc = nlohmann::json::parse(json.out);
    EXPECT_EQ(doc["stepover"].get<double>(), 4);
    // Compared exactly, not within a tolerance: the printed digits must read back as the very
    // double the solver returned.
    EXPECT_EQ(doc["scallop_height"].get<double>(), answer.scallop.height);
    EXPECT_EQ(doc["cusp"]["across"].get<double>(), answer.scallop.cusp.across);
    EXPECT_EQ(doc["cusp"]["up"].get<double>(), answer.scallop.cusp.up);
    EXPECT_EQ(doc["pattern"], "zigzag");
    // No surface radius was given, and a flat surface is written as null, not as 0 or a huge
    // number.
    EXPECT_TRUE(doc["surface_radius"].is_null());
    // Looked for in the raw text because the parsed object sorts its keys and would hide the order
    // in which they were written.
    EXPECT_EQ(json.out.find("{\"stepover\":"), 0u);

    const Outcome text = Scallop(kExample);
    ASSERT_EQ(text.status, 0);
    std::istringstream lines(text.out);
    std::string name;
    double value;
    // Stops at the first line that is not a name and a number, so the list below shows both the
    // names and that a number followed each.
    std::vector<std::string> names;
    while (lines >> name >> value) names.push_back(name);
    EXPECT_EQ(names,
              (std::vector<std::string>{"stepover", "scallop_height", "cusp_across", "cusp_up"}));

    // Given the height, the stepover is the answer.
    const Outcome inverse = Scallop({"--diameter", "10", "--corner-radius", "2", "--lead", "10",
                                     "--tilt", "5", "--height", "0.01", "--format", "json"});
    ASSERT_EQ(inverse.status, 0);
    const auto back = nlohmann::json::parse(inverse.out);
    // The height asked for is a limit: the stepover found may leave a scallop a rounding error
    // below it, but not above. The next check keeps it from being needlessly low.
    EXPECT_LE(back["scallop_height"].get<double>(), 0.01);
    EXPECT_NEAR(back["scallop_height"].get<double>(), 0.01, 1e-12);
}

// Bad input: one line on standard error, status 2, nothing on standard output.
TEST(ScallopCommand, RefusesBadInputWithOneLine)
{
    // Both questions at once, neither of them, values out of range or not finite, angles of 90
    // degrees, a cutter with no size, flutes shorter than the corner radius, unknown words, and
    // passes that do not meet on the cutter. The row with a stepover of 100 has to stay last, as
    // bad.back() is run again below for its own message.
    const std::vector<std::vector<std::string>> bad = {
        {"--stepover", "1", "--height", "0.1"},
        {"--lead", "5"},
        {"--stepover", "0"},
        {"--stepover", "-2"},
        {"--stepover", "inf"},
        {"--stepover", "nan"},
        {"--height", "-0.001"},
        {"--stepover", "1", "--lead", "90"},
        {"--stepover", "1", "--tilt", "-90"},
        {"--stepover", "1", "--surface-radius", "0"},
        {"--stepover", "1", "--pattern", "spiral"},
        {"--stepover", "1", "--major-radius", "-1"},
        {"--stepover", "1", "--minor-radius", "-1"},
        {"--stepover", "1", "--major-radius", "0", "--minor-radius", "0"},
        {"--stepover", "1", "--flute-length", "0"},
        {"--stepover", "1", "--minor-radius", "2", "--flute-length", "1.5"},
        {"--stepover", "5", "--diameter", "10", "--corner-radius", "1", "--tilt", "5", "--pattern",
         "zigzag", "--flute-length", "18"},
        {"--stepover", "1", "--vector", "1,0,0"},
        {"--stepover", "1", "--format", "xml"},
        {"--stepover", "100", "--major-radius", "3", "--minor-radius", "2", "--lead", "10"},
    };
    for (const auto& args : bad) {
        const Outcome run = Scallop(args);
        EXPECT_EQ(run.status, 2) << args[0] << " " << args.back();
        EXPECT_EQ(run.out, "");
        // An empty err would make both sides of the next comparison npos and let it pass.
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_EQ(run.err.rfind("torus-silhouette: ", 0), 0u);
    }
    // Passes 100 mm apart with a cutter 10 mm wide leave nothing to intersect.
    EXPECT_NE(Scallop(bad.back()).err.find("never meet"), std::string::npos);
    // With the default flute length of 20 the same passes meet on the shank and leave a wall 18.1
    // mm high, as TheShankUpToTheFluteLength checks; flutes of 18 mm end just short of that.
    EXPECT_NE(Scallop({"--stepover", "5", "--diameter", "10", "--corner-radius", "1", "--tilt", "5",
                       "--pattern", "zigzag", "--flute-length", "18"})
                  .err.find("only on the shank above the flute length"),
              std::string::npos);
}

// Zig-zag with tilt leaves two cusps in turn: D10 r2, lead 10, 4 mm apart, 0.2242 and 0.1177,
// the scallop the higher whichever way the axis leans.
TEST(ScallopCommand, ZigzagGivesBothCuspsAndTheHigher)
{
    // Indexed by the sign of the tilt, then by cusp, and kept past the loop so that the two tilts
    // can be compared with each other.
    double heights[2][2];
    for (int side = 0; side < 2; ++side) {
        const std::string tilt = side == 0 ? "5" : "-5";
        const std::vector<std::string> args = {"--diameter", "10",     "--corner-radius", "2",
                                               "--lead",     "10",     "--tilt",          tilt,
                                               "--pattern",  "zigzag", "--stepover",      "4"};
        std::vector<std::string> json = args;
        json.insert(json.end(), {"--format", "json"});
        const Outcome run = Scallop(json);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto doc = nlohmann::json::parse(run.out);
        ASSERT_EQ(doc["cusps"].size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const auto& c = doc["cusps"][i];
            heights[side][i] = c["height"].get<double>();
            EXPECT_EQ(c["up"].get<double>(), heights[side][i]);  // on a flat surface
            // Zig-zag passes face opposite ways, so neighbours are mirror images and meet halfway:
            // contacts at 0, 4 and 8 put the cusps at 2 and 6.
            EXPECT_EQ(c["across"].get<double>(), i == 0 ? 2.0 : 6.0);
        }
        const double higher = std::max(heights[side][0], heights[side][1]);
        EXPECT_EQ(doc["scallop_height"].get<double>(), higher);
        // The cusp reported alone is the higher of the two: the first with a tilt of 5, the second
        // with -5.
        EXPECT_EQ(doc["cusp"]["across"].get<double>(), side == 0 ? 2.0 : 6.0);
        EXPECT_EQ(doc["on"], "corner");
        EXPECT_NEAR(higher, 0.2242, 5e-5);
        // The last argument is the flute length. 20 is what the command takes for this cutter when
        // the option is left out, so the numbers below can be compared exactly.
        const auto answer = machining::ScallopSolver({3, 2}, {10, side == 0 ? 5.0 : -5.0},
                                                     {machining::Pattern::Zigzag, {}}, 20)
                                .forStepover(4);
        EXPECT_EQ(heights[side][0], answer.scallop.cusps[0].height);
        EXPECT_EQ(heights[side][1], answer.scallop.cusps[1].height);
        const Outcome text = Scallop(args);
        ASSERT_EQ(text.status, 0);
        std::ostringstream want;
        // Both lines in one string, so they must also be adjacent and in this order, with the same
        // digits as the JSON.
        want << "first_cusp_height " << calculator::Shortest(heights[side][0]) << '\n'
             << "second_cusp_height " << calculator::Shortest(heights[side][1]) << '\n';
        EXPECT_NE(text.out.find(want.str()), std::string::npos) << text.out;
    }
    EXPECT_NEAR(heights[0][1], 0.1177, 5e-5);
    // Turning the tilt round swaps the cusps: 0.2242 and 0.1177 become 0.1177 and 0.2242. The two
    // runs compute them separately, so rounding is allowed for.
    EXPECT_NEAR(heights[1][0], heights[0][1], 1e-12);
    EXPECT_NEAR(heights[1][1], heights[0][0], 1e-12);
    // One way keeps its one cusp.
    std::vector<std::string> oneWay = kExample;
    oneWay.insert(oneWay.end(), {"--format", "json"});
    EXPECT_FALSE(nlohmann::json::parse(Scallop(oneWay).out).contains("cusps"));
}

// The cutter cuts up to its flute length: passes that meet on its shank leave a wall, and say
// so; a shank 340 mm long would have reached the far wall of a concave surface, one 59 mm long
// does not.
TEST(ScallopCommand, TheShankUpToTheFluteLength)
{
    // R = 10 / 2 - 1 = 4 and r = 1, with tilt and no lead. Zig-zag passes lean apart here, and the
    // corners do not meet between them.
    const std::vector<std::string> wall = {"--diameter", "10",    "--corner-radius", "1",
                                           "--tilt",     "5",     "--stepover",      "5",
                                           "--pattern",  "zigzag"};
    const Outcome text = Scallop(wall);
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("scallop_height 18.10141751123351\n"), std::string::npos);
    EXPECT_NE(text.out.find("\non shank: the passes meet on the shank, a wall between them rather "
                            "than a scallop\n"),
              std::string::npos)
        << text.out;
    std::vector<std::string> json = wall;
    json.insert(json.end(), {"--format", "json"});
    const auto doc = nlohmann::json::parse(Scallop(json).out);
    EXPECT_EQ(doc["on"], "shank");
    // The length used when the option is left out. The wall of 18.1 mm is lower than that, so
    // there is an answer.
    EXPECT_EQ(doc["flute_length"].get<double>(), 20);
    // An ordinary scallop, met on the corner, must not carry the remark.
    EXPECT_EQ(Scallop(kExample).out.find("on shank"), std::string::npos);

    // A negative radius is a concave surface, here 337.9 mm, with the cutter strongly inclined so
    // that its shank points towards the far side.
    const std::vector<std::string> trough = {
        "--diameter", "29.46", "--corner-radius",  "2.013",  "--lead",   "42.9",
        "--tilt",     "-36.5", "--surface-radius", "-337.9", "--height", "0.2"};
    // The empty string leaves the option out, so the default length is tried as well as 59.
    for (const char* flute : {"", "59"}) {
        std::vector<std::string> args = trough;
        if (*flute) args.insert(args.end(), {"--flute-length", flute});
        const Outcome run = Scallop(args);
        EXPECT_EQ(run.status, 0) << flute << run.err;
        // The digits show that the height stays just under the 0.2 asked for.
        EXPECT_NE(run.out.find("scallop_height 0.19999"), std::string::npos) << run.out;
    }
    std::vector<std::string> endless = trough;
    // 1000 mm of flutes is longer than the trough is wide, so the cutter runs into its far wall.
    // That is a gouge, status 1, and not a bad argument.
    endless.insert(endless.end(), {"--flute-length", "1000"});
    const Outcome gouged = Scallop(endless);
    EXPECT_EQ(gouged.status, 1);
    EXPECT_EQ(gouged.err.rfind("torus-silhouette: gouges: ", 0), 0u) << gouged.err;
}

// A flat end on a concave surface gouges: the depth and where, one line, status 1, and nothing
// written but the picture, which shows it.
TEST(ScallopCommand, GougingSaysWhereAndExitsWithOne)
{
    // Without lead or tilt the flat end sits square in the trough. Its corner circle is centred 3
    // across and 2 up, so its far point lies hypot(3, 50 - 2) + 2 = 50.0937 from the surface's
    // centre, 0.0937 more than the radius of 50. Both commands must report it the same way.
    for (const auto& run :
         {Scallop({"--major-radius", "3", "--minor-radius", "2", "--surface-radius", "-50",
                   "--stepover", "1"}),
          Profile({"--major-radius", "3", "--minor-radius", "2", "--surface-radius", "-50",
                   "--stepover", "1", "--format", "csv"})}) {
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("torus-silhouette: gouges: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(" mm deep at across "), std::string::npos);
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1);
    }
}

TEST(ProfileCommand, CsvRowsFromEndToEndThroughTheContact)
{
    // No stepover: the profile is of the cutter alone.
    const Outcome run =
        Profile({"--diameter", "10", "--corner-radius", "2", "--lead", "10", "--tilt", "5"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "across,up");
    int rows = 0;
    bool contact = false;
    // Below any value a row can hold, so the first row passes the comparison.
    double last = -1e300;
    while (std::getline(lines, line)) {
        const auto comma = line.find(',');
        ASSERT_NE(comma, std::string::npos);
        const double across = std::stod(line.substr(0, comma)),
                     up = std::stod(line.substr(comma + 1));
        // Strictly increasing, so no point is repeated and the curve never doubles back.
        EXPECT_GT(across, last);
        EXPECT_GE(up, 0);
        last = across;
        // Compared as text: the contact has to be a row of its own, written as exactly 0,0, not
        // merely a place the curve passes between two rows.
        contact = contact || line == "0,0";
        ++rows;
    }
    EXPECT_GE(rows, 1000);
    EXPECT_TRUE(contact);
    const Outcome json = Profile({"--diameter", "10", "--corner-radius", "2", "--lead", "10",
                                  "--tilt", "5", "--format", "json"});
    ASSERT_EQ(json.status, 0);
    // The JSON must carry the same sampling as the CSV.
    EXPECT_EQ(nlohmann::json::parse(json.out)["points"].size(), static_cast<std::size_t>(rows));
    const Outcome svg = Profile({"--lead", "10", "--tilt", "5", "--stepover", "4", "--pattern",
                                 "zigzag", "--format", "svg"});
    ASSERT_EQ(svg.status, 0) << svg.err;
    EXPECT_NE(svg.out.find("<svg"), std::string::npos);
    EXPECT_NE(svg.out.find("scallop height"), std::string::npos);
    const Outcome bad = Profile({"--format", "dxf"});
    EXPECT_EQ(bad.status, 2);
    EXPECT_EQ(bad.out, "");
}

// The setup sheet keeps its drawing in its two panels, in either format, and its text on the
// sheet: a line that runs off a panel is cut at its frame, not left to the viewer (an SVG of
// this Qt has no clip), and a caption wraps rather than running off the edge. A cutter that
// gouges is drawn with its gouge, and still fails.
TEST(ProfileCommand, TheSheetKeepsItsDrawingInItsPanels)
{
    // The two panels as left, top, width and height on a sheet 1000 wide: x from 64 to 616 and
    // from 700 to 980, y from 40 to 440 in both. They repeat the layout of the drawing code, so a
    // change there has to be made here too.
    const QRectF wide(64, 40, 552, 400), inset(700, 40, 280, 400);
    // The 1.5 units around each panel leave room for the width of the frame and of a line lying on
    // it.
    const auto inPanels = [&](QPointF p) {
        return wide.adjusted(-1.5, -1.5, 1.5, 1.5).contains(p) ||
               inset.adjusted(-1.5, -1.5, 1.5, 1.5).contains(p);
    };
    // One sheet to draw: the arguments without a format, the status expected in either format, and
    // words that must appear in the SVG.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::vector<std::string> texts;  // written on the sheet
    };
    const std::vector<std::string> cutter = {"--diameter", "10", "--corner-radius", "2",
                                             "--lead",     "10", "--tilt",          "5"};
    // Appends to a copy, so every case starts from the same cutter.
    const auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = cutter;
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    // Chosen so that each kind of drawing is made at least once: one cusp, two cusps, a convex and
    // a concave surface, a shank that ends inside the view, a wall and a gouge. The 0.117653 of
    // the zig-zag is its lower cusp, which must be named as well as the higher.
    const Case cases[] = {
        {"one_way", with({"--stepover", "4"}), 0, {"s = 4 mm", "up stretched ×", " mm"}},
        {"zigzag",
         with({"--stepover", "4", "--pattern", "zigzag"}),
         0,
         {"the higher of its two cusps", "0.117653"}},
        {"convex", with({"--stepover", "4", "--surface-radius", "25"}), 0, {"along the surface"}},
        {"concave_short_shank",
         with({"--stepover", "9", "--surface-radius", "-60", "--flute-length", "8"}),
         0,
         {"flute length 8 mm"}},
        {"wall",
         {"--diameter", "10", "--corner-radius", "1", "--tilt", "5", "--stepover", "5", "--pattern",
          "zigzag"},
         0,
         {"a wall between them", "The cusp, to scale"}},
        {"gouge",
         {"--major-radius", "3", "--minor-radius", "2", "--surface-radius", "-50"},
         1,
         {"The cutter gouges the surface: 0.0936586 mm deep", "d = 0.0936586 mm",
          "The gouge, up stretched ×"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "svg"});
        const Outcome svg = Profile(args);
        // The gouge expects status 1, yet everything below still applies to it: the picture is
        // written in full beside the error.
        ASSERT_EQ(svg.status, c.status) << svg.err;
        if (c.status == 1) {
            EXPECT_EQ(svg.err.rfind("torus-silhouette: gouges: ", 0), 0u);
        }
        for (const std::string& text : c.texts)
            EXPECT_NE(svg.out.find(text), std::string::npos) << text;
        QXmlStreamReader xml(QByteArray::fromStdString(svg.out));
        int lines = 0;
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement) continue;
            const auto attributes = xml.attributes();
            // Points are read below as sheet coordinates, which holds only if no element moves or
            // scales its contents; hence only the identity is accepted.
            if (attributes.hasAttribute("transform")) {
                EXPECT_EQ(attributes.value("transform").toString(), "matrix(1,0,0,1,0,0)");
            }
            if (xml.name() == QStringLiteral("polyline")) {
                ++lines;
                // Points are written as x,y pairs with spaces between them. Each vertex has to lie
                // in a panel, and as the panels are convex the segments between vertices of one
                // panel do too.
                for (const auto& pair :
                     attributes.value("points").toString().split(' ', Qt::SkipEmptyParts)) {
                    const auto xy = pair.split(',');
                    ASSERT_EQ(xy.size(), 2);
                    const QPointF p(xy[0].toDouble(), xy[1].toDouble());
                    EXPECT_TRUE(inPanels(p)) << p.x() << "," << p.y();
                }
            }
        }
        // The reader also reports its end when it meets malformed XML, so without this check a
        // broken sheet would simply look short.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        // Guards the loop above against passing because it found no curves to check.
        EXPECT_GE(lines, 4);

        args = c.args;
        args.insert(args.end(), {"--format", "png"});
        const Outcome png = Profile(args);
        ASSERT_EQ(png.status, c.status);
        QImage image;
        ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png.out), "PNG"));
        // At 1000 pixels wide, one pixel is one unit of the sheet, so the panels' rectangles apply
        // to pixels unchanged.
        EXPECT_EQ(image.width(), 1000);
        int coloured = 0, edge = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor p = image.pixelColor(x, y);
                // The spread between the strongest and weakest channel: 0 for any grey, 160 for a
                // red of 200, 40, 40. The threshold of 60 lets faint tints pass.
                const int chroma = std::max({p.red(), p.green(), p.blue()}) -
                                   std::min({p.red(), p.green(), p.blue()});
                // The curves are coloured, the text and the frames grey.
                if (chroma > 60 && !inPanels(QPointF(x + 0.5, y + 0.5))) ++coloured;
                // A strip 8 pixels wide at the left and right and 4 high at the bottom must stay
                // white; a caption that ran off the sheet would leave ink there.
                const bool margin = x < 8 || x >= image.width() - 8 || y >= image.height() - 4;
                if (margin && p != Qt::white) ++edge;
            }
        }
        EXPECT_EQ(coloured, 0);
        EXPECT_EQ(edge, 0);
    }
}

// -o takes the format from the extension in either case, and a name that gives none is refused
// rather than filled with CSV behind its back.
TEST(ProfileCommand, OutputNameGivesTheFormatOrIsRefused)
{
    // Named after the process, so that test runs side by side do not share a folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("profile-output-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // One name with a known extension in capitals, one whose extension names no format.
    const std::string svg = (dir / "P.SVG").string(), txt = (dir / "p.txt").string();
    const Outcome upper = Profile({"--lead", "10", "-o", svg});
    ASSERT_EQ(upper.status, 0) << upper.err;
    std::ifstream file(svg);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text.find("<svg"), std::string::npos);
    const Outcome refused = Profile({"--lead", "10", "-o", txt});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "torus-silhouette: cannot tell a format from the name '" + txt +
                               "': give --format csv, json, svg or png\n");
    // Refused before the file is opened: not even an empty one is left.
    EXPECT_FALSE(std::filesystem::exists(txt));
    // The same name is accepted once the format is given, so it was the missing format and not the
    // name that was refused.
    EXPECT_EQ(Profile({"--lead", "10", "--format", "csv", "-o", txt}).status, 0);
    EXPECT_TRUE(std::filesystem::exists(txt));
    std::filesystem::remove_all(dir);
}

// A -o file is there whole, the same bytes as standard output gets, or not at all, nor its
// temporary: a write that fails gives status 1 and the system's reason.
TEST(ProfileCommand, AnOutputFileIsWholeOrNotThere)
{
    const output_files::ScratchFolder dir;
    const std::vector<std::string> sheet = {"--lead", "10", "--tilt", "5", "--stepover", "4"};
    const char* const formats[] = {"csv", "json", "svg", "png"};
    for (const char* format : formats) {
        const std::string path = dir / (std::string("profile.") + format);
        std::vector<std::string> args = sheet;
        args.insert(args.end(), {"-o", path});
        const Outcome written = Profile(args);
        ASSERT_EQ(written.status, 0) << format << written.err;
        args = sheet;
        args.insert(args.end(), {"--format", format});
        EXPECT_EQ(output_files::Slurp(path), Profile(args).out) << format;
        // The output is the only entry, so no temporary file stays behind under another name.
        EXPECT_EQ(dir.entries(), std::set<std::string>{std::string("profile.") + format}) << format;
        // Leaves the folder empty for the next format and for the loop below, which expects to
        // find nothing there.
        std::filesystem::remove(path);
    }
    for (const char* format : formats) {
        const std::string path = dir / (std::string("profile.") + format);
        std::vector<std::string> args = sheet;
        args.insert(args.end(), {"-o", path});
        // Declared outside the block so that the result outlives the limit.
        Outcome failed;
        {
            // 4096 bytes is less than each of the four formats needs for this sheet, so each write
            // fails partway. The block ends the limit's life before the checks run.
            const output_files::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            failed = Profile(args);
        }
        EXPECT_EQ(failed.status, 1) << format;
        EXPECT_EQ(failed.err, "torus-silhouette: writing " + path + " failed: File too large\n")
            << format;
        // Neither a partial file under the final name nor a temporary one.
        EXPECT_EQ(dir.entries(), std::set<std::string>{}) << format;
    }
    // The parent folder does not exist, so the failure comes on opening: the message says "cannot
    // write", where a failure partway says "writing ... failed".
    const std::string missing = dir / "missing/profile.csv";
    const Outcome unmade = Profile({"-o", missing});
    EXPECT_EQ(unmade.status, 1);
    EXPECT_EQ(unmade.err,
              "torus-silhouette: cannot write " + missing + ": No such file or directory\n");
    // A Linux device that refuses every write as if the disk were full. Its name has no extension,
    // so the format has to be given.
    const Outcome full = Profile({"--format", "csv", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "torus-silhouette: writing /dev/full failed: No space left on device\n");
    EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

}  // namespace
