#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "math/geometry/arithmetic.h"

namespace calculator {

// The leading number of a text: blanks, tabs and line feeds removed, then sign, digits with one
// decimal point ("." or the regional separator) and an optional exponent. No number reads as 0;
// a number beyond the range of doubles is a failure.
arith::Real ReadNumber(std::string_view text, std::string_view decimalSeparator);

// A double with at most 15 significant digits, in plain or exponent notation.
std::string NumberText(double value, std::string_view decimalSeparator);
// The same text appended to `out`: messages are built in one string.
void AppendNumberText(std::string& out, double value, std::string_view decimalSeparator);

std::string IntegerText(std::int16_t value);

// The format "0.000", halves rounded away from zero.
std::string ThreeDecimalText(float value, std::string_view decimalSeparator);

}  // namespace calculator
