/*
 * Runs the calculator from command-line arguments, without a window. The arguments are first
 * collected into one list of actions, a separator and the batch settings; nothing is run until all
 * have been read and checked together. Then either that list runs as one scenario, or scenarios
 * are read from the input stream and run on several threads. Both ways finish by checking that the
 * output was really written, which decides between status 0 and 1.
 */
#include "commands/headless/headless_driver.h"

#include <clocale>
#include <optional>

#include "calculator/batch.h"
#include "calculator/ordered_chunks.h"
#include "calculator/scenario.h"
#include "cli/option_reader.h"
#include "cli/progress.h"
#include "io/standard_output.h"

namespace headless {

using namespace calculator;

const char* const kOptionsUsage =
    "\n"
    "Without arguments, opens the window.\n"
    "\n"
    "  --headless               run without a window: start from the initial field texts,\n"
    "                           apply --set and --press in the order given, and print one JSON\n"
    "                           document {\"events\": [...], \"fields\": {...}} on standard "
    "output\n"
    "  --set FIELD=TEXT         type TEXT into FIELD (TextGrandRayon, TextRayon, P1(1), P1(2),\n"
    "                           P1(3), TextAngle, PInter(1) to PInter(6), PInter(11), Text_Angle)\n"
    "  --press BUTTON           press a button by name (Command1, Command2, Resolution,\n"
    "                           Command3, Command4) or by caption (\"Calcul\", ...)\n"
    "  --batch                  read scenarios from standard input, one JSON array a line of\n"
    "                           {\"set\": {\"FIELD\": \"TEXT\"}} and {\"press\": \"BUTTON\"}, and\n"
    "                           write one result line for each, in the same form (a line\n"
    "                           longer than 1 MiB gets an error object)\n"
    "  --jobs N                 run the batch on N threads (default: every core); the output\n"
    "                           is the same for any N\n"
    "  --decimal-separator SEP  the separator numbers are written with (default: the locale's)\n"
    "  --help                   show this help\n"
    "  --version                show the version\n"
    "\n"
    "A command that stops on arithmetic it cannot carry out is reported as a \"failure\" event;\n"
    "the exit status is still 0. Bad arguments exit with status 2.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette --headless --set 'TextAngle=30' --press Command1 --press Command2\n";

// Switches the process's numeric locale to the user's for a moment and back again. That setting is
// shared by all threads, so call this before starting any; RunHeadless does so ahead of the batch.
std::string LocaleDecimalSeparator()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the string setlocale returns may be overwritten by the next call to it.
    const std::string saved = current ? current : "C";
    std::string sep = ".";
    // Fails when the environment names a locale that is not installed; the point then stays the
    // separator.
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* point = std::localeconv()->decimal_point;
        if (point && *point) sep = point;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return sep;
}

int RunHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err, const std::string& usage)
{
    Scenario actions;
    std::optional<std::string> separator;
    // Left empty unless given, so that --jobs without --batch can be told from the default.
    std::optional<unsigned> jobs;
    bool batch = false;
    OptionReader options("", usage);
    options.flag("--batch", [&] { batch = true; });
    options.value("--jobs", [&](const std::string& n) { jobs = JobCount(n); });
    options.value("--decimal-separator", [&](const std::string& sep) {
        CheckSeparator(sep);
        separator = sep;
    });
    options.value("--set", [&](const std::string& set) {
        // The first equals sign splits, so the text may contain more of them: P1(1)=a=b types a=b.
        // Nothing after the sign types an empty text.
        const std::size_t eq = set.find('=');
        if (eq == std::string::npos) throw InputError("--set takes FIELD=TEXT, not '" + set + "'");
        actions.push_back({std::nullopt, FieldNamed(set.substr(0, eq)), set.substr(eq + 1)});
    });
    options.value("--press", [&](const std::string& press) {
        actions.push_back({ButtonNamed(press), FieldId::TextGrandRayon, {}});
    });
    try {
        if (!options.read(args, out)) return 0;
        // Checked after all arguments are read, so the two options may come in either order.
        if (jobs && !batch) throw InputError("--jobs goes with --batch");
    } catch (const InputError& e) {
        return Refuse(e, err);
    }

    // The locale is consulted only where no separator was given.
    const std::string sep = separator ? *separator : LocaleDecimalSeparator();
    if (batch) {
        // A batch takes its actions from the input, so even one --set or --press is refused,
        // before any input is read.
        if (!actions.empty()) {
            return Refuse(InputError("--batch reads its scenarios from standard input; --set and "
                                     "--press do not go with it"),
                          err);
        }
        Progress progress("batch", 0);
        RunBatch(in, out, sep, jobs.value_or(calculator::DefaultJobs()),
                 [&](std::size_t done) { progress.update(done); });
        return calculator::OutputReached(out, err) ? 0 : 1;
    }
    out << RunScenario(actions, sep, 2) << '\n';
    return calculator::OutputReached(out, err) ? 0 : 1;
}

}  // namespace headless
