#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calculator/commands.h"
#include "calculator/recording_fields.h"

// A session on a table of field texts, with "." as decimal separator unless a test says otherwise.
class SessionTest : public ::testing::Test {
protected:
    using FieldId = calculator::FieldId;
    using Button = calculator::Button;
    using Event = calculator::RecordingFields::Event;

    void Set(std::initializer_list<std::pair<FieldId, const char*>> texts)
    {
        for (const auto& [id, text] : texts) fields.setText(id, text);
    }
    std::string Text(FieldId id) const { return fields.text(id); }
    bool Press(Button b) { return calculator::Press(b, session); }

    // The texts of the messages shown since the last call, and whether a failure ended them.
    std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> out;
        for (const Event& e : fields.events)
            if (e.kind == Event::Kind::Message) out.push_back(e.text);
        fields.events.clear();
        return out;
    }
    std::vector<std::string> Failures() const
    {
        std::vector<std::string> out;
        for (const Event& e : fields.events)
            if (e.kind == Event::Kind::Failure) out.push_back(e.text);
        return out;
    }

    calculator::RecordingFields fields;
    calculator::Session session{fields, "."};
};
