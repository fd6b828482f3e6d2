// The calculator's scenarios behind the public interface, run by the headless driver's code.
#include <torus_silhouette/calculator.hpp>

#include "api/guarded.h"
#include "calculator/batch.h"
#include "calculator/commands.h"
#include "calculator/ordered_chunks.h"
#include "calculator/recording_fields.h"
#include "calculator/scenario.h"
#include "calculator/session.h"

namespace torus_silhouette {

using detail::Guarded;

namespace {

// Press and Message are matched by name and whatever is left becomes Failure, so a kind added to
// the recorder is reported as Failure until it gets a case here.
Event Of(const calculator::RecordingFields::Event& e)
{
    using Kind = calculator::RecordingFields::Event::Kind;
    return {e.kind == Kind::Press     ? Event::Kind::Press
            : e.kind == Kind::Message ? Event::Kind::Message
                                      : Event::Kind::Failure,
            e.text};
}

// Copies the recorded events out and empties the recorder's list, so a second call without a press
// between returns nothing. The field texts are left alone.
std::vector<Event> TakeEvents(calculator::RecordingFields& fields)
{
    std::vector<Event> events;
    events.reserve(fields.events.size());
    for (const auto& e : fields.events) events.push_back(Of(e));
    fields.events.clear();
    return events;
}

// Gives one entry for each row of kFields, in that table's order, whether or not the scenario
// touched the field.
std::vector<FieldText> Texts(const calculator::RecordingFields& fields)
{
    std::vector<FieldText> texts;
    texts.reserve(calculator::kFields.size());
    for (const calculator::FieldInfo& f : calculator::kFields)
        texts.push_back({std::string(f.name), fields.text(f.id)});
    return texts;
}

// Every name looked up before anything runs.
calculator::Scenario Actions(const Scenario& scenario)
{
    calculator::Scenario actions;
    actions.reserve(scenario.size());
    for (const Step& step : scenario) {
        // A press leaves the text empty and a set leaves press empty; Run tells the two apart by
        // press alone.
        if (step.kind == Step::Kind::Press)
            actions.push_back({calculator::ButtonNamed(step.name), {}, {}});
        else
            actions.push_back({std::nullopt, calculator::FieldNamed(step.name), step.text});
    }
    return actions;
}

// Each call builds its own recorder and session, so nothing carries over from one scenario to the
// next and RunScenarios can make these calls on several threads.
ScenarioResult Run(const calculator::Scenario& actions, const std::string& separator)
{
    calculator::RecordingFields fields;
    calculator::Session session(fields, separator);
    for (const calculator::Action& action : actions) {
        if (action.press)
            calculator::RecordPress(fields, session, *action.press);
        else
            fields.setText(action.field, action.text);
    }
    // Braced initialisers are evaluated left to right: the events are taken first, then the texts
    // as the last action left them.
    return {TakeEvents(fields), Texts(fields)};
}

}  // namespace

void CheckSeparator(const std::string& separator, const InputNames& names)
{
    Guarded([&] { calculator::CheckSeparator(separator, names.decimalSeparator); });
}

Step Step::Set(std::string field, std::string text)
{
    return {Kind::Set, std::move(field), std::move(text)};
}

Step Step::Press(std::string button) { return {Kind::Press, std::move(button), {}}; }

Scenario ReadScenario(std::string_view line)
{
    // Steps carry the tables' control names, not the wording of the line: an action for
    // Button::Command2 comes back as "Command2". Actions looks these names up again when the
    // scenario is run.
    return Guarded([&] {
        Scenario scenario;
        for (const calculator::Action& action : calculator::ParseScenario(line)) {
            if (action.press)
                scenario.push_back(Step::Press(std::string(calculator::Info(*action.press).name)));
            else
                scenario.push_back(
                    Step::Set(std::string(calculator::Info(action.field).name), action.text));
        }
        return scenario;
    });
}

ScenarioResult RunScenario(const Scenario& scenario, const std::string& decimalSeparator)
{
    return Guarded([&] {
        // The separator is checked before the names, so when both are wrong the error is about the
        // separator.
        calculator::CheckSeparator(decimalSeparator, InputNames().decimalSeparator);
        return Run(Actions(scenario), decimalSeparator);
    });
}

std::vector<ScenarioResult> RunScenarios(const std::vector<Scenario>& scenarios,
                                         const std::string& decimalSeparator,
                                         std::optional<int> jobs)
{
    return Guarded([&] {
        calculator::CheckSeparator(decimalSeparator, InputNames().decimalSeparator);
        const unsigned threads = detail::Threads(jobs);
        // Every scenario is converted on the calling thread before the first one runs, so one bad
        // name refuses the whole call.
        std::vector<calculator::Scenario> actions;
        actions.reserve(scenarios.size());
        for (const Scenario& s : scenarios) {
            try {
                actions.push_back(Actions(s));
            } catch (const calculator::InputError& e) {
                // A scenario that fails is not added, so the size is its index: after two good
                // ones the message begins "scenarios[2]: ". The wrongType mark is carried over to
                // the new error.
                throw calculator::InputError(
                    "scenarios[" + std::to_string(actions.size()) + "]: " + e.what(), e.wrongType);
            }
        }
        // Sized in advance so that each thread writes only its own element, which keeps the
        // results in input order for whatever number of jobs.
        std::vector<ScenarioResult> results(actions.size());
        calculator::ParallelFor(actions.size(), threads, [&](std::size_t i) {
            results[i] = Run(actions[i], decimalSeparator);
        });
        return results;
    });
}

// Members are initialised in the order declared, and the session needs the other two, so it must
// stay last. It is also destroyed first, while they still exist.
struct Calculator::Session {
    // The comma expression runs the check before the copy, so a refused separator throws before
    // the fields and the session are built. The session gets the member, which lives as long as it
    // does, not the parameter.
    explicit Session(const std::string& separator)
        : separator(
              (calculator::CheckSeparator(separator, InputNames().decimalSeparator), separator)),
          session(fields, this->separator)
    {
    }
    std::string separator;
    calculator::RecordingFields fields;
    calculator::Session session;
};

Calculator::Calculator(const std::string& decimalSeparator)
    : session_(Guarded([&] { return std::make_unique<Session>(decimalSeparator); }))
{
}

// Defaulted here because destroying session_ needs the complete Session defined above.
Calculator::~Calculator() = default;
Calculator::Calculator(Calculator&&) noexcept = default;
Calculator& Calculator::operator=(Calculator&&) noexcept = default;

void Calculator::set(std::string_view field, std::string text)
{
    // The name is resolved first, so an unknown field throws with no text changed.
    const calculator::FieldId id = Guarded([&] { return calculator::FieldNamed(field); });
    session_->fields.setText(id, std::move(text));
}

std::vector<Event> Calculator::press(std::string_view button)
{
    const calculator::Button b = Guarded([&] { return calculator::ButtonNamed(button); });
    // Drops whatever was recorded since the last press returned its events, so the list returned
    // belongs to this press alone.
    session_->fields.events.clear();
    calculator::RecordPress(session_->fields, session_->session, b);
    return TakeEvents(session_->fields);
}

std::string Calculator::text(std::string_view field) const
{
    return session_->fields.text(Guarded([&] { return calculator::FieldNamed(field); }));
}

std::vector<FieldText> Calculator::fields() const { return Texts(session_->fields); }

const std::string& Calculator::decimalSeparator() const { return session_->separator; }

}  // namespace torus_silhouette
