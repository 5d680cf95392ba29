// On a real window system: the first run and the main road by keyboard, the about window by mouse,
// a failed launch with its real message box, and what the README promises of the lists and keys.
// On X the pointer and the keys are a player's, sent to the X server through XTest, under a window
// manager (with_openbox.sh); under Wine the tests that need them are skipped.
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"
#ifndef Q_OS_WIN
#  include "realinput.h"
#endif

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QToolTip>
#include <QWindow>

#include <memory>

using namespace Qt::StringLiterals;
using quorvel::windows::WindowSet;

namespace {

QString focusName()
{
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// Counts the tooltip requests a widget gets: the window system's pointer has rested on it.
struct TooltipRequests final : QObject {
    explicit TooltipRequests(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            ++count;
        return false;
    }
    int count = 0;
};

// A point on line `row` of `list` that the list shows: its rectangle may reach past the edge.
QPoint pointOnLine(const QAbstractItemView *list, int row)
{
    const QRect line = list->visualRect(list->model()->index(row, 0));
    return {std::min(line.center().x(), list->viewport()->width() / 2), line.center().y()};
}

#ifndef Q_OS_WIN
// Counts the keys the window system hands to a window.
struct KeysTo final : QObject {
    explicit KeysTo(QWindow *window) { window->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && event->spontaneous())
            ++count;
        return false;
    }
    int count = 0;
};

// The X window of `widget`'s window, as the X server names it.
unsigned long xWindow(QWidget &widget)
{
    return static_cast<unsigned long>(widget.window()->winId());
}

// A point of the screen outside every window of the program, where a key that no window has is
// lost.
QPoint awayFromTheWindows(quorvel::windows::WindowSet &windows)
{
    QRect taken;
    for (const QString &name : {u"Form1"_s, u"Form3"_s})
        taken |= formNamed(windows, name).frameGeometry();
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return taken.left() > screen.left() + 4 ? screen.topLeft() + QPoint(2, 2)
                                            : screen.bottomRight() - QPoint(2, 2);
}

int rowOf(const QAbstractItemView *list, const QString &text)
{
    return int(listed(list).indexOf(text));
}

// `name` in every spelling of its letters' case, up to `count` of them, the given one last.
QStringList spellings(const QString &name, int count)
{
    QStringList names;
    for (int mask = 1; names.size() < count - 1 && mask < 256; ++mask) {
        QString spelled = name;
        int letter = 0;
        for (QChar &c : spelled) {
            if (!c.isLetter())
                continue;
            if (mask & (1 << letter++))
                c = c.toUpper();
        }
        if (spelled != name && !names.contains(spelled))
            names << spelled;
    }
    return names << name;
}
#endif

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
        m_input = std::make_unique<RealInput>();
        QVERIFY2(m_input->isValid(), "the X server has no XTest");
    }
#endif
    void cleanupTestCase();
    void cleanup();
    void firstRunByKeyboard();
    void keysAsTheReadmeSays();
    void aboutWindowByMouse();
    void failedLaunchShowsTheBox();
    void aboutHidesBehindAnotherProgram();
    void aboutHidesIntoTheMainWindow_data();
    void aboutHidesIntoTheMainWindow();
    void aboutTimerRightAfterF1();
    void clickLandsWhereItPoints();
    void cutNameShowsWholeUnderThePointer_data();
    void cutNameShowsWholeUnderThePointer();
    void dragPastEitherEndKeepsScrolling_data();
    void dragPastEitherEndKeepsScrolling();

private:
    // A key, as a player presses it; under Wine, as QtTest sends it.
    bool type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A left click at `at` in `widget`, as a player gives it; under Wine, as QtTest sends it.
    bool clickAt(QWidget *widget, QPoint at);
    // The form `name` ("Form1" or "Form2") active, as a player reaches it: the main window at the
    // start, the configuration window from it with F2.
    bool reach(WindowSet &windows, const QString &name);

#ifndef Q_OS_WIN
    std::unique_ptr<RealInput> m_input;
