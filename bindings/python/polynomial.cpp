// The polynomials behind the inverse problem: real_roots().
#include "keywords.h"
#include "subjects.h"

#include <algorithm>
#include <vector>

namespace bindings {

namespace {

// Passes the coefficients to ts::RealRoots and copies what it returns into a new NumPy array, in
// the library's order. Input that is not one-dimensional, or is empty, is refused as a ValueError
// before the data is touched; what the numbers themselves may be is left to the library.
py::array_t<double> RealRoots(const Doubles& coefficients)
{
    if (coefficients.ndim() != 1)
        throw py::value_error("the coefficients are one sequence, highest power first");
    if (coefficients.size() == 0) throw py::value_error("no coefficients: give at least one");
    const double* c = coefficients.data();
    // The pointer pair spans the whole array: 1, -3, 2 stands for x^2 - 3x + 2, whose roots come
    // as 1 and 2.
    const std::vector<double> roots = ts::RealRoots({c, c + coefficients.size()});
    py::array_t<double> out(static_cast<py::ssize_t>(roots.size()));
    std::copy(roots.begin(), roots.end(), out.mutable_data());
    return out;
}

}  // namespace

void BindPolynomial(py::module_& m)
{
    m.def(
        "real_roots", &RealRoots, py::arg("coefficients"),
        Wrapped(
            "The real roots, with their multiplicity (a double root "
            "comes twice), of the polynomial of degree up to 8 whose coefficients are given "
            "highest power first (as numpy.roots takes them), ascending, as a float64 array. Each "
            "simple root is within a few ulps of the exact root of the given doubles; a root "
            "beyond the largest double comes as an infinity of its sign. ValueError for no "
            "coefficients, all zero, a degree above 8 or a number that is not finite.")
            .c_str());
}

}  // namespace bindings
