#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calculator/fields.h"

namespace web {

// The page's fields: the texts the page hands over before a press, and every step of the press
// in order (a field written, a message, a failure), so that the page applies them one after the
// other and waits at each message as the window does. The steps go as one text: each a kind
// ('s' a field set, 'm' a message, 'f' a failure) and its texts (the field's name and text, or
// the message), separated by U+001F; the steps by U+001E; a U+001B, U+001E or U+001F of a text
// escaped by a U+001B before it. Parsing JSON costs the page more than most commands.
class PageFields final : public calculator::Fields {
public:
    PageFields();

    std::string text(calculator::FieldId id) const override;
    void setText(calculator::FieldId id, std::string text) override;
    void showMessage(std::string text) override;
    void showFailure(const std::string& text) override;

    // The user's typing: no step.
    void type(calculator::FieldId id, std::string text);
    // The steps recorded since the last call.
    std::string takeSteps();
    // {"FIELD": "TEXT", ...} in the window's order.
    std::string textsJson() const;

private:
    void step(char kind, std::string_view text);
    std::array<std::string, calculator::kFields.size()> texts_;
    std::string steps_;
};

}  // namespace web
