/*
 * Runs the curve command in process, with string streams in place of standard output and standard
 * error, and checks its exit status, its text and the files it leaves. Curve() makes such a run
 * and ReadCsv() turns its CSV into numbers, which then serve as the reference for the JSON and DXF
 * outputs. The numbers themselves are checked against plain torus geometry, the calculator
 * session, the silhouette solvers and committed files. Plots are judged by Qt's own XML and PNG
 * readers, and the DXF by dxflib's reader. The last tests widen to the angles command, which must
 * refuse the same input, and to the headless driver's batch mode.
 */
#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QXmlStreamReader>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/commands.h"
#include "calculator/recording_fields.h"
#include "commands/angles/angles_cli.h"
#include "commands/curve/curve_cli.h"
#include "commands/curve/curve_export.h"
#include "commands/headless/headless_driver.h"
#include "common/output_files.h"
#include "math/geometry/angle_constants.h"
#include "math/silhouette/every_angle.h"
#include "math/silhouette/silhouette_height.h"

namespace {

// The status values used below are 0 for success, even when sections were left out, 1 for output
// that could not be written, and 2 for arguments that were refused.
struct Outcome {
    int status;
    std::string out, err;
};

// The arguments are the options alone, without a program or command name in front. The run ends
// before either stream is read, so both strings hold everything it wrote.
Outcome Curve(std::vector<std::string> args)
{
    std::ostringstream out, err;
    const int status = curve::RunCurve(args, out, err);
    return {status, out.str(), err.str()};
}

// A CSV row read back as numbers: theta, the point, the opposite point, the height.
struct Row {
    // Coordinates are kept as floats because the command forms its points in single precision. The
    // height stays text, so that a test can compare its exact digits or read it back as a double
    // without passing through a float.
    double theta;
    float p[3], q[3];
    std::string height;
};

// Gives an empty vector when only the header was written, so callers that loop over the rows first
// check how many there are where that matters. A cell that is not a number makes stod or stof
// throw, which GoogleTest reports as a failure of the calling test.
std::vector<Row> ReadCsv(const std::string& text)
{
    std::istringstream in(text);
    std::string line;
    std::getline(in, line);
    // EXPECT rather than ASSERT, since an ASSERT returns without a value and so compiles only in a
    // function returning void.
    EXPECT_EQ(line, "theta_deg,x,y,z,x_opposite,y_opposite,z_opposite,height");
    std::vector<Row> rows;
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string cell;
        Row r{};
        std::getline(cells, cell, ',');
        r.theta = std::stod(cell);
        // The pointers are listed in column order, so one loop fills the point first and then the
        // opposite point.
        for (float* v : {&r.p[0], &r.p[1], &r.p[2], &r.q[0], &r.q[1], &r.q[2]}) {
            std::getline(cells, cell, ',');
            *v = std::stof(cell);
        }
        // The height is the last column: no comma follows it, and this read runs to the end of the
        // line.
        std::getline(cells, r.height, ',');
        rows.push_back(r);
    }
    return rows;
}

