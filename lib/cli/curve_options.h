#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "math/silhouette/silhouette_curve.h"

namespace calculator {

// The names the curve's range goes by in a front.
struct CurveRangeNames {
    std::string_view from = "--from", to = "--to", step = "--step";
};

// Refuses, with an InputError, a range of sections the curve cannot sample: a step that is not
// above 0, an end below the start, or more than 50 million sections.
void CheckCurveRange(const sections::CurveRequest& request, const CurveRangeNames& names = {});

// Why sections were left out, in the words every front shows (the notes below, the keys of the
// JSON's "left_out").
const char* LeftOutText(sections::LeftOut why);

// The note on the sections left out for `why`, with the first angles so the user knows where to
// look: "left out 3 sections at 0, 180 and 360 degrees: V parallel to ...", or "..., the first at
// 0, 1, 2, 3 and 4 degrees: ..." when there are more. The command line prints it, Python warns
// with it.
std::string LeftOutNote(sections::LeftOut why, const sections::CurveCounts& counts);
// One note for each reason, in the order of the reasons.
std::vector<std::string> LeftOutNotes(const sections::CurveCounts& counts);

}  // namespace calculator
