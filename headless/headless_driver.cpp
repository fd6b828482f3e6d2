/*
 * Reads the arguments of the windowless mode, runs scenarios against in-memory fields and prints
 * the outcome as JSON. RunHeadless turns --set and --press into a list of actions, and
 * ParseScenario turns a batch line into the same kind of list, so both routes go through
 * RunScenario and Dump. Each scenario builds its own fields and session. Bad input is thrown as
 * UsageError: on the command line it ends the run with status 2, while in a batch it becomes that
 * line's result and reading goes on.
 */
#include "headless/headless_driver.h"

#include <clocale>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "calculator/commands.h"
#include "calculator/progress.h"
#include "calculator/recording_fields.h"
#include "calculator/utf8.h"

namespace headless {

using namespace calculator;

// Plain text, not generated from kFields or the parser, so a new option, field or button has to be
// added here by hand.
const char* const kUsage =
    "Usage: torus-silhouette [--headless [--decimal-separator SEP]\n"
    "                         [--set FIELD=TEXT | --press BUTTON]... | --batch]\n"
    "       torus-silhouette curve [options]    (see curve --help)\n"
    "       torus-silhouette angles --height Y [options]    (see angles --help)\n"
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
    "                           write one result line for each, in the same form\n"
    "  --decimal-separator SEP  the separator numbers are written with (default: the locale's)\n"
    "  --help                   show this help\n"
    "  --version                show the version\n"
    "\n"
    "A command that stops on arithmetic it cannot carry out is reported as a \"failure\" event;\n"
    "the exit status is still 0. Bad arguments exit with status 2.\n"
    "\n"
    "Example:\n"
    "  torus-silhouette --headless --set 'TextAngle=30' --press Command1 --press Command2\n";

namespace {

// One --set (no button) or one --press.
struct Action {
    // Decides the kind of step: field and text are read only when this is empty, and a press fills
    // them with placeholders.
    std::optional<Button> press;
    FieldId field = FieldId::TextGrandRayon;
    std::string text;
};

// Not derived from std::exception, so a handler has to name this type to catch it.
struct UsageError {
    std::string message;
};

bool IsValidSeparator(std::string_view sep)
{
    if (!IsSingleUtf8Character(sep)) return false;
    // Comparing the first byte is enough: the first byte of a multi-byte UTF-8 character is never
    // an ASCII value, so it cannot match this list.
    return std::string_view("0123456789+-eE \t\n").find(sep.front()) == std::string_view::npos;
}

// "--name value" or "--name=value"; advances i past what it used.
std::optional<std::string> OptionValue(const std::vector<std::string>& args, std::size_t& i,
                                       std::string_view name)
{
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 >= args.size()) throw UsageError{std::string(name) + " needs a value"};
        // The next argument is taken whatever it looks like, so "--set --press" reads "--press" as
        // the value. Leaving i on the value lets the caller's ++i step past it.
        return args[++i];
    }
    // The length test keeps the index below in range, and the '=' test stops a longer option that
    // merely starts with name from matching. "--set=TextAngle=30" gives "TextAngle=30"; "--press="
    // gives an empty value, not nullopt.
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=')
        return arg.substr(name.size() + 1);
    return std::nullopt;
}

nlohmann::ordered_json Event(const RecordingFields::Event& e)
{
    using Kind = RecordingFields::Event::Kind;
    const char* key = e.kind == Kind::Press     ? "press"
                      : e.kind == Kind::Message ? "message"
                                                : "failure";
    // The library turns a braced list of pairs that start with a string into an object, here
    // {"press": "Command1"} for example.
    return {{key, e.text}};
}

// One scenario from the initial texts: its events and final fields as the JSON document.
nlohmann::ordered_json RunScenario(const std::vector<Action>& actions, const std::string& separator)
{
    RecordingFields fields;
    Session session(fields, separator);
    for (const Action& action : actions) {
        if (!action.press) {
            fields.setText(action.field, action.text);
            continue;
        }
        // Recorded before the command runs, so that the events it adds follow their press. A
        // button asked for by caption is recorded under its name.
        fields.events.push_back(
            {RecordingFields::Event::Kind::Press, std::string(Info(*action.press).name)});
        Press(*action.press, session);
    }
    nlohmann::ordered_json doc;
    // Created even when empty, so a scenario without events still has the key; ordered_json keeps
    // events ahead of fields.
    doc["events"] = nlohmann::ordered_json::array();
    for (const auto& e : fields.events) doc["events"].push_back(Event(e));
    doc["fields"] = nlohmann::ordered_json::object();
    for (const FieldInfo& f : kFields) doc["fields"][std::string(f.name)] = fields.text(f.id);
    return doc;
}

