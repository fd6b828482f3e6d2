#pragma once

/// @file
/// @brief The silhouette of the cutter moving along its feed: its points and heights at section
/// angles, and the whole curve, held or visited a section at a time.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <torus_silhouette/cutter.hpp>
#include <torus_silhouette/error.hpp>
#include <torus_silhouette/export.hpp>

namespace torus_silhouette {

/// The two points of a section circle where the surface normal is perpendicular to V.
struct SilhouettePoints {
    Point point;     ///< the silhouette point C - r n/|n|, the one the window shows
    Point opposite;  ///< its opposite C + r n/|n|
};

/// The silhouette points of the section at @p thetaDegrees, computed as the window and
/// `torus-silhouette curve` compute them (single precision). Nothing where the section's normal
/// n is 0 or the feed is beyond single precision.
TORUS_SILHOUETTE_API std::optional<SilhouettePoints> SilhouetteAt(const Cutter& cutter,
                                                                  const Feed& feed,
                                                                  double thetaDegrees);
/// SilhouetteAt for each angle, in the order given.
TORUS_SILHOUETTE_API std::vector<std::optional<SilhouettePoints>> SilhouetteAt(
    const Cutter& cutter, const Feed& feed, const std::vector<double>& thetaDegrees);
/// SilhouetteAt for the @p count angles from @p thetaDegrees, written to @p out, which has room
/// for @p count: for callers that keep their own buffers, such as arrays of another language.
TORUS_SILHOUETTE_API void SilhouetteAt(const Cutter& cutter, const Feed& feed,
                                       const double* thetaDegrees, std::size_t count,
                                       std::optional<SilhouettePoints>* out);

/// The height (the Y of the silhouette point) at @p thetaDegrees in double precision, the
/// curve's height column: the closed form for a feed in the XZ plane, the whole vector's
/// formula otherwise. Nothing where it cannot be formed.
TORUS_SILHOUETTE_API std::optional<double> SilhouetteHeight(const Cutter& cutter, const Feed& feed,
                                                            double thetaDegrees);
/// SilhouetteHeight for each angle, in the order given.
TORUS_SILHOUETTE_API std::vector<std::optional<double>> SilhouetteHeight(
    const Cutter& cutter, const Feed& feed, const std::vector<double>& thetaDegrees);
/// SilhouetteHeight for the @p count angles from @p thetaDegrees, written to @p out, which has
/// room for @p count.
TORUS_SILHOUETTE_API void SilhouetteHeight(const Cutter& cutter, const Feed& feed,
                                           const double* thetaDegrees, std::size_t count,
                                           std::optional<double>* out);

/// The section angles of a curve: from + k step for every k that stays within to.
struct CurveRange {
    double fromDegrees = 0;  ///< the first angle
    double toDegrees = 360;  ///< the last angle may be this one, never beyond it
    double stepDegrees = 1;  ///< above 0
};

/// One section of the curve: a row of `torus-silhouette curve`'s CSV.
struct CurveSection {
    double thetaDegrees;           ///< the section angle
    Point point;                   ///< the silhouette point
    Point opposite;                ///< its opposite
    std::optional<double> height;  ///< as SilhouetteHeight gives it
};

/// How many sections were left out for one reason.
struct LeftOut {
    std::string reason;                ///< why, as the command line's note says it
    std::size_t count;                 ///< how many sections
    std::vector<double> firstDegrees;  ///< the angles of the first few of them, ascending
    std::string note;                  ///< the command line's note on them, angles and reason
};

/// What a pass over the curve counted besides the sections it gave.
struct CurveCounts {
    std::vector<LeftOut> leftOut;   ///< the sections left out, by reason, each reason once
    std::size_t withoutHeight = 0;  ///< sections given without a height
};

/// The whole curve at once.
struct Curve {
    std::vector<CurveSection> sections;  ///< in the order of their angles
    CurveCounts counts;                  ///< what was left out
};

/// Called with each section in order, on the calling thread; returning false stops the pass.
/// Like every visitor of the library, a std::function, whose exceptions reach the caller as
/// thrown.
using CurveVisitor = std::function<bool(const CurveSection&)>;

/// The number of angles of @p range; throws Error for a number that is not finite, a step that is
/// not above 0, an end below the start or more than 50 million sections, naming them as
/// @p names says.
TORUS_SILHOUETTE_API std::size_t SectionCount(const CurveRange& range,
                                              const InputNames& names = {});

/// Calls @p visit with every section of the curve in order, holding none of them, and counts
/// those left out (where n is 0) instead.
TORUS_SILHOUETTE_API CurveCounts ForEachSection(const Cutter& cutter, const Feed& feed,
                                                const CurveRange& range, const CurveVisitor& visit);
/// Every section of the curve, held in one vector.
TORUS_SILHOUETTE_API Curve ComputeCurve(const Cutter& cutter, const Feed& feed,
                                        const CurveRange& range = {});

}  // namespace torus_silhouette
