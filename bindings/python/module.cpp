// The torus_silhouette._core extension: the public C++ library for Python, with NumPy arrays in
// and out. Every call runs the library's code, which is the command line's. Each subject binds
// its own calls (subjects.h), added in the order the module has always held them.
#include "keywords.h"
#include "subjects.h"

PYBIND11_MODULE(_core, m)
{
    m.doc() = "The compiled core of torus_silhouette; import torus_silhouette instead.";
    m.attr("__version__") = bindings::ts::LibraryVersion();

    bindings::TranslateErrors();
    bindings::BindPasses(m);
    bindings::BindSilhouette(m);
    bindings::BindPolynomial(m);
    bindings::BindSweep(m);
    bindings::BindCalculator(m);
    bindings::BindCut(m);
}
