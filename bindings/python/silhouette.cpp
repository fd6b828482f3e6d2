// The silhouette of the cutter along the feed: silhouette_points() and silhouette_height()
// vectorised over angles, the whole curve(), and the inverse problem, angles().
#include "keywords.h"
#include "subjects.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bindings {

namespace {

// Evaluates the silhouette for arrays of angles, for a whole range of sections and, the other way
// round, for a given height. The bound functions share one pattern: cutter and feed are worked out
// from the keywords first, output arrays are allocated, and the library then runs with the GIL
// released, touching only raw buffers and C++ values. DefGeometric gives them their common cutter
// and vector keywords, and BindSilhouette registers them along with the Angles tuple type. Values
// the library cannot form become NaN in the arrays.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default radii are formatted from a default-constructed ts::Cutter, so the help text follows
// the library's defaults instead of repeating them.
const std::string kCutterDoc = "\n\nThe cutter: major_radius and minor_radius (default " +
                               Shortest(ts::Cutter{}.majorRadius) + " and " +
                               Shortest(ts::Cutter{}.minorRadius) +
                               ") or, for a bull-nose cutter, diameter and corner_radius (R = "
                               "D/2 - r), never both; a diameter and corner radius no tool has "
                               "(D not above 0, r below 0 or above D/2) raise ValueError, and "
                               "so does a flat end mill (r = 0), which has no torus; the two "
                               "radii take any numbers. vector: the feed direction V = (X, Y, "
                               "Z), not (0, 0, 0).";

// Binds f(keywords, args...) as name(args..., *, major_radius, minor_radius, diameter,
// corner_radius, vector): the cutter keywords after f's own arguments, all keyword-only.
template <class Result, class... Args, class... Extra>
void DefGeometric(py::module_& m, const char* name, Result (*f)(const CutterKeywords&, Args...),
                  const char* doc, Extra&&... extra)
{
    // pybind11 copies the docstring.
    const std::string text = Wrapped(doc + kCutterDoc);
    // pybind11 matches arguments to the lambda by position, so its parameters must keep the order
    // in which the keywords are registered: f's own, the four radii, then vector. kw_only()
    // follows f's own arguments, which leaves those usable by position.
    DefWithCutter(
        m, name,
        [f](Args... args, std::optional<double> R, std::optional<double> r, std::optional<double> D,
            std::optional<double> corner, py::object v) {
            // The keywords are only packed here; f turns them into a cutter and a feed through
            // keywords.Cutter() and keywords.Feed().
            return f(CutterKeywords{{R, r, D, corner}, std::move(v)}, args...);
        },
        std::make_tuple(std::forward<Extra>(extra)..., py::kw_only()),
        py::arg(kKeywords.vector.data()) = py::make_tuple(ts::Feed{}.x, ts::Feed{}.y, ts::Feed{}.z),
        text.c_str());
}

// Angles handed to the library per call by the vectorised functions.
constexpr std::size_t kBlock = 1024;

// Fills two arrays of xyz rows, one row per angle, by running the library over the flattened
// angles in blocks of kBlock.
py::tuple SilhouettePoints(const CutterKeywords& keywords, const Doubles& theta)
{
    // Both are worked out while the GIL is held, because the keywords still carry the vector as a
    // Python object.
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    std::vector<py::ssize_t> shape = Shape(theta);
    // One more axis for x, y, z: angles of shape (2, 5) give points of shape (2, 5, 3).
    shape.push_back(3);
    py::array_t<float> points(shape), opposite(shape);
    // The raw pointers are taken before the GIL is released, so the loop below needs no call on a
    // Python object.
    const double* t = theta.data();
    float* p = points.mutable_data();
    float* o = opposite.mutable_data();
    const auto n = static_cast<std::size_t>(theta.size());
    {
        py::gil_scoped_release unlocked;
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const ts::SilhouettePoints none{{nan, nan, nan}, {nan, nan, nan}};
        // A block at a time, so the cutter is prepared once per block and the buffer stays small.
        std::array<std::optional<ts::SilhouettePoints>, kBlock> block;
        for (std::size_t start = 0; start < n; start += kBlock) {
            // The last block may be short: 2500 angles go as 1024, 1024 and 452. With no angles
            // the loop does not run and the arrays come back empty.
            const std::size_t size = std::min(kBlock, n - start);
            ts::SilhouetteAt(cutter, feed, t + start, size, block.data());
            for (std::size_t k = 0; k < size; ++k) {
                // An angle without a silhouette keeps its row, filled with NaN, so that row i
                // still belongs to angle i.
                const ts::SilhouettePoints s = block[k].value_or(none);
                const std::size_t i = start + k;
                p[3 * i] = s.point.x, p[3 * i + 1] = s.point.y, p[3 * i + 2] = s.point.z;
                o[3 * i] = s.opposite.x, o[3 * i + 1] = s.opposite.y, o[3 * i + 2] = s.opposite.z;
            }
        }
    }
    return py::make_tuple(points, opposite);
}

// Works block by block as SilhouettePoints does, but with one double per angle, so the result has
// the shape of theta itself.
py::array_t<double> SilhouetteHeight(const CutterKeywords& keywords, const Doubles& theta)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    py::array_t<double> heights(Shape(theta));
    const double* t = theta.data();
    double* h = heights.mutable_data();
    const auto n = static_cast<std::size_t>(theta.size());
    {
        py::gil_scoped_release unlocked;
        std::array<std::optional<double>, kBlock> block;
        for (std::size_t start = 0; start < n; start += kBlock) {
            const std::size_t size = std::min(kBlock, n - start);
            ts::SilhouetteHeight(cutter, feed, t + start, size, block.data());
            for (std::size_t k = 0; k < size; ++k) h[start + k] = block[k].value_or(kNaN);
        }
    }
    return heights;
}

