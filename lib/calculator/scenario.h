#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calculator/commands.h"
#include "calculator/input_error.h"
#include "calculator/recording_fields.h"

namespace calculator {

// One --set (no button) or one --press.
struct Action {
    std::optional<calculator::Button> press;
    calculator::FieldId field = calculator::FieldId::TextGrandRayon;
    std::string text;
};
using Scenario = std::vector<Action>;

calculator::FieldId FieldNamed(std::string_view name);  // InputError if unknown
calculator::Button ButtonNamed(std::string_view name);  // by name or caption
// One character, not a digit etc.; `name` is the option's name in the message.
void CheckSeparator(std::string_view separator, std::string_view name = "--decimal-separator");

// A batch line: [{"set": {"FIELD": "TEXT", ...}} | {"press": "BUTTON"}, ...].
Scenario ParseScenario(std::string_view line);

// The press as an event, then the button's command.
void RecordPress(calculator::RecordingFields& fields, calculator::Session& session,
                 calculator::Button button);

// The key of an event in the JSON form: "press", "message" or "failure".
const char* EventKey(calculator::RecordingFields::Event::Kind kind);

// One scenario from the initial texts: {"events": [...], "fields": {...}} as JSON text, on one
// line (indent -1) or indented.
std::string RunScenario(const Scenario& actions, const std::string& separator, int indent);

// Appends `text` as a JSON string, as nlohmann-json writes it without ASCII escapes: quotes,
// backslashes and control characters escaped, anything that is not UTF-8 replaced by U+FFFD.
void AppendJsonString(std::string& out, std::string_view text);

// {"error": "line N: MESSAGE"} on one line.
std::string ErrorLine(std::size_t lineNumber, std::string_view message);

}  // namespace calculator
