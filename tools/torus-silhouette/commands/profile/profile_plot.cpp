#include "commands/profile/profile_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "cli/pass_options.h"
#include "math/machining/setup_sheet.h"
#include "plotting/offscreen_application.h"
#include "plotting/picture.h"

namespace profile {

namespace {

constexpr QSize kSize(1000, 560);
using Points = std::vector<machining::ProfilePoint>;

QString Figure(double v, int digits = 6) { return QString::number(v, 'g', digits); }

struct Box {
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    void include(machining::ProfilePoint p)
    {
        x0 = std::min(x0, p.across), x1 = std::max(x1, p.across);
        y0 = std::min(y0, p.up), y1 = std::max(y1, p.up);
    }
};

// A framed view of the (c, N) plane: to scale, or stretched upward to show the cusp.
class View {
public:
    View(QPainter& p, QRectF area, Box box, bool toScale) : p_(p), area_(area)
    {
        const double padX = (box.x1 - box.x0) * 0.06 + 1e-9, padY = (box.y1 - box.y0) * 0.08 + 1e-9;
        box_ = {box.x0 - padX, box.x1 + padX, box.y0 - padY, box.y1 + padY};
        sx_ = area_.width() / (box_.x1 - box_.x0);
        sy_ = area_.height() / (box_.y1 - box_.y0);
        if (toScale) {
            const double s = std::min(sx_, sy_);
            const double cx = (box_.x0 + box_.x1) / 2, cy = (box_.y0 + box_.y1) / 2;
            box_ = {cx - area_.width() / s / 2, cx + area_.width() / s / 2,
                    cy - area_.height() / s / 2, cy + area_.height() / s / 2};
            sx_ = sy_ = s;
        }
    }
    QPointF map(machining::ProfilePoint q) const
    {
        return {area_.left() + (q.across - box_.x0) * sx_, area_.bottom() - (q.up - box_.y0) * sy_};
    }
    void line(const Points& points, QPen pen)
    {
        QPainterPath path;
        for (std::size_t i = 0; i < points.size(); ++i)
            i == 0 ? path.moveTo(map(points[i])) : path.lineTo(map(points[i]));
        p_.save();
        p_.setClipRect(area_);
        p_.setPen(pen);
        p_.drawPath(path);
        p_.restore();
    }
    void frame(const QString& title)
    {
        p_.setPen(QPen(QColor(120, 120, 120), 1));
        p_.drawRect(area_);
        p_.setPen(Qt::black);
        p_.drawText(QRectF(area_.left(), area_.top() - 24, area_.width(), 20), Qt::AlignCenter,
                    title);
    }
    void dot(machining::ProfilePoint q, QColor colour, double radius = 4)
    {
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawEllipse(map(q), radius, radius);
        p_.setBrush(Qt::NoBrush);
    }
    void label(machining::ProfilePoint q, const QString& text, QPointF offset)
    {
        p_.setPen(Qt::black);
        p_.drawText(map(q) + offset, text);
    }
    QRectF area() const { return area_; }

private:
    QPainter& p_;
    QRectF area_;
    Box box_;
    double sx_ = 1, sy_ = 1;
};

// A point of the first pass's frame as the second pass places it.
machining::ProfilePoint Place(const Sheet& sheet, machining::ProfilePoint q)
{
    return machining::Place(sheet.passes, sheet.scallop->stepover, q);
}

Points Surface(const Sheet& sheet, double from, double to)
{
    return machining::Surface(sheet.passes, from, to);
}

void Paint(QPainter& painter, const Sheet& sheet)
{
    painter.fillRect(QRect(QPoint(0, 0), kSize), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const machining::PassProfile profile(sheet.cutter, sheet.pose, sheet.fluteLength);
    const double size = sheet.cutter.R + sheet.cutter.r;
    const Points first = machining::FirstPass(profile, 1.5 * sheet.cutter.r);
    Points second;
    if (sheet.scallop)
        for (const auto& q : first) second.push_back(Place(sheet, q));

    Box all;
    for (const Points* pts : {&first, static_cast<const Points*>(&second)})
        for (const auto& q : *pts)
            if (q.up <= 2.5 * size) all.include(q);
    all.include({0, 0});
    const Points surface = Surface(sheet, all.x0 - 0.05 * size, all.x1 + 0.05 * size);
    for (const auto& q : surface) all.include(q);

    const QColor firstColour(0, 90, 200), secondColour(230, 110, 0), cuspColour(200, 0, 0);
    const QPen surfacePen(QColor(90, 90, 90), 2, Qt::DashLine);
    const bool inset = sheet.scallop.has_value();
    const QRectF wide(20, 40, inset ? 600 : 960, 400);
    View view(painter, wide, all, true);
    view.frame(QString::fromUtf8("The passes seen along the feed, to scale (across c, up N, mm)"));
    view.line(surface, surfacePen);
    view.line(first, QPen(firstColour, 2));
    view.dot({0, 0}, firstColour);
    view.label({0, 0}, "contact", QPointF(-24, 18));
    if (inset) {
        view.line(second, QPen(secondColour, 2));
        view.dot(Place(sheet, {0, 0}), secondColour);
        view.dot(sheet.scallop->cusp, cuspColour);
        view.label(sheet.scallop->cusp, "cusp", QPointF(6, -8));

        // The cusp magnified: up stretched to show the scallop's height.
        const machining::ProfilePoint c = sheet.scallop->cusp;
        const double h = std::max(sheet.scallop->height, 1e-6 * size);
        const double half = std::max(3 * h, 0.05 * size);
        Box near;
        near.include({c.across - half, c.up - 1.15 * h});
        near.include({c.across + half, c.up + 0.7 * h});
        const QRectF zoom(660, 40, 320, 400);
        View detail(painter, zoom, near, false);
        detail.frame(QString::fromUtf8("The cusp, up stretched"));
        const Points nearSurface = Surface(sheet, c.across - 2 * half, c.across + 2 * half);
        detail.line(nearSurface, surfacePen);
        detail.line(first, QPen(firstColour, 2));
        detail.line(second, QPen(secondColour, 2));
        // The height, from the design surface up to the cusp.
        const machining::ProfilePoint foot = machining::CuspFoot(sheet.passes, c);
        detail.line({foot, c}, QPen(cuspColour, 1.2));
        detail.dot(c, cuspColour);
        detail.label(c, "h = " + Figure(sheet.scallop->height) + " mm", QPointF(8, -10));
    }

    // The figures, as a setup sheet wants them.
    const machining::Cutter& k = sheet.cutter;
    QString surfaceText = "flat surface";
    if (sheet.passes.surfaceRadius)
        surfaceText = QString("%1 cylinder, radius %2 mm")
                          .arg(*sheet.passes.surfaceRadius > 0 ? "convex" : "concave")
                          .arg(Figure(std::fabs(*sheet.passes.surfaceRadius)));
    QStringList lines;
    lines << QString::fromUtf8(
                 "Cutter: D = %1 mm, corner r = %2 mm (flat R = %3 mm); lead %4°, "
                 "tilt %5°; %6")
                 .arg(Figure(2 * (k.R + k.r)))
                 .arg(Figure(k.r))
                 .arg(Figure(k.R))
                 .arg(Figure(sheet.pose.leadDegrees))
                 .arg(Figure(sheet.pose.tiltDegrees))
                 .arg(surfaceText);
    if (sheet.scallop) {
        const machining::Scallop& s = *sheet.scallop;
        lines << QString(
                     "%1 passes %2 mm apart: scallop height %3 mm, cusp at across %4 mm, "
                     "up %5 mm from the first pass's contact")
                     .arg(QString::fromUtf8(calculator::PatternName(sheet.passes.pattern).data()))
                     .arg(Figure(s.stepover))
                     .arg(Figure(s.height))
                     .arg(Figure(s.cusp.across))
                     .arg(Figure(s.cusp.up));
        lines << QString::fromUtf8(
            "blue: this pass, orange: the neighbouring pass, red: the cusp; "
            "grey dashes: the design surface");
    } else {
        lines << QString::fromUtf8("blue: the machined profile, grey dashes: the design surface");
    }
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPointSizeF(font.pointSizeF() * 1.15);
    painter.setFont(font);
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(20, 462 + 26 * i, kSize.width() - 40, 24), Qt::AlignLeft, lines[i]);
}

}  // namespace

void WriteProfilePlot(const Sheet& sheet, PlotFormat format, std::ostream& out)
{
    const plotting::OffscreenApplication app;
    const QByteArray bytes = plotting::Picture(
        kSize, format == PlotFormat::Svg ? plotting::PlotFormat::Svg : plotting::PlotFormat::Png,
        "Machined profile and scallop", [&](QPainter& painter) { Paint(painter, sheet); });
    out.write(bytes.constData(), bytes.size());
}

}  // namespace profile
