#pragma once

#include <array>
#include <string>
#include <vector>

#include "calculator/fields.h"

namespace calculator {

// Fields held as a table of texts, with every message and failure recorded in order: the
// headless driver's front, and the tests'.
class RecordingFields : public Fields {
public:
    struct Event {
        enum class Kind { Press, Message, Failure } kind;
        std::string text;
        friend bool operator==(const Event&, const Event&) = default;
    };

    RecordingFields()
    {
        for (const FieldInfo& f : kFields) texts_[Index(f.id)] = std::string(f.initialText);
    }

    std::string text(FieldId id) const override { return texts_[Index(id)]; }
    void setText(FieldId id, std::string text) override { texts_[Index(id)] = std::move(text); }
    void showMessage(std::string text) override
    {
        events.push_back({Event::Kind::Message, std::move(text)});
    }
    void showFailure(const std::string& text) override
    {
        events.push_back({Event::Kind::Failure, text});
    }

    std::vector<Event> events;

private:
    static std::size_t Index(FieldId id) { return static_cast<std::size_t>(id); }
    std::array<std::string, kFields.size()> texts_;
};

}  // namespace calculator
