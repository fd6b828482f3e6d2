// The sweep command: its mesh writers, what it refuses before writing anything, and its output
// for any number of jobs.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/ordered_chunks.h"
#include "commands/sweep/sweep_cli.h"
#include "common/output_files.h"
#include "io/mesh_room.h"
#include "io/mesh_writers.h"
#include "toolpath/path_sweep.h"

namespace {

namespace fs = std::filesystem;
using calculator::MeshChunk;
using sweep::MeshFormat;

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A scratch folder of the test's own.
class SweepFiles : public testing::Test {
protected:
    void SetUp() override
    {
        dir_ =
            fs::path(testing::TempDir()) /
            ("sweep_" + std::string(testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path write(const std::string& name, const std::string& text) const
    {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return dir_ / name;
    }

    struct Run {
        int status;
        std::string out, err;
    };
    static Run Sweep(std::vector<std::string> args)
    {
        std::ostringstream out, err;
        const int status = sweep::RunSweep(args, out, err);
        return {status, out.str(), err.str()};
    }

    fs::path dir_;
};

// Two chunks of a made-up surface: three vertices and one triangle, then four and two.
std::vector<MeshChunk> MadeUpChunks()
{
    std::vector<MeshChunk> chunks(2);
    const auto vertex = [](double x, double y, double z, std::uint32_t move, double tau) {
        return calculator::MeshVertex{{x, y, z}, {0, 0, -1}, move, tau, swept::Part::FlatEnd};
    };
    chunks[0].vertices = {vertex(0, 0, 0, 0, 0), vertex(1, 0, 0, 0, 0.5), vertex(0, 1, 0, 0, 1)};
    chunks[0].triangles = {{0, 1, 2}};
    chunks[1].vertices = {vertex(0, 0, 1, 3, 0), vertex(1, 0, 1, 3, 0), vertex(1, 1, 1, 3, 1),
                          vertex(0, 1, 1, 3, 1)};
    chunks[1].vertices[2].part = swept::Part::Shank;
    chunks[1].triangles = {{0, 1, 2}, {0, 2, 3}};
    for (MeshChunk& chunk : chunks) chunk.vertexCount = chunk.vertices.size();
    return chunks;
}

std::string WriteMadeUp(MeshFormat format, sweep::MeshOutput& output)
{
    const auto writer = sweep::MeshWriter::Make(format, output);
    for (MeshChunk& chunk : MadeUpChunks()) {
        writer->encode(chunk);
        writer->write(chunk);
    }
    writer->finish();
    output.commit();
    return {};
}

template <class T>
T Read(const std::string& bytes, std::size_t at)
{
    T v;
    std::memcpy(&v, bytes.data() + at, sizeof v);
    return v;
}

TEST_F(SweepFiles, EveryFormatWritesTheSameBytesToAFileAndToAStream)
{
    for (const MeshFormat format :
         {MeshFormat::Ply, MeshFormat::Stl, MeshFormat::Obj, MeshFormat::Csv}) {
        std::ostringstream stream;
        {
            sweep::MeshOutput output(stream);
            WriteMadeUp(format, output);
        }
        const fs::path file = dir_ / "mesh";
        {
            sweep::MeshOutput output(file.string());
            WriteMadeUp(format, output);
        }
        EXPECT_EQ(Slurp(file), stream.str()) << static_cast<int>(format);
        // Nothing is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    }
}

TEST_F(SweepFiles, PlyCountsAndIndicesRunOverTheChunks)
{
    std::ostringstream stream;
    {
        sweep::MeshOutput output(stream);
        WriteMadeUp(MeshFormat::Ply, output);
    }
    const std::string bytes = stream.str();
    const std::string end = "end_header\n";
    const std::size_t body = bytes.find(end) + end.size();
    const std::string header = bytes.substr(0, body);
    EXPECT_NE(header.find("element vertex 00000000000000000007\n"), header.npos);
    EXPECT_NE(header.find("element face 00000000000000000003\n"), header.npos);
    constexpr std::size_t kVertex = 6 * 8 + 4 + 8 + 1, kFace = 1 + 3 * 4;
    ASSERT_EQ(bytes.size(), body + 7 * kVertex + 3 * kFace);
    // The fifth vertex: the second chunk's second one.
    const std::size_t v4 = body + 4 * kVertex;
    EXPECT_EQ(Read<double>(bytes, v4), 1.0);
    EXPECT_EQ(Read<double>(bytes, v4 + 16), 1.0);
    EXPECT_EQ(Read<double>(bytes, v4 + 40), -1.0);
    EXPECT_EQ(Read<std::uint32_t>(bytes, v4 + 48), 3u);
    EXPECT_EQ(Read<std::uint8_t>(bytes, body + 5 * kVertex + 60), 2u);  // the shank's vertex
    // The last face names the second chunk's vertices after the first chunk's three.
    const std::size_t f2 = body + 7 * kVertex + 2 * kFace;
    EXPECT_EQ(Read<std::uint8_t>(bytes, f2), 3u);
    EXPECT_EQ(Read<std::uint32_t>(bytes, f2 + 1), 3u);
    EXPECT_EQ(Read<std::uint32_t>(bytes, f2 + 5), 5u);
    EXPECT_EQ(Read<std::uint32_t>(bytes, f2 + 9), 6u);
}

TEST_F(SweepFiles, StlFacetsFaceTheCuttersOutwardNormals)
{
    std::ostringstream stream;
    {
        sweep::MeshOutput output(stream);
        WriteMadeUp(MeshFormat::Stl, output);
    }
    const std::string bytes = stream.str();
    ASSERT_EQ(bytes.size(), 84u + 3 * 50);
    EXPECT_NE(bytes.rfind("solid", 0), 0u);  // a binary STL must not look like a text one
    EXPECT_EQ(Read<std::uint32_t>(bytes, 80), 3u);
    for (std::size_t t = 0; t < 3; ++t) {
        // Counter-clockwise seen from +z, but the vertices' normals point down: the facet is
        // written clockwise, so that its normal is its vertices' order's.
        const std::size_t at = 84 + 50 * t;
        EXPECT_EQ(Read<float>(bytes, at + 8), -1.0f) << t;
        EXPECT_EQ(Read<float>(bytes, at), 0.0f) << t;
        float p[3][3];
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[k][i] = Read<float>(bytes, at + 12 + 12 * k + 4 * i);
        const double ux = p[1][0] - p[0][0], uy = p[1][1] - p[0][1];
        const double vx = p[2][0] - p[0][0], vy = p[2][1] - p[0][1];
        EXPECT_LT(ux * vy - uy * vx, 0) << t;
    }
}

// A facet that single precision makes flat is left out, and the count says so.
TEST_F(SweepFiles, StlLeavesOutFacetsThatSinglePrecisionFlattens)
{
    MeshChunk chunk;
    const auto vertex = [](double x, double y) {
        return calculator::MeshVertex{{x, y, 0}, {0, 0, 1}, 0, 0, swept::Part::FlatEnd};
    };
    // Apart by less than a float's step at 1: flat once rounded.
    chunk.vertices = {vertex(1, 1), vertex(1 + 1e-9, 1), vertex(1, 1 + 1e-9), vertex(2, 1),
                      vertex(1, 2)};
    chunk.triangles = {{0, 1, 2}, {0, 3, 4}};
    chunk.vertexCount = chunk.vertices.size();
    std::ostringstream stream;
    {
        sweep::MeshOutput output(stream);
        const auto writer = sweep::MeshWriter::Make(MeshFormat::Stl, output);
        writer->encode(chunk);
        writer->write(chunk);
        writer->finish();
        output.commit();
    }
    const std::string bytes = stream.str();
    ASSERT_EQ(bytes.size(), 84u + 50);
    EXPECT_EQ(Read<std::uint32_t>(bytes, 80), 1u);
    EXPECT_EQ(Read<float>(bytes, 84 + 8), 1.0f);
}

TEST_F(SweepFiles, ObjAndCsvNameTheirColumnsAndCountFromOne)
{
    std::ostringstream obj, csv;
    {
        sweep::MeshOutput output(obj);
        WriteMadeUp(MeshFormat::Obj, output);
    }
    {
        sweep::MeshOutput output(csv);
        WriteMadeUp(MeshFormat::Csv, output);
    }
    EXPECT_NE(obj.str().find("v 1 0 0\nvn 0 0 -1\n"), std::string::npos);
    EXPECT_NE(obj.str().find("f 4//4 6//6 7//7\n"), std::string::npos);
    EXPECT_EQ(csv.str().substr(0, csv.str().find('\n', 30) + 1),
              "x,y,z,nx,ny,nz,move,tau,part\n0,0,0,0,0,-1,0,0,1\n");
    EXPECT_NE(csv.str().find("\n1,0,0,0,0,-1,0,0.5,1\n"), std::string::npos);
}

TEST_F(SweepFiles, AFileNotCommittedIsNotLeftBehind)
{
    const fs::path file = dir_ / "kept.ply";
    std::ofstream(file) << "before";
    {
        sweep::MeshOutput output(file.string());
        output.write("partial");
    }
    EXPECT_EQ(Slurp(file), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
}

struct Refusal {
    const char* name;
    std::string path;  // the file's text
    std::vector<std::string> options;
    std::string message;
};

class SweepRefuses : public SweepFiles, public testing::WithParamInterface<Refusal> {};

TEST_P(SweepRefuses, WithExitStatus2AndNothingWritten)
{
    const Refusal& c = GetParam();
    const fs::path path = write("path.cl", c.path), output = dir_ / "out.ply";
    for (const bool toFile : {false, true}) {
        std::vector<std::string> args = {path.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        if (toFile) args.insert(args.end(), {"-o", output.string()});
        const Run run = Sweep(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "torus-silhouette: " + c.message + "\n");
        EXPECT_FALSE(fs::exists(output));
    }
}

const std::string kGood = "CUTTER/10, 2\nFROM/0, 0, 5\nGOTO/10, 0, 5\nGOTO/10, 10, 5\n";

INSTANTIATE_TEST_SUITE_P(
    Sweep, SweepRefuses,
    testing::Values(
        Refusal{"goto_without_three_numbers",
                kGood + "GOTO/10, 20\n",
                {},
                "line 5: GOTO takes x, y, z or x, y, z, i, j, k, not 2 values"},
        Refusal{"number_that_does_not_parse",
                kGood + "FEDRAT/100\nGOTO/1, 2, 3e\n",
                {},
                "line 6: GOTO: '3e' is not a number"},
        Refusal{"number_not_finite",
                kGood + "GOTO/1, 2, 1e400\n",
                {},
                "line 5: GOTO: '1e400' is not a finite number"},
        Refusal{"axis_of_length_0",
                kGood + "GOTO/1, 2, 3, 0, 0, 0\n",
                {},
                "line 5: GOTO: the tool axis has length 0"},
        Refusal{"corner_wider_than_the_file_cutter",
                "CUTTER/10, 6\n" + kGood.substr(13),
                {},
                "line 1: CUTTER: a cutter needs a diameter above 0 and a corner radius from 0 "
                "to half the diameter"},
        Refusal{"file_cutter_of_no_diameter",
                "CUTTER/0\n" + kGood.substr(13),
                {},
                "line 1: CUTTER: a cutter needs a diameter above 0 and a corner radius from 0 "
                "to half the diameter"},
        Refusal{"csv_row_in_an_apt_file_is_no_statement",
                kGood + "1,2,3,0,0,1\n",
                {},
                "line 5: a statement starts with its word, not '1,2,3,0,0,1'"},
        Refusal{"csv_by_the_option",
                "x,y,z,i,j,k\n0,0,0,0,0,1\n1,1\n",
                {"--input", "csv"},
                "line 3: a row takes x,y,z,i,j,k, not 2 fields"},
        Refusal{"cutter_of_the_command_line",
                kGood,
                {"--diameter", "10", "--corner-radius", "-1"},
                "--corner-radius must be at least 0, not -1"},
        Refusal{"two_radii_of_0",
                kGood,
                {"--major-radius", "0", "--minor-radius", "0"},
                "a cutter needs R >= 0 and r >= 0, not both 0: a diameter above 0 and a corner "
                "radius from 0 to half the diameter"},
        Refusal{"too_few_sections",
                kGood,
                {"--sections", "2"},
                "--sections takes a whole number from 3 to 1048576, not 2"},
        Refusal{
            "steps_of_0", kGood, {"--steps", "0"}, "--steps takes a whole number from 1, not 0"},
        // --jobs is read as the batch runner reads it, with its words.
        Refusal{"jobs_not_a_number",
                kGood,
                {"--jobs", "abc"},
                "--jobs takes a number of threads from 1 to 1024, not 'abc'"},
        Refusal{"jobs_beyond_the_most",
                kGood,
                {"--jobs", "1025"},
                "--jobs takes a number of threads from 1 to 1024, not '1025'"},
        Refusal{"unknown_format",
                kGood,
                {"--format", "vtk"},
                "unknown format 'vtk' (ply, stl, obj or csv)"},
        Refusal{"short_flutes",
                kGood,
                {"--flute-length", "1", "--diameter", "10", "--corner-radius", "2"},
                "--flute-length is shorter than the corner radius"},
        Refusal{"two_paths", kGood, {"other.cl"}, "one path at a time, not also 'other.cl'"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(SweepFiles, AnOutputNamedForNoFormatNeedsItsFormat)
{
    const fs::path path = write("path.cl", kGood), named = dir_ / "swept.vtk";
    const Run refused = Sweep({path.string(), "-o", named.string()});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err, "torus-silhouette: cannot tell a format from the name '" +
                               named.string() + "': give --format ply, stl, obj or csv\n");
    EXPECT_FALSE(fs::exists(named));
    const Run upper = Sweep({path.string(), "--sections", "12", "-o", (dir_ / "S.STL").string()});
    EXPECT_EQ(upper.status, 0);
    EXPECT_EQ(Slurp(dir_ / "S.STL").substr(0, 5), "binar");
}

TEST_F(SweepFiles, AMissingPathIsRefused)
{
    const Run run = Sweep({(dir_ / "nope.cl").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "torus-silhouette: cannot read " + (dir_ / "nope.cl").string() + "\n");
}

// A path with nothing to cut gets one line and status 2, not an empty mesh passed for a sweep.
TEST_F(SweepFiles, APathWithNoCuttingMoveIsRefusedInOneLine)
{
    struct Empty {
        const char* name;
        std::string text;
        std::string said;  // after the path's name
    };
    const Empty cases[] = {
        {"empty", "", " has no cutting move"},
        {"comments_only", "$$ a heading\n$$ and a comment $\n going on\n", " has no cutting move"},
        {"one_pose", "PARTNO ONE POSE\nGOTO/0, 0, 10\n", " has no cutting move"},
        {"rapids_only", "GOTO/0, 0, 10\nRAPID\nGOTO/10, 0, 10\nRAPID/\nGOTO/10, 10, 10\n",
         " has no cutting move (2 rapid moves; --rapids sweeps them)"},
    };
    const fs::path output = dir_ / "out.ply";
    for (const Empty& c : cases) {
        const fs::path path = write(std::string(c.name) + ".cl", c.text);
        const Run run = Sweep({path.string(), "-o", output.string()});
        EXPECT_EQ(run.status, 2) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, "torus-silhouette: " + path.string() + c.said + "\n") << c.name;
        EXPECT_FALSE(fs::exists(output)) << c.name;
    }
    // With --rapids the rapid moves are the ones to sweep.
    const fs::path rapids = dir_ / "rapids_only.cl";
    EXPECT_EQ(Sweep({rapids.string(), "--rapids", "--sections", "12", "--format", "csv"}).status,
              0);
    const Run folder = Sweep({dir_.string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_EQ(folder.err,
              "torus-silhouette: " + dir_.string() + " is a directory, not a path file\n");
}

// A small five-axis path: a rapid approach, a feed, a ramp with the axis turning, a long move
// that is swept in pieces, a plunge and a rapid retract.
const std::string kFiveAxis =
    "PARTNO SWEEP TEST\n"
    "CUTTER/10, 2\n"
    "MULTAX\n"
    "FROM/0, 0, 30, 0, 0, 1\n"
    "RAPID\n"
    "GOTO/0, 0, 2\n"
    "FEDRAT/300\n"
    "GOTO/0, 0, 0\n"
    "GOTO/12, 0, 0\n"
    "GOTO/20, 4, 1.5, 0.2, 0, 0.98\n"
    "GOTO/20, 30, 1.5\n"
    "RAPID\n"
    "GOTO/20, 30, 30, 0, 0, 1\n"
    "FINI\n";

TEST_F(SweepFiles, TheOutputIsTheSameForAnyNumberOfJobs)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    for (const std::string format : {"ply", "stl", "obj", "csv"}) {
        std::string first;
        for (const std::string jobs : {"1", "2", "3"}) {
            const Run run =
                Sweep({path.string(), "--sections", "48", "--format", format, "--jobs", jobs});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err,
                      "torus-silhouette: read and ignored: FEDRAT 1, FINI 1, MULTAX 1, PARTNO 1\n"
                      "torus-silhouette: left out 2 rapid moves (--rapids sweeps them)\n");
            if (first.empty()) {
                first = run.out;
                EXPECT_GT(first.size(), 1000u) << format;
            } else {
                EXPECT_TRUE(run.out == first) << format << " with " << jobs << " jobs";
            }
        }
        // A file holds the bytes standard output gets.
        const fs::path file = dir_ / ("out." + format);
        ASSERT_EQ(Sweep({path.string(), "--sections", "48", "-o", file.string()}).status, 0);
        EXPECT_TRUE(Slurp(file) == first) << format;
    }
}

TEST_F(SweepFiles, ADeviceByNameIsWrittenInPlace)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    const Run run =
        Sweep({path.string(), "--sections", "12", "--format", "ply", "-o", "/dev/null"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// A link is written through, in place: renaming onto it would replace the link itself (as root,
// /dev/stdout when standard output is a file).
TEST_F(SweepFiles, ALinkIsWrittenThroughAndKept)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    const fs::path target = dir_ / "target.ply", link = dir_ / "link.ply";
    write("target.ply", "old");
    fs::create_symlink(target, link);
    const Run run = Sweep({path.string(), "--sections", "12", "-o", link.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::is_symlink(link));
    const Run piped = Sweep({path.string(), "--sections", "12", "--format", "ply"});
    EXPECT_TRUE(Slurp(target) == piped.out);
}

// The moves column of a CSV sweep: how many vertices each move has.
std::map<unsigned, std::size_t> VerticesByMove(const std::string& csv)
{
    std::map<unsigned, std::size_t> counts;
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::size_t at = 0;
        for (int comma = 0; comma < 6; ++comma) at = line.find(',', at) + 1;
        ++counts[static_cast<unsigned>(std::stoul(line.substr(at)))];
    }
    return counts;
}

TEST_F(SweepFiles, MovesKeepTheirNumbersWithOrWithoutRapids)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    const Run cutting = Sweep({path.string(), "--sections", "24", "--format", "csv"});
    const Run all = Sweep({path.string(), "--sections", "24", "--format", "csv", "--rapids"});
    ASSERT_EQ(cutting.status, 0);
    ASSERT_EQ(all.status, 0);
    EXPECT_EQ(all.err,
              "torus-silhouette: read and ignored: FEDRAT 1, FINI 1, MULTAX 1, PARTNO 1\n");
    auto byMove = VerticesByMove(all.out);
    // Moves 0 and 5 are the rapids; the four cutting moves are numbered as in the file.
    EXPECT_EQ(byMove.size(), 6u);
    EXPECT_EQ(byMove.begin()->first, 0u);
    byMove.erase(0);
    byMove.erase(5);
    EXPECT_EQ(VerticesByMove(cutting.out), byMove);
}

// A sweep's PLY read back: each vertex's point, normal, move, tau and part, and the faces.
struct PlyMesh {
    struct Vertex {
        double p[3], n[3];
        std::uint32_t move;
        double tau;
        std::uint8_t part;
    };
    std::vector<Vertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
};

PlyMesh ReadPly(const std::string& bytes)
{
    PlyMesh mesh;
    const auto count = [&](const std::string& element) {
        const std::size_t at = bytes.find("element " + element + " ");
        return std::stoull(bytes.substr(at + 9 + element.size(), 20));
    };
    const std::size_t vertices = count("vertex"), faces = count("face");
    const std::string end = "end_header\n";
    std::size_t at = bytes.find(end) + end.size();
    for (std::size_t i = 0; i < vertices; ++i, at += 61) {
        PlyMesh::Vertex v;
        for (int k = 0; k < 3; ++k) {
            v.p[k] = Read<double>(bytes, at + 8 * k);
            v.n[k] = Read<double>(bytes, at + 24 + 8 * k);
        }
        v.move = Read<std::uint32_t>(bytes, at + 48);
        v.tau = Read<double>(bytes, at + 52);
        v.part = Read<std::uint8_t>(bytes, at + 60);
        mesh.vertices.push_back(v);
    }
    for (std::size_t i = 0; i < faces; ++i, at += 13)
        mesh.faces.push_back({Read<std::uint32_t>(bytes, at + 1),
                              Read<std::uint32_t>(bytes, at + 5),
                              Read<std::uint32_t>(bytes, at + 9)});
    EXPECT_EQ(at, bytes.size());
    return mesh;
}

std::array<double, 3> FaceNormal(const double* a, const double* b, const double* c)
{
    const double u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const double v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    return {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
}

double DotOf(const std::array<double, 3>& a, const double* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Every face of the files, PLY, OBJ and STL, has area and is wound by the right-hand rule about
// its vertices' outward normals; an STL facet's normal is its vertices' order's.
TEST_F(SweepFiles, EveryFormatsFacesAreWoundOutwardAndHaveArea)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    const Run ply = Sweep({path.string(), "--sections", "48", "--format", "ply", "--rapids"});
    ASSERT_EQ(ply.status, 0) << ply.err;
    const PlyMesh mesh = ReadPly(ply.out);
    ASSERT_GT(mesh.faces.size(), 1000u);
    std::set<int> parts;
    for (const auto& f : mesh.faces) {
        const PlyMesh::Vertex &a = mesh.vertices[f[0]], &b = mesh.vertices[f[1]],
                              &c = mesh.vertices[f[2]];
        const std::array<double, 3> n = FaceNormal(a.p, b.p, c.p);
        ASSERT_NE(n, (std::array<double, 3>{0, 0, 0}));
        EXPECT_GT(DotOf(n, a.n) + DotOf(n, b.n) + DotOf(n, c.n), 0);
        parts.insert(a.part);
    }
    EXPECT_EQ(parts, (std::set<int>{0, 1, 2}));

    // OBJ: the same faces, by 1-based index, after the same vertices.
    const Run obj = Sweep({path.string(), "--sections", "48", "--format", "obj", "--rapids"});
    ASSERT_EQ(obj.status, 0) << obj.err;
    std::istringstream lines(obj.out);
    std::string line;
    std::size_t face = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("f ", 0) != 0) continue;
        unsigned i[3], j[3];
        ASSERT_EQ(std::sscanf(line.c_str(), "f %u//%u %u//%u %u//%u", &i[0], &j[0], &i[1], &j[1],
                              &i[2], &j[2]),
                  6);
        ASSERT_LT(face, mesh.faces.size());
        for (int k = 0; k < 3; ++k) EXPECT_EQ(i[k] - 1, mesh.faces[face][k]) << line;
        ++face;
    }
    EXPECT_EQ(face, mesh.faces.size());

    const Run stl = Sweep({path.string(), "--sections", "48", "--format", "stl", "--rapids"});
    ASSERT_EQ(stl.status, 0) << stl.err;
    const std::uint32_t facets = Read<std::uint32_t>(stl.out, 80);
    ASSERT_EQ(stl.out.size(), 84u + 50u * facets);
    EXPECT_GT(facets, 0.99 * static_cast<double>(mesh.faces.size()));
    for (std::uint32_t t = 0; t < facets; ++t) {
        const std::size_t at = 84 + 50 * std::size_t{t};
        double normal[3], p[3][3];
        for (int i = 0; i < 3; ++i) normal[i] = Read<float>(stl.out, at + 4 * i);
        for (int k = 0; k < 3; ++k)
            for (int i = 0; i < 3; ++i) p[k][i] = Read<float>(stl.out, at + 12 + 12 * k + 4 * i);
        const std::array<double, 3> n = FaceNormal(p[0], p[1], p[2]);
        ASSERT_NE(n, (std::array<double, 3>{0, 0, 0})) << t;
        EXPECT_GT(DotOf(n, normal), 0) << t;
    }
}

// A flat end mill in each form it is given in: the file's CUTTER with the diameter alone or a
// corner radius of 0 among its seven parameters, or the options. Every vertex lies on its solid,
// the disc of radius R at the tip (on its rim for the corner's part) and the shank of radius R up
// to the flute length, twice the diameter by default.
TEST_F(SweepFiles, AFlatEndMillSweepsItsDiscAndShankInEveryForm)
{
    const std::string moves = "FROM/0, 0, 5\nGOTO/10, 0, 5\nGOTO/10, 10, 5, 0, 0.2, 1\n";
    struct Row {
        const char* name;
        std::string path;
        std::vector<std::string> options;
        double R;
        double flute = 0;  // the file's cutter's height; 0: the default, twice the diameter
    };
    for (const Row& row : {
             Row{"cutter_of_one_parameter", "CUTTER/10\n" + moves, {}, 5},
             Row{"cutter_of_seven_parameters", "CUTTER/6.,0,3.,0,0,0,51.\n" + moves, {}, 3, 51},
             Row{"cutter_spaced_out", "cutter / 10\n" + moves, {}, 5},
             Row{"diameter_and_corner_radius_0",
                 "CUTTER/10, 2\n" + moves,
                 {"--diameter", "8", "--corner-radius", "0"},
                 4},
             Row{"radii", moves, {"--major-radius", "2.5", "--minor-radius", "0"}, 2.5},
             Row{"csv",
                 "0,0,5,0,0,1\n10,0,5,0,0,1\n10,10,5,0,0.2,1\n",
                 {"--input", "csv", "--diameter", "6", "--corner-radius", "0"},
                 3},
         }) {
        SCOPED_TRACE(row.name);
        const fs::path path = write("flat.cl", row.path);
        std::vector<std::string> args = {path.string(), "--sections", "36", "--format", "csv"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        const Run run = Sweep(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const double flute = row.flute > 0 ? row.flute : 4 * row.R, R = row.R;
        std::istringstream in(run.out);
        std::string line;
        std::getline(in, line);
        std::map<int, int> parts;
        while (std::getline(in, line)) {
            double v[9];
            ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1],
                                  &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                      9);
            const int move = static_cast<int>(v[6]), part = static_cast<int>(v[8]);
            const double tau = v[7];
            // The poses: (0, 0, 5) up, (10, 0, 5) up, then (10, 10, 5) leaning 0.2 toward y.
            const double tip[3] = {10 * (move == 0 ? tau : 1), move == 1 ? 10 * tau : 0, 5};
            const double turn = std::atan(0.2) * (move == 1 ? tau : 0);
            const double axis[3] = {0, std::sin(turn), std::cos(turn)};
            const double d[3] = {v[0] - tip[0], v[1] - tip[1], v[2] - tip[2]};
            const double along = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
            const double across =
                std::hypot(d[0] - along * axis[0], d[1] - along * axis[1], d[2] - along * axis[2]);
            const double eps = 1e-9 * R;
            if (part == 1) {
                EXPECT_NEAR(along, 0, eps) << line;
                EXPECT_LE(across, R + eps) << line;
            } else if (part == 0) {
                EXPECT_NEAR(along, 0, eps) << line;
                EXPECT_NEAR(across, R, eps) << line;
            } else {
                EXPECT_NEAR(across, R, eps) << line;
                EXPECT_GE(along, -eps) << line;
                EXPECT_LE(along, flute + eps) << line;
            }
            ++parts[part];
        }
        EXPECT_EQ(parts.size(), 3u);
    }
}

// A straight move whose axis stays is its two ends: 2 m of a D10 r2 cutter at the defaults is
// well under a megabyte in every format.
TEST_F(SweepFiles, AStraightMoveIsItsTwoEnds)
{
    const std::string text = "CUTTER/10, 2\nFROM/0, 0, 0\nGOTO/2000, 0, 0\n";
    const fs::path path = write("long.cl", text);
    // Before anything is written: sampled every r/4, it would be gigabytes.
    std::istringstream apt(text);
    calculator::PathReader reader(apt, calculator::PathFormat::Apt);
    const calculator::PathSummary summary = calculator::CheckPath(
        [&](calculator::PathMove& m) { return reader.next(m); }, calculator::PathSweepRequest{});
    ASSERT_EQ(summary.instants, 2u);
    for (const std::string format : {"ply", "stl", "obj", "csv"}) {
        const fs::path out = dir_ / ("long." + format);
        const Run run = Sweep({path.string(), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_LT(fs::file_size(out), 1000000u) << format;
        EXPECT_GT(fs::file_size(out), 10000u) << format;
    }
    const Run csv = Sweep({path.string(), "--format", "csv"});
    std::istringstream in(csv.out);
    std::string line;
    std::getline(in, line);
    std::set<std::pair<double, int>> instants;  // (tau, part)
    while (std::getline(in, line)) {
        double v[9];
        ASSERT_EQ(std::sscanf(line.c_str(), "%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf,%lf", &v[0], &v[1],
                              &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8]),
                  9);
        instants.insert({v[7], static_cast<int>(v[8])});
    }
    EXPECT_EQ(instants,
              (std::set<std::pair<double, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
}

// Before a byte is written, the output's size is told and held to the room its file system has:
// a path whose surface no disk holds is refused, with exit status 2 and nothing written,
// whether to a file or through scratch files to standard output.
TEST_F(SweepFiles, AnOutputLargerThanTheFreeSpaceIsRefusedBeforeWriting)
{
    const fs::path path = write("five_axis.cl", kFiveAxis), output = dir_ / "huge.ply";
    const std::string most = std::to_string(swept::MaxSteps);
    const Run toFile = Sweep({path.string(), "--steps", most, "-o", output.string()});
    EXPECT_EQ(toFile.status, 2);
    EXPECT_EQ(
        toFile.err.rfind(
            "torus-silhouette: " + output.string() + " and its scratch files would take about ", 0),
        0u)
        << toFile.err;
    EXPECT_NE(toFile.err.find(" PB, more than the "), std::string::npos) << toFile.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1);
    const Run toStream = Sweep({path.string(), "--steps", most, "--format", "stl"});
    EXPECT_EQ(toStream.status, 2);
    EXPECT_EQ(toStream.out, "");
    EXPECT_EQ(toStream.err.rfind("torus-silhouette: the scratch files in ", 0), 0u) << toStream.err;
    // What fits is written, and its estimate is within a factor of two of its size.
    for (const std::string format : {"ply", "stl", "obj", "csv"}) {
        const fs::path fits = dir_ / ("fits." + format);
        const Run run = Sweep({path.string(), "-o", fits.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        std::istringstream apt(kFiveAxis);
        calculator::PathReader reader(apt, calculator::PathFormat::Apt);
        const calculator::PathSummary summary =
            calculator::CheckPath([&](calculator::PathMove& m) { return reader.next(m); },
                                  calculator::PathSweepRequest{});
        const double estimate = sweep::EstimatedBytes(*sweep::MeshFormatByName(format),
                                                      calculator::EstimateMesh(summary, 360), true)
                                    .file;
        const auto size = static_cast<double>(fs::file_size(fits));
        EXPECT_GT(estimate, size / 2) << format;
        EXPECT_LT(estimate, size * 2) << format;
    }
}

// A failed write says why, in the system's words, and leaves nothing behind.
TEST_F(SweepFiles, AFailedWriteSaysWhy)
{
    const fs::path path = write("five_axis.cl", kFiveAxis);
    const Run device = Sweep({path.string(), "--format", "ply", "-o", "/dev/full"});
    EXPECT_EQ(device.status, 1);
    EXPECT_EQ(device.err, "torus-silhouette: writing /dev/full failed: No space left on device\n");
    const fs::path missing = dir_ / "missing" / "out.stl";
    const Run folder = Sweep({path.string(), "-o", missing.string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "torus-silhouette: cannot write " + missing.string() +
                              ": No such file or directory\n");
    for (const std::string format : {"ply", "stl", "obj", "csv"}) {
        const fs::path out = dir_ / ("limited." + format);
        Run run;
        {
            // Every file of the process, the scratch files too, stops growing at 100 kB.
            const output_files::FileSizeLimit limit(100000);
            ASSERT_TRUE(limit.set());
            run = Sweep({path.string(), "-o", out.string()});
        }
        EXPECT_EQ(run.status, 1) << format;
        const bool file =
            run.err == "torus-silhouette: writing " + out.string() + " failed: File too large\n";
        const bool scratch =
            run.err.rfind("torus-silhouette: writing a scratch file in ", 0) == 0 &&
            run.err.find(" failed: File too large\n") != std::string::npos;
        EXPECT_TRUE(file || scratch) << run.err;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 1)
            << format;
    }
}

// The ordered engine holds a few chunks per job at most, however long the input.
TEST(OrderedChunks, HoldsABoundedNumberOfChunksAndKeepsTheirOrder)
{
    static std::atomic<int> alive{0}, most{0};
    struct Counted : calculator::Chunk {
        std::size_t index;
        explicit Counted(std::size_t i) : index(i)
        {
            const int now = ++alive;
            int seen = most;
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
        }
        ~Counted() override { --alive; }
        void compute() override {}
    };
    for (const unsigned jobs : {1u, 3u}) {
        most = 0;
        std::size_t read = 0, written = 0;
        calculator::RunInOrder(
            jobs,
            [&]() -> std::unique_ptr<calculator::Chunk> {
                if (read == 20000) return nullptr;
                return std::make_unique<Counted>(read++);
            },
            [&](calculator::Chunk& c) { EXPECT_EQ(static_cast<Counted&>(c).index, written++); });
        EXPECT_EQ(written, 20000u);
        EXPECT_LE(most, static_cast<int>(4 * jobs + 1)) << jobs;
        EXPECT_EQ(alive, 0);
    }
}

}  // namespace