#endif
};

bool TestRealWindows::type(int key, Qt::KeyboardModifiers modifiers)
{
#ifdef Q_OS_WIN
    // To the widget with the focus, else to the window (the about window has no such widget).
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget()
                                                  : QApplication::activeWindow();
    if (!target)
        return false;
    QTest::keyClick(target, Qt::Key(key), modifiers);
    return true;
#else
    return m_input->key(key, modifiers);
#endif
}

bool TestRealWindows::clickAt(QWidget *widget, QPoint at)
{
#ifdef Q_OS_WIN
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    return true;
#else
    return m_input->click(widget, at);
#endif
}

bool TestRealWindows::reach(WindowSet &windows, const QString &name)
{
    if (!QTest::qWaitForWindowActive(&windows.form1()))
        return false;
    if (name == u"Form1")
        return true;
    return type(Qt::Key_F2) && QTest::qWaitForWindowActive(&windows.form2());
}

void TestRealWindows::cleanupTestCase()
{
#ifndef Q_OS_WIN
    m_input.reset();
#endif
}

void TestRealWindows::cleanup()
{
#ifndef Q_OS_WIN
    m_input->letGo();
#endif
    // A tooltip lingers a moment after its window has gone; the next test starts without one.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    QuorvelTestCase::cleanup();
}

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
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Dir1"_s);
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Return));
    QTRY_COMPARE(windows.values().DukePath, QDir::toNativeSeparators(quorvel.game));

    // Select the game in the file list, back to "Update", press it.
    QVERIFY(type(Qt::Key_Tab));
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"File1"_s);
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Backtab));
    QCOMPARE(focusName(), u"Command1"_s);
    QVERIFY(type(Qt::Key_Space));
    const QString gameFolder = QDir::toNativeSeparators(quorvel.game);
    QTRY_COMPARE(readFile(quorvel.ini), "[Dukepath]\r\n" + gameFolder.toUtf8() + "\r\n\r\n");
    QCOMPARE(control<QLineEdit>(windows.form2(), u"Text1"_s)->text(), gameFolder);

    // "Return to Quorvel", then the main road: a map, Tab to the launch button, Enter.
    QVERIFY(type(Qt::Key_Tab));
    QVERIFY(type(Qt::Key_Tab));
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Command3"_s);
    QVERIFY(type(Qt::Key_Return));
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QVERIFY(!windows.form2().isVisible());
    QTRY_COMPARE(focusName(), u"File1"_s);
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Down));
    QVERIFY(type(Qt::Key_Up));
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Command1"_s);
    QVERIFY(type(Qt::Key_Return));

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
    QVERIFY(clickAt(logo, logo->rect().center()));
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));
    QVERIFY(windows.form1().isVisible());

    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"late.map"_s), "x"));
    QWidget *version = control<QWidget>(windows.form3(), u"Label1"_s);
    QVERIFY(clickAt(version, version->rect().center()));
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
    QVERIFY(selectLine(control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s),
                       u"zz.Map"_s));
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

void TestRealWindows::aboutHidesIntoTheMainWindow_data()
{
    QTest::addColumn<bool>("byClick");
    QTest::newRow("Esc") << false;
    QTest::newRow("click") << true;
}

