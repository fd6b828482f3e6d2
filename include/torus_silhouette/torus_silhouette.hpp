#pragma once

/// @file
/// @brief The torus_silhouette library, every subject at once: the silhouette of a toroidal
/// (bull-nose) milling cutter moving along a feed direction, the angles at which it reaches a
/// height, real roots of polynomials, passes over a surface, the surface swept along a tool
/// path, its mesh files, the part a path machines out of the stock, and the calculator's
/// scenarios.
///
/// The frame: the tool axis is Z and the tube's centre circle of radius R lies in z = 0. A
/// section angle theta, in degrees, runs from the X axis toward Y and picks one circle of the
/// tube; the silhouette point of that circle is where the surface normal is perpendicular to the
/// feed V. Its "height" is its Y coordinate.
///
/// Every call that fails throws torus_silhouette::Error with the sentence the command line
/// prints. Each subject has its header too, for a program that needs only one.

#include <torus_silhouette/angles.hpp>
#include <torus_silhouette/calculator.hpp>
#include <torus_silhouette/cut.hpp>
#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>
#include <torus_silhouette/mesh_file.hpp>
#include <torus_silhouette/passes.hpp>
#include <torus_silhouette/real_roots.hpp>
#include <torus_silhouette/silhouette.hpp>
#include <torus_silhouette/sweep.hpp>
#include <torus_silhouette/version.hpp>

/// The library's whole interface.
namespace torus_silhouette {
}  // namespace torus_silhouette
