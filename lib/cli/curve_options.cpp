/*
 * Checks the range of a curve request before sampling and words the notes on sections that were
 * left out. LeftOutNotes goes through the reasons counted and has LeftOutNote build each sentence,
 * ending in LeftOutText.
 */
#include "cli/curve_options.h"

#include <string>

#include "calculator/input_error.h"
#include "cli/option_reader.h"

namespace calculator {

void CheckCurveRange(const sections::CurveRequest& request, const CurveRangeNames& names)
{
    const std::string from(names.from), to(names.to), step(names.step);
    // Written as a negation so that a NaN step is refused too.
    if (!(request.step > 0)) throw InputError(step + " must be above 0");
    if (request.to < request.from) throw InputError(to + " must not be below " + from);
    // From 0 to 360 by 0.001 is 360000 steps, well within the limit.
    if ((request.to - request.from) / request.step > 5e7)
        throw InputError("more than 50 million sections; take a larger " + step);
}

const char* LeftOutText(sections::LeftOut why)
{
    return why == sections::LeftOut::ZeroNormal
               ? "V parallel to the centre line's tangent (|n| = 0)"
               : "beyond the range of single precision";
}

std::string LeftOutNote(sections::LeftOut why, const sections::CurveCounts& counts)
{
    // Both lookups need an entry for this reason; at() throws without one.
    const std::size_t count = counts.leftOut.at(why);
    const std::vector<double>& first = counts.firstLeftOut.at(why);
    std::string note = "left out " + std::to_string(count) + " section" + (count == 1 ? "" : "s") +
                       (count > first.size() ? ", the first at " : " at ");
    for (std::size_t i = 0; i < first.size(); ++i) {
        // The last angle gets the "and": 0, 180, 360 reads "0, 180 and 360".
        if (i > 0) note += i + 1 == first.size() ? " and " : ", ";
        note += Shortest(first[i]);
    }
    return note + " degrees: " + LeftOutText(why);
}

std::vector<std::string> LeftOutNotes(const sections::CurveCounts& counts)
{
    std::vector<std::string> notes;
    for (const auto& entry : counts.leftOut) notes.push_back(LeftOutNote(entry.first, counts));
    return notes;
}

}  // namespace calculator
