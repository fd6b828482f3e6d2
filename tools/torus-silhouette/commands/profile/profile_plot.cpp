// The setup sheet: the passes seen along the feed to scale, with ticks in mm, a scale bar and the
// stepover dimensioned between the contacts, and an inset of the cusp (or the gouge) stretched
// upward, with its stretch written on it; below them the figures, wrapped to the sheet's width.
// Lines are cut to their panels here, so that neither format needs a clip (an SVG of this Qt
// has none).
#include "commands/profile/profile_plot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cli/pass_options.h"
#include "math/machining/setup_sheet.h"
#include "plotting/offscreen_application.h"
#include "plotting/picture.h"

namespace profile {

namespace {

using machining::ProfilePoint;
using Points = std::vector<ProfilePoint>;

// The layout in pixels. The text starts at 40 + 400 + 36 = 476, and its width is 1000 less 20 on
// either side, 960; the sheet's height is not fixed here but follows from the wrapped text.
constexpr double kWidth = 1000;
constexpr double kPanelTop = 40, kPanelHeight = 400;
constexpr double kTextTop = kPanelTop + kPanelHeight + 36;  // below the ticks' labels
constexpr double kTextLeft = 20, kTextWidth = kWidth - 2 * kTextLeft;
constexpr double kLineGap = 6, kBottomMargin = 14;

QString Figure(double v, int digits = 6) { return QString::number(v, 'g', digits); }

// Fonts by pixel size, so that the layout measured before painting is the one painted in either
// format.
QFont FontOfPixels(int pixels)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixels);
    return font;
}
QFont TextFont() { return FontOfPixels(15); }
QFont TitleFont() { return FontOfPixels(13); }
QFont TickFont() { return FontOfPixels(11); }

// Bounds in millimetres that start inside out, so the first point included sets all four sides,
// and an empty box holds no point.
struct Box {
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    void include(ProfilePoint p)
    {
        x0 = std::min(x0, p.across), x1 = std::max(x1, p.across);
        y0 = std::min(y0, p.up), y1 = std::max(y1, p.up);
    }
    bool holds(ProfilePoint p) const
    {
        return p.across >= x0 && p.across <= x1 && p.up >= y0 && p.up <= y1;
    }
};

// A step of 1, 2 or 5 times a power of ten that cuts `span` into about `parts`.
double NiceStep(double span, double parts)
{
    // The span must be positive. For a span of 100 in 6 parts raw is 16.7 and the unit 10; 10 is
    // too small, so the step is 20.
    const double raw = span / parts;
    const double unit = std::pow(10.0, std::floor(std::log10(raw)));
    // Rounds up to the next round step; the small allowance keeps a raw step that is already round
    // from being pushed to the next one by rounding errors.
    for (double m : {1.0, 2.0, 5.0})
        if (m * unit >= raw * (1 - 1e-9)) return m * unit;
    // Raw lay between 5 and 10 units: a span of 50 in 6 parts gives 8.33, hence 10.
    return 10 * unit;
}

QString TickText(double v, double step)
{
    // As many decimals as the step needs: 0.05 has a logarithm of -1.3, whose floor is -2, so two
    // decimals; 20 would give a negative count and gets none. The tiny addition guards steps such
    // as 0.001, whose logarithm may come out just under a whole number.
    const int decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    // A tick that should be zero can carry a rounding residue; it is set to zero so that it does
    // not print with a minus sign.
    return QString::number(std::fabs(v) < step * 1e-6 ? 0.0 : v, 'f', decimals);
}

