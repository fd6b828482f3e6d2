// Thousands of random edits and clicks on the real window. Message boxes are answered as they
// appear; after every failure the window must still run the next command correctly.
#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <random>

#include "common/quiet_offscreen.h"
#include "window/form1.h"

namespace {

// Answers each message box as soon as it is shown, remembering what it said.
class BoxAnswerer : public QObject {
public:
    QStringList texts;

protected:
    // The filter is installed on the application object, so it sees the events of every widget and
    // no box has to be registered. Returning false lets each event carry on to its target.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                texts << box->text();
                // The click is queued rather than made here, because the box is still in the
                // middle of being shown; it runs when the event loop next turns. Passing the box
                // as context drops the click if the box is destroyed first.
                QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Ok)->click(); });
            }
        }
        return false;
    }
};

// Picks one of four kinds with equal chance: an awkward text from the pool, a real within ±10, an
// integer within ±200, or a real up to a million in size written with an exponent.
QString RandomText(std::mt19937& rng)
{
    // Mixes texts that are not numbers with numbers at the edge of a type: 3e38 fits a float but
    // 4e38 does not, 1e39 needs a double, and 1e999 is too large even for that.
    static const char* const pool[] = {
        "",      "0",    "-0",       "1",      "-1",     "4",   "90",       "-90",   "180",
        "1e999", "1e39", "1e300",    "-1e308", "1e-320", "abc", "4,5",      "2.5.1", " 1 2 ",
        "3e38",  "4e38", "7x",       "1e",     ".",      "-.5", "100.0789", "0.05",  "1.6",
        "Ω∑",    "\t\n", "<b>x</b>", "1,",     "--1",    "+",   "32767",    "1e5",   "0.0001"};
    std::uniform_int_distribution<int> kind(0, 3);
    switch (kind(rng)) {
    case 0:
        return QString::fromUtf8(
            pool[std::uniform_int_distribution<int>(0, std::size(pool) - 1)(rng)]);
    case 1:
        return QString::number(std::uniform_real_distribution<double>(-10, 10)(rng), 'g', 6);
    case 2:
        return QString::number(std::uniform_int_distribution<int>(-200, 200)(rng));
    default:
        return QString::number(std::uniform_real_distribution<double>(-1e6, 1e6)(rng), 'e', 3);
    }
}

class WindowMonkeyTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SilenceOffscreenSizeHintWarnings(); }
    void randomEditsAndClicks()
    {
        window::Form1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        BoxAnswerer answerer;
        qApp->installEventFilter(&answerer);

        const QList<QLineEdit*> edits = form.findChildren<QLineEdit*>();
        const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
        // These two counts back the fixed index ranges, 0 to 13 and 0 to 4, used in the loop
        // below.
        QCOMPARE(edits.size(), 14);
        QCOMPARE(buttons.size(), 5);
        const auto edit = [&](const char* name) {
            return form.findChild<QLineEdit*>(QString::fromUtf8(name));
        };

        const unsigned seed = qEnvironmentVariableIntValue("MONKEY_SEED");
        // An unset or unreadable MONKEY_SEED reads as 0 and selects the fixed seed, so a plain run
        // repeats the same actions.
        std::mt19937 rng(seed ? seed : 20261222u);
        const int actions = qEnvironmentVariableIsSet("MONKEY_ACTIONS")
                                ? qEnvironmentVariableIntValue("MONKEY_ACTIONS")
                                : 5000;
        int clicks = 0, failures = 0;
        for (int i = 0; i < actions; ++i) {
            // Draws 0 to 5 out of 0 to 9 edit a field, so 5000 actions give about 2000 clicks.
            if (std::uniform_int_distribution<int>(0, 9)(rng) < 6) {
                QLineEdit* e = edits[std::uniform_int_distribution<int>(0, 13)(rng)];
                e->setText(RandomText(rng));
                continue;
            }
            // Emptied before the click so that the checks below see only the boxes this command
            // opened.
            answerer.texts.clear();
            QTest::mouseClick(buttons[std::uniform_int_distribution<int>(0, 4)(rng)],
                              Qt::LeftButton);
            ++clicks;
            for (const QString& t : answerer.texts) {
                QVERIFY2(!t.contains("inf", Qt::CaseInsensitive) &&
                             !t.contains("nan", Qt::CaseInsensitive),
                         qPrintable(t));
            }
            // Only the last box decides, since a command may show results before it fails.
            if (answerer.texts.isEmpty() || !answerer.texts.last().startsWith("Calcul impossible"))
                continue;

            // After a failure the next command works: the default point, then its angle.
            ++failures;
            // Earlier edits may have left anything in these fields, so all six are put back before
            // the results are compared with fixed values.
            const std::pair<const char*, const char*> defaults[] = {
                {"TextGrandRayon", "4"}, {"TextRayon", "4"}, {"P1(1)", "100.0789"},
                {"P1(2)", "0"},          {"P1(3)", "1"},     {"TextAngle", "87.464"}};
            for (const auto& [name, text] : defaults) edit(name)->setText(text);
            answerer.texts.clear();
            QTest::mouseClick(form.findChild<QPushButton*>("Command1"), Qt::LeftButton);
            QCOMPARE(answerer.texts, QStringList());
            QCOMPARE(edit("PInter(2)")->text(), QString("4.876"));
            QTest::mouseClick(form.findChild<QPushButton*>("Command2"), Qt::LeftButton);
            QCOMPARE(edit("Text_Angle")->text(), QString("87.4630016881524"));
        }
        qInfo("%d actions: %d clicks, %d failures, each followed by a working command", actions,
              clicks, failures);
        // Without a single failure the recovery steps above would never have run, and the test
        // would pass without proving anything.
        QVERIFY(failures > 0);
        qApp->removeEventFilter(&answerer);
    }
};

}  // namespace

QTEST_MAIN(WindowMonkeyTest)
#include "window_monkey_test.moc"
