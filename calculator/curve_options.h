#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "sections/silhouette_curve.h"

namespace calculator {

// The names the curve's range goes by in a front.
struct CurveRangeNames {
    std::string_view from = "--from", to = "--to", step = "--step";
};

// Refuses, with an InputError, a range of sections the curve cannot sample: a step that is not
// above 0, an end below the start, or more than 50 million sections.
void CheckCurveRange(const sections::CurveRequest& request, const CurveRangeNames& names = {});

// Why sections were left out, in the words every front shows ("left out 3 sections: ...", the
// keys of the JSON's "left_out").
const char* LeftOutText(sections::LeftOut why);
// "left out COUNT section(s): WHY".
std::string LeftOutSentence(sections::LeftOut why, std::size_t count);

}  // namespace calculator
