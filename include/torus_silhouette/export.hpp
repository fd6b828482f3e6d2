#pragma once

/// @file
/// @brief The attributes the library's declarations carry: what it exports, what is deprecated.

/// Marks what the shared library exports; the library is built with everything else hidden.
#define TORUS_SILHOUETTE_API __attribute__((visibility("default")))

/// Marks a name kept from an earlier 1.x for the programs written against it, with what to use
/// instead; a program that uses it still compiles, with a warning.
#define TORUS_SILHOUETTE_DEPRECATED(instead) __attribute__((deprecated(instead)))
