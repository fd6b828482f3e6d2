/*
 * Parses scenarios from JSON, replays them on a recording table of fields and renders the outcome
 * as JSON. ParseScenario resolves names while it builds the actions, so an unknown field or button
 * rejects the whole line before any command runs. RunScenario then applies the actions in order to
 * fresh fields and a single session, so a press works on the texts set before it. The recorded
 * events and the final texts are written out at the end.
 */
#include "calculator/scenario.h"

#include <nlohmann/json.hpp>

#include "calculator/utf8.h"

namespace calculator {

namespace {

std::string Dump(const nlohmann::ordered_json& doc, int indent)
{
    // The replace handler puts U+FFFD in place of invalid UTF-8, where the library's default would
    // throw. The false keeps non-ASCII characters unescaped.
    return doc.dump(indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

const char* const kStepForm = "each step is {\"set\": {...}} or {\"press\": \"BUTTON\"}";

}  // namespace

FieldId FieldNamed(std::string_view name)
{
    const auto field = FieldByName(name);
    // wrongType stays false here: the name is a string, and it is its value that is unknown.
    if (!field) throw InputError("unknown field '" + std::string(name) + "'");
    return *field;
}

Button ButtonNamed(std::string_view name)
{
    const auto button = ButtonByName(name);
    if (!button) throw InputError("unknown button '" + std::string(name) + "'");
    return *button;
}

void CheckSeparator(std::string_view sep, std::string_view name)
{
    // Looking up the first byte is enough: the refused characters are single ASCII bytes, and a
    // longer UTF-8 character never starts with one. ReadNumber removes blanks from the text and
    // tests for digits before the separator, so neither could work as one.
    if (!IsSingleUtf8Character(sep) ||
        std::string_view("0123456789+-eE \t\n").find(sep.front()) != std::string_view::npos)
        throw InputError(std::string(name) +
                         " takes one character that is not a digit, a sign, E or a blank, not '" +
                         std::string(sep) + "'");
}

Scenario ParseScenario(std::string_view line)
{
    // The false turns exceptions off, so a syntax error comes back as a discarded value and is
    // reported as an InputError.
    const auto doc = nlohmann::json::parse(line, nullptr, false);
    if (doc.is_discarded()) throw InputError("not JSON", true);
    if (!doc.is_array()) throw InputError("a scenario is a JSON array", true);
    Scenario actions;
    for (const auto& step : doc) {
        // With a single key per step, the order of sets and presses is given by the array alone.
        if (!step.is_object() || step.size() != 1) throw InputError(kStepForm, true);
        if (step.contains("press")) {
            const auto& name = step["press"];
            if (!name.is_string()) throw InputError("\"press\" takes a button name", true);
            // The field and the empty text are fillers: RunScenario ignores them when press is
            // set.
            actions.push_back({ButtonNamed(name.get<std::string>()), FieldId::TextGrandRayon, {}});
        } else if (step.contains("set") && step["set"].is_object()) {
            // This json type keeps its keys sorted, so the fields are set in order of name, not as
            // written. The names within one object are distinct, so the final texts do not depend
            // on that order. An empty object adds no action.
            for (const auto& [name, text] : step["set"].items()) {
                const FieldId field = FieldNamed(name);
                if (!text.is_string())
                    throw InputError("the text for " + name + " is a string", true);
                actions.push_back({std::nullopt, field, text.get<std::string>()});
            }
        } else {
            throw InputError(kStepForm, true);
        }
    }
    return actions;
}

void RecordPress(RecordingFields& fields, Session& session, Button button)
{
    // Recorded before the command runs, so that its messages and failures follow the press in the
    // list.
    fields.events.push_back({RecordingFields::Event::Kind::Press, std::string(Info(button).name)});
    Press(button, session);
}

const char* EventKey(RecordingFields::Event::Kind kind)
{
    using Kind = RecordingFields::Event::Kind;
    return kind == Kind::Press ? "press" : kind == Kind::Message ? "message" : "failure";
}

void AppendJsonString(std::string& out, std::string_view text)
{
    if (!IsValidUtf8(text)) {
        // Rare: the library's replacement of what is not UTF-8, byte for byte.
        out += Dump(nlohmann::ordered_json(std::string(text)), -1);
        return;
    }
    out += '"';
    // kept is the start of the run not yet copied, so plain stretches are appended whole. For a"b,
    // the quote at index 1 appends a, then the escape, and sets kept to 2; the append after the
    // loop adds b.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the unsigned cast, UTF-8 bytes from 0x80 up could be negative and pass for
        // control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.append(text, kept, i - kept);
        kept = i + 1;
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
            out.append(escape, sizeof escape);
        }
        }
    }
    // When the last character was escaped, kept equals the size, which append accepts, adding
    // nothing.
    out.append(text, kept);
    out += '"';
}

std::string RunScenario(const Scenario& actions, const std::string& separator, int indent)
{
    RecordingFields fields;
    Session session(fields, separator);
    for (const Action& action : actions) {
        if (action.press)
            RecordPress(fields, session, *action.press);
        else
            fields.setText(action.field, action.text);
    }
    // Written straight into one buffer: a batch writes one of these for every line.
    std::string doc;
    doc.reserve(2048);
    doc += "{\"events\":[";
    for (std::size_t i = 0; i < fields.events.size(); ++i) {
        const auto& e = fields.events[i];
        doc += i == 0 ? "{\"" : ",{\"";
        doc += EventKey(e.kind);
        doc += "\":";
        AppendJsonString(doc, e.text);
        doc += '}';
    }
    doc += "],\"fields\":{";
    for (const FieldInfo& f : kFields) {
        // Comparing with the first id puts the comma before each field but the first.
        if (f.id != kFields.front().id) doc += ',';
        AppendJsonString(doc, f.name);
        doc += ':';
        AppendJsonString(doc, fields.text(f.id));
    }
    doc += "}}";
    if (indent < 0) return doc;
    // Indented output is made by parsing the compact text again; ordered_json keeps events before
    // fields and the fields in table order.
    return Dump(nlohmann::ordered_json::parse(doc), indent);
}

std::string ErrorLine(std::size_t lineNumber, std::string_view message)
{
    std::string line = "{\"error\":";
    // The message may quote raw input, so it goes through the same escaping as the other strings.
    AppendJsonString(line, "line " + std::to_string(lineNumber) + ": " + std::string(message));
    return line += '}';
}

}  // namespace calculator
