/*
 * Ties a session to the caller's fields, which must outlive it, and sets the angle constants.
 */
#include "ui/session.h"

#include "geometry/angle_constants.h"

namespace ui {

// An empty separator falls back to a point.
Session::Session(Fields& fields, std::string decimalSeparator)
    : fields_(fields), separator_(decimalSeparator.empty() ? "." : std::move(decimalSeparator))
{
    geometry::SetAngleConstants();
}

std::optional<FieldId> FieldByName(std::string_view name)
{
    for (const FieldInfo& f : kFields)
        if (f.name == name) return f.id;
    return std::nullopt;
}

}  // namespace ui