void TestRealWindows::aboutHidesIntoTheMainWindow()
{
#ifdef Q_OS_WIN
    QSKIP("who has the keyboard is asked of the X server");
#else
    // Each time the about window goes, the main window has the keyboard as it does: a key typed
    // at once is the main window's.
    QFETCH(bool, byClick);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    const KeysTo keys(windows.form1().windowHandle());
    const QPoint away = awayFromTheWindows(windows);
    for (int round = 0; round < 5; ++round) {
        QVERIFY(m_input->moveTo(away));
        QVERIFY(type(Qt::Key_F1));
        quorvel::windows::Form3 &about = windows.form3();
        QVERIFY(QTest::qWaitForWindowActive(&about));
        QTRY_COMPARE(RealInput::keyboardWindow(), xWindow(about));
        if (byClick) {
            QWidget *version = control<QWidget>(about, u"Label1"_s);
            // Not where the last click was: Qt takes no move to the place it last saw the pointer.
            const QPoint at = version->rect().center() + QPoint(round % 2 ? 4 : -4, 0);
            QVERIFY(m_input->click(version, at));
        } else {
            QVERIFY(type(Qt::Key_Escape));
        }
        QVERIFY(!about.isVisible());
        QCOMPARE(RealInput::keyboardWindow(), xWindow(windows.form1()));
        const int had = keys.count;
        QVERIFY(m_input->keyAtOnce(round % 2 ? Qt::Key_Up : Qt::Key_Down));
        QCOMPARE(keys.count, had + 1);
    }
#endif
}

void TestRealWindows::aboutTimerRightAfterF1()
{
#ifdef Q_OS_WIN
    QSKIP("the keys are timed through XTest, X's own");
#else
    // F1 a moment before the about window's timer hides it: the window manager gives the about
    // window the keyboard while the program is busy, and the timer is due before the program
    // has heard of it. The keyboard goes straight on to the main window, and stays there.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    const KeysTo keys(windows.form1().windowHandle());
    QVERIFY(m_input->moveTo(awayFromTheWindows(windows)));
    // The about window once, closed again, as before a second look at it.
    QVERIFY(type(Qt::Key_F1));
    quorvel::windows::Form3 &about = windows.form3();
    QVERIFY(QTest::qWaitForWindowActive(&about));
    QVERIFY(type(Qt::Key_Escape));
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    // Who has the keyboard right after each tick, in the order of the program's requests.
    QTimer &timer = about.timer2();
    QList<unsigned long> afterTicks;
    QObject watch;
    connect(&timer, &QTimer::timeout, &watch, [&] {
        QVERIFY(!about.isVisible());
        afterTicks.append(RealInput::keyboardWindow());
    });
    for (int round = 0; round < 2; ++round) {
        QVERIFY(
            QTest::qWaitFor([&] { return timer.remainingTime() < 300; }, timer.interval() + 1000));
        const qsizetype ticked = afterTicks.size();
        QVERIFY(type(Qt::Key_F1));
        QVERIFY(about.isVisible());
        QCOMPARE(afterTicks.size(), ticked);
        QDeadlineTimer bound(2000);
        while (RealInput::keyboardWindow() != xWindow(about) && !bound.hasExpired())
            QThread::msleep(1);
        QCOMPARE(RealInput::keyboardWindow(), xWindow(about));
        QThread::msleep(std::max(0, timer.remainingTime()) + 1);
        QTRY_COMPARE(afterTicks.size(), ticked + 1);
        QCOMPARE(afterTicks.last(), xWindow(windows.form1()));
        const int had = keys.count;
        QVERIFY(type(Qt::Key_Down));
        QCOMPARE(keys.count, had + 1);
        QCOMPARE(QApplication::activeWindow(), &windows.form1());
    }
#endif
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
    QVERIFY(type(Qt::Key_F1));
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));

    QWidget *lines = list->viewport();
