/*
 * Parses option values into finite numbers and gathers the cutter's dimensions. take() stores
 * values in whatever order they arrive; radii() runs once all are in and settles which of the two
 * descriptions was given. Unusable input leaves as an ArgumentError.
 */
#include "calculator/cutter_options.h"

#include <charconv>
#include <cmath>

namespace calculator {

double OptionNumber(std::string_view option, std::string_view text)
{
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be consumed, so "4mm" and an empty text fail. from_chars also reads
    // "inf" and "nan", which isfinite() turns away.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        throw ArgumentError(std::string(option) + " takes a number, not '" + std::string(text) +
                            "'");
    return v;
}

double OptionNumber(std::string_view option, double value)
{
    if (!std::isfinite(value)) {
        char text[32];
        // to_chars writes no terminating zero, so the string is built up to end.
        const auto end = std::to_chars(text, text + sizeof text, value).ptr;
        throw ArgumentError(std::string(option) + " takes a number, not '" +
                            std::string(text, end) + "'");
    }
    return value;
}

Vector OptionVector(std::string_view option, std::string_view text)
{
    const std::size_t first = text.find(',');
    const std::size_t second = first == text.npos ? text.npos : text.find(',', first + 1);
    // Exactly two commas: "1,0,0.2" has them at 1 and 3, which cuts out "1", "0" and "0.2".
    if (second == text.npos || text.find(',', second + 1) != text.npos)
        throw ArgumentError(std::string(option) + " takes X,Y,Z, not '" + std::string(text) + "'");
    return {OptionNumber(option, text.substr(0, first)),
            OptionNumber(option, text.substr(first + 1, second - first - 1)),
            OptionNumber(option, text.substr(second + 1))};
}

std::optional<double>* CutterOptions::slot(std::string_view option)
{
    return option == "--major-radius"    ? &major_
           : option == "--minor-radius"  ? &minor_
           : option == "--diameter"      ? &diameter_
           : option == "--corner-radius" ? &corner_
                                         : nullptr;
}

bool CutterOptions::take(std::string_view option, std::string_view value)
{
    std::optional<double>* to = slot(option);
    // Text is parsed only for a known option, so a caller can offer any argument and go on to
    // others on false. A repeated option overwrites.
    if (to) *to = OptionNumber(option, value);
    return to != nullptr;
}

bool CutterOptions::take(std::string_view option, double value)
{
    std::optional<double>* to = slot(option);
    if (to) *to = OptionNumber(option, value);
    return to != nullptr;
}

CutterOptions::Radii CutterOptions::radii() const
{
    // Tests presence, not value: a dimension given as 0 counts as given.
    if (diameter_ || corner_) {
        if (major_ || minor_)
            throw ArgumentError("give --diameter and --corner-radius, or the two radii, not both");
        if (!diameter_ || !corner_)
            throw ArgumentError("--diameter and --corner-radius go together");
        // A diameter of 20 with a corner radius of 2 gives R = 20 / 2 - 2 = 8 and r = 2.
        return {*diameter_ / 2 - *corner_, *corner_};
    }
    return {major_.value_or(4), minor_.value_or(4)};
}

}  // namespace calculator
