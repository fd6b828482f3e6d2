#pragma once

#include <array>
#include <string>

#include "calculator/fields.h"

namespace web {

// The page's fields: the texts the page hands over before a press, and every step of the press
// in order (a field written, a message, a failure) as the items of a JSON array, so that the page
// applies them one after the other and waits at each message as the window does.
class PageFields final : public calculator::Fields {
public:
    PageFields();

    std::string text(calculator::FieldId id) const override;
    void setText(calculator::FieldId id, std::string text) override;
    void showMessage(std::string text) override;
    void showFailure(const std::string& text) override;

    // The user's typing: no step.
    void type(calculator::FieldId id, std::string text);
    // The steps recorded since the last call, as a JSON array.
    std::string takeSteps();
    // {"FIELD": "TEXT", ...} in the window's order.
    std::string textsJson() const;

private:
    void step(const char* key, const std::string& text);
    std::array<std::string, calculator::kFields.size()> texts_;
    std::string steps_;
};

}  // namespace web
