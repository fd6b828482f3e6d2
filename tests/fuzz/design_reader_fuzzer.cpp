// Arbitrary bytes as a design, STL, PLY or OBJ as the first byte says (its value modulo 3): the
// reader either hands over finite triangles, as many as it counts, or refuses in one line that
// names a line or byte within the input. The triangles raised onto a grid leave every node NaN
// or at a height within the triangles' own.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "invariants.h"
#include "io/design_reader.h"

namespace {

bool Finite(const swept::Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The number after `word` at the start of `text`, or -1.
long long After(const std::string& text, const std::string& word)
{
    if (text.rfind(word, 0) != 0) return -1;
    return std::atoll(text.c_str() + word.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const calculator::DesignFormat formats[] = {calculator::DesignFormat::Stl,
                                                calculator::DesignFormat::Ply,
                                                calculator::DesignFormat::Obj};
    const calculator::DesignFormat format = formats[data[0] % 3];
    const std::string input(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(input.begin(), input.end(), '\n') +
                                 std::count(input.begin(), input.end(), '\r')) +
        1;
    std::istringstream in(input);
    const machined::NodeGrid grid{-2, -2, 0.5, 9, 9};
    const machined::NodeBlock block{0, 9, 0, 9};
    std::vector<double> heights(81, std::numeric_limits<double>::quiet_NaN());
    double low = std::numeric_limits<double>::infinity(), high = -low;
    std::size_t handed = 0;
    try {
        const std::size_t count =
            calculator::ReadDesign(in, format, [&](const machined::Triangle& t) {
                Check(Finite(t.a) && Finite(t.b) && Finite(t.c), "triangles are finite");
                ++handed;
                for (const swept::Vec3* p : {&t.a, &t.b, &t.c}) {
                    low = std::min(low, p->z);
                    high = std::max(high, p->z);
                }
                machined::RaiseToTriangle(grid, block, t, heights.data());
            });
        Check(count == handed, "the count is the triangles handed over");
        for (double h : heights)
            Check(std::isnan(h) || (h >= low - 1e-9 * (1 + std::fabs(low)) &&
                                    h <= high + 1e-9 * (1 + std::fabs(high))),
                  "a node's height is within the triangles'");
    } catch (const calculator::DesignError& e) {
        const std::string what = e.what();
        Check(!what.empty() && what.find('\n') == std::string::npos, "a refusal is one line");
        const long long line = After(what, "line "), byte = After(what, "byte ");
        Check(line < 0 || (line >= 1 && static_cast<std::size_t>(line) <= lines),
              "a refusal's line is in the input");
        Check(byte < 0 || static_cast<std::size_t>(byte) <= input.size(),
              "a refusal's byte is in the input");
    }
    return 0;
}
