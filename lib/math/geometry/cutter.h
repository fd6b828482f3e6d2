#pragma once

namespace geometry {

// A feed direction V = (x, y, z) as typed.
struct Feed {
    double x, y, z;
};

// The torus and its feed as typed, in double precision: R from the axis to the tube's centre,
// r the tube's radius, V = (Vx, Vy, Vz) the displacement. The defaults are the window's initial
// texts; every front takes its defaults from here.
struct Cutter {
    double R = 4, r = 4;
    double Vx = 100.0789, Vy = 0, Vz = 1;

    constexpr Feed feed() const { return {Vx, Vy, Vz}; }
    constexpr void setFeed(Feed V) { Vx = V.x, Vy = V.y, Vz = V.z; }
};

inline constexpr Cutter kDefaultCutter{};

}  // namespace geometry
