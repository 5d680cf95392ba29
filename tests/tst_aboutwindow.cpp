// The about window: its notice, its web address, and how it goes away.
#include "controls/controls.h"
#include "windows/form1.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::windows::Form3;
using quorvel::windows::WindowSet;

// Drives the about window by clicks and timer steps and checks which of its two lines shows, when
// it hides and which window is active afterwards. Each test starts its own program in a QuorvelIn
// fixture and first clicks the main window's logo, because that click is what shows the about
// window. The table test replays named steps and compares the state they end in; the others read
// the running timers and the labels' texts, widths and pictures directly.
class TestAboutWindow : public WindowTestCase {
    Q_OBJECT
private slots:
    void timeline_data();
    void timeline();
    void timersCountFromCreation();
    void texts();
};

// A row holds "window.control" steps, replayed in order after the first showing, and the state
// expected at their end. In rows that end hidden the notice column is a filler, since timeline()
// does not compare it there.
void TestAboutWindow::timeline_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("notice"); // else the web address

    using L = QStringList;
    const QString tick1 = u"Form3.Timer1"_s, tick2 = u"Form3.Timer2"_s;
    const QString show = u"Form1.Image3"_s; // the main window's logo
    QTest::newRow("first showing") << L{} << true << true;
    QTest::newRow("3 s later") << L{tick1} << true << false;
    QTest::newRow("another 3 s") << L{tick1, tick1} << true << false;
    // Three ticks of the 3000 ms timer make 9 s, so all three come before the 10000 ms timer
    // fires.
    QTest::newRow("10 s after creation") << L{tick1, tick1, tick1, tick2} << false << false;
    QTest::newRow("shown again: notice back") << L{tick1, u"Form3.Label1"_s, show} << true << true;
    QTest::newRow("shown again after its timer") << L{tick1, tick2, show} << true << true;
    QTest::newRow("web address click does nothing") << L{tick1, u"Form3.Label4"_s} << true << false;
    QTest::newRow("timer while hidden does nothing") << L{u"Form3"_s, tick2, show} << true << true;
    // Label4 is not in this list because a click on it must leave the window open; it has its own
    // row above.
    for (const auto &name : {u"Form3"_s, u"Form3.Image1"_s, u"Form3.Image3"_s, u"Form3.Label1"_s,
                             u"Form3.Label2"_s, u"Form3.Label3"_s})
        QTest::addRow("click on %s hides", qPrintable(name)) << L{name} << false << true;
}

// Only the end state is compared, so a state on the way needs a shorter row of its own, as the 3 s
// and 10 s rows show.
void TestAboutWindow::timeline()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, shown);
    QFETCH(bool, notice);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    Form3 &about = windows.form3();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    for (const QString &step : steps)
        QVERIFY2(act(windows, step), qPrintable(step));

    QCOMPARE(about.isVisible(), shown);
    if (shown) {
        // Both labels are compared, so showing both or neither fails. This needs the window
        // visible: a child of a hidden window reports isVisible() as false.
        QCOMPARE(control<QWidget>(about, u"Label2"_s)->isVisible(), notice);
        QCOMPARE(control<QWidget>(about, u"Label4"_s)->isVisible(), !notice);
        QVERIFY(activationSettled(windows));
        QCOMPARE(activeFormName(), u"Form3"_s);
    } else {
        QVERIFY(activationSettled(windows));
        QCOMPARE(activeFormName(), u"Form1"_s); // the main window gets it back
    }
    QCOMPARE(windows.form1().isVisible(), true);
}

void TestAboutWindow::timersCountFromCreation()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    Form3 &about = windows.form3();
    QCOMPARE(about.timer1().interval(), 3000);
    QCOMPARE(about.timer2().interval(), 10000);
    QVERIFY(about.timer1().isActive() && about.timer2().isActive());
    // Lets the remaining times drop clear of the full intervals, to roughly 2800 and 9800 ms. A
    // restart on showing would put them back near 3000 and 10000 and fail the comparisons at the
    // end.
    QTest::qWait(200);
    const int left1 = about.timer1().remainingTime();
    const int left2 = about.timer2().remainingTime();
    QVERIFY(click(about));
    // A stopped timer reports a remaining time of -1, which would pass a "no more than" check, so
    // that the timers run is asserted by itself.
    QVERIFY(about.timer1().isActive() && about.timer2().isActive()); // also while hidden
    QVERIFY(click(windows.form1(), u"Image3"_s));
    // Showing it again restarts nothing: the time left only shrinks.
    QVERIFY(about.timer1().remainingTime() <= left1);
    QVERIFY(about.timer2().remainingTime() <= left2);
}

void TestAboutWindow::texts()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    Form3 &about = windows.form3();
    QCOMPARE(control<QLabel>(about, u"Label3"_s)->text(), u"Quorvel"_s);
    QCOMPARE(control<QLabel>(about, u"Label1"_s)->text(), u"Version 1.0"_s);
    // The notice and the web address take turns in the same place: two lines, each shown whole
    // on one line of its own.
    const auto *notice = control<QLabel>(about, u"Label2"_s);
    const auto *web = control<QLabel>(about, u"Label4"_s);
    QVERIFY(!notice->text().isEmpty());
    QVERIFY(!web->text().isEmpty());
    QVERIFY(notice->text() != web->text());
    for (const QLabel *line : {notice, web}) {
        QVERIFY2(!line->text().contains(u'\n'), qPrintable(line->text()));
        const int width = line->fontMetrics().horizontalAdvance(line->text());
        QVERIFY2(width <= line->contentsRect().width(),
                 qPrintable(u"%1: %2 of %3 pixels"_s.arg(line->text())
                                .arg(width)
                                .arg(line->contentsRect().width())));
    }
    // A web address is one word with a dot in it.
    QVERIFY2(!web->text().contains(u' ') && web->text().contains(u'.'), qPrintable(web->text()));
    QVERIFY(!control<QLabel>(about, u"Image3"_s)->toolTip().isEmpty());
    QVERIFY(!control<QLabel>(about, u"Image3"_s)->pixmap().isNull());
    // Of the two logos, only the main window's has a tooltip: the maker's name, as a screen
    // reader says it.
    QCOMPARE(control<QLabel>(about, u"Image1"_s)->toolTip(), QString());
    const auto *logo = control<QLabel>(windows.form1(), u"Image3"_s);
    QVERIFY(!logo->toolTip().isEmpty());
    QCOMPARE(logo->toolTip(), logo->accessibleName());
    QCOMPARE(control<QLabel>(about, u"Image1"_s)->accessibleName(), logo->accessibleName());
    // Compared as images, which compare by their pixels.
    QCOMPARE(control<QLabel>(about, u"Image1"_s)->pixmap().toImage(), logo->pixmap().toImage());
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
