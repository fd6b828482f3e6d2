// The window's default silhouette point and every angle for the height 4.876, through the
// installed library. Built by CMake (find_package), with pkg-config, or by hand:
//   c++ consumer.cpp $(pkg-config --cflags --libs torus-silhouette) -o consumer
#include <charconv>
#include <cstdio>

#include <torus_silhouette/torus_silhouette.hpp>

int main()
{
    namespace ts = torus_silhouette;
    const ts::Cutter cutter;  // R = 4, r = 4, the window's initial texts
    const ts::Feed feed;      // V = (100.0789, 0, 1)

    const auto s = ts::SilhouetteAt(cutter, feed, 87.464);
    if (!s) return 1;
    std::printf("point %.3f %.3f %.3f\n", s->point.x, s->point.y, s->point.z);

    std::printf("angles");
    for (const ts::Angle& a : ts::EveryAngle(cutter, feed, 4.876).angles) {
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, a.degrees).ptr;
        std::printf(" %.*s", static_cast<int>(end - text), text);
    }
    std::printf("\n");
}
