#include "window/picture_box.h"

#include <QPainter>

// The illustration is compiled into this static library; its resource must be registered by name.
static QImage LoadIllustration()
{
    Q_INIT_RESOURCE(illustration);
    return QImage(":/illustration.png");
}

namespace window {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent), image_(LoadIllustration())
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect interior = contentsRect();
    painter.setClipRect(interior);
    painter.translate(interior.topLeft());
    painter.drawImage(0, 0, image_);
    painter.setPen(QPen(QColor(255, 0, 0), 2, Qt::SolidLine));
    painter.drawLine(160, 288, 360, 184);
}

}  // namespace window
