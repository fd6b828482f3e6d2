#pragma once

#include <string>

#include "calculator/conversions.h"
#include "calculator/fields.h"
#include "math/geometry/vector3.h"
#include "math/polynomial/message_sink.h"
#include "math/polynomial/root_table.h"

namespace calculator {

// The state of one window (or one headless run): the fields it is bound to, the records the
// point command keeps, and the quartic solver's root table. Creating it is the window's Load.
// The quartic routines show their messages through it.
class Session final : public Module3::MessageSink {
public:
    Session(Fields& fields, std::string decimalSeparator);

    arith::Real Read(FieldId id) const { return ReadNumber(fields_.text(id), separator_); }
    void Write(FieldId id, std::string text) { fields_.setText(id, std::move(text)); }
    void ShowMessage(std::string text) override { fields_.showMessage(std::move(text)); }
    void AppendNumber(std::string& out, arith::Real value) const override
    {
        AppendNumberText(out, value.value(), separator_);
    }
    const std::string& decimalSeparator() const { return separator_; }
    Fields& fields() { return fields_; }

    Vector3 Displacement;
    Vector3 PointResult;
    Module3::RootTable Roots{};

private:
    Fields& fields_;
    std::string separator_;
};

}  // namespace calculator
