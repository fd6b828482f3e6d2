// Draws a swept surface that `torus-silhouette sweep` wrote as PLY into a PNG, as the README's:
//   torus-silhouette-render swept.ply picture.png
// An orthographic view from above and to the side through a depth buffer, each triangle lit by
// its corners' normals and coloured by the part of the cutter it lies on (corner, flat end,
// shank).
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QImage>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "plotting/offscreen_application.h"

namespace {

// Positions and normals stay in double, as the file stores them; part picks the colour and the
// depth offset in main.
struct Vertex {
    double p[3], n[3];
    std::uint8_t part;
};

struct Mesh {
    std::vector<Vertex> vertices;
    std::vector<std::array<std::uint32_t, 3>> faces;
};

// The sweep's own PLY layout: 61 bytes a vertex, 13 a face.
bool ReadPly(const char* path, Mesh& mesh)
{
    // A path that cannot be opened leaves bytes empty, so the test for the leading "ply" line
    // rejects it like any other wrong file.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const std::string end = "end_header\n";
    const std::size_t body = bytes.find(end);
    if (bytes.rfind("ply\n", 0) != 0 || body == std::string::npos) return false;
    std::istringstream header(bytes.substr(0, body));
    std::string line;
    std::size_t vertices = 0, faces = 0;
    while (std::getline(header, line)) {
        std::istringstream words(line);
        std::string a, b;
        std::size_t n = 0;
        // Property lines fail to parse a number as third word and are skipped. Any element other
        // than vertex sets the face count, so the layout allows just these two elements.
        if (words >> a >> b >> n && a == "element") (b == "vertex" ? vertices : faces) = n;
    }
    std::size_t at = body + end.size();
    // The loops below check no bounds themselves and rely on this exact match. With 4 vertices and
    // 2 faces, 4 * 61 + 2 * 13 = 270 bytes must follow the header.
    if (bytes.size() != at + vertices * 61 + faces * 13) return false;
    mesh.vertices.resize(vertices);
    for (Vertex& v : mesh.vertices) {
        // The doubles are copied raw, so the file's byte order must be the machine's own. Bytes 48
        // to 59 of each record are passed over; the part is the last byte.
        std::memcpy(v.p, bytes.data() + at, 24);
        std::memcpy(v.n, bytes.data() + at + 24, 24);
        v.part = static_cast<std::uint8_t>(bytes[at + 60]);
        at += 61;
    }
    mesh.faces.resize(faces);
    for (auto& f : mesh.faces) {
        // The first byte of a face record is skipped and the three indices after it are taken.
        std::memcpy(f.data(), bytes.data() + at + 1, 12);
        at += 13;
        // main indexes the vertices without a check, so an index past the end has to fail here.
        for (std::uint32_t i : f)
            if (i >= vertices) return false;
    }
    return true;
}

double Dot(const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf(
            "Usage: torus-silhouette-render SWEPT.ply PICTURE.png\n"
            "Draws the surface that torus-silhouette sweep wrote as PLY into a PNG.\n");
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "torus-silhouette-render: writing the standard output failed: %s\n",
                     std::strerror(errno));
        return 1;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: torus-silhouette-render SWEPT.ply PICTURE.png\n");
        return 2;
    }
    Mesh mesh;
    if (!ReadPly(argv[1], mesh)) {
        std::fprintf(stderr, "torus-silhouette-render: %s is not a PLY of the sweep\n", argv[1]);
        return 1;
    }
    const plotting::OffscreenApplication app;

    // The view: screen right, screen up and toward the viewer, orthonormal.
    const double right[3] = {0.8, -0.6, 0};
    const double up[3] = {0.3394, 0.4525, 0.8246};
    // This is right x up. Changing one axis means recomputing the others, or the picture is skewed
    // and depth no longer runs along the line of sight.
    const double toward[3] = {-0.4948, -0.6597, 0.5657};
    // Roughly unit length, which keeps the shade close to 1 at most. A much longer vector could
    // push a colour channel past 255.
    const double light[3] = {-0.2, -0.5, 0.85};
    double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
    for (const Vertex& v : mesh.vertices) {
        const double s[2] = {Dot(v.p, right), Dot(v.p, up)};
        for (int k = 0; k < 2; ++k) lo[k] = std::min(lo[k], s[k]), hi[k] = std::max(hi[k], s[k]);
    }
    // Drawn at twice the size, then scaled down smoothly.
    const int width = 2 * 1200, height = 2 * 760, margin = 2 * 30;
    // The tighter direction decides, so the whole surface fits undistorted. An extent of 10 by 5
    // gives min(2280 / 10, 1400 / 5) = 228, and the offsets below centre it with x0 = 60 and y0 =
    // 190.
    const double scale =
        std::min((width - 2 * margin) / (hi[0] - lo[0]), (height - 2 * margin) / (hi[1] - lo[1]));
    const double x0 = (width - scale * (hi[0] - lo[0])) / 2,
                 y0 = (height - scale * (hi[1] - lo[1])) / 2;
    // Image rows count downward, hence the subtraction from height.
    const auto screen = [&](const Vertex& v) {
        return QPointF(x0 + scale * (Dot(v.p, right) - lo[0]),
                       height - (y0 + scale * (Dot(v.p, up) - lo[1])));
    };

    const QColor colours[3] = {QColor(70, 130, 200), QColor(230, 150, 60), QColor(150, 150, 160)};
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    // A depth buffer: each pixel keeps the nearest triangle's colour.
    std::vector<double> nearest(static_cast<std::size_t>(width) * height, -1e300);
    for (const auto& f : mesh.faces) {
        double n[3] = {0, 0, 0};
        for (std::uint32_t k : f)
            for (int c = 0; c < 3; ++c) n[c] += mesh.vertices[k].n[c];
        const double length = std::sqrt(Dot(n, n));
        // The absolute value lights a face the same whichever way its normals point. Normals that
        // cancel out leave only the ambient 0.35.
        const double lit = length > 0 ? std::abs(Dot(n, light)) / length : 0;
        const QColor base = colours[std::min<int>(mesh.vertices[f[0]].part, 2)];
        const double shade = 0.35 + 0.65 * lit;
        const QRgb colour =
            qRgb(static_cast<int>(base.red() * shade), static_cast<int>(base.green() * shade),
                 static_cast<int>(base.blue() * shade));
        // Where the corner sweeps the very band the flat end or the shank sweeps (the bottom
        // circle on a horizontal feed, the equator on a plunge), those show.
        const double ahead = mesh.vertices[f[0]].part == 0 ? 0 : 0.01;
        QPointF q[3];
        double z[3];
        for (int c = 0; c < 3; ++c) {
            q[c] = screen(mesh.vertices[f[c]]);
            // Larger means nearer to the viewer. The 0.01 is in the model's units: with both
            // surfaces at 5.00, the flat end gets 5.01 and wins over the corner in either drawing
            // order.
            z[c] = Dot(mesh.vertices[f[c]].p, toward) + ahead;
        }
        // Twice the signed area. Its sign follows the winding, and dividing by it below makes the
        // weights positive inside for both windings, so no triangle is culled.
        const double area = (q[1].x() - q[0].x()) * (q[2].y() - q[0].y()) -
                            (q[2].x() - q[0].x()) * (q[1].y() - q[0].y());
        // A triangle seen edge-on covers nothing and would divide by zero.
        if (area == 0) continue;
        const int xa =
            std::max(0, static_cast<int>(std::floor(std::min({q[0].x(), q[1].x(), q[2].x()}))));
        const int xb = std::min(
            width - 1, static_cast<int>(std::ceil(std::max({q[0].x(), q[1].x(), q[2].x()}))));
        const int ya =
            std::max(0, static_cast<int>(std::floor(std::min({q[0].y(), q[1].y(), q[2].y()}))));
        const int yb = std::min(
            height - 1, static_cast<int>(std::ceil(std::max({q[0].y(), q[1].y(), q[2].y()}))));
        for (int y = ya; y <= yb; ++y) {
            for (int x = xa; x <= xb; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                double w[3];
                for (int c = 0; c < 3; ++c) {
                    const QPointF& a = q[(c + 1) % 3];
                    const QPointF& b = q[(c + 2) % 3];
                    // The weight of corner c, measured from the opposite edge: 1 at the corner, 0
                    // on the edge. For corners (0,0), (4,0), (0,4) the area term is 16, and the
                    // point (1.5, 0.5) gets 0.5, 0.375 and 0.125.
                    w[c] = ((b.x() - a.x()) * (py - a.y()) - (px - a.x()) * (b.y() - a.y())) / area;
                }
                // Zero counts as inside, so neighbouring triangles leave no gap along a shared
                // edge.
                if (w[0] < 0 || w[1] < 0 || w[2] < 0) continue;
                // Linear interpolation is exact here because the view has no perspective.
                const double depth = w[0] * z[0] + w[1] * z[1] + w[2] * z[2];
                double& kept = nearest[static_cast<std::size_t>(y) * width + x];
                // On equal depth the triangle drawn first stays.
                if (depth <= kept) continue;
                kept = depth;
                image.setPixel(x, y, colour);
            }
        }
    }
    // Encoded first, then written through a file of its own, to say why a write failed.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.scaled(width / 2, height / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .save(&buffer, "PNG");
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "torus-silhouette-render: cannot write %s: %s\n", argv[2],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    // QFile buffers its writes, so without the flush a full disk could go unnoticed until after
    // success was decided.
    if (file.write(bytes) != bytes.size() || !file.flush() ||
        file.error() != QFileDevice::NoError) {
        std::fprintf(stderr, "torus-silhouette-render: writing %s failed: %s\n", argv[2],
                     file.errorString().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
