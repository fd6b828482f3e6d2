#pragma once

/// @file
/// @brief The cutter, its feed, and the two point types: the window's single-precision Point and
/// the sweep's double-precision Vec3.

#include <optional>

#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// The torus: its tube of minor radius r swept around the tool axis Z at major radius R. The one
/// cutter every call takes, and its default, R = 4, r = 4, the window's initial texts. The sweep
/// adds its flute length, which the sweep's requests hold (SweepOptions::fluteLength,
/// PathSweep::fluteLength), by default DefaultFluteLength: twice the diameter.
///
/// Any finite numbers are taken, as the window takes them; the functions refuse those that are
/// not finite. The sweep takes end mills: R >= 0 and r >= 0, not both 0, r = 0 a flat end mill;
/// the passes need a bull-nose or ball-end cutter and refuse R < 0 or r <= 0.
struct Cutter {
    double majorRadius = 4;  ///< R, the radius of the tube's centre circle
    double minorRadius = 4;  ///< r, the radius of the tube (the corner radius)

    /// The cutter by its two radii.
    TORUS_SILHOUETTE_API static Cutter FromRadii(double majorRadius, double minorRadius);
    /// An end mill as a tool sheet gives it: R = diameter / 2 - cornerRadius, r = cornerRadius,
    /// a corner radius of 0 a flat end mill. Refused, as the command line refuses them, when no
    /// tool has them: a diameter not above 0, a corner radius below 0 or above half the diameter.
    TORUS_SILHOUETTE_API static Cutter FromDiameter(double diameter, double cornerRadius);
    /// The cutter as a front reads it from its user: the two radii, or diameter and corner
    /// radius, never both and the last two together; a radius not given is the default. Throws
    /// Error naming the inputs as @p names says.
    TORUS_SILHOUETTE_API static Cutter FromOptions(std::optional<double> majorRadius,
                                                   std::optional<double> minorRadius,
                                                   std::optional<double> diameter,
                                                   std::optional<double> cornerRadius,
                                                   const InputNames& names = {});

    /// Whether a diameter with a corner radius of 0, a flat end mill, makes a cutter: it does
    /// for the sweep; the silhouette's calls are the torus's, which a flat end mill has not.
    enum class FlatEndMill {
        Taken,   ///< as FromOptions without it takes one
        Refused  ///< as `torus-silhouette curve` and `angles` refuse one, saying why
    };
    /// FromOptions, a flat end mill from the diameter and corner radius taken or refused as
    /// @p flatEndMill says.
    TORUS_SILHOUETTE_API static Cutter FromOptions(std::optional<double> majorRadius,
                                                   std::optional<double> minorRadius,
                                                   std::optional<double> diameter,
                                                   std::optional<double> cornerRadius,
                                                   const InputNames& names,
                                                   FlatEndMill flatEndMill);
};

/// The feed direction V = (x, y, z) along which the cutter moves; it need not be of unit length,
/// but is not 0, 0, 0 (refused: at rest the torus has no silhouette). The defaults are the
/// window's initial texts.
struct Feed {
    double x = 100.0789;  ///< the X component of V
    double y = 0;         ///< the Y component of V
    double z = 1;         ///< the Z component of V
};

/// A point of the window's construction, in single precision: the silhouette points of
/// SilhouetteAt and of the curve's sections, computed in float as the window and
/// `torus-silhouette curve` compute them, so that they are the window's numbers bit for bit (not
/// a double-precision point rounded to float). What the library gives in double precision is the
/// heights (SilhouetteHeight, CurveSection::height) and the sweep's Vec3.
struct Point {
    float x;  ///< X
    float y;  ///< Y
    float z;  ///< Z
};

/// A point or a direction in double precision, in the frame of the tool path: the sweep's poses,
/// and the points and normals of its swept surface.
struct Vec3 {
    double x = 0;  ///< X
    double y = 0;  ///< Y
    double z = 0;  ///< Z
};

}  // namespace torus_silhouette
