// On a real X server: the first run and the main road by keyboard, the about window by mouse,
// and a failed launch with its real message box.
#include "controls/filelistbox.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::windows::WindowSet;

namespace {

void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *focus = QApplication::focusWidget();
    QVERIFY2(focus, "no widget has the focus");
    QTest::keyClick(focus, key, modifiers);
}

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

} // namespace

class TestRealWindows : public QuorvelTestCase {
    Q_OBJECT
private slots:
    // A real window system: X on Linux, Windows' own (under Wine in tools/windows.sh).
#ifdef Q_OS_WIN
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"windows"_s);
    }
#else
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
    }
#endif
    void firstRunByKeyboard();
    void aboutWindowByMouse();
    void failedLaunchShowsTheBox();
    void aboutHidesBehindAnotherProgram();
    void clickLandsWhereItPoints();
};

void TestRealWindows::firstRunByKeyboard()
{
    QuorvelIn<RealRun> quorvel(false);
    QVERIFY(quorvel.valid);
    FakeGame game(quorvel.game);
    QVERIFY(game.isInstalled());
    QVERIFY(quorvel.start());
    auto &[starter, boxes, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form2()));
    QTRY_COMPARE(focusName(), u"Drive1"_s);

    // Into the folder list; the game folder is the first subfolder below the start folder.
    type(Qt::Key_Tab);
    QCOMPARE(focusName(), u"Dir1"_s);
    type(Qt::Key_Down);
    type(Qt::Key_Return);
    QTRY_COMPARE(windows.values().DukePath, QDir::toNativeSeparators(quorvel.game));

    // Select the game in the file list, back to "Update", press it.
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    QCOMPARE(focusName(), u"File1"_s);
    type(Qt::Key_Down);
    type(Qt::Key_Backtab);
    QCOMPARE(focusName(), u"Command1"_s);
    type(Qt::Key_Space);
    const QString gameFolder = QDir::toNativeSeparators(quorvel.game);
    QTRY_COMPARE(readFile(quorvel.ini), "[Dukepath]\r\n" + gameFolder.toUtf8() + "\r\n\r\n");
    QCOMPARE(control<QLineEdit>(windows.form2(), u"Text1"_s)->text(), gameFolder);

    // "Return to Quorvel", then the main road: a map, Tab to the launch button, Enter.
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    type(Qt::Key_Tab);
    QCOMPARE(focusName(), u"Command3"_s);
    type(Qt::Key_Return);
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QVERIFY(!windows.form2().isVisible());
    QTRY_COMPARE(focusName(), u"File1"_s);
    type(Qt::Key_Down);
    type(Qt::Key_Down);
    type(Qt::Key_Tab);
    QCOMPARE(focusName(), u"Command1"_s);
    type(Qt::Key_Return);

    const auto started = game.waitForStart();
    QVERIFY(started);
    QCOMPARE(started->workingDirectory, QDir::toNativeSeparators(quorvel.game));
    QCOMPARE(started->arguments,
             (QStringList{u"-map"_s,
                          QDir::toNativeSeparators(QDir(quorvel.maps).filePath(u"e1l1.map"_s))}));
    QVERIFY(windows.form1().isVisible());
}

void TestRealWindows::aboutWindowByMouse()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QWidget *logo = control<QWidget>(windows.form1(), u"Image3"_s);
    QTest::mouseClick(logo, Qt::LeftButton, {}, logo->rect().center());
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));
    QVERIFY(windows.form1().isVisible());

    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"late.map"_s), "x"));
    QWidget *version = control<QWidget>(windows.form3(), u"Label1"_s);
    QTest::mouseClick(version, Qt::LeftButton, {}, version->rect().center());
    QTRY_VERIFY(!windows.form3().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QVERIFY(listingsSettled());
    QVERIFY(control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s)
                ->fileNames()
                .contains(u"late.map"_s));
}

void TestRealWindows::failedLaunchShowsTheBox()
{
    QuorvelIn<RealRun> quorvel;
    QVERIFY(quorvel.valid);
    // The saved folder has no game in it.
    QVERIFY(quorvel.start());
    auto &[starter, boxes, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QVERIFY(control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s)
                ->selectFileName(u"zz.Map"_s));
    BoxAnswerer answer;
    QWidget *launch = control<QWidget>(windows.form1(), u"Command1"_s);
    QTest::mouseClick(launch, Qt::LeftButton, {}, launch->rect().center());

    QCOMPARE(answer.text, u"Check Quorvel Configuration"_s);
    QCOMPARE(answer.title, u"Quorvel Error"_s);
    QCOMPARE(answer.icon, QMessageBox::Information);
    QVERIFY(QTest::qWaitForWindowActive(&windows.form2()));
    QVERIFY(!windows.form1().isVisible());
}

void TestRealWindows::aboutHidesBehindAnotherProgram()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));

    // Another window takes the X input focus, as the game does when it starts.
    QWidget game;
    QVERIFY(anotherProgramInFront(game));
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"late.map"_s), "x"));

    windows.form3().Timer2_Timer();
    QVERIFY(!windows.form3().isVisible());
    QCoreApplication::processEvents();
    QVERIFY(game.isActiveWindow());
    QVERIFY(!windows.form1().isActiveWindow());
    QVERIFY(!control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s)
                 ->fileNames()
                 .contains(u"late.map"_s));
}

void TestRealWindows::clickLandsWhereItPoints()
{
    // A map chosen, the about window in front, the map list scrolled with the wheel: a click on
    // a line of it brings the main window back, which lists the maps again, and selects that
    // line, with the list where it was.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    for (int i = 1; i <= 40; ++i)
        QVERIFY(
            writeFile(QDir(quorvel.maps).filePath(u"map%1.map"_s.arg(i, 2, 10, QChar(u'0'))), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(selectLine(list, u"map01.map"_s));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));

    QWidget *lines = list->viewport();
    const QPoint wheelAt = lines->rect().center();
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(wheelAt, lines->mapToGlobal(wheelAt), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lines, &wheel);
    }
    const int top = list->topRow();
    QVERIFY(top > 0);
    const QString shownFirst = list->lineText(top);
    const int row = top + 3;
    const QString pointedAt = list->lineText(row);
    const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
    // A map comes in meanwhile, above all the others.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"aaa.map"_s), "x"));

    QVERIFY(clickThroughActivation(lines, at));
    QVERIFY(activationSettled(windows));
    QVERIFY(list->fileNames().contains(u"aaa.map"_s)); // listed again
    QCOMPARE(list->fileName(), pointedAt);
    QCOMPARE(list->lineText(list->topRow()), shownFirst);
}

QTEST_MAIN(TestRealWindows)
#include "tst_realwindows.moc"