// The runs of a polyline that lie in `r`, each segment cut to it (Liang and Barsky's way).
std::vector<QPolygonF> Clipped(const QPolygonF& line, const QRectF& r)
{
    // Each run is a connected stretch inside the rectangle. A line that leaves and comes back
    // gives two runs, so no stroke joins the exit to the next entry.
    std::vector<QPolygonF> runs;
    QPolygonF run;
    // Closes the current run; a lone point is dropped, since it draws no line.
    const auto flush = [&] {
        if (run.size() >= 2) runs.push_back(run);
        run.clear();
    };
    for (int i = 1; i < line.size(); ++i) {
        const QPointF a = line[i - 1], b = line[i];
        const double dx = b.x() - a.x(), dy = b.y() - a.y();
        // The point a + t(b - a) is on the inner side of edge k while p[k] * t <= q[k], with the
        // edges in the order left, right, top, bottom.
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(),
                             r.bottom() - a.y()};
        double t0 = 0, t1 = 1;
        bool inside = true;
        for (int k = 0; k < 4 && inside; ++k) {
            // The segment runs parallel to this edge, so it is wholly on one side of it, and
            // dividing by p would fail.
            if (p[k] == 0) {
                inside = q[k] >= 0;
            } else {
                // A negative p means the segment is entering across this edge and raises t0; a
                // positive one means it is leaving and lowers t1. From x = -10 to 10 with the left
                // edge at 0, p = -20 and q = -10, so it enters at t = 0.5.
                const double t = q[k] / p[k];
                if (p[k] < 0)
                    t0 = std::max(t0, t);
                else
                    t1 = std::min(t1, t);
                inside = t0 <= t1;
            }
        }
        if (!inside) {
            flush();
            continue;
        }
        // A segment that enters through an edge starts a new run at the entry point; otherwise it
        // continues from the point already stored.
        if (run.isEmpty() || t0 > 0) {
            flush();
            run << a + t0 * (b - a);
        }
        run << a + t1 * (b - a);
        // The segment left the rectangle before its end, so the run ends at the exit point.
        if (t1 < 1) flush();
    }
    flush();
    return runs;
}

// A framed view of the (c, N) plane: to scale, or stretched upward to show the cusp.
class View {
public:
    // Pads the box a little, then derives the scales from the area. The small constant keeps a box
    // without width or height from dividing by zero.
    View(QPainter& p, QRectF area, Box box, bool toScale) : p_(p), area_(area)
    {
        const double padX = (box.x1 - box.x0) * 0.06 + 1e-9, padY = (box.y1 - box.y0) * 0.08 + 1e-9;
        box_ = {box.x0 - padX, box.x1 + padX, box.y0 - padY, box.y1 + padY};
        sx_ = area_.width() / (box_.x1 - box_.x0);
        sy_ = area_.height() / (box_.y1 - box_.y0);
        // To scale, the smaller of the two scales serves both directions and the box is widened
        // about its centre to fill the area. A padded box of 20 by 20 mm in 552 by 400 pixels
        // allows 27.6 and 20; 20 is taken, and the view then shows 27.6 mm across.
        if (toScale) {
            const double s = std::min(sx_, sy_);
            const double cx = (box_.x0 + box_.x1) / 2, cy = (box_.y0 + box_.y1) / 2;
            box_ = {cx - area_.width() / s / 2, cx + area_.width() / s / 2,
                    cy - area_.height() / s / 2, cy + area_.height() / s / 2};
            sx_ = sy_ = s;
        }
    }
    QPointF map(ProfilePoint q) const
    {
        // Up grows upward in the profile while y grows downward on the sheet, so heights are
        // measured from the area's bottom.
        return {area_.left() + (q.across - box_.x0) * sx_, area_.bottom() - (q.up - box_.y0) * sy_};
    }
    bool shows(ProfilePoint q) const { return area_.contains(map(q)); }
    const Box& box() const { return box_; }
    QRectF area() const { return area_; }
    double pixelsPerMm() const { return sx_; }
    // How many times more the view enlarges up than across; 1 where it is drawn to scale.
    double stretch() const { return sy_ / sx_; }

