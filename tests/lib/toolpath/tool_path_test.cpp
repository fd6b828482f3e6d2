// The tool-path reader: APT CL source and CSV poses, what it reads, counts and refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "toolpath/tool_path.h"

namespace {

using calculator::PathError;
using calculator::PathFormat;
using calculator::PathMove;
using calculator::PathReader;

// Runs the reader to its end, so a PathError escapes and fails the calling test. The counts are
// taken after the loop because words behind the last GOTO, such as a closing FINI, are met only by
// the call of next() that returns false.
std::vector<PathMove> ReadAll(const std::string& text, PathFormat format = PathFormat::Apt,
                              std::map<std::string, std::size_t>* ignored = nullptr)
{
    std::istringstream in(text);
    PathReader reader(in, format);
    std::vector<PathMove> moves;
    PathMove move;
    while (reader.next(move)) moves.push_back(move);
    if (ignored) *ignored = reader.ignored();
    return moves;
}

TEST(ToolPath, ReadsPosesAxesRapidsAndCutterOfAnAptFile)
{
    // Only words the reader does not act on are counted here. FROM, GOTO, RAPID, CUTTER and
    // UNITS/MM stay out, and so do the comment line and the blank line.
    std::map<std::string, std::size_t> ignored;
    const auto moves = ReadAll(
        "PARTNO demo part, with / and , in its text\n"
        "UNITS/MM\n"
        "CUTTER/10, 2, 0, 0, 0, 0, 50\n"
        "MULTAX\n"
        "$$ a comment line\n"
        "FROM/0, 0, 50\n"
        "RAPID\n"
        "GOTO/10, 0, 5  $$ to the start, at rapid\n"
        "FEDRAT/1000, MMPM\n"
        "GOTO/20, 0, 5, 0, 3, 4\n"
        "goto/30,$\n"
        "   1, 5\n"
        "\n"
        "GOTO / +40 , -1.5e1 , 5\r\n"
        "FEDRAT/500\n"
        "FINI\n",
        PathFormat::Apt, &ignored);
    // FROM and four GOTOs are five poses, and each move joins two neighbouring poses, which makes
    // four.
    ASSERT_EQ(moves.size(), 4u);
    for (std::size_t i = 0; i < moves.size(); ++i) EXPECT_EQ(moves[i].index, i);
    // RAPID holds for the next GOTO only. The one after it is a feed move again, with no word
    // needed to end the rapid.
    EXPECT_TRUE(moves[0].rapid);
    EXPECT_FALSE(moves[1].rapid);
    EXPECT_EQ(moves[0].from.tip, (std::array<double, 3>{0, 0, 50}));
    // A pose without i, j, k that has no earlier axis to inherit gets 0, 0, 1.
    EXPECT_EQ(moves[0].from.axis, (std::array<double, 3>{0, 0, 1}));
    // The axis is made a unit vector and carried on to the GOTOs that give none.
    EXPECT_EQ(moves[1].to.axis, (std::array<double, 3>{0, 0.6, 0.8}));
    // This GOTO gives x, y, z only and keeps the axis read as 0, 3, 4, which has length 5 and so
    // became 0, 3/5, 4/5.
    EXPECT_EQ(moves[2].to.axis, moves[1].to.axis);
    // A lower-case word is accepted, and the trailing $ joins the next line, so "30," and "1, 5"
    // read as 30, 1, 5.
    EXPECT_EQ(moves[2].to.tip, (std::array<double, 3>{30, 1, 5}));
    EXPECT_EQ(moves[2].line, 11u);  // where the continued statement starts
    // Covers spaces around the slash and commas, a leading plus, an exponent (-1.5e1 is -15) and a
    // line that ends in CR LF.
    EXPECT_EQ(moves[3].to.tip, (std::array<double, 3>{40, -15, 5}));
    EXPECT_EQ(moves[3].from.tip, moves[2].to.tip);
    // ASSERT rather than EXPECT, because the lines below dereference the cutter.
    ASSERT_TRUE(moves[0].cutter);
    EXPECT_EQ(moves[0].cutter->diameter, 10);
    EXPECT_EQ(moves[0].cutter->cornerRadius, 2);
    EXPECT_EQ(moves[0].cutter->line, 3u);
    // UNITS/MM is read: millimetres, as the sweep writes them.
    EXPECT_EQ(ignored, (std::map<std::string, std::size_t>{
                           {"FEDRAT", 2}, {"FINI", 1}, {"MULTAX", 1}, {"PARTNO", 1}}));
    EXPECT_EQ(calculator::IgnoredSummary(ignored), "FEDRAT 2, FINI 1, MULTAX 1, PARTNO 1");
}

// Three GOTOs give two moves: with no FROM, the first GOTO only sets the pose that the second one
// starts from.
TEST(ToolPath, TheFirstGotoIsThePoseToStartFromWithoutFrom)
{
    const auto moves = ReadAll("RAPID\nGOTO/0,0,10\nGOTO/1,0,10\nRAPID\nGOTO/2,0,10\n");
    ASSERT_EQ(moves.size(), 2u);
    // The RAPID before the first pose marks no move: there is none to mark.
    EXPECT_FALSE(moves[0].rapid);
    EXPECT_TRUE(moves[1].rapid);
    // The index counts moves, not poses or statements, so it starts at 0 with the first move
    // returned.
    EXPECT_EQ(moves[1].index, 1u);
    EXPECT_FALSE(moves[0].cutter);
}

TEST(ToolPath, TheCutterInEffectIsTheLastBeforeEachMove)
{
    const auto moves =
        ReadAll("CUTTER/8\nGOTO/0,0,0\nGOTO/1,0,0\nLOADTL/2\nCUTTER/12, 3\nGOTO/2,0,0\n");
    ASSERT_EQ(moves.size(), 2u);
    // A move keeps the cutter that held when it was read: CUTTER/12 comes later and leaves this
    // one at 8. LOADTL between them sets no cutter.
    EXPECT_EQ(moves[0].cutter->diameter, 8);
    EXPECT_EQ(moves[0].cutter->cornerRadius, 0);  // a flat end mill's CUTTER gives only D
    EXPECT_EQ(moves[1].cutter->diameter, 12);
    EXPECT_EQ(moves[1].cutter->line, 5u);
}

TEST(ToolPath, ReadsCsvRowsWithOrWithoutAHeader)
{
    for (const std::string header : {"", "x,y,z,i,j,k\n"}) {
        const auto moves =
            ReadAll(header + "0,0,5,0,0,1\n\n1, 0, 5, 0, 0, 2\n2,0,5,1,0,1\n", PathFormat::Csv);
        // Three rows make two moves, since the first row is the start pose. The blank line between
        // the rows is skipped.
        ASSERT_EQ(moves.size(), 2u) << header;
        EXPECT_EQ(moves[0].to.axis, (std::array<double, 3>{0, 0, 1}));
        // The last row's axis 1, 0, 1 has length sqrt(2), so each non-zero component becomes
        // 1/sqrt(2), which is sqrt(0.5).
        EXPECT_DOUBLE_EQ(moves[1].to.axis[0], std::sqrt(0.5));
        EXPECT_EQ(moves[1].line, header.empty() ? 4u : 5u);
    }
    // The extension is compared without regard to case. Anything else is read as APT, including a
    // bare "csv", which has no dot and so no extension.
    EXPECT_EQ(calculator::PathFormatOf("path.CSV"), PathFormat::Csv);
    EXPECT_EQ(calculator::PathFormatOf("path.cls"), PathFormat::Apt);
    EXPECT_EQ(calculator::PathFormatOf("csv"), PathFormat::Apt);
}

TEST(ToolPath, AnAxisOfHugeComponentsIsStillAUnitAxis)
{
    // Squaring these components directly would fail: 1e600 overflows to infinity, and 1e-600
    // underflows to 0, which would pass for an axis of length 0.
    const auto moves = ReadAll("GOTO/0,0,0,1e300,0,1e300\nGOTO/1,0,0,1e-300,0,0\n");
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_DOUBLE_EQ(moves[0].from.axis[0], std::sqrt(0.5));
    EXPECT_EQ(moves[0].to.axis, (std::array<double, 3>{1, 0, 0}));
}

TEST(ToolPath, ACountOfIgnoredWordsCannotGrowWithoutBound)
{
    std::string text;
    for (int i = 0; i < 200; ++i) text += "W" + std::to_string(i) + "/1\n";
    text += std::string(33, 'L') + "\nW7\n";
    std::map<std::string, std::size_t> ignored;
    ReadAll(text, PathFormat::Apt, &ignored);
    // The first 64 different words, W0 to W63, get entries of their own, and "(other)" is the
    // 65th.
    EXPECT_EQ(ignored.size(), 65u);
    EXPECT_EQ(ignored.at("(other)"), 137u);  // 136 words past the first 64, and the long one
    // A word that already has an entry is still counted there once the table is full.
    EXPECT_EQ(ignored.at("W7"), 2u);
}

// One text that must be refused, with the exact message and the number of moves handed out before
// it.
struct Refused {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    PathFormat format;
    std::string text;
    std::string message;  // what() in full
    std::size_t movesBefore;
};

class RefusedPath : public testing::TestWithParam<Refused> {};

TEST_P(RefusedPath, StopsAtTheStatementAndNamesItsLine)
{
    const Refused& c = GetParam();
    std::istringstream in(c.text);
    PathReader reader(in, c.format);
    PathMove move;
    std::size_t moves = 0;
    try {
        while (reader.next(move)) ++moves;
        // FAIL returns from the test at once, so the checks below run only after a PathError was
        // caught.
        FAIL() << "read to the end";
    } catch (const PathError& e) {
        EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(moves, c.movesBefore);
    EXPECT_FALSE(reader.next(move));  // the path ends where it was refused
}

const std::string kStart = "FROM/0,0,0\n";

// Some rows rest on small differences. 1e101 is finite but over the 1e100 limit, while 1e999 does
// not fit a double at all. An axis of 0, -0, 0 still has length 0. In the continued GOTO the blank
// line ends the statement, which leaves "1, 2," and an empty third field. One long line is a
// single byte over 1 MiB; the two joined lines of 600000 letters each fit alone but not together.
INSTANTIATE_TEST_SUITE_P(
    ToolPath, RefusedPath,
    testing::Values(
        Refused{"goto_with_two_numbers", PathFormat::Apt, kStart + "GOTO/1,2\n",
                "line 2: GOTO takes x, y, z or x, y, z, i, j, k, not 2 values", 0},
        Refused{"goto_with_four_numbers", PathFormat::Apt, kStart + "GOTO/1,2,3,4\n",
                "line 2: GOTO takes x, y, z or x, y, z, i, j, k, not 4 values", 0},
        Refused{"goto_without_slash", PathFormat::Apt, "GOTO 1,2,3\n",
                "line 1: GOTO takes its parameters after a '/'", 0},
        Refused{"word_alone", PathFormat::Apt, kStart + "GOTO/1,0,0\n\nGOTO\n",
                "line 4: GOTO takes its parameters after a '/'", 1},
        Refused{"number_that_does_not_parse", PathFormat::Apt, kStart + "GOTO/1,2,3x\n",
                "line 2: GOTO: '3x' is not a number", 0},
        Refused{"empty_field", PathFormat::Apt, kStart + "GOTO/1,,3\n",
                "line 2: GOTO: '' is not a number", 0},
        Refused{"two_signs", PathFormat::Apt, kStart + "GOTO/1,+-2,3\n",
                "line 2: GOTO: '+-2' is not a number", 0},
        Refused{"infinite_number", PathFormat::Apt, kStart + "GOTO/1,inf,3\n",
                "line 2: GOTO: 'inf' is not a finite number", 0},
        Refused{"nan", PathFormat::Apt, "FROM/nan,0,0\n",
                "line 1: FROM: 'nan' is not a finite number", 0},
        Refused{"number_beyond_the_doubles", PathFormat::Apt, kStart + "GOTO/1,1e999,3\n",
                "line 2: GOTO: '1e999' is not a finite number", 0},
        Refused{"coordinate_out_of_range", PathFormat::Apt, kStart + "GOTO/1e101,0,0\n",
                "line 2: GOTO: x = 1e+101 is out of range (at most 1e100 in size)", 0},
        Refused{"axis_of_length_0", PathFormat::Apt, kStart + "GOTO/1,0,0\nGOTO/2,0,0,0,0,0\n",
                "line 3: GOTO: the tool axis has length 0", 1},
        Refused{"axis_of_from", PathFormat::Apt, "FROM/0,0,0,0,-0,0\n",
                "line 1: FROM: the tool axis has length 0", 0},
        Refused{"continued_statement_named_by_its_first_line", PathFormat::Apt,
                kStart + "GOTO/1, $\n 2, $ $$ more to come\n\n", "line 2: GOTO: '' is not a number",
                0},
        Refused{"cutter_without_numbers", PathFormat::Apt, "CUTTER/ten\n",
                "line 1: CUTTER: 'ten' is not a number", 0},
        Refused{"statement_without_a_word", PathFormat::Apt, kStart + "  10,20,30\n",
                "line 2: a statement starts with its word, not '10,20,30'", 0},
        Refused{"line_too_long", PathFormat::Apt, kStart + std::string((1 << 20) + 1, 'A') + "\n",
                "line 2: longer than 1 MiB", 0},
        Refused{
            "continuations_too_long", PathFormat::Apt,
            kStart + "PPRINT " + std::string(600000, 'A') + "$\n" + std::string(600000, 'A') + "\n",
            "line 2: longer than 1 MiB", 0},
        Refused{"csv_row_of_three", PathFormat::Csv, "x,y,z,i,j,k\n0,0,0,0,0,1\n1,2,3\n",
                "line 3: a row takes x,y,z,i,j,k, not 3 fields", 0},
        Refused{"csv_header_only_first", PathFormat::Csv, "x,y,z,i,j,k\nx,y,z,i,j,k\n",
                "line 2: row: 'x' is not a number", 0},
        Refused{"csv_axis_of_length_0", PathFormat::Csv, "0,0,0,0,0,1\n1,0,0,0,0,0\n",
                "line 2: row: the tool axis has length 0", 0}),
    [](const testing::TestParamInfo<Refused>& info) { return std::string(info.param.name); });

}  // namespace