// Collects the sections of a range into column arrays. Sections the library leaves out take no
// row, so the arrays are allocated for the full count and cut to the rows filled at the end.
py::dict Curve(const CutterKeywords& keywords, double from, double to, double step)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    const ts::CurveRange range{from, to, step};
    const auto size = static_cast<py::ssize_t>(ts::SectionCount(range, kKeywords));
    py::array_t<double> theta(size), height(size);
    std::vector<py::array_t<float>> coordinates;
    std::vector<float*> columns;
    for (int c = 0; c < 6; ++c) {
        coordinates.emplace_back(size);
        // A later emplace_back may move the array handles, but not the NumPy buffers they refer
        // to, so the pointers already stored stay valid.
        columns.push_back(coordinates.back().mutable_data());
    }
    double* th = theta.mutable_data();
    double* ht = height.mutable_data();
    std::size_t rows = 0;
    ts::CurveCounts counts;
    {
        py::gil_scoped_release unlocked;
        // The callback runs without the GIL and so writes only through the raw pointers. All eight
        // columns are written at the same row before the counter advances, which keeps them
        // aligned.
        counts = ts::ForEachSection(cutter, feed, range, [&](const ts::CurveSection& s) {
            const float values[6] = {s.point.x,    s.point.y,    s.point.z,
                                     s.opposite.x, s.opposite.y, s.opposite.z};
            for (int c = 0; c < 6; ++c) columns[c][rows] = values[c];
            th[rows] = s.thetaDegrees;
            ht[rows] = s.height.value_or(kNaN);
            ++rows;
            return true;
        });
    }
    // Warnings need the GIL, so the notes wait until the sweep over the sections is over.
    for (const ts::LeftOut& left : counts.leftOut)
        if (PyErr_WarnEx(PyExc_RuntimeWarning, left.note.c_str(), 1) < 0)
            throw py::error_already_set();  // warnings turned into errors
    // If 361 rows were allocated and 2 sections left out, rows is 359 and each column is cut to
    // [0:359]. The slices are NumPy views, which keep the larger buffers alive.
    const py::slice kept(0, static_cast<py::ssize_t>(rows), 1);
    py::dict columnsByName;
    // The order must match that of values in the callback above, since both are indexed by the
    // same c.
    const char* names[] = {"x", "y", "z", "x_opposite", "y_opposite", "z_opposite"};
    columnsByName["theta_deg"] = theta[kept];
    for (int c = 0; c < 6; ++c) columnsByName[names[c]] = coordinates[c][kept];
    columnsByName["height"] = height[kept];
    return columnsByName;
}

