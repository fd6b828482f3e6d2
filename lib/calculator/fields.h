#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace calculator {

// The text boxes through which every command reads and writes, in the window's own names.
enum class FieldId {
    TextGrandRayon,
    TextRayon,
    P1_1,
    P1_2,
    P1_3,
    TextAngle,
    PInter_1,
    PInter_2,
    PInter_3,
    PInter_4,
    PInter_5,
    PInter_6,
    PInter_11,
    Text_Angle,
};

struct FieldInfo {
    FieldId id;
    std::string_view name;  // control name, with the index for the control arrays
    std::string_view initialText;
};

inline constexpr std::array<FieldInfo, 14> kFields{{
    {FieldId::TextGrandRayon, "TextGrandRayon", "4"},
    {FieldId::TextRayon, "TextRayon", "4"},
    {FieldId::P1_1, "P1(1)", "100.0789"},
    {FieldId::P1_2, "P1(2)", "0"},
    {FieldId::P1_3, "P1(3)", "1"},
    {FieldId::TextAngle, "TextAngle", "87.464"},
    {FieldId::PInter_1, "PInter(1)", "0"},
    {FieldId::PInter_2, "PInter(2)", "0"},
    {FieldId::PInter_3, "PInter(3)", "0"},
    {FieldId::PInter_4, "PInter(4)", "0"},
    {FieldId::PInter_5, "PInter(5)", "0"},
    {FieldId::PInter_6, "PInter(6)", "0"},
    {FieldId::PInter_11, "PInter(11)", "0"},
    {FieldId::Text_Angle, "Text_Angle", "0"},
}};

constexpr const FieldInfo& Info(FieldId id) { return kFields[static_cast<std::size_t>(id)]; }
std::optional<FieldId> FieldByName(std::string_view name);

// The one door through which a command reaches the window or the table that stands in for it.
class Fields {
public:
    virtual ~Fields() = default;
    virtual std::string text(FieldId id) const = 0;
    virtual void setText(FieldId id, std::string text) = 0;
    // Returns once the user has closed the box.
    virtual void showMessage(std::string text) = 0;
    // A command stopped on arithmetic it could not carry out; text is the user-facing sentence.
    virtual void showFailure(const std::string& text) = 0;
};

}  // namespace calculator