    void line(const Points& points, QPen pen)
    {
        QPolygonF polyline;
        for (const ProfilePoint& q : points) polyline << map(q);
        p_.setPen(pen);
        // Clipping happens in pixels after mapping, so pieces far outside the frame cost nothing
        // but their points.
        for (const QPolygonF& run : Clipped(polyline, area_)) p_.drawPolyline(run);
    }
    void frame(const QString& title)
    {
        p_.setPen(QPen(QColor(120, 120, 120), 1));
        p_.drawRect(area_);
        p_.setPen(Qt::black);
        p_.setFont(TitleFont());
        p_.drawText(QRectF(area_.left(), area_.top() - 24, area_.width(), 20), Qt::AlignCenter,
                    title);
    }
    // Ticks in mm along the bottom (across) and the left (up), labelled outside the frame.
    void ticks()
    {
        p_.setFont(TickFont());
        const QPen tick(QColor(120, 120, 120), 1);
        // Aims at one tick in 90 pixels across, and below at one in 60 upward, so that labels do
        // not run together.
        const double stepX = NiceStep(box_.x1 - box_.x0, area_.width() / 90);
        // i counts whole steps from the first multiple inside the box, so ticks fall on round
        // values, and multiplying rather than adding keeps errors from piling up.
        for (double i = std::ceil(box_.x0 / stepX); i * stepX <= box_.x1; ++i) {
            const double x = map({i * stepX, 0}).x();
            p_.setPen(tick);
            p_.drawLine(QPointF(x, area_.bottom()), QPointF(x, area_.bottom() - 5));
            p_.setPen(Qt::black);
            p_.drawText(QRectF(x - 40, area_.bottom() + 2, 80, 14), Qt::AlignHCenter | Qt::AlignTop,
                        TickText(i * stepX, stepX));
        }
        const double stepY = NiceStep(box_.y1 - box_.y0, area_.height() / 60);
        for (double i = std::ceil(box_.y0 / stepY); i * stepY <= box_.y1; ++i) {
            const double y = map({0, i * stepY}).y();
            p_.setPen(tick);
            p_.drawLine(QPointF(area_.left(), y), QPointF(area_.left() + 5, y));
            p_.setPen(Qt::black);
            // The label's box ends 4 pixels left of the frame and starts 64 left of it, which is
            // exactly the sheet's edge for a panel placed at 64.
            p_.drawText(QRectF(area_.left() - 64, y - 7, 60, 14), Qt::AlignRight | Qt::AlignVCenter,
                        TickText(i * stepY, stepY));
        }
    }
    // A bar of a round length in the lower right corner.
    void scaleBar()
    {
        // About a sixth of the view, rounded up to a round length: 27.6 mm gives 4.6 and a bar of
        // 5 mm.
        const double length = NiceStep(box_.x1 - box_.x0, 6);
        const double pixels = length * sx_;
        const QPointF end(area_.right() - 14, area_.bottom() - 14),
            start = end - QPointF(pixels, 0);
        p_.setPen(QPen(Qt::black, 2));
        p_.drawLine(start, end);
        p_.drawLine(start + QPointF(0, -4), start + QPointF(0, 4));
        p_.drawLine(end + QPointF(0, -4), end + QPointF(0, 4));
        p_.setFont(TickFont());
        p_.drawText(QRectF(start.x() - 20, start.y() - 20, pixels + 40, 14), Qt::AlignCenter,
                    TickText(length, length) + " mm");
    }
    void dot(ProfilePoint q, QColor colour, double radius = 4)
    {
        // Points outside the frame are skipped here, because the painter has no clip to hide them.
        if (!shows(q)) return;
        p_.setPen(Qt::NoPen);
        p_.setBrush(colour);
        p_.drawEllipse(map(q), radius, radius);
        // The brush is put back so that a frame drawn later is not filled with the dot's colour.
        p_.setBrush(Qt::NoBrush);
    }
    // A label beside a point it shows, moved inside the frame where it would cross it.
    void label(ProfilePoint q, const QString& text, QPointF offset)
    {
        if (!shows(q)) return;
        const QFont font = TitleFont();
        const QRectF bounds = QFontMetricsF(font).boundingRect(text);
        QPointF at = map(q) + offset;
        // Holds the text 3 pixels inside the frame. The text must be narrower than the frame,
        // since std::clamp needs its lower bound not above the upper one.
        at.setX(std::clamp(at.x(), area_.left() + 3, area_.right() - bounds.width() - 3));
        // The position is the text's baseline, so the upper limit lies one text height below the
        // frame's top.
        at.setY(std::clamp(at.y(), area_.top() + bounds.height(), area_.bottom() - 3));
        p_.setFont(font);
        p_.setPen(Qt::black);
        p_.drawText(at, text);
    }

private:
    QPainter& p_;
    QRectF area_;
    // The box as shown, after padding and widening, not the one passed in.
    Box box_;
    double sx_ = 1, sy_ = 1;
};

