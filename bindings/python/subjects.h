// The module's subjects, as the library's: each binds its calls and types into the module.
#pragma once

#include <pybind11/pybind11.h>

namespace bindings {

// scallop, stepover, profile and their Scallop and Profile.
void BindPasses(pybind11::module_& m);
// silhouette_points, silhouette_height, curve, angles and Angles.
void BindSilhouette(pybind11::module_& m);
// real_roots.
void BindPolynomial(pybind11::module_& m);
// sweep, write_mesh, path_moves and SweptSurface.
void BindSweep(pybind11::module_& m);
// Calculator, run and run_many.
void BindCalculator(pybind11::module_& m);
// cut, write_cut and Cut.
void BindCut(pybind11::module_& m);

}  // namespace bindings
