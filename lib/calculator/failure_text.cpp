/*
 * Turns an arithmetic failure into the French sentence shown to the user, by choosing a cause and
 * putting a fixed prefix before it.
 */
#include "calculator/failure_text.h"

namespace calculator {

std::string FailureText(arith::Failure failure)
{
    using arith::Failure;
    // Set before the switch so that a value matching no case still builds a sentence instead of
    // using an uninitialised pointer.
    const char* cause = "dépassement de capacité";
    switch (failure) {
    case Failure::DivisionByZero:
        cause = "division par zéro";
        break;
    case Failure::SquareRootOfNegative:
        cause = "racine carrée d'un nombre négatif";
        break;
    case Failure::PowerWithoutRealValue:
        cause = "puissance sans valeur réelle";
        break;
    case Failure::Overflow:
    case Failure::SingleOverflow:
    case Failure::Int16Overflow:
    case Failure::NumberOutOfRange:
        cause = "dépassement de capacité";
        break;
    }
    return std::string("Calcul impossible : ") + cause;
}

}  // namespace calculator
