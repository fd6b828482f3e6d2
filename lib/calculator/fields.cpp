/*
 * Finds a field by exact, case-sensitive comparison with the names in kFields.
 */
#include "calculator/fields.h"

namespace calculator {

std::optional<FieldId> FieldByName(std::string_view name)
{
    for (const FieldInfo& f : kFields)
        if (f.name == name) return f.id;
    return std::nullopt;
}

}  // namespace calculator
