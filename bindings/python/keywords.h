// What every subject's calls share: the keywords and the cutter they take, named as Python names
// them and checked as the command line checks its options, the docstrings' wrapping, and the
// library's errors raised as Python's exceptions.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <optional>
#include <string>
#include <string_view>
#include <torus_silhouette/torus_silhouette.hpp>
#include <tuple>
#include <utility>
#include <vector>

namespace bindings {

namespace py = pybind11;

using Doubles = py::array_t<double, py::array::c_style | py::array::forcecast>;

namespace ts = torus_silhouette;

// The keywords every geometric call takes, checked as the command line checks its options and
// named in their messages as Python names them.
inline constexpr ts::InputNames kKeywords{.majorRadius = "major_radius",
                                          .minorRadius = "minor_radius",
                                          .diameter = "diameter",
                                          .cornerRadius = "corner_radius",
                                          .vector = "vector",
                                          .from = "from_deg",
                                          .to = "to_deg",
                                          .step = "step_deg",
                                          .decimalSeparator = "decimal_separator",
                                          .sections = "sections",
                                          .steps = "steps",
                                          .fluteLength = "flute_length"};

// The cutter as every call takes it: its two radii or an end mill's diameter and corner radius
// (0 for a flat end mill, where the call takes one).
struct CutterRadii {
    std::optional<double> majorRadius, minorRadius, diameter, cornerRadius;

    bool given() const { return majorRadius || minorRadius || diameter || cornerRadius; }

    ts::Cutter Cutter(ts::Cutter::FlatEndMill flat = ts::Cutter::FlatEndMill::Taken) const
    {
        return ts::Cutter::FromOptions(majorRadius, minorRadius, diameter, cornerRadius, kKeywords,
                                       flat);
    }
};

// CutterRadii's keywords, each None by default, named from kKeywords.
inline auto CutterArgs()
{
    return std::make_tuple(py::arg(kKeywords.majorRadius.data()) = py::none(),
                           py::arg(kKeywords.minorRadius.data()) = py::none(),
                           py::arg(kKeywords.diameter.data()) = py::none(),
                           py::arg(kKeywords.cornerRadius.data()) = py::none());
}

// m.def(name, f, leading..., <the cutter's keywords>, trailing...).
template <class F, class... Leading, class... Trailing>
void DefWithCutter(py::module_& m, const char* name, F&& f, std::tuple<Leading...> leading,
                   Trailing&&... trailing)
{
    std::apply(
        [&](auto&&... args) {
            m.def(name, std::forward<F>(f), std::forward<decltype(args)>(args)...,
                  std::forward<Trailing>(trailing)...);
        },
        std::tuple_cat(std::move(leading), CutterArgs()));
}

// The cutter's keywords and the feed vector, as the silhouette's calls take them: a torus, so no
// flat end mill, as curve and angles refuse one.
struct CutterKeywords {
    CutterRadii radii;
    py::object vector;

    ts::Cutter Cutter() const { return radii.Cutter(ts::Cutter::FlatEndMill::Refused); }

    // The vector checked as the command line checks --vector.
    ts::Feed Feed() const;
};

// A docstring broken into lines that help() shows whole; paragraphs stay apart.
std::string Wrapped(std::string_view text);

// The shortest text that reads back as v, for the defaults the docstrings name.
std::string Shortest(double v);

// An array's shape, to make another of the same.
std::vector<py::ssize_t> Shape(const py::array& a);

// The library's errors as ValueError, TypeError for a value of the wrong type or OSError for a
// file that cannot be written, with the command line's sentence.
void TranslateErrors();

}  // namespace bindings