// The profile in pieces from its left end to its right: the corner, and where a tilted axis
// leans, the shank's straight side and the rim of its top.
struct Piece {
    // Gives the point at a parameter; what the parameter measures differs from piece to piece.
    std::function<ProfilePoint(double)> at;
    // From may be larger than to: the piece is then walked backward, which keeps neighbouring
    // pieces joined end to start.
    double from, to;
    std::size_t count;  // intervals that draw it at the sheet's scale
};

std::vector<Piece> Pieces(const machining::PassProfile& profile)
{
    std::vector<Piece> pieces;
    // The functions refer to the profile rather than copy it, so it has to live as long as the
    // pieces.
    const auto corner = [&profile](double k) { return profile.at(k).point; };
    pieces.push_back({corner, profile.kMin(), profile.kMax(), 600});
    const int side = profile.shankSide();
    // Without a leaning shank, or with one that has no end, the corner alone is the profile.
    if (side == 0 || profile.endless()) return pieces;
    const ProfilePoint end = profile.at(side > 0 ? profile.kMax() : profile.kMin()).point;
    const ProfilePoint top = profile.shankTop();
    // Runs from the corner's end at t = 0 to the shank's top at t = 1; being straight, it needs a
    // single interval.
    const auto shank = [end, top](double t) {
        return ProfilePoint{end.across + t * (top.across - end.across),
                            end.up + t * (top.up - end.up)};
    };
    const auto rim = [&profile](double phi) { return profile.rimAt(phi).point; };
    // With no component along the feed the rim adds no piece of its own and is left out.
    const bool arc = profile.feedComponent() != 0;
    // When the shank leans to the right, its side and then the rim follow the corner.
    if (side > 0) {
        pieces.push_back({shank, 0, 1, 1});
        if (arc) pieces.push_back({rim, profile.rimStart(), profile.rimEnd(), 120});
    } else {
        // On the left the order turns round to rim, shank, corner, each walked backward. The rim
        // is put in front first, and the shank is then inserted behind it, or at the front if
        // there is no rim.
        if (arc) pieces.insert(pieces.begin(), {rim, profile.rimEnd(), profile.rimStart(), 120});
        pieces.insert(pieces.begin() + (arc ? 1 : 0), {shank, 1, 0, 1});
    }
    return pieces;
}

using Placing = std::function<ProfilePoint(ProfilePoint)>;

Points Sample(const std::vector<Piece>& pieces, const Placing& place)
{
    // Both ends of each piece are sampled, so a joint appears twice, which does not show in the
    // line. The corner's 600 intervals give 601 points.
    Points points;
    for (const Piece& piece : pieces)
        for (std::size_t i = 0; i <= piece.count; ++i)
            points.push_back(place(piece.at(
                piece.from + (piece.to - piece.from) * (static_cast<double>(i) / piece.count))));
    return points;
}

// The profile where it crosses `window`, dense enough to look smooth however the window is
// stretched: each piece's stretch through it sampled afresh.
Points Around(const std::vector<Piece>& pieces, const Placing& place, const Box& window)
{
    Points points;
    // A coarse walk finds where the piece crosses the window, then a fixed number of fresh
    // intervals covers just that stretch.
    constexpr std::size_t kSearch = 4000, kDense = 1500;
    for (const Piece& piece : pieces) {
        // Takes a fraction from 0 to 1 along the piece, whichever way it runs.
        const auto param = [&](double i) { return piece.from + (piece.to - piece.from) * i; };
        // Starts with first beyond last, which still holds afterwards if no sample fell in the
        // window.
        std::size_t first = kSearch + 1, last = 0;
        for (std::size_t i = 0; i <= kSearch; ++i) {
            if (window.holds(place(piece.at(param(static_cast<double>(i) / kSearch))))) {
                first = std::min(first, i);
                last = i;
            }
        }
        if (first > last) continue;
        // One search step is added at either end, held to the piece's own range, so the line
        // reaches past the last sample found inside. The test for zero keeps the unsigned index
        // from wrapping.
        const double a = param(static_cast<double>(first == 0 ? 0 : first - 1) / kSearch);
        const double b = param(static_cast<double>(std::min(last + 1, kSearch)) / kSearch);
        for (std::size_t i = 0; i <= kDense; ++i)
            points.push_back(place(piece.at(a + (b - a) * (static_cast<double>(i) / kDense))));
    }
    return points;
}

