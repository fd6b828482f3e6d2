/*
 * Turns a computed height field into one PNG: a map of the stock with a legend and figures beside
 * it. CutPicture fits a Map to the field, derives the page size from it and hands Paint to the
 * picture writer as a callback. Map is the link between three coordinate systems (pixels, grid
 * nodes and millimetres), so the shaded image, the markers and the scale bar agree as long as they
 * go through the same Map. Whether the field carries a design decides between height colours and
 * deviation colours, both in the image and in the legend. Map refers to the field without copying
 * it, so the field has to outlive the drawing.
 */
#include "commands/cut/cut_plot.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "cli/option_reader.h"
#include "plotting/offscreen_application.h"
#include "plotting/picture.h"

namespace cut {

namespace {

using calculator::Shortest;

// The map's largest size, and the room beside and around it.
constexpr int kMapWidth = 900, kMapHeight = 760, kMargin = 48, kLegend = 300;

// 1, 2 or 5 times a power of ten, the largest at most `at_most`.
double RoundLength(double at_most)
{
    // The argument must be positive, since its logarithm is taken. For 37 the power is 10; 50 is
    // too long and 20 fits, so the result is 20.
    const double power = std::pow(10.0, std::floor(std::log10(at_most)));
    for (double m : {5.0, 2.0, 1.0})
        if (m * power <= at_most) return m * power;
    // Reached when rounding in the logarithm puts the power itself just above the limit.
    return power;
}

QString Text(double v) { return QString::fromStdString(Shortest(v)); }
// A figure for the eye: six significant digits.
QString Figure(double v) { return QString::number(v, 'g', 6); }

// Clamping t keeps each channel between those of a and b, so a deviation slightly beyond the
// reported extreme still gets a valid colour.
QColor Mix(QColor a, QColor b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t,
                            a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The callers pass a light of at most 1, so channels can darken but not leave the range that
// fromRgbF accepts.
QColor Shaded(QColor c, double light)
{
    return QColor::fromRgbF(c.redF() * light, c.greenF() * light, c.blueF() * light);
}

// The heights' colours, low to high.
const QColor kLow(40, 60, 140), kMiddle(90, 170, 160), kHigh(245, 230, 170);
// Two ramps joined at the middle colour: t = 0.25 is halfway from low to middle, and t = 0.5 gives
// exactly the middle from the upper ramp, so there is no jump.
QColor HeightColour(double t)
{
    return t < 0.5 ? Mix(kLow, kMiddle, 2 * t) : Mix(kMiddle, kHigh, 2 * t - 1);
}

// Deviation colours: the light end of each ramp stands for a deviation just past the tolerance,
// the dark end for the report's largest one.
const QColor kWithin(70, 175, 70), kLeftLight(160, 200, 250), kLeftDark(20, 50, 150),
    kGougeLight(250, 160, 150), kGougeDark(150, 0, 0), kNoDesign(200, 200, 200);

// Fits the node block into the largest map size and converts between pixels, nodes and
// millimetres.
class Map {
public:
    Map(const calculator::HeightField& f) : f_(f)
    {
        // Nodes sit at both ends of the block, so n nodes span n - 1 spacings. The block needs at
        // least one node each way.
        const double width = static_cast<double>(f.block.Width() - 1) * f.grid.spacing;
        const double height = static_cast<double>(f.block.Height() - 1) * f.grid.spacing;
        // A single row or column spans nothing; taking one spacing instead keeps the divisions
        // below finite.
        const double w = std::max(width, f.grid.spacing), h = std::max(height, f.grid.spacing);
        // One scale serves both directions, so shapes are not distorted. A block of 100 by 50 mm
        // allows 9 and 15.2 pixels a millimetre; 9 is taken and the map is 900 by 450 pixels.
        scale_ = std::min(kMapWidth / w, kMapHeight / h);  // pixels a millimetre
        // A very narrow block could round to no pixels at all, hence at least one.
        columns_ = std::max(1, static_cast<int>(std::lround(w * scale_)));
        rows_ = std::max(1, static_cast<int>(std::lround(h * scale_)));
    }

    int columns() const { return columns_; }
    int rows() const { return rows_; }
    double scale() const { return scale_; }

    // The node nearest the pixel's centre, from the block's corner; y grows upward.
    std::uint64_t NodeAt(int column, int row) const
    {
        auto nearest = [&](double mm, std::uint64_t count) {
            // Adding a half before the floor rounds to the nearest node. The clamp then catches
            // pixels that fall past the last node, as they do when a lone column has been widened
            // to one spacing.
            const double k = std::floor(mm / f_.grid.spacing + 0.5);
            return static_cast<std::uint64_t>(std::clamp(k, 0.0, static_cast<double>(count - 1)));
        };
        const std::uint64_t i = nearest((column + 0.5) / scale_, f_.block.Width());
        // Pixel rows run downward and y upward: the bottom row, rows_ - 1, gives half a pixel
        // above the block's lower edge.
        const std::uint64_t j = nearest((rows_ - row - 0.5) / scale_, f_.block.Height());
        return j * f_.block.Width() + i;
    }

    // The light on the surface at a node, from the north-west and above.
    double Light(std::uint64_t n) const
    {
        const std::uint64_t w = f_.block.Width(), i = n % w, j = n / w;
        // The neighbours on either side, or the node itself at the border, where the slope becomes
        // a one-sided difference.
        const std::uint64_t il = i > 0 ? i - 1 : i, ir = i + 1 < w ? i + 1 : i;
        const std::uint64_t jd = j > 0 ? j - 1 : j, ju = j + 1 < f_.block.Height() ? j + 1 : j;
        const double G = f_.grid.spacing;
        // The divisor follows the neighbours found: two spacings inside, one at a border. A lone
        // column has no slope across it, and the test avoids dividing by zero.
        const double gx = il == ir ? 0 : (f_.z[j * w + ir] - f_.z[j * w + il]) / ((ir - il) * G);
        const double gy = jd == ju ? 0 : (f_.z[ju * w + i] - f_.z[jd * w + i]) / ((ju - jd) * G);
        const double nx = -gx, ny = -gy, nz = 1, length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // This direction already has unit length (0.25 + 0.25 + 0.5 = 1), so the product below is
        // divided by the normal's length alone.
        const double lx = -0.5, ly = 0.5, lz = std::sqrt(0.5);
        const double lambert = (nx * lx + ny * ly + nz * lz) / length;
        // A floor of 0.35 keeps slopes turned away from the light visible. Level stock gets 0.35 +
        // 0.65 * 0.707, about 0.81.
        return 0.35 + 0.65 * std::max(0.0, lambert);
    }

    // The pixel of a point in millimetres.
    QPointF Pixel(double x, double y) const
    {
        // Measured from the image's own corner, not the page's, so the caller must translate the
        // painter to the map first.
        return {(x - f_.grid.X(f_.block.i0)) * scale_,
                rows_ - (y - f_.grid.Y(f_.block.j0)) * scale_};
    }

private:
    const calculator::HeightField& f_;
    double scale_;
    int columns_, rows_;
};

void DrawScaleBar(QPainter& p, const Map& map, QPointF at)
{
    // A quarter of the map's width bounds the bar: a map 100 mm wide allows 25 mm and gets a bar
    // of 20 mm.
    const double length = RoundLength(map.columns() / map.scale() / 4);
    const double pixels = length * map.scale();
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(at, at + QPointF(pixels, 0));
    p.drawLine(at + QPointF(0, -5), at + QPointF(0, 5));
    p.drawLine(at + QPointF(pixels, -5), at + QPointF(pixels, 5));
    p.drawText(QRectF(at.x(), at.y() + 6, pixels, 20), Qt::AlignHCenter | Qt::AlignTop,
               Text(length) + " mm");
}

void DrawMarker(QPainter& p, QPointF at, const QString& label)
{
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(at + QPointF(-7, -7), at + QPointF(7, 7));
    p.drawLine(at + QPointF(-7, 7), at + QPointF(7, -7));
    p.drawText(at + QPointF(9, -6), label);
}

// Draws from back to front: background, map image, frame and labels, markers, then the legend
// column downward.
void Paint(QPainter& p, const calculator::HeightField& f, const calculator::CutPlan& plan,
           const calculator::CutReport& report, const Map& map, QSize size)
{
    p.fillRect(QRect(QPoint(0, 0), size), Qt::white);
    p.setRenderHint(QPainter::Antialiasing);
    const bool design = f.design != nullptr;
    const double T = report.tolerance;

    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (double z : f.z) {
        low = std::min(low, z);
        high = std::max(high, z);
    }
    // Level stock has no span; dividing by 1 instead gives every node the lowest colour rather
    // than 0 / 0.
    const double span = high > low ? high - low : 1;
    const double gouge = report.maxGouge ? report.maxGouge->value : 0;
    const double left = report.maxExcess ? report.maxExcess->value : 0;

    QImage image(map.columns(), map.rows(), QImage::Format_RGB32);
    for (int row = 0; row < map.rows(); ++row)
        for (int column = 0; column < map.columns(); ++column) {
            const std::uint64_t n = map.NodeAt(column, row);
            const double light = map.Light(n);
            QColor c;
            if (!design) {
                c = Shaded(HeightColour((f.z[n] - low) / span), light);
            } else if (std::isnan((*f.design)[n])) {
                // NaN in the design marks a node without one. It has to be caught before the
                // subtraction, because comparisons with NaN are false and the node would end in
                // the gouge branch.
                c = Shaded(kNoDesign, light);
            } else {
                const double d = f.z[n] - (*f.design)[n];
                // Positive d is material left, negative d a gouge, and a deviation equal to the
                // tolerance still counts as within. With T = 0.01 and at most 0.05 left, d = 0.03
                // gives 0.02 / 0.04, the middle of the ramp.
                if (std::fabs(d) <= T)
                    c = kWithin;
                else if (d > 0)
                    c = Mix(kLeftLight, kLeftDark, left > T ? (d - T) / (left - T) : 1);
                else
                    c = Mix(kGougeLight, kGougeDark, gouge > T ? (-d - T) / (gouge - T) : 1);
                // Relief is kept faint here, a factor from 0.87 to 1, so that the colours can
                // still be matched with the legend.
                c = Shaded(c, 0.8 + 0.2 * light);
            }
            image.setPixel(column, row, c.rgb());
        }

    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);
    p.setPen(Qt::black);
    const QString title = design ? "Deviation from the design" : "The machined stock, from above";
    QFont bold = font;
    bold.setPixelSize(18);
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QPointF(kMargin, 30), title);
    p.setFont(font);

