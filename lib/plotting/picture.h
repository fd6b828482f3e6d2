#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>
#include <functional>

class QPainter;

namespace plotting {

enum class PlotFormat { Svg, Png };

// The bytes of a picture of `size` pixels that `paint` draws from (0, 0): an SVG document with
// `title`, or a PNG image. A PNG needs a GUI application for its text (OffscreenApplication).
QByteArray Picture(QSize size, PlotFormat format, const QString& title,
                   const std::function<void(QPainter&)>& paint);

}  // namespace plotting