// Pass i, i stepovers from the first along the surface, mirrored where zig-zag runs it the other
// way: a point of the first pass's profile where that pass places it.
ProfilePoint Place(const Sheet& sheet, int i, ProfilePoint q)
{
    // Works on a copy. Even passes run the same way as the first and are placed as one-way; odd
    // ones keep the sheet's pattern and so may be mirrored.
    machining::Passes passes = sheet.passes;
    if (i % 2 == 0) passes.pattern = machining::Pattern::OneWay;  // runs as the first
    // Needs a scallop in the sheet, since the stepover comes from it. With a stepover of 4, pass 2
    // lies 8 along the surface.
    return machining::Place(passes, i * sheet.scallop->stepover, q);
}

// The design surface, sampled afresh for the stretch each view shows.
Points Surface(const Sheet& sheet, double from, double to)
{
    return machining::Surface(sheet.passes, from, to);
}

// The stepover dimensioned between the first two contacts, below the surface between them.
void Dimension(QPainter& painter, const View& view, const Sheet& sheet)
{
    const ProfilePoint a{0, 0}, b = Place(sheet, 1, {0, 0});
    // The largest y is the lowest point on the sheet. The surface between the contacts is searched
    // too, because a curved one can dip below both of them.
    double low = std::max(view.map(a).y(), view.map(b).y());
    for (const ProfilePoint& q :
         Surface(sheet, std::min(a.across, b.across), std::max(a.across, b.across)))
        low = std::max(low, view.map(q).y());
    // 40 pixels below the surface where there is room, otherwise 34 above the frame's bottom,
    // which leaves space for the text under the line.
    const double y = std::min(low + 40, view.area().bottom() - 34);
    const double xa = view.map(a).x(), xb = view.map(b).x();
    const QPen pen(Qt::black, 1);
    painter.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    painter.drawLine(view.map(a), QPointF(xa, y + 5));
    painter.drawLine(view.map(b), QPointF(xb, y + 5));
    painter.setPen(pen);
    painter.drawLine(QPointF(xa, y), QPointF(xb, y));
    // The neighbouring contact may lie on either side; the sign turns each arrowhead so that its
    // tip touches its own contact's line and its body points toward the other.
    const double sign = xb > xa ? 1 : -1;
    for (const auto& [x, d] : {std::pair{xa, sign}, std::pair{xb, -sign}}) {
        QPolygonF head;
        head << QPointF(x, y) << QPointF(x + 8 * d, y - 3) << QPointF(x + 8 * d, y + 3);
        painter.setBrush(Qt::black);
        painter.drawPolygon(head);
        painter.setBrush(Qt::NoBrush);
    }
    painter.setFont(TitleFont());
    const QString text =
        QString("s = %1 mm%2")
            .arg(Figure(sheet.scallop->stepover))
            .arg(sheet.passes.surfaceRadius ? QString(" along the surface") : QString());
    // The box reaches 100 pixels past both contacts, so the text still fits when they are close
    // together.
    painter.drawText(QRectF(std::min(xa, xb) - 100, y + 3, std::fabs(xb - xa) + 200, 16),
                     Qt::AlignHCenter | Qt::AlignTop, text);
}

