// Renders the window's illustration: the lower end of a toroidal cutter seen obliquely from below,
// with its construction lines and the two silhouette curves for one feed direction, computed with
// the calculator's own geometry. Usage: render-illustration OUTPUT.png (PNG: Qt decodes it without
// an image plug-in, which the window would otherwise load at start-up)
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QVector3D>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "math/geometry/angle_constants.h"
#include "math/geometry/vector3.h"

namespace {

constexpr int kSize = 350;
constexpr double kMajor = 4.0;     // R
constexpr double kMinor = 2.5;     // r
constexpr double kBodyTop = 40.0;  // the cylindrical body runs out of the picture
constexpr double kScale = 19.0;    // pixels per unit
const QVector3D kFeed(1.0f, 0.3f, 0.22f);

// An orthographic camera below the tool, looking up and across at its end.
struct Camera {
    QVector3D forward, right, up;
    QPointF centre{172, 150};

    Camera()
    {
        const double elevation = -38 * M_PI / 180, azimuth = 35 * M_PI / 180;
        const QVector3D toCamera(std::cos(elevation) * std::cos(azimuth),
                                 std::cos(elevation) * std::sin(azimuth), std::sin(elevation));
        forward = -toCamera;
        right = QVector3D::crossProduct(forward, QVector3D(0, 0, 1)).normalized();
        up = QVector3D::crossProduct(right, forward);
    }
    QPointF Screen(const QVector3D& p) const
    {
        return centre + QPointF(QVector3D::dotProduct(p, right) * kScale,
                                -QVector3D::dotProduct(p, up) * kScale);
    }
    double Depth(const QVector3D& p) const { return QVector3D::dotProduct(p, forward); }
    QVector3D Origin(double sx, double sy) const
    {
        const double x = (sx - centre.x()) / kScale, y = -(sy - centre.y()) / kScale;
        return right * x + up * y - forward * 60.0;
    }
};

// Distance from p to the cutter: body above z = 0, toroidal rim, flat bottom face.
double Distance(const QVector3D& p)
{
    const double rho = std::hypot(p.x(), p.y());
    const double z = p.z();
    if (z >= 0) return std::max(rho - (kMajor + kMinor), z - kBodyTop);
    if (rho <= kMajor) return -z - kMinor;
    return std::hypot(rho - kMajor, z) - kMinor;
}

QVector3D Normal(const QVector3D& p)
{
    const float e = 1e-3f;
    return QVector3D(Distance(p + QVector3D(e, 0, 0)) - Distance(p - QVector3D(e, 0, 0)),
                     Distance(p + QVector3D(0, e, 0)) - Distance(p - QVector3D(0, e, 0)),
                     Distance(p + QVector3D(0, 0, e)) - Distance(p - QVector3D(0, 0, e)))
        .normalized();
}

struct Render {
    QImage image{kSize, kSize, QImage::Format_RGB32};
    std::vector<double> depth = std::vector<double>(kSize * kSize, 1e9);
};

Render Shade(const Camera& cam)
{
    Render out;
    const QVector3D light = QVector3D(-0.5f, 0.3f, 0.8f).normalized();  // shining up
    const QColor background(58, 58, 62);
    const QVector3D yellow(255, 255, 150);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            QVector3D sum;
            double nearest = 1e9;
            constexpr int kSub = 3;  // supersampling for smooth edges
            for (int sy = 0; sy < kSub; ++sy) {
                for (int sx = 0; sx < kSub; ++sx) {
                    const QVector3D o = cam.Origin(x + (sx + 0.5) / kSub, y + (sy + 0.5) / kSub);
                    double t = 0;
                    bool hit = false;
                    for (int i = 0; i < 400 && t < 200; ++i) {
                        const double d = Distance(o + cam.forward * t);
                        if (d < 1e-4) {
                            hit = true;
                            break;
                        }
                        t += d * 0.9;
                    }
                    if (!hit) {
                        sum += QVector3D(background.red(), background.green(), background.blue());
                        continue;
                    }
                    const QVector3D p = o + cam.forward * t;
                    nearest = std::min(nearest, cam.Depth(p));
                    const QVector3D n = Normal(p);
                    const double diffuse = std::max(0.0f, QVector3D::dotProduct(n, -light));
                    const QVector3D half = (-light - cam.forward).normalized();
                    const double specular =
                        std::pow(std::max(0.0f, QVector3D::dotProduct(n, half)), 30.0);
                    const double shade = 0.28 + 0.62 * diffuse;
                    QVector3D c = yellow * shade + QVector3D(255, 255, 255) * (0.25 * specular);
                    sum += QVector3D(std::min(c.x(), 255.0f), std::min(c.y(), 255.0f),
                                     std::min(c.z(), 255.0f));
                }
            }
            sum /= kSub * kSub;
            out.image.setPixel(x, y, qRgb(int(sum.x()), int(sum.y()), int(sum.z())));
            out.depth[y * kSize + x] = nearest;
        }
    }
    return out;
}

