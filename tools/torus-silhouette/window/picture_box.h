#pragma once

#include <QFrame>
#include <QImage>

namespace window {

// The illustration, drawn unscaled from the top-left corner of the interior and clipped by it,
// with the red line Line1 over it.
class PictureBox : public QFrame {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image_;
};

}  // namespace window
