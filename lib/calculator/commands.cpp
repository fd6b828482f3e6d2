/*
 * Finds a button by control name or caption and runs its command, turning an arithmetic failure
 * into a text shown in the fields and a false result.
 */
#include "calculator/commands.h"

#include "calculator/failure_text.h"

namespace calculator {

std::optional<Button> ButtonByName(std::string_view nameOrCaption)
{
    for (const ButtonInfo& b : kButtons)
        if (b.name == nameOrCaption || b.caption == nameOrCaption) return b.id;
    return std::nullopt;
}

bool Press(Button button, Session& session)
{
    // Catches arithmetic failures only; other exceptions go on to the caller.
    try {
        Info(button).command(session);
        return true;
    } catch (const arith::ArithmeticFailure& failure) {
        session.fields().showFailure(FailureText(failure.kind()));
        return false;
    }
}

}  // namespace calculator
