/*
 * Drives the real window through its widgets and checks its layout, colours, focus order, the
 * results each button writes and its recovery after failures. Every test function, and every
 * placement row, gets a new Form1 from init() and loses it in cleanup(), so field contents do not
 * carry over between them. Widgets are found by object name through control(), which aborts on an
 * unknown name. A test that expects message boxes creates a BoxCloser before it clicks, so that
 * boxes opened during the click are recorded and answered while the click is still being handled.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "common/failure_cases.h"
#include "common/quiet_offscreen.h"
#include "window/form1.h"

namespace {

// What a message box showed, read while it was open.
struct Box {
    QString text;
    QMessageBox::Icon icon;
    QString title;
    bool modal;
    int buttons;
    int openBoxes;  // message boxes open at that moment, this one included
};

// Answers every message box as it appears, recording it, until stop() is called.
class BoxCloser : public QObject {
public:
    // Polls every 5 ms. A modal box runs its own event loop, which still delivers timer events, so
    // the box can be answered while the click that opened it has not yet returned. Polling lasts
    // as long as this object lives.
    BoxCloser()
    {
        connect(&timer_, &QTimer::timeout, this, [this] { closeOpenBox(); });
        timer_.start(5);
    }
    // In the order the boxes were answered, which lets tests refer to them by index.
    std::vector<Box> boxes;

private:
    void closeOpenBox()
    {
        // With no modal widget open this is null, and the cast of a null pointer or of another
        // kind of widget is null too, so such ticks do nothing.
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        // Counts every visible message box, not just the active one, so that boxes stacked on top
        // of each other show up as a number above 1.
        int open = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(w) && w->isVisible()) ++open;
        // Everything is copied before the click, because the box may not outlive its own closing.
        boxes.push_back({box->text(), box->icon(), box->windowTitle(), box->isModal(),
                         int(box->buttons().size()), open});
        box->button(QMessageBox::Ok)->click();
    }
    QTimer timer_;
};

class WindowTest : public QObject {
    Q_OBJECT

private:
    // Replaced by init() before each test function, and by failuresStopTheCommandWhereTheyHappen()
    // for each of its cases.
    std::unique_ptr<window::Form1> form;

    // A missing name, or a widget of another type than T, ends the whole run through qFatal, so
    // callers can use the result without a null check.
    template <class T = QWidget>
    T* control(const char* name)
    {
        T* w = form->findChild<T*>(QString::fromUtf8(name));
        if (!w) qFatal("no control %s", name);
        return w;
    }
    QString text(const char* field) { return control<QLineEdit>(field)->text(); }
    void click(const char* button) { QTest::mouseClick(control(button), Qt::LeftButton); }

    // Snapshot of every text box, keyed by object name. Comparing two snapshots also catches a
    // change in a field the test does not mention.
    std::map<QString, QString> allFields()
    {
        std::map<QString, QString> texts;
        for (QLineEdit* e : form->findChildren<QLineEdit*>()) texts[e->objectName()] = e->text();
        return texts;
    }

private slots:
    void initTestCase() { SilenceOffscreenSizeHintWarnings(); }
    // Qt Test calls this before each test function and each data row. The window must be active,
    // not merely exposed, because QApplication::focusWidget() and the simulated Tab keys depend on
    // it.
    void init()
    {
        form = std::make_unique<window::Form1>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup() { form.reset(); }

    // Each row is one widget. The geometry is relative to the parent named in the row, so
    // TextGrandRayon at (120, 16) inside FrameP1(0) at (8, 88) lies at (128, 104) in the form.
    void placement_data()
    {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char* name, const char* parent, int x, int y, int w, int h,
                            const char* caption) {
            // The row name is also the widget's object name; placement() reads it back with
            // currentDataTag().
            QTest::newRow(name) << QString(parent) << QRect(x, y, w, h)
                                << QString::fromUtf8(caption);
        };
        row("Picture1", "Form1", 64, 0, 353, 345, "");
        row("FrameP1(0)", "Form1", 8, 88, 169, 89, "Définition Fraise Torique");
        row("FrameP1(3)", "Form1", 416, 168, 169, 105, "Vecteur déplacement");
        row("FramePInter", "Form1", 288, 320, 281, 161, "Point Intersection");
        row("Frame1", "Form1", 248, 488, 321, 57, "Angle recherché");
        row("Command1", "Form1", 64, 352, 177, 33, "Calcul");
        row("Command2", "Form1", 64, 392, 177, 33, "Résolution Dicothomique");
        row("Resolution", "Form1", 64, 424, 177, 33, "Résolution tangente");
        row("Command3", "Form1", 64, 456, 177, 33, "Résolution newton");
        row("Command4", "Form1", 64, 512, 177, 33, "Calcul Racine 4");
        row("LabelRadius", "FrameP1(0)", 8, 24, 97, 17, "Grand Rayon");
        row("TextGrandRayon", "FrameP1(0)", 120, 16, 41, 25, "4");
        row("Label1", "FrameP1(0)", 8, 56, 97, 17, "Petit Rayon");
        row("TextRayon", "FrameP1(0)", 120, 48, 41, 25, "4");
        row("LabelP1(9)", "FrameP1(3)", 16, 24, 41, 17, "X");
        row("P1(1)", "FrameP1(3)", 64, 16, 89, 25, "100.0789");
        row("LabelP1(10)", "FrameP1(3)", 16, 48, 41, 17, "Y");
        row("P1(2)", "FrameP1(3)", 64, 40, 89, 25, "0");
        row("LabelP1(11)", "FrameP1(3)", 16, 72, 41, 17, "Z");
        row("P1(3)", "FrameP1(3)", 64, 64, 89, 25, "1");
        row("LabelPInter(0)", "FramePInter", 16, 24, 41, 17, "Angle");
        row("TextAngle", "FramePInter", 64, 16, 89, 25, "87.464");
        row("LabelPInter(1)", "FramePInter", 16, 64, 41, 17, "X");
        row("PInter(1)", "FramePInter", 64, 56, 89, 25, "0");
        row("PInter(4)", "FramePInter", 168, 56, 89, 25, "0");
        row("LabelPInter(2)", "FramePInter", 16, 88, 41, 17, "Y");
        row("PInter(2)", "FramePInter", 64, 80, 89, 25, "0");
        row("PInter(5)", "FramePInter", 168, 80, 89, 25, "0");
        row("LabelPInter(3)", "FramePInter", 16, 112, 41, 17, "Z");
        row("PInter(3)", "FramePInter", 64, 104, 89, 25, "0");
        row("PInter(6)", "FramePInter", 168, 104, 89, 25, "0");
        row("LabelPInter(4)", "Frame1", 16, 24, 41, 17, "Angle");
        row("Text_Angle", "Frame1", 64, 16, 145, 25, "0");
        row("LabelPInter(5)", "Frame1", 232, 24, 41, 17, "Itération");
        row("PInter(11)", "Frame1", 280, 16, 25, 25, "0");
    }
    void placement()
    {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QWidget* w = control(QTest::currentDataTag());
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), geometry);
        QVERIFY(w->isVisible());
        QVERIFY(w->isEnabled());
        // The caption column means a different property for each widget type: the title of a group
        // box, the text of a label or button, the starting content of a text box.
        if (auto* frame = qobject_cast<QGroupBox*>(w)) QCOMPARE(frame->title(), caption);
        if (auto* label = qobject_cast<QLabel*>(w)) {
            QCOMPARE(label->text(), caption);
            QVERIFY(label->alignment() & Qt::AlignLeft);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            QCOMPARE(edit->text(), caption);
            QVERIFY(!edit->isReadOnly());
            // Compared with a freshly built QLineEdit, so the check means that no length limit was
            // set, whatever Qt's default is.
            QCOMPARE(edit->maxLength(), QLineEdit().maxLength());
        }
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            QCOMPARE(button->text(), caption);
            // Both flags matter: an auto-default button can also react to Enter while another
            // widget has the focus.
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }

    void window()
    {
        QCOMPARE(form->windowTitle(), QString::fromUtf8("Point sur courbe silhouette"));
        QCOMPARE(form->size(), QSize(590, 552));
        QVERIFY(form->maximumSize().width() > 590);  // an ordinary resizable frame
        // With no layout the children keep their fixed geometry, which resizingMovesNothing()
        // checks in action.
        QVERIFY(form->layout() == nullptr);
    }

    void colours()
    {
        const QColor blue(0, 0, 255), yellow(255, 255, 128), lightBlue(128, 128, 255);
        const std::pair<const char*, QColor> painted[] = {
            {"FrameP1(0)", blue},
            {"LabelRadius", blue},
            {"Label1", blue},
            {"FrameP1(3)", yellow},
            {"LabelP1(9)", yellow},
            {"LabelP1(10)", yellow},
            {"LabelP1(11)", yellow},
            {"FramePInter", lightBlue},
            {"LabelPInter(0)", lightBlue},
            {"LabelPInter(1)", lightBlue},
            {"LabelPInter(2)", lightBlue},
            {"LabelPInter(3)", lightBlue},
            {"Frame1", lightBlue},
            {"LabelPInter(4)", lightBlue},
            {"LabelPInter(5)", lightBlue},
        };
        for (const auto& [name, colour] : painted) {
            QWidget* w = control(name);
            // A palette colour alone does not get a child widget's background painted; the fill
            // flag has to be on as well.
            QVERIFY2(w->autoFillBackground(), name);
            QCOMPARE(w->palette().color(QPalette::Window), colour);
            // Only the background is recoloured, so the text must keep the application's own
            // colour.
            QCOMPARE(w->palette().color(QPalette::WindowText),
                     QApplication::palette().color(QPalette::WindowText));
        }
        const QPalette system = QApplication::palette();
        // Widgets left out of the table above must still follow the system palette; the picture,
        // two buttons and two text boxes stand for them.
        QCOMPARE(control("Picture1")->palette().color(QPalette::Window),
                 system.color(QPalette::Window));
        for (const char* name : {"Command1", "Command4", "P1(1)", "Text_Angle"}) {
            QCOMPARE(control(name)->palette().color(QPalette::Button),
                     system.color(QPalette::Button));
            QCOMPARE(control(name)->palette().color(QPalette::Base), system.color(QPalette::Base));
        }
    }

    void pictureShowsTheIllustrationAndTheRedLine()
    {
        QWidget* picture = control("Picture1");
        const QImage shot = picture->grab().toImage();
        // Pixel positions below are counted from inside the border, so the frame's thickness does
        // not shift them.
        const QRect interior = static_cast<QFrame*>(picture)->contentsRect();
        // The line runs from interior pixel (160, 288) towards (360, 184): its middle is red.
        const QColor mid = shot.pixelColor(interior.topLeft() + QPoint(260, 236));
        // The sampled point is the midpoint of the line: (160 + 360) / 2 = 260 and (288 + 184) / 2
        // = 236. The limits accept any strong red, so slight blending with the picture does not
        // fail the test.
        QVERIFY2(mid.red() > 200 && mid.green() < 80 && mid.blue() < 80, qPrintable(mid.name()));
        // Elsewhere the illustration shows, not an empty box: its dark grey background.
        const QColor corner = shot.pixelColor(interior.topLeft() + QPoint(5, 330));
        // Dark means red below 100, and grey means red and blue differ by less than 20; green is
        // not looked at.
        QVERIFY2(corner.red() < 100 && qAbs(corner.red() - corner.blue()) < 20,
                 qPrintable(corner.name()));
        // Stacking: the frame over the picture's left strip is drawn above it.
        QVERIFY(control("FrameP1(0)")->isAncestorOf(form->childAt(100, 150)));
        // Form point (140, 120) is (132, 32) inside the frame, within the text box that spans 120
        // to 160 across and 16 to 40 down. The check before it works because (100, 150) falls on
        // Label1: isAncestorOf() is false for the frame itself.
        QCOMPARE(form->childAt(140, 120), control("TextGrandRayon"));
    }

    // Command1 has the focus at the start, and 20 Tabs must pass through 14 text boxes, 5 buttons
    // and the picture to end on Command1 again. A wrong stop or a missing one shifts the rest of
    // the list.
    void focusChain()
    {
        QCOMPARE(QApplication::focusWidget(), control("Command1"));
        const QStringList expected = {"P1(1)",     "P1(2)",      "P1(3)",          "PInter(1)",
                                      "PInter(2)", "PInter(3)",  "TextGrandRayon", "TextAngle",
                                      "TextRayon", "Picture1",   "PInter(6)",      "PInter(4)",
                                      "PInter(5)", "Resolution", "Text_Angle",     "PInter(11)",
                                      "Command2",  "Command4",   "Command3",       "Command1"};
        QStringList visited;
        for (int i = 0; i < expected.size(); ++i) {
            // The key goes to whichever widget has the focus now, so each step starts where the
            // previous one ended.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget()->objectName();
        }
        QCOMPARE(visited, expected);
    }

    void eachButtonWritesExactlyItsFields()
    {
        struct Case {
            const char* button;
            std::map<QString, QString> written;
        };
        // The order matters, because all cases run on one window. Command2 writes the angle and
        // the count 51; Resolution then replaces the count with 7 and must arrive at the same
        // angle text, which is why its row lists only the count.
        const Case cases[] = {
            {"Command1",
             {{"PInter(1)", "0.216"},
              {"PInter(2)", "4.876"},
              {"PInter(3)", "-3.902"},
              {"PInter(4)", "0.216"},
              {"PInter(5)", "4.876"},
              {"PInter(6)", "-3.902"}}},
            {"Command2", {{"Text_Angle", "87.4630016881524"}, {"PInter(11)", "51"}}},
            {"Resolution", {{"PInter(11)", "7"}}},  // same angle as the bisection
            {"Command3", {}},                       // same angle again, no count
            {"Command4", {}},                       // message boxes only
        };
        BoxCloser closer;
        for (const Case& c : cases) {
            // The expected state starts from the fields as they are just before the click, so
            // everything not listed for this button has to stay unchanged.
            std::map<QString, QString> expected = allFields();
            for (const auto& [name, value] : c.written) expected[name] = value;
            click(c.button);
            QCOMPARE(allFields(), expected);
        }
        // Counted once after all the buttons, so a box from any other command would push the total
        // above 12.
        QCOMPARE(closer.boxes.size(), size_t(12));  // all of them from the quartic command
    }

    void spaceOnTheFocusedButtonClicks()
    {
        QCOMPARE(QApplication::focusWidget(), control("Command1"));
        QTest::keyClick(control("Command1"), Qt::Key_Space);
        QCOMPARE(text("PInter(2)"), QString("4.876"));
        // Enter on a text box presses nothing: no button is a default.
        control("P1(1)")->setFocus();
        QTest::keyClick(control("P1(1)"), Qt::Key_Return);
        // Text_Angle is written by Command2, so its starting 0 shows that Enter did not set off
        // that command.
        QCOMPARE(text("Text_Angle"), QString("0"));
    }

    void messagesComeOneAfterTheOther()
    {
        BoxCloser closer;
        click("Command4");
        // The count is checked first because the lines below index up to box 11.
        QCOMPARE(closer.boxes.size(), size_t(12));
        // Only the first 22 characters are compared, which stops after ten decimals and leaves the
        // remaining digits free.
        QCOMPARE(closer.boxes[0].text.left(22), QString(" calcul A 4.8763331301"));
        QCOMPARE(closer.boxes[10].text, QString("Deux solutions"));
        QVERIFY(closer.boxes[11].text.startsWith("x1 = 0.99902061751"));
        QVERIFY(closer.boxes[11].text.contains("\nx2 = -1.00003978"));
        for (const Box& b : closer.boxes) {
            QCOMPARE(b.title, QString::fromUtf8("Point sur courbe silhouette"));
            QCOMPARE(b.icon, QMessageBox::NoIcon);
            QVERIFY(b.modal);
            QCOMPARE(b.buttons, 1);
            // A value of 1 for every box means each one was closed before the next one opened.
            QCOMPARE(b.openBoxes, 1);
        }
    }

    void failureLeavesTheWindowUsable()
    {
        BoxCloser closer;
        // A displacement along Y alone, with X and Z at zero, makes the command fail partway with
        // a division by zero.
        control<QLineEdit>("P1(1)")->setText("0");
        control<QLineEdit>("P1(3)")->setText("0");
        control<QLineEdit>("P1(2)")->setText("1");
        control<QLineEdit>("TextAngle")->setText("30");
        click("Command1");
        QCOMPARE(closer.boxes.size(), size_t(1));
        QCOMPARE(closer.boxes[0].text, QString::fromUtf8("Calcul impossible : division par zéro"));
        QCOMPARE(closer.boxes[0].icon, QMessageBox::Warning);
        // Results written before the failure stay in place: PInter(2) already holds its new value,
        // while PInter(5) still shows the 0 it started with.
        QCOMPARE(text("PInter(2)"), QString("2.000"));
        QCOMPARE(text("PInter(5)"), QString("0"));

        // Putting the default inputs back must be enough to recover: the same window now fills
        // PInter(5), the field the failed run never reached.
        control<QLineEdit>("P1(1)")->setText("100.0789");
        control<QLineEdit>("P1(2)")->setText("0");
        control<QLineEdit>("P1(3)")->setText("1");
        control<QLineEdit>("TextAngle")->setText("87.464");
        click("Command1");
        QCOMPARE(text("PInter(5)"), QString("4.876"));
        click("Command2");
        QCOMPARE(text("PInter(11)"), QString("51"));
        // Still the one box from the failure, so neither of the two later commands reported
        // anything.
        QCOMPARE(closer.boxes.size(), size_t(1));
    }

    // Each case supplies the field texts, the button, the expected message and a field the command
    // must not reach. That field has to be given the text "kept" by the case itself, since no
    // starting value in this window is "kept".
    void failuresStopTheCommandWhereTheyHappen()
    {
        for (const FailureCase& c : FailureCases()) {
            // init() makes only one window for the whole function, so each case builds its own to
            // keep the texts of the previous case out.
            form = std::make_unique<window::Form1>();
            form->show();
            for (const auto& [field, value] : c.texts)
                control<QLineEdit>(field)->setText(QString::fromUtf8(value));
            // Created anew for each case, so the list holds only this case's boxes.
            BoxCloser closer;
            click(c.button);
            // Also guards the back() calls below, which are undefined on an empty vector.
            QVERIFY2(!closer.boxes.empty(), c.name);
            // Only the last box has to be the failure; a command may show results before it.
            QCOMPARE(closer.boxes.back().text, QString::fromUtf8(c.failure));
            QCOMPARE(closer.boxes.back().icon, QMessageBox::Warning);
            QCOMPARE(text(c.untouchedField), QString("kept"));
        }
    }

    void resizingMovesNothing()
    {
        std::map<QString, QRect> before;
        for (QWidget* w : form->findChildren<QWidget*>()) before[w->objectName()] = w->geometry();
        // The window starts at 590 by 552, so this grows it in both directions and the next resize
        // shrinks it below its starting size. The waits let pending resize events be handled
        // before the positions are compared.
        form->resize(900, 800);
        QTest::qWait(20);
        form->resize(300, 200);
        QTest::qWait(20);
        for (QWidget* w : form->findChildren<QWidget*>())
            QCOMPARE(w->geometry(), before[w->objectName()]);
    }
};

}  // namespace

// Supplies main() with a QApplication, which widgets need. The test class is declared in this
// source file, so its moc output has to be included here as well.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
