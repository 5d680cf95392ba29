// The about window: its notice, its web address, and how it goes away.
#include "runtime/controls.h"
#include "windows/form1.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::windows::Form3;
using quorvel::windows::WindowSet;

class TestAboutWindow : public QObject {
    Q_OBJECT
private slots:
    void init() { m_previous = QDir::currentPath(); }
    void cleanup()
    {
        QDir::setCurrent(m_previous);
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
    }
    void timeline_data();
    void timeline();
    void timersCountFromCreation();
    void texts();

private:
    QString m_previous;
};

void TestAboutWindow::timeline_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("notice"); // else the web address

    using L = QStringList;
    QTest::newRow("first showing") << L{} << true << true;
    QTest::newRow("3 s later") << L{u"tick1"_s} << true << false;
    QTest::newRow("another 3 s") << L{u"tick1"_s, u"tick1"_s} << true << false;
    QTest::newRow("10 s after creation") << L{u"tick1"_s, u"tick1"_s, u"tick1"_s, u"tick2"_s}
                                         << false << false;
    QTest::newRow("shown again: notice back") << L{u"tick1"_s, u"Label1"_s, u"show"_s} << true
                                              << true;
    QTest::newRow("shown again after its timer") << L{u"tick1"_s, u"tick2"_s, u"show"_s} << true
                                                 << true;
    QTest::newRow("web address click does nothing") << L{u"tick1"_s, u"Label4"_s} << true << false;
    QTest::newRow("timer while hidden does nothing") << L{u"Form"_s, u"tick2"_s, u"show"_s}
                                                     << true << true;
    for (const auto &name : {u"Form"_s, u"Image1"_s, u"Image3"_s, u"Label1"_s, u"Label2"_s, u"Label3"_s})
        QTest::addRow("click on %s hides", qPrintable(name)) << L{name} << false << true;
}

void TestAboutWindow::timeline()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, shown);
    QFETCH(bool, notice);
    StartFolder start;
    QVERIFY(start.valid);
    RecordingRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    windows.form1().Image3_Click();
    Form3 &about = windows.form3();
    QVERIFY(QTest::qWaitForWindowExposed(&about));

    for (const QString &step : steps) {
        if (step == u"tick1") {
            about.Timer1_Timer();
        } else if (step == u"tick2") {
            about.Timer2_Timer();
        } else if (step == u"show") {
            windows.form1().Image3_Click();
        } else {
            QWidget *target = step == u"Form" ? &about : control<QWidget>(about, step);
            QVERIFY2(target, qPrintable(step));
            // Clicks land in the control's middle; a click on the window itself in a corner.
            const QPoint where = step == u"Form" ? QPoint(3, 3) : target->rect().center();
            QTest::mouseClick(target, Qt::LeftButton, {}, where);
        }
    }

    QCOMPARE(about.isVisible(), shown);
    if (shown) {
        QCOMPARE(control<QWidget>(about, u"Label2"_s)->isVisible(), notice);
        QCOMPARE(control<QWidget>(about, u"Label4"_s)->isVisible(), !notice);
        QCOMPARE(windows.activeForm(), &about);
    } else {
        QCOMPARE(windows.activeForm(), &windows.form1()); // the main window gets it back
    }
    QCOMPARE(windows.form1().isVisible(), true);
}

void TestAboutWindow::timersCountFromCreation()
{
    StartFolder start;
    QVERIFY(start.valid);
    RecordingRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    windows.form1().Image3_Click();
    Form3 &about = windows.form3();
    QCOMPARE(about.timer1().interval(), 3000);
    QCOMPARE(about.timer2().interval(), 10000);
    QVERIFY(about.timer1().isActive() && about.timer2().isActive());
    QTest::qWait(200);
    const int left1 = about.timer1().remainingTime();
    const int left2 = about.timer2().remainingTime();
    about.Form_Click();
    QVERIFY(about.timer1().isActive() && about.timer2().isActive()); // also while hidden
    windows.form1().Image3_Click();
    // Showing it again restarts nothing: the time left only shrinks.
    QVERIFY(about.timer1().remainingTime() <= left1);
    QVERIFY(about.timer2().remainingTime() <= left2);
}

void TestAboutWindow::texts()
{
    StartFolder start;
    QVERIFY(start.valid);
    RecordingRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    windows.form1().Image3_Click();
    Form3 &about = windows.form3();
    QCOMPARE(control<QLabel>(about, u"Label3"_s)->text(), u"Quorvel"_s);
    QCOMPARE(control<QLabel>(about, u"Label1"_s)->text(), u"Version 1.0"_s);
    QVERIFY(!control<QLabel>(about, u"Label2"_s)->text().isEmpty());
    const QString web = control<QLabel>(about, u"Label4"_s)->text();
    QVERIFY2(web.endsWith(u".example"_s) || web.contains(u".example/"_s), qPrintable(web));
    QVERIFY(!control<QLabel>(about, u"Image3"_s)->toolTip().isEmpty());
    QVERIFY(!control<QLabel>(about, u"Image3"_s)->pixmap().isNull());
    // Of the two pictures, only the portrait has a tooltip; the main window's logo keeps its own.
    QCOMPARE(control<QLabel>(about, u"Image1"_s)->toolTip(), QString());
    QCOMPARE(control<QLabel>(windows.form1(), u"Image3"_s)->toolTip(),
             u"Orsiveth Computer Systems"_s);
}

QTEST_MAIN(TestAboutWindow)
#include "tst_aboutwindow.moc"
