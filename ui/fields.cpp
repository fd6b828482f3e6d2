/*
 * Finds a field's id by scanning kFields for an exact name.
 */
#include "ui/fields.h"

namespace ui {

std::optional<FieldId> FieldByName(std::string_view name)
{
    for (const FieldInfo& f : kFields)
        if (f.name == name) return f.id;
    return std::nullopt;
}

}  // namespace ui
