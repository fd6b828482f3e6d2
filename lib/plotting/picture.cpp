/*
 * Runs the caller's paint function against an SVG or PNG target in memory and returns the encoded
 * bytes.
 */
#include "plotting/picture.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

namespace plotting {

QByteArray Picture(QSize size, PlotFormat format, const QString& title,
                   const std::function<void(QPainter&)>& paint)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (format == PlotFormat::Svg) {
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        // Destroyed before svg, which ends the document while the buffer is still open.
        QPainter painter(&svg);
        paint(painter);
    } else {
        // Pixels start uninitialised, so paint must cover the whole area.
        QImage image(size, QImage::Format_RGB32);
        {
            QPainter painter(&image);
            paint(painter);
        }
        // The inner block has already ended the painter, so all drawing is in the image.
        image.save(&buffer, "PNG");
    }
    return bytes;
}

}  // namespace plotting
