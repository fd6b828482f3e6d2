#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "calculator/session.h"

namespace calculator {

enum class Button { Command1, Command2, Resolution, Command3, Command4 };

// The five commands, one per button.
void PointCommand(Session& session);
void BisectionCommand(Session& session);
void TangentCommand(Session& session);
void Newton2Command(Session& session);
void QuarticCommand(Session& session);

struct ButtonInfo {
    Button id;
    std::string_view name;
    std::string_view caption;
    void (*command)(Session&);
};

inline constexpr std::array<ButtonInfo, 5> kButtons{{
    {Button::Command1, "Command1", "Calcul", PointCommand},
    {Button::Command2, "Command2", "Résolution Dicothomique", BisectionCommand},
    {Button::Resolution, "Resolution", "Résolution tangente", TangentCommand},
    {Button::Command3, "Command3", "Résolution newton", Newton2Command},
    {Button::Command4, "Command4", "Calcul Racine 4", QuarticCommand},
}};

constexpr const ButtonInfo& Info(Button id) { return kButtons[static_cast<std::size_t>(id)]; }

// By control name or by caption.
std::optional<Button> ButtonByName(std::string_view nameOrCaption);

// Runs the button's command. An arithmetic failure stops it where it happens and is shown through
// the fields' showFailure; whatever the command wrote or showed before stays. Returns false then.
bool Press(Button button, Session& session);

}  // namespace calculator