// Solves for the angles without the GIL, then spreads the list of results over three parallel
// arrays, one entry per angle.
py::object Angles(const CutterKeywords& keywords, double height)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::Feed feed = keywords.Feed();
    height = ts::CheckedNumber("height", height);
    ts::Angles result;
    {
        py::gil_scoped_release unlocked;
        result = ts::EveryAngle(cutter, feed, height);
    }
    const auto n = static_cast<py::ssize_t>(result.angles.size());
    py::array_t<double> degrees(n), radians(n);
    py::array_t<bool> tangent(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        const ts::Angle& a = result.angles[static_cast<std::size_t>(i)];
        degrees.mutable_at(i) = a.degrees;
        radians.mutable_at(i) = a.radians;
        tangent.mutable_at(i) = a.tangent;
    }
    // The tuple type is looked up at call time, under the name BindSilhouette stored it by; the
    // arguments follow the order of its fields.
    return py::module_::import("torus_silhouette._core")
        .attr("Angles")(degrees, radians, tangent, result.everyAngle);
}

}  // namespace

void BindSilhouette(py::module_& m)
{
    // A plain Python namedtuple, so the result can be unpacked or read by field name; Angles()
    // above builds it by position.
    m.attr("Angles") = py::module_::import("collections")
                           .attr("namedtuple")("Angles", "degrees radians tangent every_angle");
    // Pickle finds a class through its __module__, so this names the package from which Angles is
    // to be imported.
    m.attr("Angles").attr("__module__") = "torus_silhouette";
    m.attr("Angles").attr("__doc__") =
        "Every angle for a height: degrees and radians (float64 arrays, ascending), tangent (a "
        "bool array: Y only touches the height there) and every_angle (True when Y equals the "
        "height at every angle, the arrays then empty).";

    // theta_deg is the function's own argument, so it may be given by position, unlike the cutter
    // and vector keywords.
    DefGeometric(
        m, "silhouette_points", &SilhouettePoints,
        "The silhouette point C - r n/|n| and its opposite C + r n/|n| at each section angle "
        "(degrees), as two float32 arrays of shape theta_deg.shape + (3,), bit for bit what "
        "`torus-silhouette curve` writes. Rows where |n| = 0 hold NaN.",
        py::arg("theta_deg"));

    DefGeometric(
        m, "silhouette_height", &SilhouetteHeight,
        "The height column of `torus-silhouette curve` at each section angle (degrees), as a "
        "float64 array of theta_deg's shape; NaN where it cannot be formed.",
        py::arg("theta_deg"));

    // The three defaults cover a full turn in steps of one degree; they line up with Curve's from,
    // to and step.
    DefGeometric(
        m, "curve", &Curve,
        "The whole silhouette curve as NumPy arrays keyed by the "
        "CSV's column names, in its order: theta_deg, x, y, z, x_opposite, y_opposite, "
        "z_opposite (float32) and height (float64, NaN where the CSV's cell is empty). The rows "
        "are the CSV's: sections where |n| = 0 are left out, with the command line's note, "
        "which names the first few angles, as a RuntimeWarning.",
        py::arg("from_deg") = 0.0, py::arg("to_deg") = 360.0, py::arg("step_deg") = 1.0);

    DefGeometric(m, "angles", &Angles,
                 "Every section angle in [0, 360) degrees at which the silhouette point's Y "
                 "coordinate equals `height`, for the whole vector V, ascending, each once, as "
                 "`torus-silhouette angles --format json` gives them.",
                 py::arg("height"));
}

}  // namespace bindings