    const QPointF origin(kMargin, kMargin);
    p.drawImage(origin, image);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(origin, QSizeF(map.columns(), map.rows())));
    // The corners' coordinates.
    const machined::NodeBlock& b = f.block;
    const double x0 = f.grid.X(b.i0), y0 = f.grid.Y(b.j0);
    // The block's upper indices are exclusive, so the last node is one before them.
    const double x1 = f.grid.X(b.i1 - 1), y1 = f.grid.Y(b.j1 - 1);
    p.drawText(QRectF(origin.x(), origin.y() + map.rows() + 4, 300, 20), Qt::AlignLeft,
               "x " + Figure(x0) + ", y " + Figure(y0));
    p.drawText(QRectF(origin.x() + map.columns() - 300, origin.y() - 20, 300, 18), Qt::AlignRight,
               "x " + Figure(x1) + ", y " + Figure(y1));
    DrawScaleBar(p, map, origin + QPointF(map.columns() / 2.0, map.rows() + 22));
    if (design) {
        // Markers are placed relative to the map's corner; restoring afterwards returns the legend
        // to page coordinates.
        p.save();
        p.translate(origin);
        if (report.maxGouge)
            DrawMarker(p, map.Pixel(report.maxGouge->x, report.maxGouge->y), "deepest gouge");
        if (report.maxExcess)
            DrawMarker(p, map.Pixel(report.maxExcess->x, report.maxExcess->y), "most left");
        p.restore();
    }

