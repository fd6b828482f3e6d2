#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace calculator {

// An argument that cannot be used; what() is the sentence the user is shown.
class ArgumentError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A finite double written in full, as options take them ("--height 4.876").
double OptionNumber(std::string_view option, std::string_view text);

// A number handed over as a double (the Python module's keywords), refused as OptionNumber
// refuses the text of one that is not finite.
double OptionNumber(std::string_view option, double value);

struct Vector {
    double x = 100.0789, y = 0, z = 1;  // the window's initial texts
};
// "X,Y,Z".
Vector OptionVector(std::string_view option, std::string_view text);

// The cutter by its two radii or, as a tool sheet gives it, by diameter and corner radius
// (R = D/2 - r); never both. Unset radii are the window's initial texts.
class CutterOptions {
public:
    // Takes --major-radius, --minor-radius, --diameter or --corner-radius; false for others.
    bool take(std::string_view option, std::string_view value);
    bool take(std::string_view option, double value);

    struct Radii {
        double R, r;
    };
    Radii radii() const;

private:
    std::optional<double>* slot(std::string_view option);
    std::optional<double> major_, minor_, diameter_, corner_;
};

}  // namespace calculator
