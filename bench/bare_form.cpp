// The window's controls built in plain Qt code, with the same 350 x 350 picture: the start-up and
// memory limit for the window (frames, labels, text boxes and buttons where the window has them,
// the illustration decoded from the same compiled-in PNG).
#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "window/quit_after_first_paint.h"

namespace {

class Picture : public QFrame {
public:
    // The image is decoded here, from the compiled-in resource, so the resource must be registered
    // before a Picture is built.
    explicit Picture(QWidget* parent) : QFrame(parent), image_(":/illustration.png")
    {
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(2);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The base class draws the sunken panel first. The image then starts at the corner of
        // contentsRect, inside the two-pixel frame, and is drawn at its own size without scaling.
        QFrame::paintEvent(event);
        QPainter painter(this);
        painter.drawImage(contentsRect().topLeft(), image_);
    }

private:
    QImage image_;
};

// Setting the palette is not enough: a child widget does not fill its background by default and
// would show its parent's colour, hence the auto-fill flag.
void Colour(QWidget* w, QColor c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The rectangle is relative to the parent, and the parent owns the new box, so the returned
// pointer is only for adding children and must not be deleted. Titles hold accented letters, so
// they are decoded as UTF-8.
QGroupBox* Frame(QWidget* parent, const char* title, QRect at, QColor c)
{
    auto* frame = new QGroupBox(QString::fromUtf8(title), parent);
    frame->setGeometry(at);
    Colour(frame, c);
    return frame;
}

void Label(QWidget* parent, const char* text, QRect at, QColor c)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setGeometry(at);
    Colour(label, c);
}

void Edit(QWidget* parent, const char* text, QRect at)
{
    (new QLineEdit(QString::fromUtf8(text), parent))->setGeometry(at);
}

void Button(QWidget* parent, const char* text, QRect at)
{
    (new QPushButton(QString::fromUtf8(text), parent))->setGeometry(at);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Registers the compiled-in PNG, even when the resource comes from a static library; it must
    // run before the Picture below loads it.
    Q_INIT_RESOURCE(bare_form);
    // Lives on the stack and deletes its child widgets when main returns, which is why the helpers
    // can drop the pointers they create.
    QWidget window;
    window.resize(590, 552);
    (new Picture(&window))->setGeometry(64, 0, 353, 345);

    const QColor blue(0, 0, 255), yellow(255, 255, 128), lightBlue(128, 128, 255);
    QGroupBox* tool = Frame(&window, "Définition Fraise Torique", {8, 88, 169, 89}, blue);
    Label(tool, "Grand Rayon", {8, 24, 97, 17}, blue);
    Edit(tool, "4", {120, 16, 41, 25});
    Label(tool, "Petit Rayon", {8, 56, 97, 17}, blue);
    Edit(tool, "4", {120, 48, 41, 25});

    QGroupBox* feed = Frame(&window, "Vecteur déplacement", {416, 168, 169, 105}, yellow);
    Label(feed, "X", {16, 24, 41, 17}, yellow);
    Edit(feed, "100.0789", {64, 16, 89, 25});
    Label(feed, "Y", {16, 48, 41, 17}, yellow);
    Edit(feed, "0", {64, 40, 89, 25});
    Label(feed, "Z", {16, 72, 41, 17}, yellow);
    Edit(feed, "1", {64, 64, 89, 25});

    QGroupBox* point = Frame(&window, "Point Intersection", {288, 320, 281, 161}, lightBlue);
    Label(point, "Angle", {16, 24, 41, 17}, lightBlue);
    Edit(point, "87.464", {64, 16, 89, 25});
    const char* axes[] = {"X", "Y", "Z"};
    // Rows are 24 pixels apart and each label sits 8 pixels below the top of its boxes: for Y, i =
    // 1 puts the label at 88 and both boxes at 80.
    for (int i = 0; i < 3; ++i) {
        Label(point, axes[i], {16, 64 + 24 * i, 41, 17}, lightBlue);
        Edit(point, "0", {64, 56 + 24 * i, 89, 25});
        Edit(point, "0", {168, 56 + 24 * i, 89, 25});
    }

    QGroupBox* sought = Frame(&window, "Angle recherché", {248, 488, 321, 57}, lightBlue);
    Label(sought, "Angle", {16, 24, 41, 17}, lightBlue);
    Edit(sought, "0", {64, 16, 145, 25});
    Label(sought, "Itération", {232, 24, 41, 17}, lightBlue);
    Edit(sought, "0", {280, 16, 25, 25});

    Button(&window, "Calcul", {64, 352, 177, 33});
    Button(&window, "Résolution Dicothomique", {64, 392, 177, 33});
    Button(&window, "Résolution tangente", {64, 424, 177, 33});
    Button(&window, "Résolution newton", {64, 456, 177, 33});
    Button(&window, "Calcul Racine 4", {64, 512, 177, 33});

    // Declared after the window, so it is destroyed first; Qt then drops the filter by itself. It
    // has to be installed before show(), or the first paint could pass unseen.
    window::QuitAfterFirstPaint quitter;
    window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
