/*
 * Runs the headless driver inside the test process, with string streams in place of the standard
 * ones, and checks its exit status, its error text and the JSON document it prints. The scenario
 * tests give a list of options, parse the output, and compare the "events" array, which keeps the
 * order of presses, messages and failures, and the "fields" object, which holds the final texts. A
 * command that fails while calculating still exits with 0 and reports the failure as an event;
 * only bad arguments give status 2. Most runs state the decimal separator, so that the locale
 * cannot change the expected texts.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "failure_cases.h"
#include "headless/headless_driver.h"

namespace {

using nlohmann::json;

struct Outcome {
    int status;
    std::string out, err;
};

Outcome Headless(std::vector<std::string> args, const std::string& input = "")
{
    std::istringstream in(input);
    std::ostringstream out, err;
    const int status = headless::RunHeadless(args, in, out, err);
    return {status, out.str(), err.str()};
}

json Events(std::initializer_list<std::pair<const char*, const char*>> events)
{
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
    // The button given by its accented caption is reported as "Resolution". Comparing the whole
    // array also rules out any extra message or failure.
    EXPECT_EQ(doc["events"], Events({{"press", "Command1"},
                                     {"press", "Command2"},
                                     {"press", "Resolution"},
                                     {"press", "Command3"}}));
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
    const Outcome run =
        Headless({"--decimal-separator=,", "--set", "P1(1)=0", "--set=P1(3)=0", "--press", "Calcul",
                  "--set", "P1(3)=1", "--press=Command1", "--press", "Command4"});
    ASSERT_EQ(run.status, 0);
    const json doc = json::parse(run.out);
    const json& events = doc["events"];
    // ASSERT, not EXPECT, because the fixed indexes up to 4 below would read past a shorter array.
    ASSERT_GE(events.size(), 5u);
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
    const Outcome run = Headless({"--decimal-separator", ".", "--press", "Command4"});
    // In the raw string, \n is a backslash and an n: the line feed as JSON escapes it, searched
    // for before any parsing.
    EXPECT_NE(run.out.find(R"("A = -1.74308202489056\nB = )"), std::string::npos) << run.out;
}

TEST(HeadlessDriver, TypedNumberBeyondRangeStopsTheCommand)
{
    // 1e999 is beyond the largest double, about 1.8e308. It contains no separator, so the run
    // needs no --decimal-separator.
    const Outcome run = Headless({"--set", "P1(2)=1e999", "--press", "Command1"});
    ASSERT_EQ(run.status, 0);
    const json doc = json::parse(run.out);
    EXPECT_EQ(doc["events"][1], json({{"failure", "Calcul impossible : dépassement de capacité"}}));
    EXPECT_EQ(doc["fields"]["PInter(1)"], "0");
}

TEST(HeadlessDriver, BadArgumentsExitWithStatusTwo)
{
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
        // The first line feed must be the last character. Empty text would pass this check, since
        // both sides would be npos, but the prefix check before it fails then.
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
    // Copied before setenv, which may invalidate the pointer from getenv; the pointer itself later
    // serves only to tell an unset variable from a set one.
    const std::string restore = saved ? saved : "";
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    const bool available = std::setlocale(LC_NUMERIC, "") != nullptr;
    // The probe above changed the number format of the whole process, so it is put back before
    // anything else runs.
    std::setlocale(LC_NUMERIC, "C");
    const std::string sep = headless::LocaleDecimalSeparator();
    const Outcome run = Headless({"--press", "Command1"});
    setenv("LC_ALL", "C", 1);
    const std::string cSep = headless::LocaleDecimalSeparator();
    if (saved)
        setenv("LC_ALL", restore.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(cSep, ".");
    // GTEST_SKIP returns from the test, so it has to come after the environment is restored.
    if (!available) GTEST_SKIP() << "fr_FR.UTF-8 is not installed";
    EXPECT_EQ(sep, ",");
    EXPECT_EQ(json::parse(run.out)["fields"]["PInter(2)"], "4,876");
}

TEST(HeadlessDriver, FailuresStopTheCommandWhereTheyHappen)
{
    for (const FailureCase& c : FailureCases()) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"--decimal-separator", "."};
        for (const auto& [field, text] : c.texts) {
            args.push_back("--set");
            args.push_back(std::string(field) + "=" + text);
        }
        args.insert(args.end(), {"--press", c.button});
        const Outcome run = Headless(args);
        ASSERT_EQ(run.status, 0);
        const json doc = json::parse(run.out);
        // The failure must be the last event, and the field named by the case must still hold
        // "kept", which shows that the command stopped before writing it.
        EXPECT_EQ(doc["events"].back(), json({{"failure", c.failure}}));
        EXPECT_EQ(doc["fields"][c.untouchedField], "kept");
    }
}

}  // namespace