std::string Dump(const nlohmann::ordered_json& doc, int indent)
{
    // An indent of -1 gives the single line a batch needs. With replace, bytes that are not valid
    // UTF-8 come out as U+FFFD, where the default handler would throw.
    return doc.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// A batch line: [{"set": {"FIELD": "TEXT", ...}} | {"press": "BUTTON"}, ...].
std::vector<Action> ParseScenario(const std::string& line)
{
    // With exceptions off, a syntax error gives a discarded value, which becomes a UsageError like
    // the other refusals.
    const auto doc = nlohmann::json::parse(line, nullptr, false);
    if (doc.is_discarded()) throw UsageError{"not JSON"};
    if (!doc.is_array()) throw UsageError{"a scenario is a JSON array"};
    std::vector<Action> actions;
    for (const auto& step : doc) {
        // Exactly one key per step: an object holding both "set" and "press" would not say which
        // comes first.
        if (!step.is_object() || step.size() != 1)
            throw UsageError{"each step is {\"set\": {...}} or {\"press\": \"BUTTON\"}"};
        if (step.contains("press")) {
            const auto& name = step["press"];
            if (!name.is_string()) throw UsageError{"\"press\" takes a button name"};
            const auto button = ButtonByName(name.get<std::string>());
            if (!button) throw UsageError{"unknown button '" + name.get<std::string>() + "'"};
            actions.push_back({*button, FieldId::TextGrandRayon, {}});
        } else if (step.contains("set") && step["set"].is_object()) {
            // This json type keeps keys sorted, so the fields of one "set" are typed in key order,
            // not as written. Separate steps keep their order.
            for (const auto& [name, text] : step["set"].items()) {
                const auto field = FieldByName(name);
                if (!field) throw UsageError{"unknown field '" + name + "'"};
                if (!text.is_string()) throw UsageError{"the text for " + name + " is a string"};
                actions.push_back({std::nullopt, *field, text.get<std::string>()});
            }
        } else {
            throw UsageError{"each step is {\"set\": {...}} or {\"press\": \"BUTTON\"}"};
        }
    }
    return actions;
}

// One result line per scenario line; a malformed line gets an error object and the run goes on.
void RunBatch(std::istream& in, std::ostream& out, const std::string& separator)
{
    Progress progress("batch", 0);
    std::string line;
    std::size_t number = 0, done = 0;
    while (std::getline(in, line)) {
        ++number;
        if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
        try {
            // The whole text is built before anything is written, so a refused line leaves no
            // partial output ahead of its error object.
            out << Dump(RunScenario(ParseScenario(line), separator), -1) << '\n';
        } catch (const UsageError& e) {
            out << Dump({{"error", "line " + std::to_string(number) + ": " + e.message}}, -1)
                << '\n';
        }
        progress.update(++done);
    }
    out.flush();
}

}  // namespace

std::string LocaleDecimalSeparator()
{
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because the next setlocale call may overwrite the string returned. The locale is
    // process-wide, so no other thread should depend on it until it is restored below.
    const std::string saved = current ? current : "C";
    std::string sep = ".";
    if (std::setlocale(LC_NUMERIC, "")) {
        const char* point = std::localeconv()->decimal_point;
        // Copied before the restore, which may invalidate point. If the user's locale cannot be
        // set, sep stays ".".
        if (point && *point) sep = point;
    }
    std::setlocale(LC_NUMERIC, saved.c_str());
    return sep;
}

int RunHeadless(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err)
{
    std::vector<Action> actions;
    std::optional<std::string> separator;
    bool batch = false;
    try {
        // Every argument is checked before the first is interpreted, so messages that quote one
        // hold valid UTF-8, and even --help is refused beside a malformed argument.
        for (std::size_t i = 0; i < args.size(); ++i)
            if (!IsValidUtf8(args[i]))
                throw UsageError{"argument " + std::to_string(i + 1) + " is not valid UTF-8"};
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // Acts at once: arguments after it are not interpreted, but a bad one before it has
            // already ended the run with status 2.
            if (arg == "--help" || arg == "-h") {
                out << kUsage;
                return 0;
            }
            if (arg == "--batch") {
                batch = true;
            } else if (auto sep = OptionValue(args, i, "--decimal-separator")) {
                if (!IsValidSeparator(*sep))
                    throw UsageError{
                        "--decimal-separator takes one character that is not a "
                        "digit, a sign, E or a blank, not '" +
                        *sep + "'"};
                separator = *sep;
            } else if (auto set = OptionValue(args, i, "--set")) {
                // Splits at the first '=', so the text may contain more: "TextAngle=a=b" types
                // "a=b", and "TextAngle=" empties the field.
                const std::size_t eq = set->find('=');
                if (eq == std::string::npos)
                    throw UsageError{"--set takes FIELD=TEXT, not '" + *set + "'"};
                const std::string name = set->substr(0, eq);
                const auto field = FieldByName(name);
                if (!field) throw UsageError{"unknown field '" + name + "'"};
                actions.push_back({std::nullopt, *field, set->substr(eq + 1)});
            } else if (auto press = OptionValue(args, i, "--press")) {
                const auto button = ButtonByName(*press);
                if (!button) throw UsageError{"unknown button '" + *press + "'"};
                actions.push_back({*button, FieldId::TextGrandRayon, {}});
            } else {
                throw UsageError{"unknown argument '" + arg + "' (see --help)"};
            }
        }
    } catch (const UsageError& e) {
        err << "torus-silhouette: " << e.message << '\n';
        return 2;
    }

    const std::string sep = separator ? *separator : LocaleDecimalSeparator();
    if (batch) {
        // Checked after the loop, so the conflict is found whichever option came first.
        if (!actions.empty()) {
            err << "torus-silhouette: --batch reads its scenarios from standard input; "
                   "--set and --press do not go with it\n";
            return 2;
        }
        RunBatch(in, out, sep);
        return 0;
    }
    out << Dump(RunScenario(actions, sep), 2) << '\n';
    return 0;
}

}  // namespace headless