#ifdef Q_OS_WIN
    const QPoint wheelAt = lines->rect().center();
    for (int notch = 0; notch < 3; ++notch) {
        QWheelEvent wheel(wheelAt, lines->mapToGlobal(wheelAt), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(lines, &wheel);
    }
#else
    // The wheel turned over the list, where the about window leaves it in view.
    const QRect about = windows.form3().frameGeometry();
    QPoint wheelAt(lines->width() / 2, lines->height() - 4);
    QVERIFY2(!about.contains(lines->mapToGlobal(wheelAt)), "the about window covers the map list");
    QVERIFY(m_input->moveTo(lines, wheelAt));
    QVERIFY(m_input->wheel(-3));
    QTRY_VERIFY(list->topRow() > 0);
#endif
    const int top = list->topRow();
    QVERIFY(top > 0);
    const QString shownFirst = list->lineText(top);
    int row = top + 3;
    QPoint at = pointOnLine(list, row);
    // A line the about window leaves in view.
    while (list->model()->index(row + 1, 0).isValid()
           && windows.form3().frameGeometry().contains(lines->mapToGlobal(at)))
        at = pointOnLine(list, ++row);
    QVERIFY2(!windows.form3().frameGeometry().contains(lines->mapToGlobal(at)),
             "the about window covers the map list");
    QVERIFY(lines->rect().contains(at));
    const QString pointedAt = list->lineText(row);
    // A map comes in meanwhile, above all the others.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"aaa.map"_s), "x"));

#ifdef Q_OS_WIN
    QVERIFY(clickThroughActivation(lines, at));
#else
    QVERIFY(m_input->click(lines, at));
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
#endif
    QVERIFY(activationSettled(windows));
    QVERIFY(list->fileNames().contains(u"aaa.map"_s)); // listed again
    QCOMPARE(list->fileName(), pointedAt);
    QCOMPARE(list->lineText(list->topRow()), shownFirst);
}

void TestRealWindows::keysAsTheReadmeSays()
{
    // The README's table of keys, where the first run and the main road leave them out.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QTRY_COMPARE(focusName(), u"File1"_s);
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Command1"_s);
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Command2"_s);
    QVERIFY(type(Qt::Key_Backtab));
    QVERIFY(type(Qt::Key_Backtab));
    QCOMPARE(focusName(), u"File1"_s);

    // F1: the about window; Esc closes it again (and not its own timer, later). Each key has
    // done its work by the time the program has had it.
    QVERIFY(type(Qt::Key_F1));
    QVERIFY(windows.form3().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&windows.form3()));
    QVERIFY(type(Qt::Key_Escape));
    QVERIFY(!windows.form3().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));

    // F2: the configuration window, in the main window's place.
    QVERIFY(type(Qt::Key_F2));
    QVERIFY(windows.form2().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&windows.form2()));
    QVERIFY(!windows.form1().isVisible());
    QTRY_COMPARE(focusName(), u"Drive1"_s);
    QVERIFY(type(Qt::Key_Tab));
    QCOMPARE(focusName(), u"Dir1"_s);
    QVERIFY(type(Qt::Key_Backtab));
    QCOMPARE(focusName(), u"Drive1"_s);
    QVERIFY(messages.shown.isEmpty());
}

void TestRealWindows::cutNameShowsWholeUnderThePointer_data()
{
    // Where the list shows it, and the texts of two of its lines: one cut short that is not the
    // widest ("" where the list has none: the file list shows only spellings of duke3d.exe), and
    // one that fits.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("fits");
    QTest::newRow("map list") << u"Form1"_s << u"File1"_s
                              << u"Штурм космической станции на краю галактики.map"_s
                              << u"e1l1.map"_s;
    QTest::newRow("folder list") << u"Form2"_s << u"Dir1"_s
                                 << u"Levels downloaded from the old bulletin board"_s
                                 << u"dukemaps"_s;
    QTest::newRow("file list") << u"Form2"_s << u"File1"_s << QString() << u"duke3d.exe"_s;
}