// The figures, as a setup sheet wants them, a paragraph each.
QStringList Lines(const Sheet& sheet)
{
    // R is the flat's radius and r the corner's, so the diameter is twice their sum: R = 3 and r =
    // 2 give 10.
    const machining::Cutter& k = sheet.cutter;
    QString surfaceText = "flat surface";
    // The radius carries its kind in its sign, positive for convex and negative for concave; the
    // text names the kind and prints the size alone.
    if (sheet.passes.surfaceRadius)
        surfaceText = QString("%1 cylinder, radius %2 mm")
                          .arg(*sheet.passes.surfaceRadius > 0 ? "convex" : "concave")
                          .arg(Figure(std::fabs(*sheet.passes.surfaceRadius)));
    QStringList lines;
    lines << QString::fromUtf8(
                 "Cutter: D = %1 mm, corner r = %2 mm (flat R = %3 mm), flute length %4 mm; lead "
                 "%5°, tilt %6°; %7")
                 .arg(Figure(2 * (k.R + k.r)))
                 .arg(Figure(k.r))
                 .arg(Figure(k.R))
                 .arg(Figure(sheet.fluteLength))
                 .arg(Figure(sheet.pose.leadDegrees))
                 .arg(Figure(sheet.pose.tiltDegrees))
                 .arg(surfaceText);
    // A gouge replaces the scallop's figures, so the list ends here.
    if (sheet.gouge) {
        lines << QString(
                     "The cutter gouges the surface: %1 mm deep at across %2 mm, up %3 mm from the "
                     "contact")
                     .arg(Figure(sheet.gouge->depth))
                     .arg(Figure(sheet.gouge->where.across))
                     .arg(Figure(sheet.gouge->where.up));
        lines << QString::fromUtf8(
            "blue: the machined profile, red: the gouge; grey dashes: the design surface");
        return lines;
    }
    // No stepover was given, so there are no neighbouring passes to report on.
    if (!sheet.scallop) {
        lines << QString::fromUtf8("blue: the machined profile, grey dashes: the design surface");
        return lines;
    }
    const machining::Scallop& s = *sheet.scallop;
    QString cusps;
    // Two cusps take turns when the gaps on either side of a pass differ; the sheet then gives
    // both heights beside the governing one.
    if (s.cuspCount == 2)
        cusps = QString(", the higher of its two cusps in turn (%1 and %2 mm)")
                    .arg(Figure(s.cusps[0].height))
                    .arg(Figure(s.cusps[1].height));
    lines << QString(
                 "%1 passes %2 mm apart: scallop height %3 mm%4, cusp at across %5 mm, up %6 mm "
                 "from the first pass's contact")
                 .arg(QString::fromUtf8(calculator::PatternName(sheet.passes.pattern).data()))
                 .arg(Figure(s.stepover))
                 .arg(Figure(s.height))
                 .arg(cusps)
                 .arg(Figure(s.cusp.across))
                 .arg(Figure(s.cusp.up));
    if (s.on == machining::Part::Shank)
        lines << QString("The passes meet on the shank: a wall between them rather than a scallop");
    // These colour names have to match the pens in Paint: the first and third passes are both
    // blues, the second orange.
    lines << QString::fromUtf8(
        s.cuspCount == 2
            ? "blue: this pass and the next but one, orange: the neighbouring pass, red: the "
              "cusps; grey dashes: the design surface"
            : "blue: this pass, orange: the neighbouring pass, red: the cusp; grey dashes: the "
              "design surface");
    return lines;
}

// Each paragraph's height, wrapped to the sheet's width.
std::vector<double> LineHeights(const QStringList& lines)
{
    // Must use the same font and width as the drawing in Paint, otherwise paragraphs would overlap
    // or be cut. The 1e6 stands for no limit on height.
    const QFontMetricsF metrics(TextFont());
    std::vector<double> heights;
    for (const QString& line : lines)
        heights.push_back(
            metrics.boundingRect(QRectF(0, 0, kTextWidth, 1e6), Qt::TextWordWrap, line).height());
    return heights;
}