// Draws a 3D polyline, leaving out what lies behind the shaded surface.
void DrawVisible(QPainter& painter, const Camera& cam, const Render& r,
                 const std::vector<QVector3D>& points)
{
    QPainterPath path;
    bool open = false;
    for (const QVector3D& p : points) {
        const QPointF s = cam.Screen(p);
        const int x = int(s.x()), y = int(s.y());
        bool visible = x >= 0 && y >= 0 && x < kSize && y < kSize;
        // A point on the surface is as deep as its pixel, give or take the slope across it.
        if (visible) visible = cam.Depth(p) <= r.depth[y * kSize + x] + 0.3;
        if (!visible) {
            open = false;
            continue;
        }
        if (open)
            path.lineTo(s);
        else
            path.moveTo(s);
        open = true;
    }
    painter.drawPath(path);
}

std::vector<QVector3D> Circle(double radius, double z)
{
    std::vector<QVector3D> pts;
    for (int i = 0; i <= 720; ++i) {
        const double a = i * M_PI / 360;
        pts.emplace_back(radius * std::cos(a), radius * std::sin(a), z);
    }
    return pts;
}

// The profile of the rim at the azimuth phi: a quarter of the tube circle, then the bottom face.
std::vector<QVector3D> Meridian(double phi)
{
    std::vector<QVector3D> pts;
    const double c = std::cos(phi), s = std::sin(phi);
    for (int i = 0; i <= 60; ++i) {
        const double a = -i * (M_PI / 2) / 60;
        const double rho = kMajor + kMinor * std::cos(a);
        pts.emplace_back(rho * c, rho * s, kMinor * std::sin(a));
    }
    for (int i = 0; i <= 40; ++i) {
        const double rho = kMajor * (1 - i / 40.0);
        pts.emplace_back(rho * c, rho * s, -kMinor);
    }
    return pts;
}

// One silhouette branch: the point the window computes (sign +1) or its opposite (sign -1),
// kept on the lower half of the tube; what the bottom face hides is left out when drawn.
std::vector<std::vector<QVector3D>> SilhouetteBranch(double sign)
{
    const Vector3 V{kFeed.x(), kFeed.y(), kFeed.z()};
    std::vector<std::vector<QVector3D>> runs(1);
    for (int i = 0; i <= 3600; ++i) {
        const Vector3 p = intersection::SilhouettePoint(V, kMajor, sign * kMinor, i / 10.0);
        const bool onRim = p.Z <= 0;
        if (onRim)
            runs.back().emplace_back(p.X, p.Y, p.Z);
        else if (!runs.back().empty())
            runs.emplace_back();
    }
    return runs;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: render-illustration OUTPUT.png\n");
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    geometry::SetAngleConstants();

    const Camera cam;
    Render r = Shade(cam);
    QPainter painter(&r.image);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen solid(Qt::black, 1.0);
    QPen dashDot(Qt::black, 1.0, Qt::DashDotLine);
    painter.setPen(solid);
    DrawVisible(painter, cam, r, Circle(kMajor + kMinor, 0));  // body meets rim
    DrawVisible(painter, cam, r, Circle(kMajor, -kMinor));     // rim meets bottom face
    painter.setPen(dashDot);
    DrawVisible(painter, cam, r,
                Circle(kMajor + kMinor * std::cos(M_PI / 4), -kMinor * std::sin(M_PI / 4)));
    for (int k = 0; k < 8; ++k) DrawVisible(painter, cam, r, Meridian(k * M_PI / 4));

    // The tool axis, in light blue, drawn through the whole tool.
    painter.setPen(QPen(QColor(128, 200, 255), 1.2));
    painter.drawLine(cam.Screen({0, 0, -kMinor - 6}), cam.Screen({0, 0, 14}));

    // Lines of sight along the feed, touching the rim at silhouette points.
    painter.setPen(QPen(QColor(230, 0, 0), 1.0));
    const Vector3 V{kFeed.x(), kFeed.y(), kFeed.z()};
    const QVector3D feed = kFeed.normalized();
    for (double theta : {-30.0, 30.0, 150.0, 210.0}) {
        const Vector3 p = intersection::SilhouettePoint(V, kMajor, kMinor, theta);
        const QVector3D q(p.X, p.Y, p.Z);
        painter.drawLine(cam.Screen(q - feed * 5), cam.Screen(q + feed * 5));
    }

    painter.setPen(QPen(QColor(0, 200, 0), 2.0));
    for (double sign : {1.0, -1.0})
        for (const auto& run : SilhouetteBranch(sign)) DrawVisible(painter, cam, r, run);
    painter.end();

    if (!r.image.save(argv[1], nullptr, 80)) {
        std::fprintf(stderr, "render-illustration: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