void TestRealWindows::cutNameShowsWholeUnderThePointer()
{
#ifdef Q_OS_WIN
    QSKIP("the pointer is moved through XTest, X's own");
#else
    QFETCH(QString, form);
    QFETCH(QString, list);
    QFETCH(QString, cut);
    QFETCH(QString, fits);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // The widest line of each list, wider than the cut one.
    const QString widest = u"The widest name of them all, far too long for any of the lists"_s;
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(widest + u".map"_s), "x"));
    QVERIFY(writeFile(
        QDir(quorvel.maps).filePath(u"Штурм космической станции на краю галактики.map"_s), "x"));
    // The configuration window opens on the start folder: its subfolders, and its files.
    QVERIFY(QDir(quorvel.dir.path()).mkdir(widest));
    QVERIFY(QDir(quorvel.dir.path()).mkdir(u"Levels downloaded from the old bulletin board"_s));
    QVERIFY(writeFile(quorvel.path(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(reach(windows, form));
    auto *view = control<QAbstractItemView>(formNamed(windows, form), list);
    QVERIFY(view);
    QWidget *lines = view->viewport();
    const TooltipRequests requests(lines);

    // Resting on the line that fits: asked for, no tooltip.
    const int fitting = rowOf(view, fits);
    QVERIFY2(fitting >= 0, qPrintable(listed(view).join(u", ")));
    QVERIFY(view->fontMetrics().horizontalAdvance(fits) < lines->width() / 2);
    QVERIFY(m_input->moveTo(lines, pointOnLine(view, fitting)));
    const int asked = requests.count;
    QTRY_VERIFY(requests.count > asked);
    QVERIFY(!QToolTip::isVisible());
    if (cut.isEmpty())
        return;

    // Resting on the cut line: its whole name.
    const int cutRow = rowOf(view, cut);
    QVERIFY2(cutRow >= 0, qPrintable(listed(view).join(u", ")));
    QVERIFY(view->fontMetrics().horizontalAdvance(cut) > lines->width());
    QVERIFY(view->fontMetrics().horizontalAdvance(cut)
            < view->fontMetrics().horizontalAdvance(widest));
    QVERIFY(m_input->moveTo(lines, pointOnLine(view, cutRow)));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), cut);
    QVERIFY(messages.shown.isEmpty());
#endif
}

void TestRealWindows::dragPastEitherEndKeepsScrolling_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("list");
    QTest::newRow("map list") << u"Form1"_s << u"File1"_s;
    QTest::newRow("folder list") << u"Form2"_s << u"Dir1"_s;
    QTest::newRow("file list") << u"Form2"_s << u"File1"_s;
}

void TestRealWindows::dragPastEitherEndKeepsScrolling()
{
#ifdef Q_OS_WIN
    QSKIP("the pointer is moved through XTest, X's own");
#else
    QFETCH(QString, form);
    QFETCH(QString, list);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // Each list three times as long as it is high: 30 maps, and in the start folder, where the
    // configuration window opens, 30 subfolders and 30 spellings of duke3d.exe.
    for (int i = 1; i <= 30; ++i) {
        const QString number = u"%1"_s.arg(i, 2, 10, QChar(u'0'));
        QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"map"_s + number + u".map"_s), "x"));
        QVERIFY(QDir(quorvel.dir.path()).mkdir(u"sub"_s + number));
    }
    for (const QString &name : spellings(u"duke3d.exe"_s, 30))
        QVERIFY(writeFile(quorvel.path(name), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(reach(windows, form));
    auto *view = control<QAbstractItemView>(formNamed(windows, form), list);
    QVERIFY(view);
    QWidget *lines = view->viewport();
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(view->model()->rowCount() >= 30);
    // More lines to go either way than the view's own scrolling manages before it stops.
    const int perLine = view->verticalScrollMode() == QAbstractItemView::ScrollPerItem
                            ? 1
                            : view->visualRect(view->model()->index(0, 0)).height();
    QVERIFY2(bar->maximum() - bar->value() > 8 * perLine,
             qPrintable(u"%1 of %2"_s.arg(bar->value()).arg(bar->maximum())));

    // The button pressed in the middle of the list, then held past its bottom edge, and its top.
    QVERIFY(m_input->moveTo(lines, {lines->width() / 2, lines->height() / 2}));
    QVERIFY(m_input->press());
    QVERIFY(m_input->moveTo(lines, {lines->width() / 2, lines->height() + 8}));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 20000);
    QVERIFY(m_input->moveTo(lines, {lines->width() / 2, -8}));
    QTRY_COMPARE_WITH_TIMEOUT(bar->value(), 0, 20000);
    QVERIFY(m_input->release());
    QVERIFY(messages.shown.isEmpty());
#endif
}

QTEST_MAIN(TestRealWindows)
#include "tst_realwindows.moc"
