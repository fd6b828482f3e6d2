/*
 * Runs the headless command in process on string streams and checks its exit status, its JSON
 * document and its error line. A single scenario is given as options through Headless, which
 * applies them in the order written; a batch is given as input lines through Batch. Batch results
 * are compared line by line with what the calculator's own functions give for the same line. A
 * calculation that fails is an event in the document with status 0, while bad arguments give
 * status 2 and no output.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/batch.h"
#include "calculator/scenario.h"
#include "commands/headless/headless_driver.h"
#include "common/failure_cases.h"

namespace {

using nlohmann::json;

// What one run leaves behind. The two streams are kept apart so that a test can require one to be
// empty; the return in Headless fills the members by position, so their order matters.
struct Outcome {
    int status;
    std::string out, err;
};

// Input is what the command reads as its standard input; only the batch tests pass any.
Outcome Headless(std::vector<std::string> args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = headless::RunHeadless(args, in, out, err, headless::kOptionsUsage);
    return {status, out.str(), err.str()};
}

json Events(std::initializer_list<std::pair<const char*, const char*>> events)
{
    // Starts as an array so that an empty list compares equal to [] and not to null. The library
    // reads a braced list of string-keyed pairs as an object, so each entry becomes one like
    // {"press":"Command1"}.
    json list = json::array();
    for (const auto& [key, text] : events) list.push_back({{key, text}});
    return list;
}

TEST(HeadlessDriver, DefaultScenarioOfAllFiveButtons)
{
    const Outcome run =
        Headless({"--decimal-separator", ".", "--press", "Command1", "--press", "Command2",
                  "--press", "Résolution tangente", "--press", "Command3"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const json doc = json::parse(run.out);
    // The button pressed as "Résolution tangente" comes back as Resolution: the events give the
    // button's name, not the text of the option.
    EXPECT_EQ(doc["events"], Events({{"press", "Command1"},
                                     {"press", "Command2"},
                                     {"press", "Resolution"},
                                     {"press", "Command3"}}));
    // The whole object is compared, so a field too many fails the test as surely as a wrong value.
    // The values are strings because the fields hold text, and their rounding is part of what is
    // checked.
    const json expected = {{"TextGrandRayon", "4"}, {"TextRayon", "4"},
                           {"P1(1)", "100.0789"},   {"P1(2)", "0"},
                           {"P1(3)", "1"},          {"TextAngle", "87.464"},
                           {"PInter(1)", "0.216"},  {"PInter(2)", "4.876"},
                           {"PInter(3)", "-3.902"}, {"PInter(4)", "0.216"},
                           {"PInter(5)", "4.876"},  {"PInter(6)", "-3.902"},
                           {"PInter(11)", "7"},     {"Text_Angle", "87.4630016881524"}};
    EXPECT_EQ(doc["fields"], expected);
}

TEST(HeadlessDriver, SetAndPressApplyInOrderAndFailuresAreEvents)
{
    // Both spellings of an option are mixed here, with the value attached by = and as the next
    // argument. Calcul runs while P1(3) is 0 and fails; the later --set puts it to 1 before
    // Command1, which then succeeds.
    const Outcome run =
        Headless({"--decimal-separator=,", "--set", "P1(1)=0", "--set=P1(3)=0", "--press", "Calcul",
                  "--set", "P1(3)=1", "--press=Command1", "--press", "Command4"});
    ASSERT_EQ(run.status, 0);
    const json doc = json::parse(run.out);
    const json& events = doc["events"];
    // Indexing a const array past its end is undefined in the JSON library, so the size has to be
    // settled before the entries are read.
    ASSERT_GE(events.size(), 5u);
    // The failure stands at index 1 although two --set options come before the press, so setting a
    // field leaves no event.
    EXPECT_EQ(events[1], json({{"failure", "Calcul impossible : division par zéro"}}));
    EXPECT_EQ(events[2], json({{"press", "Command1"}}));
    EXPECT_EQ(doc["fields"]["PInter(2)"], "7,992");
    // Vx = 0: the point lies on the rim at height (R + r) sin theta, and the quartic's
    // leading coefficient is 0.
    EXPECT_EQ(events.back(), json({{"message", "a ne peut être nul !"}}));
    EXPECT_EQ(events[4], json({{"message", " calcul A 7,99216494008058"}}));
}

TEST(HeadlessDriver, MessagesKeepTheirLineFeeds)
{
    // The raw string holds a backslash and an n, as the unparsed JSON does: the line feed inside
    // the message must be escaped in the output.
    const Outcome run = Headless({"--decimal-separator", ".", "--press", "Command4"});
    EXPECT_NE(run.out.find(R"("A = -1.74308202489056\nB = )"), std::string::npos) << run.out;
}

TEST(HeadlessDriver, TypedNumberBeyondRangeStopsTheCommand)
{
    // 1e999 is more than a double can hold. The press is still recorded, the failure follows it as
    // event 1, and PInter(1) stays at 0.
    const Outcome run = Headless({"--set", "P1(2)=1e999", "--press", "Command1"});
    ASSERT_EQ(run.status, 0);
    const json doc = json::parse(run.out);
    EXPECT_EQ(doc["events"][1], json({{"failure", "Calcul impossible : dépassement de capacité"}}));
    EXPECT_EQ(doc["fields"]["PInter(1)"], "0");
}

TEST(HeadlessDriver, BadArgumentsExitWithStatusTwo)
{
    // Unknown names, missing values, a button name in the wrong case, an unknown option,
    // separators that are empty, a digit or two characters long, and a value that is not UTF-8.
    const std::vector<std::vector<std::string>> cases = {
        {"--set", "Nope=1"},         {"--set", "TextAngle"},       {"--set"},
        {"--press", "Command9"},     {"--press", "calcul"},        {"--frobnicate"},
        {"--decimal-separator", ""}, {"--decimal-separator", "1"}, {"--decimal-separator", ",,"},
        {"--set", "TextAngle=\xff"},
    };
    for (const auto& args : cases) {
        const Outcome run = Headless(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("torus-silhouette: ", 0), 0u) << run.err;
        // The first line feed must be the last character. With an empty err both sides would be
        // npos and agree, so the prefix check above is what rules that out.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
    }
}

TEST(HeadlessDriver, HelpExplainsTheOptions)
{
    const Outcome run = Headless({"--help"});
    EXPECT_EQ(run.status, 0);
    for (const char* word : {"--set", "--press", "--decimal-separator", "Example"})
        EXPECT_NE(run.out.find(word), std::string::npos) << word;
}

TEST(HeadlessDriver, UsesTheLocalesDecimalSeparator)
{
    const char* saved = std::getenv("LC_ALL");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    // Afterwards saved is only tested for null.
    const std::string restore = saved ? saved : "";
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    const bool available = std::setlocale(LC_NUMERIC, "") != nullptr;
    // The process goes back to the "C" locale, so a comma found below can only come from
    // LocaleDecimalSeparator reading the environment itself.
    std::setlocale(LC_NUMERIC, "C");
    const std::string sep = headless::LocaleDecimalSeparator();
    // Has to run while LC_ALL is still French, since no separator is given.
    const Outcome run = Headless({"--press", "Command1"});
    setenv("LC_ALL", "C", 1);
    const std::string cSep = headless::LocaleDecimalSeparator();
    // A variable that was not set is removed again, not left empty. This comes before the checks,
    // so the skip below cannot leave the environment changed for later tests.
    if (saved)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(cSep, ".");
    if (!available) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
    EXPECT_EQ(sep, ",");
    EXPECT_EQ(json::parse(run.out)["fields"]["PInter(2)"], "4,876");
}

TEST(HeadlessDriver, FailuresStopTheCommandWhereTheyHappen)
{
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--decimal-separator", "."};
        // The case's texts go in as --set options ahead of the press, so the button finds them in
        // place.
        for (const auto& [field, text] : c.texts) {
            args.push_back("--set");
            args.push_back(std::string(field) + "=" + text);
        }
        args.insert(args.end(), {"--press", c.button});
        const Outcome run = Headless(args);
        ASSERT_EQ(run.status, 0);
        const json doc = json::parse(run.out);
        EXPECT_EQ(doc["events"].back(), json({{"failure", c.failure}}));
        // The field still reads "kept", so the command stopped before writing it.
        EXPECT_EQ(doc["fields"][c.untouchedField], "kept");
    }
}

// Random scenarios with junk, numbers out of range, both separators, escapes and text that is
// not UTF-8 once unescaped, malformed and blank lines between them.
std::string RandomBatch(std::size_t lines, unsigned seed)
{
    std::mt19937 rng(seed);
    // Pasted between JSON quotes as they stand, so the doubled backslashes here are single ones in
    // the batch line, where they start JSON escapes.
    const char* const texts[] = {"30",       "4,5",    "1e999", "-0",       "",          "abc",
                                 "1e39",     "87.464", "0",     "\\u0001x", "é\\\"\\\\", "2.5e-3",
                                 "100.0789", "NaN",    "12 3",  "\\ud800"};
    const char* const fields[] = {"TextGrandRayon", "TextRayon", "P1(1)",      "P1(2)",
                                  "P1(3)",          "TextAngle", "PInter(11)", "Text_Angle"};
    const char* const buttons[] = {"Command1", "Command2", "Resolution",
                                   "Command3", "Command4", "Calcul"};
    std::string batch;
    for (std::size_t n = 0; n < lines; ++n) {
        // One line in twenty is malformed and one in twenty blank, about 75 of each in 1500.
        const unsigned kind = rng() % 20;
        if (kind == 0) {
            batch += "not json\n";
            continue;
        }
        if (kind == 1) {
            batch += "  \n";
            continue;
        }
        batch += '[';
        // Between 0 and 5 steps; 0 gives [], a valid scenario that does nothing. The moduli below
        // must match the lengths of the arrays they index.
        for (unsigned step = 0, steps = rng() % 6; step < steps; ++step) {
            if (step > 0) batch += ',';
            if (rng() % 2)
                batch += std::string("{\"press\":\"") + buttons[rng() % 6] + "\"}";
            else
                batch += std::string("{\"set\":{\"") + fields[rng() % 8] + "\":\"" +
                         texts[rng() % 16] + "\"}}";
        }
        batch += "]\n";
    }
    return batch;
}

std::string Batch(const std::string& input, const std::string& jobs)
{
    const Outcome run = Headless({"--batch", "--decimal-separator", ",", "--jobs", jobs}, input);
    // Status 0 even with malformed lines in the input: each is answered by an error object in its
    // own place.
    EXPECT_EQ(run.status, 0);
    return run.out;
}

TEST(Batch, SameBytesInInputOrderForAnyNumberOfJobs)
{
    const std::string input = RandomBatch(1500, 7);
    const std::string one = Batch(input, "1");
    EXPECT_EQ(Batch(input, "2"), one);
    EXPECT_EQ(Batch(input, "8"), one);

    // One object a line for every line that is not blank, each the document that line's
    // scenario gives on its own.
    std::istringstream lines(input), results(one);
    std::size_t number = 0;
    for (std::string line, result; std::getline(lines, line);) {
        ++number;
        if (line.find_first_not_of(' ') == std::string::npos) continue;
        ASSERT_TRUE(std::getline(results, result)) << number;
        // RunScenarios takes a list, so each line is run as a list of one, with one job.
        std::vector<calculator::Scenario> scenario;
        try {
            scenario.push_back(calculator::ParseScenario(line));
        } catch (const calculator::InputError& e) {
            EXPECT_EQ(result, calculator::ErrorLine(number, e.what()));
            continue;
        }
        EXPECT_EQ(result, calculator::RunScenarios(scenario, ",", 1).front());
        // The document as the JSON library itself would write it.
        EXPECT_EQ(result, nlohmann::ordered_json::parse(result).dump()) << number;
    }
    // Nothing may follow the last expected result.
    std::string extra;
    EXPECT_FALSE(std::getline(results, extra));
}

TEST(Batch, LineLongerThanOneMebibyteIsRefusedAndTheRunGoesOn)
{
    // Two brackets and kMaxLineBytes - 2 spaces make exactly the longest line accepted, an empty
    // scenario; one more space makes it too long.
    std::string longest = "[" + std::string(calculator::kMaxLineBytes - 2, ' ') + "]";
    const std::string tooLong = longest + " ";
    const std::string input =
        "[{\"press\":\"Command1\"}]\n" + tooLong + "\n" + longest + "\n[{\"press\":\"Calcul\"}]";
    std::istringstream results(Batch(input, "3"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(results, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "{\"error\":\"line 2: longer than 1 MiB\"}");
    EXPECT_EQ(json::parse(lines[2])["events"], json::array());  // exactly 1 MiB still runs
    // Calcul and Command1 press the same button, so the two documents are equal.
    EXPECT_EQ(lines[3], lines[0]);                              // the last line needs no line feed
}

TEST(Batch, JobsMustBeACountAndGoWithBatch)
{
    for (const char* jobs : {"0", "-1", "x", "2x", "100000"})
        EXPECT_EQ(Headless({"--batch", "--jobs", jobs}).status, 2) << jobs;
    // --jobs without --batch is refused even though 2 is a valid count.
    EXPECT_EQ(Headless({"--jobs", "2"}).status, 2);
}

TEST(JsonText, EscapesAsTheJsonLibraryDoes)
{
    std::mt19937 rng(11);
    // Besides plain and control characters: sequences cut short, a byte UTF-8 never uses, a
    // surrogate, a code point above U+10FFFF and an overlong form. Joined at random, a cut
    // sequence can meet any other piece.
    const std::string pieces[] = {
        "a",        "\"", "\\", "\n",   "\t",       "\x01", "\x1f",         "\x7f",
        "é",        "€",  "😀",  "\xc3", "\xe2\x82", "\xff", "\xed\xa0\x80", "\xf4\x90\x80\x80",
        "\xc0\xaf", " "};
    for (int n = 0; n < 20000; ++n) {
        std::string text;
        for (int k = 0, length = int(rng() % 8); k < length; ++k) text += pieces[rng() % 18];
        std::string ours;
        calculator::AppendJsonString(ours, text);
        // With replace, the library writes U+FFFD for ill-formed bytes where it would otherwise
        // throw; false leaves é and the like unescaped.
        EXPECT_EQ(ours, json(text).dump(-1, ' ', false, json::error_handler_t::replace));
    }
}

}  // namespace
