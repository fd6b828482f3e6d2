// The passes of a cutter over a surface: scallop(), stepover() and profile(), vectorised over
// the stepovers or heights without the GIL.
#include "keywords.h"
#include "subjects.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace bindings {

namespace {

// The keywords of the calls that place passes of a cutter, named as Python names them.
constexpr ts::PassNames kPassKeywords{"lead",    "tilt",     "surface_radius",
                                      "pattern", "stepover", "height"};

// profile() refuses its lead and tilt in the command line's words, as it always has.
constexpr ts::PassNames kProfileNames{"--lead",    "--tilt",     "--surface-radius",
                                      "--pattern", "--stepover", "--height"};

// The pose's keywords, lead and tilt, each 0 by default.
auto PoseArgs()
{
    // py::arg wants a C string. The names are literals, so data() ends in a NUL.
    return std::make_tuple(py::arg(kPassKeywords.lead.data()) = 0.0,
                           py::arg(kPassKeywords.tilt.data()) = 0.0);
}

// The keywords of one call as Python gave them. They are turned into library types only when
// Cutter, Pose or Passes is called, so a pattern's name is looked up in Passes and not before. The
// order of the members matters: DefPasses and profile fill the struct by position, and a swap of
// lead and tilt, both double, would compile unnoticed.
struct PassKeywords {
    double lead, tilt;
    std::optional<double> surfaceRadius;
    std::string pattern;
    std::optional<double> fluteLength;
    CutterRadii radii;

