// Whole scenarios through the command runner. The input is lines: the first picks the decimal
// separator ("," or anything else for "."); "!N" presses button N (0 to 4); any other line types
// its text after the first character into the field that character picks ('a' to 'n').
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "calculator/commands.h"
#include "calculator/recording_fields.h"
#include "invariants.h"

namespace {

using calculator::Button;
using calculator::FieldId;

// Fields that also remember which fields a command wrote, in order.
class WatchedFields : public calculator::RecordingFields {
public:
    void setText(FieldId id, std::string text) override
    {
        writes.push_back(id);
        calculator::RecordingFields::setText(id, std::move(text));
    }
    std::vector<FieldId> writes;
};

// What each command writes when nothing stops it, in its order.
std::vector<FieldId> Outputs(Button b)
{
    switch (b) {
    case Button::Command1:
        return {FieldId::PInter_1, FieldId::PInter_2, FieldId::PInter_3,
                FieldId::PInter_4, FieldId::PInter_5, FieldId::PInter_6};
    case Button::Command2:
    case Button::Resolution:
        return {FieldId::Text_Angle, FieldId::PInter_11};
    case Button::Command3:
        return {FieldId::Text_Angle};
    case Button::Command4:
        return {};
    }
    return {};
}

bool IsNumberText(const std::string& text, const std::string& sep)
{
    if (text.empty() || HasInfOrNan(text)) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, sep.size(), sep) == 0) {
            i += sep.size() - 1;
            continue;
        }
        if (!std::strchr("0123456789-+E", text[i])) return false;
    }
    try {
        calculator::ReadNumber(text, sep);
    } catch (const arith::ArithmeticFailure&) {
        return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string line;
    std::getline(in, line);
    const std::string sep = line == "," ? "," : ".";

    WatchedFields fields;
    calculator::Session session(fields, sep);
    int presses = 0;
    while (std::getline(in, line) && presses < 64) {
        if (line.size() >= 2 && line[0] == '!') {
            const auto b = static_cast<Button>(static_cast<unsigned char>(line[1] - '0') % 5);
            fields.writes.clear();
            fields.events.clear();
            const bool ok = calculator::Press(b, session);
            ++presses;

            // A command writes its fields in its order; a failure cuts that order short.
            const std::vector<FieldId> all = Outputs(b);
            Check(fields.writes.size() <= all.size(), "no field beyond the command's own");
            for (std::size_t i = 0; i < fields.writes.size(); ++i)
                Check(fields.writes[i] == all[i], "fields written in the command's order");
            if (ok) Check(fields.writes.size() == all.size(), "a finished command wrote all");
            if (!ok && !all.empty())
                Check(fields.writes.size() < all.size(), "a failure stops before the end");
            for (FieldId id : fields.writes)
                Check(IsNumberText(fields.text(id), sep), "a written field holds a number");

            // Messages, then at most one failure, and nothing after it.
            for (std::size_t i = 0; i < fields.events.size(); ++i) {
                const auto& e = fields.events[i];
                Check(!HasInfOrNan(e.text), "no infinity or NaN in a message");
                const bool failure = e.kind == calculator::RecordingFields::Event::Kind::Failure;
                Check(failure == (!ok && i + 1 == fields.events.size()), "failure comes last");
            }
            if (!ok) Check(!fields.events.empty(), "a failure is shown");
        } else if (!line.empty()) {
            const auto id = static_cast<FieldId>(static_cast<unsigned char>(line[0] - 'a') % 14);
            fields.calculator::RecordingFields::setText(id, line.substr(1));
        }
    }
    return 0;
}
