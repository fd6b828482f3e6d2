// The smallest Qt Widgets program with a window of the calculator's size: the start-up and
// memory baseline.
#include <QApplication>
#include <QWidget>

#include "window/quit_after_first_paint.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(590, 552);
    window::QuitAfterFirstPaint quitter;
    window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
