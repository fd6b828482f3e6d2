/*
 * Paints the silhouette curve as one picture: on the left the contour projected onto a plane
 * across V, on the right the height against the angle. The sections are walked twice. The first
 * walk only widens the ranges, from which the two panels fix their scales; the second maps each
 * point to pixels and thins it on the way. Axes and curves are drawn after both walks, and the
 * finished bytes go to the stream in one write.
 */
#include "commands/curve/curve_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

#include "plotting/offscreen_application.h"
#include "plotting/picture.h"

namespace curve {

namespace {

// The canvas every position below is derived from: the left panel takes x from 0 to 500, the right
// one 500 to 1000, and the caption lies along the bottom.
constexpr QSize kSize(1000, 480);

// An interval from 0 to 1 that include only widens, so one that was given no value still has a
// span to divide by.
struct Range {
    double lo = 0, hi = 1;
    void include(double v)
    {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
};

// Round tick values spanning the range: 1, 2 or 5 times a power of ten apart.
std::vector<double> Ticks(const Range& r)
{
    const double span = r.hi - r.lo;
    // Aims at six intervals or fewer. A span of 11 gives raw 1.83, power 1 and step 2; from -5.5
    // to 5.5 the ticks are then -4, -2, 0, 2, 4. The span must be above zero for the logarithm,
    // which Panel sees to.
    const double raw = span / 6;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    // raw lies between 1 and 10 times power, so the last factor catches what 5 does not: a span of
    // 42 gives raw 7 and step 10.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    std::vector<double> ticks;
    // Repeated addition drifts by rounding. The slack of a billionth of a step keeps a tick that
    // falls on the upper end, and a tick that close to zero becomes 0, so that its label is not a
    // tiny number with an exponent.
    for (double t = std::ceil(r.lo / step) * step; t <= r.hi + step * 1e-9; t += step)
        ticks.push_back(std::fabs(t) < step * 1e-9 ? 0 : t);
    return ticks;
}

// One framed panel with axes, ticks and labels; maps data to its pixels.
class Panel {
public:
    // The margins taken off the area hold the title above, the tick labels and axis names below
    // and to the left. The ranges are copied and then adjusted, so they must be final before a
    // panel is built.
    Panel(QPainter& p, QRectF area, Range x, Range y, bool sameScale)
        : p_(p), area_(area.adjusted(64, 34, -16, -70)), x_(x), y_(y)
    {
        for (Range* r : {&x_, &y_}) {
            // Equal ends would make map divide by zero. An angle range from 90 to 90 becomes 89 to
            // 91, and with the padding 88.9 to 91.1.
            if (r->hi - r->lo < 1e-9) r->lo -= 1, r->hi += 1;
            const double pad = (r->hi - r->lo) * 0.05;
            r->lo -= pad, r->hi += pad;
        }
        if (sameScale) {  // a contour keeps its shape
            // Both axes take the smaller of the two scales in pixels per unit, and the other axis
            // is widened about its middle to fill the frame. In a frame of 420 by 376 pixels with
            // both spans 10, the scales are 42 and 37.6; x is widened to 420 / 37.6, about 11.17.
            const double sx = area_.width() / (x_.hi - x_.lo),
                         sy = area_.height() / (y_.hi - y_.lo);
            Range& wide = sx < sy ? y_ : x_;
            const double scale = std::min(sx, sy);
            const double extent = (&wide == &x_ ? area_.width() : area_.height()) / scale;
            const double mid = (wide.lo + wide.hi) / 2;
            wide.lo = mid - extent / 2, wide.hi = mid + extent / 2;
        }
    }
    QPointF map(double x, double y) const
    {
        // Pixel rows count downwards, so y is measured up from the bottom edge.
        return {area_.left() + (x - x_.lo) / (x_.hi - x_.lo) * area_.width(),
                area_.bottom() - (y - y_.lo) / (y_.hi - y_.lo) * area_.height()};
    }
    void axes(const QString& title, const QString& xLabel, const QString& yLabel)
    {
        // The grid goes first so that the frame and, later, the curves lie over it.
        p_.setPen(QPen(QColor(200, 200, 200), 0.5));
        for (double t : Ticks(x_)) p_.drawLine(map(t, y_.lo), map(t, y_.hi));
        for (double t : Ticks(y_)) p_.drawLine(map(x_.lo, t), map(x_.hi, t));
        p_.setPen(QPen(Qt::black, 1));
        p_.drawRect(area_);
        const QFontMetricsF fm(p_.font());
        for (double t : Ticks(x_)) {
            const QString s = QString::number(t);
            const QPointF at = map(t, y_.lo);
            p_.drawText(QPointF(at.x() - fm.horizontalAdvance(s) / 2, at.y() + fm.height() + 2), s);
        }
        for (double t : Ticks(y_)) {
            const QString s = QString::number(t);
            const QPointF at = map(x_.lo, t);
            p_.drawText(QPointF(at.x() - fm.horizontalAdvance(s) - 4, at.y() + fm.ascent() / 2), s);
        }
        p_.drawText(QRectF(area_.left(), area_.top() - 28, area_.width(), 20), Qt::AlignCenter,
                    title);
        p_.drawText(QRectF(area_.left(), area_.bottom() + 22, area_.width(), 20), Qt::AlignCenter,
                    xLabel);
        // After the quarter turn the text runs up the page, so the rectangle's width is the
        // panel's height, centred on the moved origin. The restore keeps the turn away from
        // whatever is drawn next.
        p_.save();
        p_.translate(area_.left() - 50, area_.center().y());
        p_.rotate(-90);
        p_.drawText(QRectF(-area_.height() / 2, -10, area_.height(), 20), Qt::AlignCenter, yLabel);
        p_.restore();
    }
    // `pixels`: points already mapped.
    void curve(const std::vector<QPointF>& pixels, const QColor& colour)
    {
        QPainterPath path;
        for (std::size_t i = 0; i < pixels.size(); ++i)
            i == 0 ? path.moveTo(pixels[i]) : path.lineTo(pixels[i]);
        p_.save();
        // Keeps the stroke inside the frame; the clip ends with the restore, or it would cut off
        // later labels.
        p_.setClipRect(area_);
        p_.setPen(QPen(colour, 1.6));
        p_.drawPath(path);
        p_.restore();
    }

private:
    QPainter& p_;
    QRectF area_;
    Range x_, y_;
};

struct Vec {
    double x, y, z;
};
Vec Cross(Vec a, Vec b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// Divides by the length, so the vector must not be zero.
Vec Unit(Vec a)
{
    const double n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / n, a.y / n, a.z / n};
}
double Dot(Vec a, const Vector3& p) { return a.x * p.X + a.y * p.Y + a.z * p.Z; }

// A line in pixels that keeps a point only where it lies a quarter of a pixel or more from the
// last one kept, and always its last point: within a quarter of a pixel of the whole line.
class PixelLine {
public:
    void add(QPointF p)
    {
        // The distance is taken from the last point kept, not the last one given, so small steps
        // add up: with steps of 0.1 pixel the points at 0.1 and 0.2 are passed over and the one at
        // 0.3 is kept.
        if (kept_.empty() ||
            std::hypot(p.x() - kept_.back().x(), p.y() - kept_.back().y()) >= 0.25) {
            kept_.push_back(p);
            pending_ = false;
        } else {
            last_ = p;
            pending_ = true;
        }
    }
    const std::vector<QPointF>& points()
    {
        // Adds the end point that was held back, so call it once the line is complete; a second
        // call adds nothing more.
        if (pending_) kept_.push_back(last_), pending_ = false;
        return kept_;
    }

private:
    std::vector<QPointF> kept_;
    QPointF last_;
    bool pending_ = false;
};

sections::CurveCounts PaintCurvePlot(QPainter& painter, const sections::CurveRequest& request,
                                     const Progress& progress)
{
    painter.fillRect(QRect(QPoint(0, 0), kSize), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);

    // The contour seen along V: the points in a plane across V.
    const geometry::Cutter& k = request.cutter;
    const Vec v = Unit({k.Vx, k.Vy, k.Vz});
    // u is level and w completes the pair: V along x gives u along y and w along z. Near the
    // vertical the cross product shrinks towards zero length, so the x axis stands in for it.
    const Vec u = std::fabs(v.z) > 0.999 ? Vec{1, 0, 0} : Unit(Cross({0, 0, 1}, v));
    const Vec w = Cross(v, u);

    // First the ranges, so that the second pass can map every point to its pixel.
    Range cu, cw, th, hh;
    bool any = false;
    sections::ForEachSection(
        request,
        [&](const sections::CurveSection& s) {
            for (const Vector3* p : {&s.point, &s.opposite})
                cu.include(Dot(u, *p)), cw.include(Dot(w, *p));
            th.include(s.thetaDegrees);
            if (s.height) hh.include(*s.height);
            any = true;
            // Nothing is written during either walk, so there is no failure to stop for.
            return true;
        },
        PassProgress(progress, request, 0));
    // With no section to show, the empty profile still spans the angles asked for.
    if (!any) th = {request.from, request.to};

    Panel contour(painter, QRectF(0, 0, kSize.width() / 2.0, kSize.height()), cu, cw, true);
    Panel profile(painter, QRectF(kSize.width() / 2.0, 0, kSize.width() / 2.0, kSize.height()), th,
                  hh, false);
    PixelLine shown, opposite, height;
    const sections::CurveCounts counts = sections::ForEachSection(
        request,
        [&](const sections::CurveSection& s) {
            shown.add(contour.map(Dot(u, s.point), Dot(w, s.point)));
            opposite.add(contour.map(Dot(u, s.opposite), Dot(w, s.opposite)));
            // A section without a height adds to the contour but not to the profile.
            if (s.height) height.add(profile.map(s.thetaDegrees, *s.height));
            return true;
        },
        PassProgress(progress, request, 1));

    contour.axes("Silhouette seen along V", "u (mm)", "w (mm)");
    // The opposite branch goes first, so the green one lies on top where they cross.
    contour.curve(opposite.points(), QColor(220, 90, 0));
    contour.curve(shown.points(), QColor(0, 150, 0));
    profile.axes("Silhouette height", QString::fromUtf8("θ (°)"), "h (mm)");
    profile.curve(height.points(), QColor(0, 70, 200));

    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, kSize.height() - 22, kSize.width(), 18), Qt::AlignCenter,
                     QString::fromUtf8("R = %1 mm, r = %2 mm, V = (%3, %4, %5); green: C − r·n/|n| "
                                       "(the window's point), orange: C + r·n/|n|")
                         .arg(k.R)
                         .arg(k.r)
                         .arg(k.Vx)
                         .arg(k.Vy)
                         .arg(k.Vz));
    return counts;
}

}  // namespace

sections::CurveCounts WriteCurvePlot(const sections::CurveRequest& request, PlotFormat format,
                                     std::ostream& out, const Progress& progress)
{
    // Qt needs an application object to draw text, so this one must exist before the picture is
    // made and outlive the drawing.
    const plotting::OffscreenApplication app;
    sections::CurveCounts counts;
    const QByteArray bytes = plotting::Picture(
        kSize, format == PlotFormat::Svg ? plotting::PlotFormat::Svg : plotting::PlotFormat::Png,
        "Silhouette curve",
        [&](QPainter& painter) { counts = PaintCurvePlot(painter, request, progress); });
    out.write(bytes.constData(), bytes.size());
    return counts;
}

}  // namespace curve