    ts::Cutter Cutter() const { return radii.Cutter(); }
    ts::PassPose Pose() const { return {lead, tilt}; }
    ts::Passes Passes() const { return {ts::PassPatternNamed(pattern), surfaceRadius}; }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// scallop() and stepover(): the keywords checked and the solver set up once, then one answer
// for each element without the GIL. An element with no answer (passes that never meet, a
// gouge) is NaN, counted into one RuntimeWarning with the first reason, as NumPy warns of its
// invalid values; an element refused (not a number above 0) stops the loop and is raised once
// the GIL is back.
py::object ScallopAnswers(const PassKeywords& keywords, const Doubles& given, bool byHeight)
{
    const ts::ScallopSolver solver(keywords.Cutter(), keywords.Pose(), keywords.Passes(),
                                   keywords.fluteLength, kKeywords, kPassKeywords);
    const auto n = static_cast<std::size_t>(given.size());
    // All four results take the input's shape. A scalar arrives as an array of no dimensions and
    // size 1, so it goes through the same loop once.
    py::array_t<double> height(Shape(given)), stepover(Shape(given)), across(Shape(given)),
        up(Shape(given));
    // The pointers are fetched while the GIL is held, and the loop then touches plain memory only.
    // Doubles are contiguous by rows, so index i means the same element in the input and in all
    // four outputs.
    const double* in = given.data();
    double* h = height.mutable_data();
    double* s = stepover.mutable_data();
    double* u = across.mutable_data();
    double* v = up.mutable_data();
    std::optional<std::string> failure;
    std::size_t unanswered = 0, first = 0;
    std::string reason;
    {
        py::gil_scoped_release unlocked;
        for (std::size_t i = 0; i < n && !failure; ++i) {
            try {
                // Both directions return a full scallop, so height and stepover are both taken
                // from the result and the input is not copied across. A height beyond what the
                // cutter can leave thus comes back as the height actually reached.
                const ts::PassScallopResult r =
                    byHeight ? solver.forHeight(in[i]) : solver.forStepover(in[i]);
                if (r.scallop) {
                    h[i] = r.scallop->height;
                    s[i] = r.scallop->stepover;
                    u[i] = r.scallop->cusp.across;
                    v[i] = r.scallop->cusp.up;
                    continue;
                }
                h[i] = s[i] = u[i] = v[i] = kNaN;
                // The increment happens after the comparison, so index and reason are kept for the
                // first unanswered element only, while the count goes on. A gouge is the reason
                // preferred over passes that never meet.
                if (unanswered++ == 0) {
                    first = i;
                    reason = r.gouge ? ts::GougeText(*r.gouge) : r.neverMeet.value_or("");
                }
            } catch (const ts::Error& e) {
                // Setting this ends the loop through its condition. The elements after it stay
                // unwritten, which nobody sees, as the throw below comes before the arrays are
                // returned.
                failure = e.what();
            }
        }
    }
    if (failure) throw ts::Error(*failure);
    if (unanswered > 0) {
        // The input's own name goes into the note. Elements 3 and 4 of five stepovers without an
        // answer give "2 of 5 stepovers have no answer and give NaN; the first, element 3 of the
        // flattened array: " and the reason, with elements counted from 0. A scalar gets the
        // shorter sentence, without count or index.
        const char* what = byHeight ? "height" : "stepover";
        std::string note;
        if (given.ndim() == 0)
            note = std::string("the ") + what + " has no answer and gives NaN: " + reason;
        else
            note = std::to_string(unanswered) + " of " + std::to_string(n) + " " + what +
                   "s have no answer and give NaN; the first, element " + std::to_string(first) +
                   " of the flattened array: " + reason;
        // Level 1 is the Python line that made the call.
        if (PyErr_WarnEx(PyExc_RuntimeWarning, note.c_str(), 1) < 0)
            throw py::error_already_set();  // warnings turned into errors
    }
    // BindPasses stored this named tuple in the module; the values follow its order of height,
    // stepover, cusp_across, cusp_up.
    const py::object type = py::module_::import("torus_silhouette._core").attr("Scallop");
    // For a scalar the single elements are passed, which Python receives as floats and not as
    // arrays of no dimensions.
    if (given.ndim() == 0) return type(h[0], s[0], u[0], v[0]);
    return type(height, stepover, across, up);
}

py::object Scallop(const PassKeywords& keywords, const Doubles& stepover)
{
    return ScallopAnswers(keywords, stepover, false);
}

py::object Stepover(const PassKeywords& keywords, const Doubles& height)
{
    return ScallopAnswers(keywords, height, true);
}

// The cutter and the pose are checked under the GIL, then the points are computed without it. The
// surface radius and the pattern in the keywords are not read here.
py::object Profile(const PassKeywords& keywords)
{
    const ts::Cutter cutter = keywords.Cutter();
    const ts::PassPose pose = keywords.Pose();
    std::vector<ts::ProfilePoint> points;
    {
        py::gil_scoped_release unlocked;
        points =
            ts::PassProfile(cutter, pose, {1001, keywords.fluteLength}, kKeywords, kProfileNames);
    }
    // The library gives pairs, Python two arrays, so the points are split into across and up,
    // still in their order along the profile.
    const auto n = static_cast<py::ssize_t>(points.size());
    py::array_t<double> across(n), up(n);
    for (py::ssize_t i = 0; i < n; ++i) {
        across.mutable_data()[i] = points[static_cast<std::size_t>(i)].across;
        up.mutable_data()[i] = points[static_cast<std::size_t>(i)].up;
    }
    return py::module_::import("torus_silhouette._core").attr("Profile")(across, up);
}

// Binds f(keywords, first...) as name(first..., *, lead, tilt, surface_radius, pattern,
// flute_length, major_radius, minor_radius, diameter, corner_radius).
template <class... Args>
void DefPasses(py::module_& m, const char* name, py::object (*f)(const PassKeywords&, Args...),
               const std::string& doc, const char* first = nullptr)
{
    const std::string text = Wrapped(doc);
    // pybind11 matches this lambda's parameters to the names below by position: the call's own
    // argument, lead, tilt, surface_radius, pattern, flute_length, then the four radii that
    // DefWithCutter appends. The lambda holds only the function pointer, so it can outlive this
    // function.
    auto call = [f](Args... args, double lead, double tilt, std::optional<double> rho,
                    std::string pattern, std::optional<double> flute, std::optional<double> R,
                    std::optional<double> r, std::optional<double> D,
                    std::optional<double> corner) {
        return f(PassKeywords{lead, tilt, rho, std::move(pattern), flute, {R, r, D, corner}},
                 args...);
    };
    // kw_only comes right after the leading argument, so scallop and stepover take one value by
    // position and everything else by name.
    auto define = [&](auto... leading) {
        auto passes = std::make_tuple(py::arg(kPassKeywords.surfaceRadius.data()) = py::none(),
                                      py::arg(kPassKeywords.pattern.data()) = "one-way",
                                      py::arg(kKeywords.fluteLength.data()) = py::none());
        DefWithCutter(m, name, call,
                      std::tuple_cat(std::make_tuple(leading..., py::kw_only()), PoseArgs(),
                                     std::move(passes)),
                      text.c_str());
    };
    // Args is deduced from the function pointer. A call with one argument of its own must supply
    // `first`, since py::arg cannot name it from null. The branch not taken must not be
    // instantiated, as pybind11 refuses at compile time a number of names that differs from the
    // number of parameters.
    if constexpr (sizeof...(Args) == 1)
        define(py::arg(first));
    else
        define();
}

}  // namespace

void BindPasses(py::module_& m)
{
    const py::object namedtuple = py::module_::import("collections").attr("namedtuple");
    // The calls look up Scallop and Profile by name each time they return, so these attributes
    // must keep their names, and their fields the order the values are passed in.
    m.attr("Scallop") = namedtuple("Scallop", "height stepover cusp_across cusp_up");
    m.attr("Scallop").attr("__module__") = "torus_silhouette";
    m.attr("Scallop").attr("__doc__") =
        "The scallop between neighbouring passes: its height above the design surface, the "
        "stepover, and the cusp across the feed and up from the first pass's contact point "
        "(float64 arrays of the input's shape, or floats for a scalar).";
    m.attr("Profile") = namedtuple("Profile", "across up");
    m.attr("Profile").attr("__module__") = "torus_silhouette";
    m.attr("Profile").attr("__doc__") =
        "The machined profile of one pass: across and up from its contact point (float64 "
        "arrays, from one end of the profile to the other).";
    // The defaults are printed from a default ts::Cutter, so the help text follows the library if
    // they change. All three calls end their docstrings with this text.
    const std::string cutterDoc =
        " The cutter: major_radius (the flat end's R >= 0) and minor_radius (the corner's "
        "r >= 0, 0 for a flat end mill), default " +
        Shortest(ts::Cutter{}.majorRadius) + " and " + Shortest(ts::Cutter{}.minorRadius) +
        ", or diameter and corner_radius (R = D/2 - r); flute_length, the shank's top above the "
        "tip (at least r; None: twice the diameter).";
    // The leading blank line survives Wrapped, which sets this text apart as its own paragraph.
    const std::string passDoc =
        "\n\nThe pass: lead and tilt in degrees, within (-90, 90), lean the tool axis toward the "
        "feed and across it; surface_radius makes the surface a cylinder along the feed (convex "
        "above 0, concave below; None: flat); pattern is 'one-way' or 'zigzag', whose two "
        "alternating cusps give the higher as the scallop." +
        cutterDoc +
        "\n\nInput refused for every element raises ValueError before any is solved, as does an "
        "element that is not a number above 0 (a height: not below 0). An element with no "
        "answer, passes too far apart to meet below the flute length or a cutter that gouges a "
        "concave surface, is NaN in every field, and one RuntimeWarning says how many and why "
        "the first has none. The loop runs without the GIL.";
    // The argument is named "stepover", which the command of that name returns; `stepover` below
    // takes a height in turn. Both fill the same Scallop.
    DefPasses(m, "scallop", &Scallop,
              "The exact scallop between neighbouring passes `stepover` apart along the surface "
              "(mm, > 0), as `torus-silhouette scallop --stepover` gives it, vectorised over an "
              "array of stepovers: a Scallop of arrays, or of floats for a scalar." +
                  passDoc,
              "stepover");
    DefPasses(m, "stepover", &Stepover,
              "The largest stepover whose scallop does not exceed `height` (mm, >= 0), as "
              "`torus-silhouette scallop --height` gives it, with that stepover's scallop and "
              "cusp, vectorised over an array of heights: a Scallop of arrays, or of floats for a "
              "scalar. Beyond the highest scallop the cutter can leave, the widest stepover it "
              "can bridge." +
                  passDoc,
              "height");
    // DefPasses would add surface_radius and pattern, which a single pass does not take. This call
    // is therefore bound by hand, with no surface radius and "one-way" filling those members.
    DefWithCutter(
        m, "profile",
        [](double lead, double tilt, std::optional<double> flute, std::optional<double> R,
           std::optional<double> r, std::optional<double> D, std::optional<double> corner) {
            return Profile(
                PassKeywords{lead, tilt, std::nullopt, "one-way", flute, {R, r, D, corner}});
        },
        std::tuple_cat(std::make_tuple(py::kw_only()), PoseArgs(),
                       std::make_tuple(py::arg(kKeywords.fluteLength.data()) = py::none())),
        Wrapped("The machined profile of one pass, as `torus-silhouette profile` writes it: a "
                "Profile of the across and up arrays from one end to the other (the corner and, "
                "once tilted, the shank's side and the rim of its top), the contact point (0, 0) "
                "among them.\n\nlead and tilt in degrees, within (-90, 90), lean the tool axis "
                "toward the feed and across it." +
                cutterDoc)
            .c_str());
}

}  // namespace bindings
