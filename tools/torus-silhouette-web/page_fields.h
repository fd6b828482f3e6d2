#pragma once

#include <array>
#include <string>
#include <string_view>

#include "calculator/fields.h"

namespace web {

// The page's fields: the texts the page hands over before a press, and every step of the press
// in order (a field written, a message, a failure), so that the page applies them one after the
// other and waits at each message as the window does. The steps go as one text of tokens
// separated by U+001F, a kind and a text each: "s" and the field's letter (A for the first in
// the window's order, ts_start's), then its text, for a field set; "m" or "f", then the text,
// for a message or a failure; a U+001B or U+001F of a text escaped by a U+001B before it. The
// page reads it in one pass: parsing JSON costs it more than most commands.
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
    void token(std::string_view text);
    std::array<std::string, calculator::kFields.size()> texts_;
    std::string steps_;
};

}  // namespace web
