#pragma once

#include <stdexcept>
#include <string>

namespace calculator {

// Input that cannot be used, from any front: an argument, a scenario, a keyword. what() is the
// sentence the user is shown. wrongType: a value of the wrong kind (not an array, a text that is
// not a string), as against a wrong value; Python raises TypeError for it.
class InputError : public std::invalid_argument {
public:
    explicit InputError(const std::string& message, bool wrongType = false)
        : std::invalid_argument(message), wrongType(wrongType)
    {
    }
    bool wrongType;
};

}  // namespace calculator