// Derives both conditions from the torus and V alone, without the program's formulas, so a mistake
// in those cannot cancel out. A silhouette point lies on the surface, and the surface normal there
// is at right angles to the viewing direction V.
TEST(Curve, EveryPointLiesOnTheTorusWithItsNormalAcrossV)
{
    struct Case {
        const char* name;
        std::vector<std::string> args;
        double R, r, V[3];
    };
    // R and r are what the options must amount to. For the bull-nose cutter R is half the diameter
    // less the corner radius, 20 / 2 - 2 = 8; the first case spells out the values used when no
    // option is given.
    const Case cases[] = {
        {"window defaults", {}, 4, 4, {100.0789, 0, 1}},
        {"bull-nose cutter",
         {"--diameter", "20", "--corner-radius", "2", "--vector", "1,0.3,0.2"},
         8,
         2,
         {1, 0.3, 0.2}},
        {"feed with a Y part",
         {"--major-radius", "5", "--minor-radius", "1.5", "--vector", "-0.4,1,-0.7", "--step",
          "0.5"},
         5,
         1.5,
         {-0.4, 1, -0.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = Curve(c.args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Row> rows = ReadCsv(run.out);
        // Stops a short or empty output from passing simply because the loop below has nothing to
        // check.
        ASSERT_GT(rows.size(), 300u);
        const double vLength = std::hypot(c.V[0], c.V[1], c.V[2]);
        const double pi = 4 * std::atan(1.0);
        for (const Row& row : rows) {
            const double a = row.theta * pi / 180;
            // The opposite point must meet the same two conditions: in the plane of a section, two
            // opposite directions are perpendicular to V, and each column triple holds one of
            // them.
            for (const float* p : {row.p, row.q}) {
                // On the torus: the distance to the tube's centre circle is r.
                const double rho = std::hypot(double(p[0]), double(p[1]));
                // The tolerance grows with the size of the torus because the coordinates are
                // rounded to floats: for R = 8 and r = 2 it is 2e-5 * 10 = 2e-4.
                EXPECT_NEAR(std::hypot(rho - c.R, double(p[2])), c.r, 2e-5 * (c.R + c.r))
                    << "theta " << row.theta;
                // The normal from the section's centre is perpendicular to V.
                const double n[3] = {p[0] - c.R * std::cos(a), p[1] - c.R * std::sin(a), p[2]};
                const double dot = n[0] * c.V[0] + n[1] * c.V[1] + n[2] * c.V[2];
                // Dividing by both lengths turns the dot product into the cosine of the angle
                // between normal and V, so the bound means the same for a V about 100 long as for
                // one about 1 long.
                EXPECT_LT(std::fabs(dot) / (std::hypot(n[0], n[1], n[2]) * vLength), 2e-5)
                    << "theta " << row.theta;
            }
        }
    }
}

// Each section has two points, and the calculator shows one of them. Comparing its fields with p,
// not q, fixes which branch goes into the CSV's x, y, z columns.
TEST(Curve, TheWindowsBranchIsWhatThePointCommandWrites)
{
    const Outcome run = Curve(
        {"--step", "7.5", "--vector", "3,-1,2", "--major-radius", "6", "--minor-radius", "2.5"});
    ASSERT_EQ(run.status, 0);
    calculator::RecordingFields fields;
    calculator::Session session(fields, ".");
    // V and the radii are set once and stay in the fields; only the angle changes from press to
    // press.
    fields.setText(calculator::FieldId::P1_1, "3");
    fields.setText(calculator::FieldId::P1_2, "-1");
    fields.setText(calculator::FieldId::P1_3, "2");
    fields.setText(calculator::FieldId::TextGrandRayon, "6");
    fields.setText(calculator::FieldId::TextRayon, "2.5");
    const std::vector<Row> rows = ReadCsv(run.out);
    // 360 / 7.5 = 48 steps, and both ends are written, which makes 49 rows.
    ASSERT_EQ(rows.size(), 49u);
    for (const Row& row : rows) {
        // std::to_string keeps six decimals, which is exact for these angles: 7.5 becomes
        // "7.500000". A step with more decimals would give the calculator a slightly different
        // angle from the curve's.
        fields.setText(calculator::FieldId::TextAngle, std::to_string(row.theta));
        ASSERT_TRUE(calculator::Press(calculator::Button::Command1, session));
        // The calculator shows three decimals, so the CSV's float is put through the same
        // formatting before the texts are compared.
        EXPECT_EQ(fields.text(calculator::FieldId::PInter_1),
                  calculator::ThreeDecimalText(row.p[0], "."));
        EXPECT_EQ(fields.text(calculator::FieldId::PInter_2),
                  calculator::ThreeDecimalText(row.p[1], "."));
        EXPECT_EQ(fields.text(calculator::FieldId::PInter_3),
                  calculator::ThreeDecimalText(row.p[2], "."));
    }
}

// Here 20 / 2 - 2 = 8 is the major radius. The whole text is compared, so the derived radius must
// give the same digits as the one typed in, not merely close ones.
TEST(Curve, DiameterAndCornerRadiusDescribeTheSameCutter)
{
    const Outcome a = Curve({"--diameter", "20", "--corner-radius", "2"});
    const Outcome b = Curve({"--major-radius", "8", "--minor-radius", "2"});
    EXPECT_EQ(a.out, b.out);
    EXPECT_EQ(a.status, 0);
}

// A section has no silhouette point where V runs along the centre line's tangent (-sin theta, cos
// theta, 0), for then its whole circle has normals perpendicular to V. Such sections are dropped
// from the output and reported on the error stream, and the status stays 0.
TEST(Curve, DegenerateSectionsAreLeftOutAndCounted)
{
    const Outcome run = Curve({"--vector", "0,1,0", "--to", "180", "--step", "90"});
    ASSERT_EQ(run.status, 0);
    const std::vector<Row> rows = ReadCsv(run.out);
    // At 180 degrees the tangent is parallel to V as well, but the sine of a rounded pi is not
    // exactly 0, so |n| is not 0 either and the section is kept. Only an exact zero is left out
    // here.
    ASSERT_EQ(rows.size(), 2u);  // theta = 0 has |n| = 0
    EXPECT_EQ(rows[0].theta, 90);
    // At 90 degrees the section's centre is (0, 4, 0) and the normals perpendicular to V = (0, 1,
    // 0) point along Z, so the Y of both points is the major radius, 4.
    EXPECT_EQ(rows[0].height, "4");  // the Y of the point beside it, where |n| = 1
    EXPECT_EQ(run.err,
              "torus-silhouette: left out 1 section at 0 degrees: V parallel to the centre line's "
              "tangent (|n| = 0)\n");
    // A division by |n| = 0 would show up as one of these two words in the text.
    EXPECT_EQ(run.out.find("inf"), std::string::npos);
    EXPECT_EQ(run.out.find("nan"), std::string::npos);

    // A vector beyond single precision, which the points are formed in: every section left out,
    // and the note names the first few.
    const struct {
        const char* step;
        std::string note;
    } beyond[] = {
        {"90", "left out 5 sections at 0, 90, 180, 270 and 360 degrees"},
        {"0.25", "left out 1441 sections, the first at 0, 0.25, 0.5, 0.75 and 1 degrees"},
    };
    // 360 / 90 + 1 = 5 sections can all be named, while 360 / 0.25 + 1 = 1441 are cut to the first
    // five. The wording differs too: the full list ends in "and 360 degrees", the shortened one
    // says "the first at". 1e39 is above the largest float, about 3.4e38.
    for (const auto& b : beyond) {
        const Outcome all = Curve({"--vector", "1e39,0,1", "--step", b.step});
        EXPECT_EQ(all.status, 0);
        EXPECT_TRUE(ReadCsv(all.out).empty());
        EXPECT_EQ(all.err,
                  "torus-silhouette: " + b.note + ": beyond the range of single precision\n");
    }
}

// The height column is the Y coordinate of the point written beside it: the closed form where V
// has no Y component, bit for bit, and Y(theta) of the every-angle solver otherwise.
TEST(Curve, HeightIsTheYOfThePointBesideIt)
{
    // Equal start and end angles give a single section. By hand: R sin 30 = 3.75, and V x tangent
    // is about (-0.2165, -0.125, 1.016) with length 1.0463, which adds 2.5 * 0.125 / 1.0463 =
    // 0.2987 and gives 4.0487. Taking the other sign gives the opposite point's Y.
    const Outcome example = Curve({"--vector", "1,0.3,0.25", "--major-radius", "7.5",
                                   "--minor-radius", "2.5", "--from", "30", "--to", "30"});
    ASSERT_EQ(ReadCsv(example.out).size(), 1u);
    EXPECT_EQ(ReadCsv(example.out)[0].height, "4.04866278855994");
    EXPECT_FLOAT_EQ(ReadCsv(example.out)[0].p[1], 4.0486627f);

    // Called before the loop reads geometry::DegToRad to turn the CSV's degrees into the solvers'
    // radians.
    geometry::SetAngleConstants();
    // Each cutter repeats its options as R, r, Vx, Vy, Vz; for the 20 wide cutter with a 2.5
    // corner, R = 10 - 2.5 = 7.5. The first two cases have Vy = 0 and take the closed form, the
    // other two the every-angle solver.
    const struct {
        std::vector<std::string> args;
        solvers::Cutter cutter;
    } cases[] = {
        {{}, {4, 4, 100.0789, 0, 1}},
        {{"--diameter", "20", "--corner-radius", "2.5", "--vector", "1,0,0.25"},
         {7.5, 2.5, 1, 0, 0.25}},
        {{"--diameter", "20", "--corner-radius", "2.5", "--vector", "1,0.3,0.25"},
         {7.5, 2.5, 1, 0.3, 0.25}},
        {{"--vector", "-2,5,-1e-3"}, {4, 4, -2, 5, -1e-3}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--step", "0.7"});
        for (const Row& row : ReadCsv(Curve(args).out)) {
            const double theta = row.theta * geometry::DegToRad;
            // The choice between the two solvers has to match the command's, since their results
            // may differ in the last bits and the comparison below is exact. value() throws if the
            // closed form has no height at this angle.
            const double expected = c.cutter.Vy == 0
                                        ? solvers::SilhouetteHeight(theta, c.cutter.R, c.cutter.r,
                                                                    c.cutter.Vx, c.cutter.Vz)
                                              .value()
                                        : solvers::SilhouetteY(c.cutter, theta);
            // Equality without a tolerance also tests the printing: both the angle and the height
            // must be written with enough digits to read back as the very doubles they came from.
            ASSERT_EQ(std::stod(row.height), expected) << row.theta;
            // The point is in single precision.
            EXPECT_NEAR(row.p[1], expected, 1e-5 * (1 + std::fabs(expected))) << row.theta;
        }
    }
}

// Written as the sections are computed, the exports are byte for byte the committed files: the
// CSV as it was when the whole curve was held first; the JSON and the DXF as their readers
// check them (the JSON against the CSV here, the DXF by ezdxf in the program's tests).
TEST(Curve, StreamedExportsEqualTheWholeCurvesBytes)
{
    // The first string is the stem of the committed file's name, as in default.csv or
    // bullnose.dxf. A deliberate change to any of these formats therefore needs the matching files
    // changed with it.
    const std::pair<const char*, std::vector<std::string>> requests[] = {
        {"default", {"--step", "15"}},
        {"bullnose",
         {"--diameter", "20", "--corner-radius", "2.5", "--vector", "1,0,0.25", "--from", "-90",
          "--to", "90", "--step", "7.5"}},
        {"degenerate",
         {"--major-radius", "3", "--minor-radius", "1", "--vector", "0,1,0", "--step", "45"}},
    };
    for (const auto& [name, args] : requests) {
        for (const char* format : {"csv", "json", "dxf"}) {
            std::vector<std::string> withFormat = args;
            withFormat.insert(withFormat.end(), {"--format", format});
            // Opened in binary so that line endings are compared as they stand. TORUS_CURVE_GOLDEN
            // is a string the build defines.
            std::ifstream golden(std::string(TORUS_CURVE_GOLDEN) + "/" + name + "." + format,
                                 std::ios::binary);
            ASSERT_TRUE(golden) << name << "." << format;
            const std::string expected{std::istreambuf_iterator<char>(golden), {}};
            EXPECT_EQ(Curve(withFormat).out, expected) << name << "." << format;
        }
    }
}

// The DXF writer into a stream writes what dxflib's own file writer does, number for number.
TEST(Curve, StreamDxfWriterWritesTheLibrarysBytes)
{
    const auto path = std::filesystem::temp_directory_path() / "torus-silhouette-writer.dxf";
    std::ostringstream ours;
    {
        // The library's writer can only write to a named file, so its bytes go through a temporary
        // file while ours collect in memory. Both are given the same DXF version.
        DL_WriterA library(path.c_str(), DL_Codes::AC1009);
        curve::StreamDxfWriter stream(ours, DL_Codes::AC1009);
        // A fixed seed repeats the same values on every run, so a failure can be reproduced. The
        // exponents run from -40 to 40, beyond the range of a float at both ends.
        std::mt19937_64 rng(5);
        std::uniform_real_distribution<double> mantissa(-10, 10);
        std::uniform_int_distribution<int> exponent(-40, 40);
        // Values where number formatting tends to go astray: both zeros, whole numbers, very small
        // and very large magnitudes.
        std::vector<double> values = {0.0,
                                      -0.0,
                                      1.0,
                                      -1.0,
                                      0.5,
                                      1e-17,
                                      123456789.125,
                                      3.4028234663852886e38,
                                      2.4492935982947064e-16};
        for (int i = 0; i < 3000; ++i)
            values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
        // Both writers are called through the base class, so they get the same calls in the same
        // order and each answers with its own overrides.
        for (const DL_Writer* w :
             {static_cast<const DL_Writer*>(&library), static_cast<const DL_Writer*>(&stream)}) {
            for (double v : values) w->dxfReal(10, v);
            for (int v : {0, 7, -3, 2147483647}) w->dxfInt(70, v);
            for (int v : {0, 255, 48879}) w->dxfHex(5, v);
            // The two lines reach different overloads, one taking a C string and one a
            // std::string.
            w->dxfString(1000, "VERTEX");
            w->dxfString(8, std::string("silhouette"));
        }
        // Closing flushes the library's buffer; read earlier, the file could be cut short.
        library.close();
    }
    std::ifstream written(path, std::ios::binary);
    const std::string expected{std::istreambuf_iterator<char>(written), {}};
    std::filesystem::remove(path);
    EXPECT_EQ(ours.str(), expected);
}

// An output that fails stops the command with status 1 and says so.
TEST(Curve, OutputThatFailsIsReported)
{
    // This buffer sets up no storage, so every character goes to overflow(), which reports
    // failure, and the stream then turns bad at its first write.
    struct Full : std::streambuf {
        int overflow(int) override { return traits_type::eof(); }
    } full;
    std::ostream out(&full);
    std::ostringstream err;
    for (const char* format : {"csv", "json", "dxf"}) {
        // The small step asks for 360001 sections, a long run in which the failure has to be
        // noticed.
        EXPECT_EQ(curve::RunCurve({"--step", "0.001", "--format", format}, out, err), 1) << format;
        // A stream stays bad until cleared. Without this the next format would start on a stream
        // that had already failed, instead of meeting the failure itself.
        out.clear();
    }
    EXPECT_NE(err.str().find("writing the output failed"), std::string::npos) << err.str();
    EXPECT_EQ(Curve({"-o", "/nonexistent-folder/curve.csv"}).status, 1);
}

// A -o file is there whole, the same bytes as standard output gets, or not at all, nor its
// temporary: a write that fails gives status 1 and the system's reason. A device by name is
// written in place.
TEST(Curve, AnOutputFileIsWholeOrNotThere)
{
    const output_files::ScratchFolder dir;
    const char* const formats[] = {"csv", "json", "dxf", "svg", "png"};
    for (const char* format : formats) {
        const std::string path = dir / (std::string("curve.") + format);
        // No --format is given: the extension picks the format here, and the same format is named
        // outright for the run to standard output below.
        const Outcome written = Curve({"--step", "0.5", "-o", path});
        ASSERT_EQ(written.status, 0) << format << written.err;
        EXPECT_EQ(output_files::Slurp(path), Curve({"--step", "0.5", "--format", format}).out)
            << format;
        // Listing the folder, rather than only looking for the file, also catches a temporary left
        // beside it.
        EXPECT_EQ(dir.entries(), std::set<std::string>{std::string("curve.") + format}) << format;
        std::filesystem::remove(path);
    }
    for (const char* format : formats) {
        const std::string path = dir / (std::string("curve.") + format);
        Outcome failed;
        {
            // The limit holds only inside this block, so that it covers the command's writes and
            // not the checks after it. At this step each format needs more than 4096 bytes, so
            // each one fails partway through.
            const output_files::FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.set());
            failed = Curve({"--step", "0.5", "-o", path});
        }
        EXPECT_EQ(failed.status, 1) << format;
        EXPECT_EQ(failed.err, "torus-silhouette: writing " + path + " failed: File too large\n")
            << format;
        EXPECT_EQ(dir.entries(), std::set<std::string>{}) << format;
    }
    // A file that cannot be created is worded "cannot write", unlike one that fails once writing
    // has begun, "writing ... failed" above. Both give status 1.
    const std::string missing = dir / "missing/curve.csv";
    const Outcome unmade = Curve({"-o", missing});
    EXPECT_EQ(unmade.status, 1);
    EXPECT_EQ(unmade.err,
              "torus-silhouette: cannot write " + missing + ": No such file or directory\n");
    // /dev/full is a Linux device on which every write fails for lack of space. Its name has no
    // extension, so the format must be given.
    const Outcome full = Curve({"--format", "csv", "-o", "/dev/full"});
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err, "torus-silhouette: writing /dev/full failed: No space left on device\n");
    EXPECT_EQ(dir.entries(), std::set<std::string>{});
}

// The JSON's coordinates are the CSV's texts (a whole number marked ".0" as the library marks
// its doubles) and read back to the same floats bit for bit; no number is written as -0, which
// negative radii and the zero sine at 0 degrees produce.
TEST(Curve, JsonCoordinatesAreTheCsvsFloats)
{
    const std::vector<std::string> requests[] = {
        {"--step", "7.5"},
        {"--major-radius", "-4", "--step", "90"},
        {"--major-radius", "-0", "--minor-radius", "0", "--step", "90"},
        {"--major-radius", "-4", "--minor-radius", "-1", "--vector", "-1,0,1", "--step", "45"},
        {"--diameter", "20", "--corner-radius", "2.5", "--vector", "1,0.3,0.25", "--step", "3"},
        {"--vector", "1e20,0,1", "--major-radius", "1e20", "--step", "30"},
    };
    // Captures the six coordinates of a section as text, before any parser can round them. It
    // relies on compact JSON in which "opposite" follows "point" directly.
    const std::regex section(
        R"re("point":\[([^,\]]*),([^,\]]*),([^,\]]*)\],"opposite":\[([^,\]]*),([^,\]]*),([^,\]]*)\])re");
    // Wants a delimiter on both sides, so that -0 and -0.0 match but -0.5 does not.
    const std::regex negativeZero(R"re([:,\[]-0(\.0)?[,\]}])re");
    for (const auto& args : requests) {
        SCOPED_TRACE(args[1]);
        std::vector<std::string> csvArgs = args, jsonArgs = args;
        jsonArgs.insert(jsonArgs.end(), {"--format", "json"});
        const Outcome csv = Curve(csvArgs), json = Curve(jsonArgs);
        ASSERT_EQ(csv.status, 0);
        ASSERT_EQ(json.status, 0);
        EXPECT_FALSE(std::regex_search(json.out, negativeZero)) << json.out;
        EXPECT_EQ(csv.out.find(",-0,"), std::string::npos) << csv.out;

        std::istringstream rows(csv.out);
        std::string row;
        std::getline(rows, row);
        std::size_t count = 0;
        // Walks the JSON sections and the CSV rows side by side; the header line has already been
        // taken off above.
        for (std::sregex_iterator m(json.out.begin(), json.out.end(), section), end; m != end;
             ++m, ++count) {
            ASSERT_TRUE(std::getline(rows, row));
            std::istringstream cells(row);
            std::string cell;
            std::getline(cells, cell, ',');  // theta
            for (std::size_t k = 1; k <= 6; ++k) {
                std::getline(cells, cell, ',');
                const std::string text = (*m)[k].str();
                // A cell "4" must appear in the JSON as "4.0", while "0.5" and "1e+20" already
                // show that they are not integers and stay as they are.
                EXPECT_EQ(text, cell.find_first_of(".e") == std::string::npos ? cell + ".0" : cell);
                float fromJson = 0, fromCsv = 0;
                // Read straight into a float: going through a double first would round twice and
                // could end on a neighbouring float.
                std::from_chars(text.data(), text.data() + text.size(), fromJson);
                std::from_chars(cell.data(), cell.data() + cell.size(), fromCsv);
                // Comparing bits tells 0 from -0, which == would treat as equal.
                EXPECT_EQ(std::bit_cast<std::uint32_t>(fromJson),
                          std::bit_cast<std::uint32_t>(fromCsv))
                    << text << " " << cell;
            }
        }
        EXPECT_FALSE(std::getline(rows, row)) << "a CSV row without its JSON section";
        // Guards against a pattern that matches nothing, in which case the loop would check
        // nothing.
        EXPECT_GT(count, 0u);
    }
}

TEST(Curve, JsonHoldsEverySection)
{
    const Outcome run = Curve({"--format", "json", "--step", "10"});
    ASSERT_EQ(run.status, 0);
    const auto doc = nlohmann::json::parse(run.out);
    // 360 / 10 + 1 = 37, with the section at 360 degrees written as well as the one at 0; hence
    // index 36 below.
    ASSERT_EQ(doc["sections"].size(), 37u);
    EXPECT_EQ(doc["sections"][0]["theta_deg"], 0.0);
    EXPECT_EQ(doc["sections"][36]["theta_deg"], 360.0);
    EXPECT_EQ(doc["vector"], nlohmann::json({100.0789, 0.0, 1.0}));
}

// Counts what a DXF reader finds: polylines, and the vertices of each.
class DxfCounter : public DL_CreationAdapter {
public:
    void addPolyline(const DL_PolylineData& data) override
    {
        flags.push_back(data.flags);
        // Opens an empty list for the new polyline. dxflib reports a polyline before its vertices,
        // so the last list is the one that the following vertices belong to.
        vertices.emplace_back();
    }
    void addVertex(const DL_VertexData& v) override
    {
        // A vertex reported before any polyline is ignored, since back() on an empty vector is
        // undefined.
        if (!vertices.empty()) vertices.back().push_back({v.x, v.y, v.z});
    }
    std::vector<int> flags;
    std::vector<std::vector<std::array<double, 3>>> vertices;
};

// What dxflib reads back: a whole turn closes each branch without writing its first point again;
// a turn and a half repeats nothing either; a part of the circle stays open.
TEST(Curve, DxfReadsBackAsTwoPolylines)
{
    // Flags 9 is 8 + 1. A whole turn at step 5 has 73 sections, and the last repeats the first,
    // leaving 72. Step 7 gets to 357, so 51 + 1 = 52. From -90 to 450 there are 55 sections, of
    // which the first turn's 36 are written. Ending at 359.5 leaves the curve open with all 720.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int flags;
        std::size_t vertices;
    } cases[] = {
        {"whole turn", {"--step", "5"}, 9, 72},
        {"step that does not divide the turn", {"--step", "7"}, 9, 52},
        {"turn and a half", {"--from", "-90", "--to", "450", "--step", "10"}, 9, 36},
        {"half a turn", {"--from", "-90", "--to", "90", "--step", "5"}, 8, 37},
        {"just short of a turn", {"--to", "359.5", "--step", "0.5"}, 8, 720},
    };
    const auto path = std::filesystem::temp_directory_path() / "torus-silhouette-test.dxf";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", path.string()});
        const Outcome run = Curve(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // The same request without a file gives the CSV to compare with. It may hold more rows
        // than the polyline has vertices, 55 against 36 for the turn and a half, but the first
        // ones line up.
        const std::vector<Row> rows = ReadCsv(Curve(c.args).out);
        DxfCounter counter;
        DL_Dxf dxf;
        ASSERT_TRUE(dxf.in(path.string(), &counter));
        std::filesystem::remove(path);
        // An ASSERT, because the loop below indexes both polylines.
        ASSERT_EQ(counter.vertices.size(), 2u);
        EXPECT_EQ(counter.flags, (std::vector<int>{c.flags, c.flags}));  // 8: 3D, 1: closed
        for (int branch = 0; branch < 2; ++branch) {
            ASSERT_EQ(counter.vertices[branch].size(), c.vertices);
            for (std::size_t i = 0; i < c.vertices; ++i) {
                // The first polyline is the branch of the points, the second that of the opposite
                // points.
                const float* p = branch == 0 ? rows[i].p : rows[i].q;
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(counter.vertices[branch][i][k], p[k], 1e-5) << i;
            }
        }
    }
}

TEST(Curve, PlotsAreFilesAViewerOpens)
{
    const Outcome svg = Curve({"--format", "svg"});
    ASSERT_EQ(svg.status, 0);
    QXmlStreamReader xml(QByteArray::fromStdString(svg.out));
    int paths = 0;
    QString root;
    // atEnd() also turns true at an error, so malformed XML ends the loop and is told apart by
    // hasError() afterwards.
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) {
            if (root.isEmpty()) root = xml.name().toString();
            paths += xml.name() == QLatin1String("path");
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(root, "svg");
    EXPECT_GE(paths, 3);

    const Outcome png = Curve({"--format", "png"});
    ASSERT_EQ(png.status, 0);
    QImage image;
    // Naming the format makes Qt decode the bytes as PNG only, instead of accepting whatever image
    // type it recognises.
    ASSERT_TRUE(image.loadFromData(QByteArray::fromStdString(png.out), "PNG"));
    EXPECT_EQ(image.size(), QSize(1000, 480));
}

TEST(Curve, BadArgumentsExitWithStatusTwo)
{
    // Besides malformed numbers these include a range that ends before its start at 0, a
    // --diameter without its --corner-radius, the two ways of giving the radii mixed, a number too
    // large for a double, and an option with no value.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--step", "0"},
          {"--step", "-1"},
          {"--to", "-5"},
          {"--vector", "1,2"},
          {"--vector", "1,2,3,4"},
          {"--from", "abc"},
          {"--format", "bmp"},
          {"--diameter", "20"},
          {"--diameter", "20", "--corner-radius", "2", "--minor-radius", "1"},
          {"--major-radius", "1e999"},
          {"--nope", "1"},
          {"--step"}}) {
        const Outcome run = Curve(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "");
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(run.err.rfind("torus-silhouette: ", 0), 0u);
    }
}

