#pragma once

#include <string>

#include "math/geometry/arithmetic.h"

namespace calculator {

// "Calcul impossible : " and the cause in French.
std::string FailureText(arith::Failure failure);

}  // namespace calculator
