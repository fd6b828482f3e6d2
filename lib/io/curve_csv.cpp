/*
 * Writes a header row, then one row per section from a callback given to ForEachSection, so no
 * rows are collected here.
 */
#include "io/curve_csv.h"

#include <charconv>

namespace curve {

namespace {

template <class T>
void Put(std::ostream& out, T value)
{
    char buf[32];
    // Without a precision, to_chars writes the shortest text that reads back to the same value,
    // whatever the locale; a double needs at most 24 of the 32 characters.
    out.write(buf, std::to_chars(buf, buf + sizeof buf, value).ptr - buf);
}

}  // namespace

sections::CurveCounts WriteCurveCsv(const sections::CurveRequest& request, std::ostream& out,
                                    const std::function<void(std::size_t)>& progress)
{
    out << "theta_deg,x,y,z,x_opposite,y_opposite,z_opposite,height\n";
    return sections::ForEachSection(
        request,
        [&](const sections::CurveSection& s) {
            Put(out, s.thetaDegrees);
            for (float v :
                 {s.point.X, s.point.Y, s.point.Z, s.opposite.X, s.opposite.Y, s.opposite.Z}) {
                out.put(',');
                Put(out, Unsigned(v));
            }
            out.put(',');
            if (s.height) Put(out, Unsigned(*s.height));  // an empty cell where it cannot be formed
            out.put('\n');
            return bool(out);
        },
        progress);
}

}  // namespace curve
