#pragma once

/// @file
/// @brief The window's calculator without a window: a session driven a step at a time, and
/// scenarios run whole, one or many at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// Throws Error unless @p separator is one character that is not a digit, a sign, E or a blank,
/// naming it as @p names says.
TORUS_SILHOUETTE_API void CheckSeparator(const std::string& separator,
                                         const InputNames& names = {});

/// One step of a scenario: a text typed into a field, or a button pressed.
struct Step {
    /// Which of the two.
    enum class Kind {
        Set,   ///< type text into the field named name
        Press  ///< press the button named name
    };
    Kind kind;         ///< which of the two
    std::string name;  ///< a field (TextGrandRayon, TextRayon, P1(1) to P1(3), TextAngle,
                       ///< PInter(1) to PInter(6), PInter(11), Text_Angle) or a button
                       ///< (Command1, Command2, Resolution, Command3, Command4, or its caption)
    std::string text;  ///< the text typed; empty for a press

    /// Types @p text into @p field.
    TORUS_SILHOUETTE_API static Step Set(std::string field, std::string text);
    /// Presses @p button.
    TORUS_SILHOUETTE_API static Step Press(std::string button);
};

/// Steps run in order from the window's initial texts.
using Scenario = std::vector<Step>;

/// What a press showed, in the order it came.
struct Event {
    /// What kind of event.
    enum class Kind {
        Press,    ///< a button was pressed; text is its name
        Message,  ///< the command showed a message box; text is the message
        Failure   ///< the command stopped on arithmetic it cannot carry out; text says which
    };
    Kind kind;         ///< what kind of event
    std::string text;  ///< its text
};

/// A field and the text it holds.
struct FieldText {
    std::string name;  ///< the field's name
    std::string text;  ///< its text
};

/// What a scenario left: every event and the fourteen fields.
struct ScenarioResult {
    std::vector<Event> events;      ///< in order
    std::vector<FieldText> fields;  ///< all fourteen, in the window's order
};

/// A scenario in the batch line's JSON form, [{"set": {"FIELD": "TEXT", ...}}, {"press":
/// "BUTTON"}, ...]. Throws Error, of kind WrongType for a value of the wrong kind.
TORUS_SILHOUETTE_API Scenario ReadScenario(std::string_view line);

/// Runs @p scenario from the initial texts, writing numbers with @p decimalSeparator, as
/// `torus-silhouette --headless` does.
TORUS_SILHOUETTE_API ScenarioResult RunScenario(const Scenario& scenario,
                                                const std::string& decimalSeparator = ".");

/// Runs every scenario on @p jobs threads (1 to 1024; nothing: every core) and gives their
/// results in the order given, as `torus-silhouette --headless --batch` does. A scenario that
/// cannot be run throws before any runs.
TORUS_SILHOUETTE_API std::vector<ScenarioResult> RunScenarios(
    const std::vector<Scenario>& scenarios, const std::string& decimalSeparator = ".",
    std::optional<int> jobs = std::nullopt);

/// The window's fourteen fields and five buttons without a window: one session from the
/// initial texts, driven a step at a time. A calculator moved from may only be assigned to or
/// destroyed.
class TORUS_SILHOUETTE_API Calculator {
public:
    /// A session that writes numbers with @p decimalSeparator and reads them with it or '.'.
    explicit Calculator(const std::string& decimalSeparator = ".");
    ~Calculator();
    /// Takes over @p other's session.
    Calculator(Calculator&& other) noexcept;
    /// Takes over @p other's session.
    Calculator& operator=(Calculator&& other) noexcept;

    /// Types @p text into the field named @p field.
    void set(std::string_view field, std::string text);
    /// Presses a button by name or caption and gives that press's events, the press first.
    std::vector<Event> press(std::string_view button);
    /// The text of the field named @p field.
    std::string text(std::string_view field) const;
    /// All fourteen fields, in the window's order.
    std::vector<FieldText> fields() const;
    /// The separator numbers are written with.
    const std::string& decimalSeparator() const;

private:
    struct Session;
    std::unique_ptr<Session> session_;
};

}  // namespace torus_silhouette