    // The legend and the figures.
    const double lx = kMargin + map.columns() + 36;
    // The legend's cursor: the helpers below draw at ly and move it down, so the order of their
    // calls is the order on the page.
    double ly = kMargin;
    auto line = [&](const QString& text) {
        p.setPen(Qt::black);
        p.drawText(QPointF(lx, ly + 14), text);
        ly += 22;
    };
    // A swatch shading from one colour to the other, light to dark.
    auto ramp = [&](QColor light, QColor dark, const QString& text) {
        // 26 strips, one pixel wide each, with k / 25 reaching both end colours.
        for (int k = 0; k < 26; ++k)
            p.fillRect(QRectF(lx + k, ly, 1, 16), Mix(light, dark, k / 25.0));
        p.setPen(Qt::black);
        p.drawRect(QRectF(lx, ly, 26, 16));
        p.drawText(QPointF(lx + 36, ly + 13), text);
        ly += 24;
    };
    auto swatch = [&](QColor c, const QString& text) {
        p.fillRect(QRectF(lx, ly, 26, 16), c);
        p.setPen(Qt::black);
        p.drawRect(QRectF(lx, ly, 26, 16));
        p.drawText(QPointF(lx + 36, ly + 13), text);
        ly += 24;
    };
    if (!design) {
        line("height (mm)");
        const double barHeight = 240;
        // The top strip is t = 1, the highest stock, and the last one t = 0.
        for (int k = 0; k < static_cast<int>(barHeight); ++k)
            p.fillRect(QRectF(lx, ly + k, 26, 1), HeightColour(1 - k / (barHeight - 1)));
        p.setPen(Qt::black);
        p.drawRect(QRectF(lx, ly, 26, barHeight));
        for (int k = 0; k <= 4; ++k) {
            const double v = high - (high - low) * k / 4;
            const double y = ly + barHeight * k / 4;
            p.drawLine(QPointF(lx + 26, y), QPointF(lx + 32, y));
            p.drawText(QPointF(lx + 38, y + 5), Figure(v));
        }
        ly += barHeight + 24;
    } else {
        line("deviation (mm)");
        ramp(kGougeLight, kGougeDark,
             "gouged beyond " + Figure(T) + (gouge > T ? ", to " + Figure(gouge) : " (none)"));
        swatch(kWithin, "within \u00b1" + Figure(T));
        ramp(kLeftLight, kLeftDark,
             "left beyond " + Figure(T) + (left > T ? ", to " + Figure(left) : " (none)"));
        swatch(kNoDesign, "no design below");
        ly += 10;
    }
    line(QString::number(report.nodes) + " nodes, grid " + Figure(plan.grid.spacing) + " mm");
    line(QString::number(report.cutNodes) + " cut below the stock's top");
    const calculator::Stock& s = plan.stock;
    line("stock x " + Figure(s.x0) + " to " + Figure(s.x1));
    line("      y " + Figure(s.y0) + " to " + Figure(s.y1));
    line("      z " + Figure(s.z0) + " to " + Figure(s.z1));
    if (design) {
        ly += 10;
        line("tolerance " + Figure(T) + " mm");
        // Without design nodes there is no share to state, and the division would be by zero.
        if (report.designNodes > 0)
            line(Figure(100.0 * static_cast<double>(report.withinTolerance) /
                        static_cast<double>(report.designNodes)) +
                 "% of the design's nodes within it");
        if (report.maxGouge) {
            line("deepest gouge " + Figure(report.maxGouge->value) + " mm");
            line("  at " + Figure(report.maxGouge->x) + ", " + Figure(report.maxGouge->y));
        } else {
            line("no gouge");
        }
        if (report.maxExcess) {
            line("most material left " + Figure(report.maxExcess->value) + " mm");
            line("  at " + Figure(report.maxExcess->x) + ", " + Figure(report.maxExcess->y));
        }
    }
}

}  // namespace

std::string CutPicture(const calculator::HeightField& field, const calculator::CutPlan& plan,
                       const calculator::CutReport& report)
{
    // Created before the painting and alive until the bytes are made, because Qt needs an
    // application object for fonts.
    const plotting::OffscreenApplication app;
    const Map map(field);
    // The least height of 560 leaves room for the legend beside a flat map: 450 rows would give 48
    // + 450 + 60 = 558.
    const QSize size(kMargin + map.columns() + 36 + kLegend,
                     std::max(kMargin + map.rows() + 60, 560));
    const QByteArray bytes =
        plotting::Picture(size, plotting::PlotFormat::Png, "torus-silhouette cut",
                          [&](QPainter& p) { Paint(p, field, plan, report, map, size); });
    // The length is passed along because PNG data contains zero bytes, at which a plain C string
    // would end.
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

}  // namespace cut
