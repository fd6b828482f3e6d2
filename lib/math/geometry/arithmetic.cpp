#include "math/geometry/arithmetic.h"

namespace arith {

// Out of line and cold: failures are rare, the paths that check for them are hot.
void Fail(Failure kind) { throw ArithmeticFailure(kind); }

}  // namespace arith
