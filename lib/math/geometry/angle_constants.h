#pragma once

// Program-wide angle constants. They are 0 until SetAngleConstants runs (the window's Load, or
// the start of a headless run), and only read afterwards.
namespace geometry {

inline double Pi = 0.0;
inline double RadToDeg = 0.0;
inline double DegToRad = 0.0;

void SetAngleConstants();

}  // namespace geometry
