/*
 * Binds a session to its fields, which must outlive it, and sets the shared angle constants.
 */
#include "calculator/session.h"

#include "math/geometry/angle_constants.h"

namespace calculator {

Session::Session(Fields& fields, std::string decimalSeparator)
    : fields_(fields), separator_(decimalSeparator.empty() ? "." : std::move(decimalSeparator))
{
    geometry::SetAngleConstants();
}

}  // namespace calculator
