#pragma once

#include <string>

#include "geometry/vector3.h"
#include "quartic/root_table.h"
#include "ui/conversions.h"
#include "ui/fields.h"

namespace ui {

// The state of one window (or one headless run): the fields it is bound to, the records the
// point command keeps, and the quartic solver's root table. Creating it is the window's Load.
class Session {
public:
    Session(Fields& fields, std::string decimalSeparator);

    arith::Real Read(FieldId id) const { return ReadNumber(fields_.text(id), separator_); }
    void Write(FieldId id, std::string text) { fields_.setText(id, std::move(text)); }
    void ShowMessage(const std::string& text) { fields_.showMessage(text); }
    std::string Number(arith::Real value) const { return NumberText(value.value(), separator_); }
    const std::string& decimalSeparator() const { return separator_; }
    Fields& fields() { return fields_; }

    Vector3 Displacement;
    Vector3 PointResult;
    Module3::RootTable Roots{};

private:
    Fields& fields_;
    std::string separator_;
};

}  // namespace ui
