/*
 * Feeds argument lists to the option reader and checks either the values it stored or the exact
 * words of its refusal. ReadArgs registers one fixed set of options, reads a list and folds the
 * outcome, a thrown InputError included, into a Read that the row's check then examines. Separate
 * tests cover what the table leaves out: positional arguments, the refusal line with its status,
 * and the usage layout. The last groups hold the default cutter to the initial texts of the
 * calculator's fields, and choose an output format from a path or from a name, both against the
 * same small table.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculator/fields.h"
#include "cli/option_reader.h"
#include "io/output_file.h"

namespace {

using calculator::MissingValue;

// What a small command made of the reader's parts read from its arguments.
struct Read {
    // Stays false after a refusal too, since the throw skips the assignment in ReadArgs; only
    // together with an empty `error` does false mean that help was asked for.
    bool goesOn = false;
    std::string out, error;
    // Starts at a number that no row checking it expects, so a step that was never stored shows.
    double step = 1;
    std::string format;
    bool batch = false;
    // Filled only when neither read() nor cutter() threw; after a refusal it is still as
    // constructed.
    geometry::Cutter cutter;
};

// Builds a fresh reader for each call, so no row sees what another one stored. The options write
// straight into `r` and `cutter`, which therefore have to outlive the read.
Read ReadArgs(const std::vector<std::string>& args, MissingValue missing)
{
    Read r;
    calculator::CutterOptions cutter;
    calculator::OptionReader options("demo", "Usage: demo\n", missing);
    // Bound by reference: what was read before the reader stopped stays stored. The row
    // help_stops_the_command relies on this when it expects step 2 from arguments that stand
    // before -h.
    options.number("--step", r.step);
    options.value("--format", [&](const std::string& f) { r.format = f; });
    // Shares `r.format` with --format; the prefix tells which of the two options was taken.
    options.value("-o", [&](const std::string& f) { r.format = "file " + f; });
    options.flag("--batch", [&] { r.batch = true; });
    options.cutter(cutter);
    std::ostringstream out;
    try {
        r.goesOn = options.read(args, out);
        // Runs even when help made read() return false, and sits inside the try so that a refusal
        // from either call ends up in `r.error`.
        r.cutter = cutter.cutter();
    } catch (const calculator::InputError& e) {
        // Only InputError is turned into a result. Any other exception leaves ReadArgs and fails
        // the test.
        r.error = e.what();
    }
    // Taken after the try, so that text printed before a refusal is kept as well.
    r.out = out.str();
    return r;
}

// One argument list and its outcome. A row has either an `error` or a `check`: with an empty
// `error` the check is called without a null test, so it must be set.
struct Row {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::vector<std::string> args;
    MissingValue missing;
    std::string error;  // empty: read, and `check` holds
    // A plain function pointer, so only lambdas that capture nothing fit; all they need must come
    // from the Read.
    bool (*check)(const Read&);
};

const Row kRows[] = {
    {"name_space_value",
     {"--step", "90", "--format", "csv"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.goesOn && r.step == 90 && r.format == "csv"; }},
    {"name_equals_value",
     {"--step=90", "--format=csv"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.goesOn && r.step == 90 && r.format == "csv"; }},
    {"equals_value_keeps_its_own_equals",
     {"--format==a=b"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.format == "=a=b"; }},
    {"empty_equals_value_is_a_bad_number",
     {"--step="},
     MissingValue::NeedsAValue,
     "--step takes a number, not ''",
     nullptr},
    {"value_may_look_like_an_option",
     {"--format", "--help"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.goesOn && r.format == "--help" && r.out.empty(); }},
    {"short_option_takes_no_equals",
     {"-o=x"},
     MissingValue::NeedsAValue,
     "unknown argument '-o=x' (see demo --help)",
     nullptr},
    {"flag", {"--batch"}, MissingValue::NeedsAValue, "", [](const Read& r) { return r.batch; }},
    {"flag_takes_no_value",
     {"--batch=1"},
     MissingValue::NeedsAValue,
     "unknown argument '--batch=1' (see demo --help)",
     nullptr},
    {"help_stops_the_command",
     {"--step", "2", "-h", "--bogus"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return !r.goesOn && r.out == "Usage: demo\n" && r.step == 2; }},
    {"cutter_options_for_free",
     {"--diameter=20", "--corner-radius", "2", "--vector=1,0,0.2"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) {
         // The major radius is what the corner leaves of half the diameter: 20 / 2 - 2 = 8. Both
         // spellings of an option, with = and with a space, are mixed in the one list.
         return r.cutter.R == 8 && r.cutter.r == 2 && r.cutter.Vx == 1 && r.cutter.Vy == 0 &&
                r.cutter.Vz == 0.2;
     }},
    {"default_cutter",
     {},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) {
         // Nothing to read is no error: read() returns true and the cutter consists of defaults
         // alone.
         return r.goesOn && r.cutter.R == 4 && r.cutter.r == 4 && r.cutter.Vx == 100.0789 &&
                r.cutter.Vy == 0 && r.cutter.Vz == 1;
     }},
    {"diameter_and_radii_not_both",
     {"--diameter", "20", "--major-radius", "3"},
     MissingValue::NeedsAValue,
     "give --diameter and --corner-radius, or the two radii, not both",
     nullptr},
    {"zero_feed",
     {"--vector", "0,0,0"},
     MissingValue::NeedsAValue,
     "the displacement V must not be 0,0,0",
     nullptr},
    {"zero_feed_with_signs",
     {"--vector=-0,0,-0"},
     MissingValue::NeedsAValue,
     "the displacement V must not be 0,0,0",
     nullptr},
    {"feed_just_beside_zero",
     {"--vector", "0,0,1e-300"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.cutter.Vz == 1e-300; }},
    {"corner_beyond_half_the_diameter",
     {"--diameter", "20", "--corner-radius", "12"},
     MissingValue::NeedsAValue,
     "--corner-radius 12 is more than half the --diameter 20: no tool has a corner wider than its "
     "radius",
     nullptr},
    {"corner_just_beyond_half_the_diameter",
     {"--diameter", "20", "--corner-radius", "10.000000000000002"},
     MissingValue::NeedsAValue,
     "--corner-radius 10.000000000000002 is more than half the --diameter 20: no tool has a "
     "corner wider than its radius",
     nullptr},
    {"ball_nose_corner_is_half_the_diameter",
     {"--diameter", "20", "--corner-radius", "10"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.cutter.R == 0 && r.cutter.r == 10; }},
    {"flat_end_mill_corner_radius_zero",
     {"--diameter", "20", "--corner-radius", "0"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.cutter.R == 10 && r.cutter.r == 0; }},
    {"corner_radius_negative",
     {"--diameter", "20", "--corner-radius", "-2"},
     MissingValue::NeedsAValue,
     "--corner-radius must be at least 0, not -2",
     nullptr},
    {"corner_radius_just_below_zero",
     {"--diameter", "20", "--corner-radius", "-1e-300"},
     MissingValue::NeedsAValue,
     "--corner-radius must be at least 0, not -1e-300",
     nullptr},
    {"corner_radius_just_above_zero",
     {"--diameter", "20", "--corner-radius", "1e-300"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.cutter.R == 10 && r.cutter.r == 1e-300; }},
    {"diameter_zero",
     {"--diameter", "0", "--corner-radius", "1"},
     MissingValue::NeedsAValue,
     "--diameter must be above 0, not 0",
     nullptr},
    {"diameter_negative",
     {"--diameter", "-20", "--corner-radius", "2"},
     MissingValue::NeedsAValue,
     "--diameter must be above 0, not -20",
     nullptr},
    {"two_radii_take_any_numbers",
     {"--major-radius", "-3", "--minor-radius", "0"},
     MissingValue::NeedsAValue,
     "",
     [](const Read& r) { return r.cutter.R == -3 && r.cutter.r == 0; }},
    {"unknown_option",
     {"--bogus", "1"},
     MissingValue::NeedsAValue,
     "unknown argument '--bogus' (see demo --help)",
     nullptr},
    {"missing_value", {"--format"}, MissingValue::NeedsAValue, "--format needs a value", nullptr},
    {"missing_value_older_wording",
     {"--step", "1", "--format"},
     MissingValue::UnknownOrMissing,
     "unknown argument or missing value: --format",
     nullptr},
    {"last_unknown_older_wording",
     {"--bogus"},
     MissingValue::UnknownOrMissing,
     "unknown argument or missing value: --bogus",
     nullptr},
    {"unknown_before_the_end_older_wording",
     {"--bogus", "--step", "1"},
     MissingValue::UnknownOrMissing,
     "unknown argument '--bogus' (see demo --help)",
     nullptr},
    {"bad_number",
     {"--step", "1e999"},
     MissingValue::NeedsAValue,
     "--step takes a number, not '1e999'",
     nullptr},
    {"bad_vector",
     {"--vector=1,2"},
     MissingValue::NeedsAValue,
     "--vector takes X,Y,Z, not '1,2'",
     nullptr},
    {"bad_utf8_before_anything_else",
     {"--help", "--format", "\xc3("},
     MissingValue::NeedsAValue,
     "argument 3 is not valid UTF-8",
     nullptr},
    {"options_are_taken_in_order",
     {"--step", "x", "--bogus"},
     MissingValue::NeedsAValue,
     "--step takes a number, not 'x'",
     nullptr},
};

// Adds nothing of its own; it exists to carry a Row to the test body through GetParam().
class OptionReaderRows : public testing::TestWithParam<Row> {};

// Runs once for each row. The error is compared whole, so a change of wording in the reader has to
// be matched in the table.
TEST_P(OptionReaderRows, ReadsOrRefuses)
{
    const Row& row = GetParam();
    const Read r = ReadArgs(row.args, row.missing);
    // Not an ASSERT: when a row that should be read is refused, the refusal's text is reported
    // here and the check below still runs.
    EXPECT_EQ(r.error, row.error);
    // Rows that expect a refusal carry a null `check`, so this test must come before the call.
    if (row.error.empty()) {
        EXPECT_TRUE(row.check(r));
    }
}

// Names each test after its row, as in Table/OptionReaderRows.ReadsOrRefuses/flag, so that a
// single row can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, OptionReaderRows, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

TEST(OptionReader, HandsArgumentsThatAreNoOptionToItsPositional)
{
    std::vector<std::string> files;
    double step = 1;
    // Leaves out the third argument, so the constructor's own default for a missing value applies
    // here.
    calculator::OptionReader options("demo", "Usage: demo\n");
    options.number("--step", step);
    options.positional([&](const std::string& f) { files.push_back(f); });
    std::ostringstream out;
    // A leading dash does not decide by itself: -2 follows --step and is its value, and a lone -
    // goes to the positional handler, in its place between the two files.
    EXPECT_TRUE(options.read({"a.cl", "--step", "-2", "-", "b.cl"}, out));
    EXPECT_EQ(files, (std::vector<std::string>{"a.cl", "-", "b.cl"}));
    EXPECT_EQ(step, -2);
    try {
        // A dash with more after it is taken for an option, so an unknown one is refused even
        // though a positional handler is there to take it.
        options.read({"-x"}, out);
        // Reached only when nothing was thrown; without it, a reader that accepted -x would pass
        // unnoticed.
        FAIL() << "read -x";
    } catch (const calculator::InputError& e) {
        EXPECT_STREQ(e.what(), "unknown argument '-x' (see demo --help)");
    }
}

TEST(OptionReader, RefusalIsOneLineAndStatusTwo)
{
    std::ostringstream err;
    // The result is the exit status, and the stream gets the message with the program's name
    // before it and a newline after it, so the error's own text carries neither.
    EXPECT_EQ(calculator::Refuse(calculator::InputError("--step must be above 0"), err), 2);
    EXPECT_EQ(err.str(), "torus-silhouette: --step must be above 0\n");
}

TEST(OptionReader, UsageLinesUpItsOptions)
{
    EXPECT_EQ(calculator::OptionUsage("-o FILE", "write"), "  -o FILE                  write\n");
    // With its two leading blanks this option text is 32 characters long, past the column where
    // descriptions begin. The description therefore moves to a line of its own, indented to that
    // column.
    EXPECT_EQ(calculator::OptionUsage("--diameter D --corner-radius r", "both"),
              "  --diameter D --corner-radius r\n                           both\n");
    // Looks for the default alone, so the rest of the usage text may change while the printed
    // numbers stay tied to the default feed.
    EXPECT_NE(calculator::CutterUsage().find("(default 100.0789,0,1)"), std::string::npos);
}

}  // namespace

namespace {

// The default cutter is the one the window opens with.
TEST(DefaultCutter, IsTheWindowsInitialTexts)
{
    // Finds the field by its id and converts its text with the option reader's own number parser,
    // so that window and command line are compared as numbers.
    const auto initial = [](calculator::FieldId id) {
        for (const calculator::FieldInfo& f : calculator::kFields)
            if (f.id == id) return calculator::OptionNumber("", f.initialText);
        // NaN equals nothing, itself included, so an id missing from kFields fails the comparison
        // instead of matching by chance.
        return std::nan("");
    };
    const geometry::Cutter& k = geometry::kDefaultCutter;
    using calculator::FieldId;
    // Exact equality is meant: a text rounded differently from the constant would give the window
    // and the commands different cutters.
    EXPECT_EQ(initial(FieldId::TextGrandRayon), k.R);
    EXPECT_EQ(initial(FieldId::TextRayon), k.r);
    EXPECT_EQ(initial(FieldId::P1_1), k.Vx);
    EXPECT_EQ(initial(FieldId::P1_2), k.Vy);
    EXPECT_EQ(initial(FieldId::P1_3), k.Vz);
}

}  // namespace

namespace {

// Declared only here, so the library's functions have to work with whatever value type the
// caller's table holds.
enum class Picture { Svg, Png };
// Lower case on purpose: PLOT.PNG matches "png" because case is ignored for an extension, while
// FormatNamed compares as written.
constexpr std::pair<std::string_view, Picture> kPictureNames[] = {{"svg", Picture::Svg},
                                                                  {"png", Picture::Png}};

struct NamedOutput {
    const char* name;
    std::string path;
    std::optional<Picture> format;  // nullopt: refused
};

// Has the same name as the function under test, so the calls in the test body need their
// calculator:: prefix.
class FormatOfOutput : public testing::TestWithParam<NamedOutput> {};

// The extension names the format in either case; one that names none, or no extension at all,
// is refused with the choices rather than taken for a default.
TEST_P(FormatOfOutput, ComesFromTheExtensionOnly)
{
    const NamedOutput& c = GetParam();
    if (c.format) {
        EXPECT_EQ(calculator::FormatOfOutput(c.path, kPictureNames, "svg or png"), *c.format);
        return;
    }
    try {
        calculator::FormatOfOutput(c.path, kPictureNames, "svg or png");
        // Records the failure without throwing, for the case where a path that should be refused
        // was given a format.
        ADD_FAILURE() << c.path << " was taken";
    } catch (const calculator::InputError& e) {
        // The message repeats the path whole and the choices as the caller worded them.
        EXPECT_EQ(std::string(e.what()),
                  "cannot tell a format from the name '" + c.path + "': give --format svg or png");
    }
}

// Only a dot inside the last path component, and not at its start, begins an extension:
// plots.svg/plot and .svg have none, and plot.svg.png gives png.
INSTANTIATE_TEST_SUITE_P(
    Names, FormatOfOutput,
    testing::Values(NamedOutput{"lower_case", "plot.svg", Picture::Svg},
                    NamedOutput{"upper_case", "PLOT.PNG", Picture::Png},
                    NamedOutput{"last_extension_counts", "plot.svg.png", Picture::Png},
                    NamedOutput{"a_dotted_folder_is_no_extension", "plots.svg/plot", std::nullopt},
                    NamedOutput{"a_lone_dot", "plot.", std::nullopt},
                    NamedOutput{"a_hidden_file_has_no_extension", ".svg", std::nullopt},
                    NamedOutput{"another_format", "plot.pdf", std::nullopt}),
    [](const testing::TestParamInfo<NamedOutput>& info) { return std::string(info.param.name); });

TEST(FormatNamed, TakesOnlyTheTablesNamesAsWritten)
{
    EXPECT_EQ(calculator::FormatNamed("png", kPictureNames), Picture::Png);
    // A name given outright has no case folding, and a miss comes back as nullopt instead of a
    // throw, which leaves the wording of the refusal to the caller.
    EXPECT_EQ(calculator::FormatNamed("PNG", kPictureNames), std::nullopt);
    EXPECT_EQ(calculator::FormatNamed("", kPictureNames), std::nullopt);
    // Returns what follows the last dot with its case kept, so folding it is up to whoever
    // compares it.
    EXPECT_EQ(calculator::ExtensionOf("a/b.c.Txt"), "Txt");
    EXPECT_EQ(calculator::ExtensionOf("a/b."), "");
}

}  // namespace