// What no front can compute from, refused alike by curve and angles: status 2, nothing written,
// one line that says why.
TEST(CommandLineFronts, RefuseTheSameInputTheSameWay)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string why;
    } rows[] = {
        {"feed at rest", {"--vector", "0,0,0"}, "the displacement V must not be 0,0,0"},
        {"corner beyond half the diameter",
         {"--diameter", "20", "--corner-radius", "12"},
         "--corner-radius 12 is more than half the --diameter 20: no tool has a corner wider than "
         "its radius"},
        {"flat end mill",
         {"--diameter", "20", "--corner-radius", "0"},
         "--corner-radius 0 is a flat end mill, which has no torus and so no silhouette curve or "
         "angles; profile gives its profile"},
        {"flat end mill of negative zero",
         {"--diameter", "20", "--corner-radius", "-0"},
         "--corner-radius 0 is a flat end mill, which has no torus and so no silhouette curve or "
         "angles; profile gives its profile"},
        {"corner radius negative",
         {"--diameter=20", "--corner-radius=-1"},
         "--corner-radius must be at least 0, not -1"},
        {"diameter zero",
         {"--diameter", "0", "--corner-radius", "1"},
         "--diameter must be above 0, not 0"},
        {"diameter negative",
         {"--diameter", "-8", "--corner-radius", "1"},
         "--diameter must be above 0, not -8"},
    };
    // Both commands share one signature, so a table of function pointers runs every row through
    // each.
    const std::pair<const char*,
                    int (*)(const std::vector<std::string>&, std::ostream&, std::ostream&)>
        fronts[] = {{"curve", curve::RunCurve}, {"angles", angles::RunAngles}};
    for (const auto& row : rows) {
        for (const auto& [front, run] : fronts) {
            SCOPED_TRACE(std::string(front) + ": " + row.name);
            std::vector<std::string> args = row.args;
            // angles is also given a height, so that the shared input is what it refuses and not a
            // missing option.
            if (std::string(front) == "angles") args.insert(args.end(), {"--height", "1"});
            std::ostringstream out, err;
            EXPECT_EQ(run(args, out, err), 2);
            EXPECT_EQ(out.str(), "");
            EXPECT_EQ(err.str(), "torus-silhouette: " + row.why + "\n");
        }
    }
    // Beside them: a ball-nose corner, half the diameter, and the two radii with any numbers.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--diameter", "20", "--corner-radius", "10"},
          {"--major-radius", "-2", "--minor-radius", "0"},
          {"--vector", "0,0,1e-30"}}) {
        // With a corner of 10 the major radius is 20 / 2 - 10 = 0, the limit that is still
        // accepted. The range checks on the diameter pair do not apply to the two radii, and a V
        // of 1e-30 is tiny but not 0,0,0.
        EXPECT_EQ(Curve(args).status, 0) << args[0];
        std::vector<std::string> withHeight = args;
        withHeight.insert(withHeight.end(), {"--height", "1"});
        std::ostringstream out, err;
        EXPECT_EQ(angles::RunAngles(withHeight, out, err), 0) << args[0] << err.str();
    }
}

