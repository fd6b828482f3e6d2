// A program linked against the same libraries as the calculator that does no work: the baseline
// for the headless driver's start-up.
#include <QGuiApplication>
#include <QWidget>
#include <cstdio>

int main()
{
    // References into Core, Gui and Widgets keep all three loaded, as they are for the calculator,
    // even where the linker drops libraries that nothing uses.
    std::printf("{\"qt\": \"%s\", \"classes\": [\"%s\", \"%s\"]}\n", qVersion(),
                QWidget::staticMetaObject.className(),
                QGuiApplication::staticMetaObject.className());
    return 0;
}