void Paint(QPainter& painter, const Sheet& sheet, const QStringList& lines,
           const std::vector<double>& heights, double height)
{
    painter.fillRect(QRectF(0, 0, kWidth, height), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    // Declared before the pieces, which refer to it.
    const machining::PassProfile profile(sheet.cutter, sheet.pose, sheet.fluteLength);
    // Half the cutter's diameter, the measure for the margins and limits below, so the layout
    // suits small and large cutters alike.
    const double size = sheet.cutter.R + sheet.cutter.r;
    const std::vector<Piece> pieces = Pieces(profile);
    const Placing same = [](ProfilePoint q) { return q; };
    // One pass alone, two to form one cusp, and three where two different cusps alternate.
    const int passes = !sheet.scallop ? 1 : (sheet.scallop->cuspCount == 2 ? 3 : 2);
    std::vector<Placing> placings{same};
    // The pass number is captured by value, because the loop variable is gone by the time the
    // function is called.
    for (int i = 1; i < passes; ++i)
        placings.push_back([&sheet, i](ProfilePoint q) { return Place(sheet, i, q); });
    std::vector<Points> drawn;
    for (const Placing& place : placings) drawn.push_back(Sample(pieces, place));

    Box all;
    // Points higher than 2.5 cutter radii do not widen the view, so a long shank does not shrink
    // the contact region: with a 10 mm cutter the limit is 12.5 mm. The lines themselves are cut
    // at the frame.
    for (const Points& pass : drawn)
        for (const ProfilePoint& q : pass)
            if (q.up <= 2.5 * size) all.include(q);
    all.include({0, 0});
    // Cusps go in first and in order, so marks[i] is cusp i when they are drawn below.
    std::vector<ProfilePoint> marks;
    if (sheet.scallop)
        for (int i = 0; i < sheet.scallop->cuspCount; ++i)
            marks.push_back(sheet.scallop->cusps[i].point);
    if (sheet.gouge) marks.push_back(sheet.gouge->where);
    for (const ProfilePoint& q : marks) all.include(q);
    // Room below the surface for the stepover's dimension and the scale bar.
    all.include({all.x0, all.y0 - 0.25 * size});
    // Sampled a little beyond the passes on both sides, then included itself, since a curved
    // surface may reach outside the box so far.
    const Points surface = Surface(sheet, all.x0 - 0.05 * size, all.x1 + 0.05 * size);
    for (const auto& q : surface) all.include(q);

    const QColor firstColour(0, 90, 200), secondColour(230, 110, 0), thirdColour(90, 150, 230),
        markColour(200, 0, 0);
    const QColor colours[] = {firstColour, secondColour, thirdColour};
    const QPen surfacePen(QColor(90, 90, 90), 2, Qt::DashLine);
    const bool inset = sheet.scallop.has_value() || sheet.gouge.has_value();
    // With an inset the main panel ends at 616, leaving 84 pixels before the inset at 700 for its
    // tick labels. Without one it runs to 980, where the inset would end.
    const QRectF wide(64, kPanelTop, inset ? 552 : 916, kPanelHeight);
    View view(painter, wide, all, true);
    view.frame(QString::fromUtf8("The passes seen along the feed, to scale (across c, up N, mm)"));
    view.line(surface, surfacePen);
    // Drawn last to first, so that the first pass lies on top.
    for (int i = passes - 1; i >= 0; --i) view.line(drawn[i], QPen(colours[i], 2));
    for (int i = 0; i < passes; ++i) view.dot(placings[i]({0, 0}), colours[i]);
    view.label({0, 0}, "contact", QPointF(-60, 16));
    view.ticks();
    view.scaleBar();
    if (sheet.scallop) Dimension(painter, view, sheet);
    if (sheet.gouge) {
        view.dot(sheet.gouge->where, markColour);
        view.label(sheet.gouge->where, "gouge", QPointF(6, -8));
    } else if (sheet.scallop) {
        for (int i = 0; i < sheet.scallop->cuspCount; ++i) view.dot(marks[i], markColour);
        view.label(sheet.scallop->cusp, "cusp", QPointF(6, -8));
    }
    if (inset) {
        // The cusp, or the gouge, magnified: up stretched to show its height.
        const ProfilePoint c = sheet.gouge ? sheet.gouge->where : sheet.scallop->cusp;
        // A cusp or gouge of almost no height would give the inset nothing to stretch, hence a
        // floor tied to the cutter's size.
        const double h =
            std::max(sheet.gouge ? sheet.gouge->depth : sheet.scallop->height, 1e-6 * size);
        // Passes that meet on the shank stand as a wall: its top, to scale.
        const bool wall = !sheet.gouge && sheet.scallop->on == machining::Part::Shank;
        // For a cutter of radius 5 and a height of 0.1, half the width is the larger of 0.3 and
        // 0.25, so 0.3.
        const double half = wall ? 0.3 * size : std::max(3 * h, 0.05 * size);
        Box near;
        if (wall) {
            near.include({c.across - half, c.up - half});
            near.include({c.across + half, c.up + half});
        } else if (sheet.gouge) {
            // The deepest point of a gouge lies below the surface, so most of the room goes above
            // it, enough to show the surface.
            near.include({c.across - half, c.up - 0.7 * h});
            near.include({c.across + half, c.up + 1.15 * h});
        } else {
            // A cusp stands above the surface, so the room is the other way round.
            near.include({c.across - half, c.up - 1.15 * h});
            near.include({c.across + half, c.up + 0.7 * h});
        }
        const QRectF zoom(700, kPanelTop, 280, kPanelHeight);
        View detail(painter, zoom, near, wall);
        const QString what = sheet.gouge ? "The gouge" : "The cusp";
        detail.frame(wall ? what + ", to scale (mm)"
                          : what + QString::fromUtf8(", up stretched ×%1 (mm)")
                                       .arg(Figure(detail.stretch(), 3)));
        // The view pads its box, so the window is taken from what it really shows and made a tenth
        // larger on each side; the lines then run past the frame and are cut there.
        const Box& seen = detail.box();
        Box window = seen;
        const double padX = 0.1 * (seen.x1 - seen.x0), padY = 0.1 * (seen.y1 - seen.y0);
        window.x0 -= padX, window.x1 += padX, window.y0 -= padY, window.y1 += padY;
        detail.line(Surface(sheet, window.x0, window.x1), surfacePen);
        for (int i = passes - 1; i >= 0; --i)
            detail.line(Around(pieces, placings[i], window), QPen(colours[i], 2));
        // The stroke from the surface to the point is the height or depth written beside it.
        detail.line({machining::CuspFoot(sheet.passes, c), c}, QPen(markColour, 1.2));
        detail.dot(c, markColour);
        detail.label(c,
                     QString(sheet.gouge ? "d = %1 mm" : "h = %1 mm")
                         .arg(Figure(sheet.gouge ? sheet.gouge->depth : sheet.scallop->height)),
                     QPointF(8, -10));
        detail.ticks();
    }

    painter.setPen(Qt::black);
    painter.setFont(TextFont());
    double y = kTextTop;
    // The same heights and gap were added up for the sheet's size, so a change to this spacing has
    // to be made in both places.
    for (int i = 0; i < lines.size(); ++i) {
        painter.drawText(QRectF(kTextLeft, y, kTextWidth, heights[i] + 2),
                         Qt::AlignLeft | Qt::TextWordWrap, lines[i]);
        y += heights[i] + kLineGap;
    }
}

}  // namespace

// The order matters: the text is composed and measured first, because its wrapped height sets the
// size of the sheet before painting can begin.
void WriteProfilePlot(const Sheet& sheet, PlotFormat format, std::ostream& out)
{
    // Comes before the measuring, which already asks Qt for the application's font.
    const plotting::OffscreenApplication app;
    const QStringList lines = Lines(sheet);
    const std::vector<double> heights = LineHeights(lines);
    // Two paragraphs of 18 pixels give 476 + 14 + 2 * (18 + 6) = 538.
    double height = kTextTop + kBottomMargin;
    for (double h : heights) height += h + kLineGap;
    const QSize size(static_cast<int>(kWidth), static_cast<int>(std::ceil(height)));
    const QByteArray bytes = plotting::Picture(
        size, format == PlotFormat::Svg ? plotting::PlotFormat::Svg : plotting::PlotFormat::Png,
        "Machined profile and scallop",
        [&](QPainter& painter) { Paint(painter, sheet, lines, heights, size.height()); });
    // Written with its length, since a PNG contains zero bytes. Failure is left in the stream's
    // state for the caller to check.
    out.write(bytes.constData(), bytes.size());
}

}  // namespace profile