// The file's extension names the format, in either case; one that names none is refused unless
// --format says which, so that contour.txt does not silently hold CSV.
TEST(Curve, OutputNameNamesItsFormatOrIsRefused)
{
    const auto folder = std::filesystem::temp_directory_path();
    // Only the last extension counts, so contour.csv.bak is refused, and an explicit --format is
    // accepted whatever the name.
    const struct {
        const char* name;
        std::vector<std::string> format;
        int status;
        const char* starts;  // the file's first bytes; nothing when refused
    } rows[] = {
        {"contour.txt", {}, 2, nullptr},
        {"contour", {}, 2, nullptr},
        {"contour.csv.bak", {}, 2, nullptr},
        {"contour.txt", {"--format", "csv"}, 0, "theta_deg,"},
        {"contour", {"--format=dxf"}, 0, "999\ndxflib"},
        {"CONTOUR.JSON", {}, 0, "{\"major_radius\""},
        {"contour.Png", {}, 0, "\x89PNG"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = folder / ("torus-silhouette-" + std::string(row.name));
        // Clears what an earlier run may have left, so that the existence check for a refused name
        // speaks of this run alone.
        std::filesystem::remove(path);
        std::vector<std::string> args = {"--step", "30", "-o", path.string()};
        args.insert(args.end(), row.format.begin(), row.format.end());
        const Outcome run = Curve(args);
        EXPECT_EQ(run.status, row.status);
        if (!row.starts) {
            EXPECT_EQ(run.err, "torus-silhouette: cannot tell a format from the name '" +
                                   path.string() + "': give --format csv, json, svg, png or dxf\n");
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        std::ifstream written(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(written), {}};
        EXPECT_EQ(bytes.rfind(row.starts, 0), 0u) << bytes.substr(0, 16);
        std::filesystem::remove(path);
    }
}

TEST(Batch, OneResultLinePerScenarioAndErrorsInPlace)
{
    // One scenario a line; the second and sixth lines are not scenarios, the third is blank.
    const std::vector<std::string> lines = {
        "[{\"press\": \"Command1\"}, {\"press\": \"Command2\"}]",
        "not json",
        "",
        "[{\"set\": {\"TextAngle\": \"30\", \"P1(2)\": \"1\"}}, {\"press\": \"Calcul\"}]",
        "[{\"press\": \"Command9\"}]",
        "{\"press\": \"Command1\"}",
    };
    std::string input;
    for (const std::string& line : lines) input += line + "\n";
    std::istringstream in(input);
    std::ostringstream out, err;
    // Status 0 although three of the scenarios are faulty: a bad line is answered in its place and
    // does not stop the batch.
    ASSERT_EQ(headless::RunHeadless({"--batch", "--decimal-separator", "."}, in, out, err,
                                    headless::kOptionsUsage),
              0);
    std::istringstream written(out.str());
    std::vector<nlohmann::json> results;
    for (std::string line; std::getline(written, line);)
        results.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(results.size(), 5u);

    // The same documents as the single-scenario driver gives for the same steps.
    const auto single = [](std::vector<std::string> args) {
        args.insert(args.begin(), {"--decimal-separator", "."});
        std::istringstream none;
        std::ostringstream doc, ignored;
        headless::RunHeadless(args, none, doc, ignored, headless::kOptionsUsage);
        return nlohmann::json::parse(doc.str());
    };
    EXPECT_EQ(results[0], single({"--press", "Command1", "--press", "Command2"}));
    EXPECT_EQ(results[1], nlohmann::json({{"error", "line 2: not JSON"}}));
    // The scenario pressed "Calcul" and this run presses "Command1": the two names must reach the
    // same button.
    EXPECT_EQ(results[2],
              single({"--set", "TextAngle=30", "--set", "P1(2)=1", "--press", "Command1"}));
    EXPECT_EQ(results[2]["fields"]["Text_Angle"], "0");  // each scenario starts afresh
    EXPECT_EQ(results[3], nlohmann::json({{"error", "line 5: unknown button 'Command9'"}}));
    EXPECT_EQ(results[4], nlohmann::json({{"error", "line 6: a scenario is a JSON array"}}));
}

}  // namespace
