// The window set and the main window: moves between windows, re-listing, and the launch button.
#include "controls/filelistbox.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/windowset.h"

#include "recording.h"
#include "windowfixture.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_LINUX
#  include <sys/inotify.h>
#  include <unistd.h>
#endif

using namespace Qt::StringLiterals;
using quorvel::windows::Form;
using quorvel::windows::WindowSet;

namespace {

// Gets the list named File1 in Form1, which the tests read, select lines in and send keys to. The
// pointer is passed on unchecked; a test that wants a clear failure for a missing list checks it
// itself, as missingMapsFolderIsToldInTheList does.
quorvel::controls::FileListBox *mapList(WindowSet &windows)
{
    return control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
}

} // namespace

// Most tests build a QuorvelIn, start it, and drive the windows with clicks, keys or direct calls
// of the timer handlers. The outcome is then read from three places: the programs the starter was
// given, the messages shown, and which forms are visible. Where a test uses GameRun, a program in
// the game folder can really be started; with the default, a launch is just recorded. Activation
// takes effect through the event loop, so activationSettled stands between a move and the checks
// that depend on it.
class TestMainWindow : public WindowTestCase {
    Q_OBJECT
private slots:
    void moves_data();
    void moves();
    void activationRelists();
    void startListsMapsOnce();
    void listsMapsIgnoringCase();
    void noSelection();
    void failedLaunchGoesToConfiguration();
    void failedLaunchSaysWhy_data();
    void failedLaunchSaysWhy();
    void launchesTheGame();
    void enterOrDoubleClickStartsNothing_data();
    void enterOrDoubleClickStartsNothing();
    void gameThatEndsAtOnceIsTold_data();
    void gameThatEndsAtOnceIsTold();
    void missingMapsFolderIsToldInTheList();
    void hintHidesAtFirstTick();
    void aboutHidingBehindAnotherProgram();
    void tabOrder();
    void picturesAndHintAnswerClicks_data();
    void picturesAndHintAnswerClicks();
    void releaseElsewhereIsNoClick_data();
    void releaseElsewhereIsNoClick();
    void failedRelistEmptiesTheList();
    void relistKeepsTheSelection();
    void relistLeavesTheWindowAnswering();
    void systemActivationRelists();
    void returnFromAnotherProgramListsNothing();
};

// Each row is a walk through the windows: whether the program starts configured, the steps in
// order, then the forms visible and the form active at the end. A step names a control to click
// ("Form1.Image1"), a form to click ("Form3"), a timer to fire ("Form3.Timer2"), a window to close
// ("Form3.close") or a key ("F1"). No visible form and a null active name mean that the program
// has ended.
void TestMainWindow::moves_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QString>("active");

    using L = QStringList;
    QTest::newRow("configured start") << true << L{} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("first run") << false << L{} << L{u"Form2"_s} << u"Form2"_s;
    QTest::newRow("first run, return")
        << false << L{u"Form2.Command3"_s} << L{u"Form1"_s} << u"Form1"_s;
    // Configuration takes the place of the main window, so just Form2 is left visible; the about
    // window in the logo rows opens beside Form1 instead.
    QTest::newRow("title picture") << true << L{u"Form1.Image1"_s} << L{u"Form2"_s} << u"Form2"_s;
    QTest::newRow("hint label") << true << L{u"Form1.Label1"_s} << L{u"Form2"_s} << u"Form2"_s;
    QTest::newRow("configure and return")
        << true << L{u"Form1.Image1"_s, u"Form2.Command3"_s} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("logo") << true << L{u"Form1.Image3"_s} << L{u"Form1"_s, u"Form3"_s}
                          << u"Form3"_s;
    // The main window can still be clicked while the about window is open, and a second click must
    // leave that window shown instead of toggling it away.
    QTest::newRow("logo twice") << true << L{u"Form1.Image3"_s, u"Form1.Image3"_s}
                                << L{u"Form1"_s, u"Form3"_s} << u"Form3"_s;
    QTest::newRow("about hides on click")
        << true << L{u"Form1.Image3"_s, u"Form3"_s} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("about hides on its timer")
        << true << L{u"Form1.Image3"_s, u"Form3.Timer2"_s} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("F2 as the title picture") << true << L{u"F2"_s} << L{u"Form2"_s} << u"Form2"_s;
    QTest::newRow("F1 as the logo")
        << true << L{u"F1"_s} << L{u"Form1"_s, u"Form3"_s} << u"Form3"_s;
    QTest::newRow("F1 twice") << true << L{u"F1"_s, u"F1"_s} << L{u"Form1"_s, u"Form3"_s}
                              << u"Form3"_s;
    QTest::newRow("Esc closes about")
        << true << L{u"F1"_s, u"Esc"_s} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("Esc in the main window does nothing")
        << true << L{u"Esc"_s} << L{u"Form1"_s} << u"Form1"_s;
    // An unconfigured start leads to Form2, where neither key may open a window or leave
    // configuration.
    QTest::newRow("F1 and F2 only in the main window")
        << false << L{u"F1"_s, u"F2"_s} << L{u"Form2"_s} << u"Form2"_s;
    QTest::newRow("exit") << true << L{u"Form1.Command2"_s} << L{} << QString();
    // Leaving from the main window has to take the about window along; were it left visible, the
    // list of visible forms would not be empty.
    QTest::newRow("exit with about shown")
        << true << L{u"Form1.Image3"_s, u"Form1.Command2"_s} << L{} << QString();
    // Closing the about window leads back to the main window, while closing Form1 or Form2, as in
    // the next two rows, ends the program.
    QTest::newRow("window system closes about")
        << true << L{u"Form1.Image3"_s, u"Form3.close"_s} << L{u"Form1"_s} << u"Form1"_s;
    QTest::newRow("window system closes main") << true << L{u"Form1.close"_s} << L{} << QString();
    QTest::newRow("window system closes configuration")
        << false << L{u"Form2.close"_s} << L{} << QString();
}

void TestMainWindow::moves()
{
    QFETCH(bool, configured);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, visible);
    QFETCH(QString, active);
    QuorvelIn<> quorvel(configured);
    QVERIFY(quorvel.start());
    // The names refer to the members of quorvel.run and are no copies, so quorvel must outlive
    // their use, and what the windows do later shows up in messages and starter.
    auto &[starter, messages, windows] = quorvel.run;
    // Waits out the activation that start-up causes, so that it cannot be mistaken for an effect
    // of the first step.
    QVERIFY(activationSettled(windows));
    // What ends the program's event loop (main.cpp).
    QSignalSpy ended(&windows, &quorvel::windows::WindowSet::ended);

    for (const QString &step : steps) {
        QVERIFY2(act(windows, step), qPrintable(step));
        QVERIFY(activationSettled(windows));
    }

    QCOMPARE(visibleForms(windows), visible);
    QCOMPARE(activeFormName(), active);
    // One signal for the whole end, however many windows went: "exit with about shown" hides two
    // and still expects a count of 1. While a form is visible the count must be 0, or the program
    // would quit under the player.
    QCOMPARE(ended.count(), visible.isEmpty() ? 1 : 0);
    QVERIFY(messages.shown.isEmpty());
    QVERIFY(starter.programs.isEmpty());
}

// Files are added to the maps folder while another window is in front, and must show up once the
// main window is active again, first after configuration and then after the about window.
void TestMainWindow::activationRelists()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(!listed(mapList(windows)).contains(u"new.map"_s));

    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"new.map"_s), "x"));
    // The new file is on disk but not in the list: the list does not follow the folder by itself,
    // it is read again when the main window becomes active.
    QVERIFY(!listed(mapList(windows)).contains(u"new.map"_s));
    QVERIFY(click(windows.form2(), u"Command3"_s));
    QVERIFY(listed(mapList(windows)).contains(u"new.map"_s));

    // The about window hiding gives the main window back, which lists again.
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"newer.map"_s), "x"));
    QVERIFY(click(windows.form3(), u"Label3"_s));
    QVERIFY(listed(mapList(windows)).contains(u"newer.map"_s));
}

// Counts how often the maps folder is opened. Start-up both shows and activates the main window,
// and either could list the maps; one reading has to serve for both.
void TestMainWindow::startListsMapsOnce()
{
#ifdef Q_OS_LINUX
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // Every listing opens the folder; the kernel tells each opening of it. (Closings are watched
    // too, because it folds an event into the same one still unread before it.)
    const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    QVERIFY(watcher >= 0);
    const auto closeWatcher = qScopeGuard([watcher] { ::close(watcher); });
    // The watch is set before start(), or the opening made during start-up would be missed.
    QVERIFY(::inotify_add_watch(watcher, QFile::encodeName(quorvel.maps).constData(),
                                IN_OPEN | IN_CLOSE_NOWRITE)
            >= 0);
    // Counts the openings since the previous call: reading takes the events out of the queue, so
    // the second call below starts from nothing and does not include start-up's opening.
    const auto openings = [watcher] {
        int count = 0;
        // The events are read in place through a cast pointer, so the buffer needs their
        // alignment. It must also have room for at least one event with the longest file name, or
        // read() fails.
        alignas(inotify_event) char buffer[4096];
        // The watcher does not block, so once the queue is empty read() returns -1 and the loop
        // ends instead of waiting for another event.
        for (ssize_t got; (got = ::read(watcher, buffer, sizeof buffer)) > 0;) {
            for (ssize_t at = 0; at < got;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                // Events about a file in the folder carry its name and have len above 0. With len
                // 0 and IN_ISDIR the event is about the watched folder itself, which is what a
                // listing opens.
                count += (event->mask & IN_OPEN) && (event->mask & IN_ISDIR) && event->len == 0;
                // Events differ in size: the fixed part is followed by len bytes of name, padding
                // included, and the next event starts right after them.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        }
        return count;
    };

    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(activationSettled(windows)); // the window system's activation lists nothing more
    QCOMPARE(listed(mapList(windows)), (QStringList{u"Big.MAP"_s, u"e1l1.map"_s, u"zz.Map"_s}));
    QCOMPARE(openings(), 1);

    // Later activations still read it afresh, once each.
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    QVERIFY(click(windows.form3(), u"Label3"_s));
    QCOMPARE(openings(), 1);
#else
    QSKIP("counts the openings of the maps folder with inotify, which only Linux has");
#endif
}

// The three maps spell their extension MAP, map and Map, and the pattern has to take them all.
// Their order, B before e before z, is the same with or without regard to case, so this test is
// about matching; the order itself is tested in tst_listing.cpp.
void TestMainWindow::listsMapsIgnoringCase()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // Hidden files are not listed, such as the copies that archivers of other systems leave.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"._e1l1.map"_s), "x"));
    // Both hidden names end in .map, so the pattern alone would let them in. They are written
    // before start() so that the first listing meets them.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u".hidden.map"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QCOMPARE(listed(mapList(windows)), (QStringList{u"Big.MAP"_s, u"e1l1.map"_s, u"zz.Map"_s}));
}

// Pressing the launch button without a map is the player's slip and not a fault in the settings,
// so the message is shown and the main window stays, unlike a failed launch, which leads to
// configuration.
void TestMainWindow::noSelection()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QTest::mouseClick(control<QPushButton>(windows.form1(), u"Command1"_s), Qt::LeftButton);

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, u"Please choose a file."_s);
    QCOMPARE(messages.shown[0].title, u"Quorvel Error"_s);
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::None);
    QVERIFY(starter.programs.isEmpty());
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
}

void TestMainWindow::failedLaunchGoesToConfiguration()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // The maps folder is still there, so start-up shows the main window as usual; the missing game
    // folder comes to light when a map is launched.
    QVERIFY(QDir(quorvel.game).removeRecursively()); // the saved game folder is gone
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(selectLine(mapList(windows), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, u"Check Quorvel Configuration"_s);
    QCOMPARE(messages.shown[0].title, u"Quorvel Error"_s);
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Information);
    QVERIFY(starter.programs.isEmpty());
    // The main window gives way to configuration, where the folder can be corrected. Command3 then
    // leads back as it does after any other visit, without another message.
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});

    QVERIFY(click(windows.form2(), u"Command3"_s));
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
}

void TestMainWindow::failedLaunchSaysWhy_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("says"); // {game} for the game folder, as the player sees it
    QTest::newRow("game folder gone") << u"no folder"_s << u"The folder {game} does not exist."_s;
    QTest::newRow("no game in it") << u"no game"_s << u"There is no duke3d.exe in {game}."_s;
#ifndef Q_OS_WIN
    QTest::newRow("wrapper script without chmod +x")
        << u"not executable"_s
        << u"{game}/duke3d.exe is not executable. Make it so with chmod +x."_s;
#endif
}

// The title and text stay the same whatever went wrong; the cause stands in the message's detail.
// GameRun is used here because a file that may not be executed is noticed when the system is asked
// to start it.
void TestMainWindow::failedLaunchSaysWhy()
{
    QFETCH(QString, fault);
    QFETCH(QString, says);
    QuorvelIn<GameRun> quorvel;
    QVERIFY(quorvel.valid);
    // The fault "no game" needs no preparation: the game folder is there, but no duke3d.exe has
    // been put into it.
    if (fault == u"no folder")
        QVERIFY(QDir(quorvel.game).removeRecursively());
    if (fault == u"not executable") {
        if (!systemReportsFailedStart())
            QSKIP(NoFailedStartReported);
        const QString script = QDir(quorvel.game).filePath(u"duke3d.exe"_s);
        QVERIFY(writeFile(script, "#!/bin/sh\nexec eduke32 -j \"$PWD\" \"$@\"\n"));
        // Read and write for the owner, execute for nobody: the file is found under the right name
        // and still cannot be started.
        QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner));
    }
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(selectLine(mapList(windows), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, u"Check Quorvel Configuration"_s);
    QCOMPARE(messages.shown[0].title, u"Quorvel Error"_s);
    // The folder is filled in as the system writes it, then the slashes left in the sentence are
    // turned as well, such as the one in {game}/duke3d.exe. Where the separator is already a slash
    // the second step changes nothing.
    QCOMPARE(messages.shown[0].detail,
             says.replace(u"{game}"_s, QDir::toNativeSeparators(quorvel.game))
                 .replace(u'/', QDir::separator()));
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
}

// The whole way from the keyboard to a running program: a map is chosen with the arrow keys, the
// button is clicked, and the fake game reports the arguments and working folder it was really
// started with.
void TestMainWindow::launchesTheGame()
{
    QuorvelIn<GameRun> quorvel;
    QVERIFY(quorvel.valid);
    FakeGame game(quorvel.game);
    QVERIFY(game.isInstalled());
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *list = mapList(windows);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down); // the first map
    // The list holds Big.MAP, e1l1.map and zz.Map, so the second Down reaches e1l1.map, the name
    // expected in the arguments below.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::mouseClick(control<QPushButton>(windows.form1(), u"Command1"_s), Qt::LeftButton);

    const auto started = game.waitForStart();
    // Checked before anything is read through it: a game that did not start leaves no arguments to
    // look at.
    QVERIFY(started);
    QCOMPARE(started->arguments,
             (QStringList{u"-map"_s,
                          QDir::toNativeSeparators(QDir(quorvel.maps).filePath(u"e1l1.map"_s))}));
    // The game runs in its own folder and not in the maps folder, which is why the map has to be
    // passed with its full path.
    QCOMPARE(started->workingDirectory, QDir::toNativeSeparators(quorvel.game));
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
}

void TestMainWindow::enterOrDoubleClickStartsNothing_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("map"); // "" for none selected
    QTest::newRow("Enter on a map") << u"Enter"_s << u"zz.Map"_s;
    QTest::newRow("Enter on the keypad") << u"keypad Enter"_s << u"zz.Map"_s;
    QTest::newRow("a double-click on a map") << u"double-click"_s << u"e1l1.map"_s;
    QTest::newRow("Enter with no map selected") << u"Enter"_s << QString();
}

void TestMainWindow::enterOrDoubleClickStartsNothing()
{
    // Only "Load Duke 3D Level" starts the game: a double-click or Enter in the list leaves the
    // map selected and says nothing, and the button then starts that map.
    QFETCH(QString, how);
    QFETCH(QString, map);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    FakeGame game(quorvel.game); // found in the game folder; the recording starter starts nothing
    QVERIFY(game.isInstalled());
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *list = mapList(windows);
    list->setFocus();
    if (how == u"double-click") {
        // The middle of the map's line. visualRect counts from the viewport's corner, so the
        // clicks below have to go to the viewport and not to the list around it.
        const QPoint at =
            list->visualRect(list->model()->index(int(listed(list).indexOf(map)), 0)).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    } else {
        if (!map.isEmpty())
            QVERIFY(selectLine(list, map));
        // Qt has two keys for this: Key_Return for the main Enter key, and Key_Enter, sent with
        // KeypadModifier, for the one on the keypad. A handler for one of them would not see the
        // other.
        QTest::keyClick(list, how == u"Enter" ? Qt::Key_Return : Qt::Key_Enter,
                        how == u"Enter" ? Qt::NoModifier : Qt::KeypadModifier);
    }
    QVERIFY(starter.programs.isEmpty());
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
    // With no map selected the button has nothing to start; noSelection tests what it says then.
    if (map.isEmpty())
        return;

    QVERIFY(click(windows.form1(), u"Command1"_s));
    QCOMPARE(starter.programs.size(), 1);
    // The launch comes from the button click alone and carries the map selected earlier, so the
    // keys or clicks in the list have not changed or dropped the selection.
    QCOMPARE(starter.lastArguments,
             (QStringList{u"-map"_s, QDir::toNativeSeparators(QDir(quorvel.maps).filePath(map))}));
}

void TestMainWindow::gameThatEndsAtOnceIsTold_data()
{
    QTest::addColumn<QByteArray>("script"); // empty for the fake game ending with status 3
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("wrote"); // how the box's detail ends: the error output's end
#ifdef Q_OS_WIN
    QTest::newRow("game ends with a failure")
        << QByteArray() << u"{exe} ended right after it started, with exit code 3."_s << QString();
#else
    QTest::newRow("game ends with a failure")
        << QByteArray() << u"{exe} ended right after it started, with exit status 3."_s
        << u"no DUKE3D.GRP in this folder"_s;
    // The README's script for EDuke32, on a machine without EDuke32.
    QTest::newRow("EDuke32 script without EDuke32")
        << QByteArray("#!/bin/sh\n"
                      "# duke3d.exe for EDuke32: the game data is in this folder, the one Quorvel "
                      "starts it in.\n"
                      "exec eduke32 -j \"$PWD\" \"$@\"\n")
        << u"{exe} ended right after it started, with exit status 127."_s
        << u"eduke32: not found"_s;
#endif
}

// The game starts properly but ends at once with a failure. The player is told how it ended and,
// where its error output was caught, what it wrote; the main window stays, as a start that worked
// is no reason to go to configuration.
void TestMainWindow::gameThatEndsAtOnceIsTold()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, says);
    QFETCH(QString, wrote);
    QuorvelIn<GameRun> quorvel;
    QVERIFY(quorvel.valid);
    const QString exe = QDir(quorvel.game).filePath(u"duke3d.exe"_s);
    FakeGame game(quorvel.game);
    QVERIFY(game.isInstalled());
    QVERIFY(game.endWith(3, "no DUKE3D.GRP in this folder\n"));
    const QByteArray path = qgetenv("PATH");
    // A failed QVERIFY and QSKIP both return from the function at once, so PATH is put back by a
    // guard and not by a last line that might not be reached. Later tests in this process would
    // otherwise run with the short PATH.
    const auto restorePath = qScopeGuard([&] { qputenv("PATH", path); });
    if (!script.isEmpty()) {
        // The script goes over the fake game's duke3d.exe, so its own ending counts in this row
        // and not the status 3 set above.
        QVERIFY(writeFile(exe, script));
        QVERIFY(QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // A short PATH keeps an eduke32 installed elsewhere from being found. The shell then
        // cannot run its exec line and ends with 127, its status for a command not found. If even
        // these two folders have one, the row is skipped, as a real game would start.
        qputenv("PATH", "/usr/bin:/bin");
        if (!QStandardPaths::findExecutable(u"eduke32"_s).isEmpty())
            QSKIP("EDuke32 is installed here");
    }
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(selectLine(mapList(windows), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));

    // The click returns before the game has ended, so the message comes later through the event
    // loop; it gets up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(messages.shown.size(), 1, 10000);
    QCOMPARE(messages.shown[0].text, says.replace(u"{exe}"_s, QDir::toNativeSeparators(exe)));
    QCOMPARE(messages.shown[0].title, u"Quorvel Error"_s);
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Warning);
    const QString detail = messages.shown[0].detail;
    // An empty "wrote" demands an empty detail. Otherwise just the start and the end are compared,
    // because a shell puts text of its own, such as the script's path, ahead of "not found".
    if (wrote.isEmpty())
        QCOMPARE(detail, QString());
    else
        QVERIFY2(detail.startsWith(u"It wrote on its error output:\n"_s) && detail.endsWith(wrote),
                 qPrintable(detail));
    // The player stays where they were.
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
}

void TestMainWindow::missingMapsFolderIsToldInTheList()
{
    QuorvelIn<> quorvel(true, false);
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    // Start-up could not list the maps, so the player is sent to configuration first.
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
    QVERIFY(click(windows.form2(), u"Command3"_s));

    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(list);
    QCOMPARE(list->fileNames(), QStringList{});
    // The trouble is told in the list's description, which names the folder, and not in a message
    // box: messages.shown has to stay empty below.
    QVERIFY2(spokenDescription(list).contains(QDir::toNativeSeparators(quorvel.maps)),
             qPrintable(spokenDescription(list)));
    // Told apart from a folder that is there but has no maps.
    QVERIFY2(spokenDescription(list).contains(u"cannot be read"_s),
             qPrintable(spokenDescription(list)));
    QVERIFY(messages.shown.isEmpty());

    // Once the folder is there, the next activation lists it.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"a.map"_s), "x"));
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    QVERIFY(click(windows.form3()));
    QCOMPARE(list->fileNames(), QStringList{u"a.map"_s});
    // A listing that works has to clear the description too, or the list would show a.map and
    // still claim that the folder cannot be read.
    QVERIFY(spokenDescription(list).isEmpty());
}

void TestMainWindow::hintHidesAtFirstTick()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto &form = windows.form1();
    auto *hint = control<QLabel>(form, u"Label1"_s);
    QVERIFY(hint->isVisible());
    QCOMPARE(form.timer1().interval(), 3000);
    QVERIFY(form.timer1().isActive());
    QVERIFY(!form.timer1().isSingleShot());
    // The handler is called directly, so the test need not wait three seconds. The timer is not
    // single-shot and keeps firing, so the handler must also do no harm when the hint is already
    // hidden, as in the second call below, made while configuration is open.
    form.Timer1_Timer();
    QVERIFY(!hint->isVisible());
    QVERIFY(click(form, u"Image1"_s));
    form.Timer1_Timer();
    QVERIFY(click(windows.form2(), u"Command3"_s));
    QVERIFY(!hint->isVisible()); // and it never comes back

    // The timer is what calls the handler: a fresh window with the interval cut short.
    StartFolder again;
    QVERIFY(again.valid);
    // A second set of windows with a start folder of its own, because the hint of the first set is
    // already gone. It shares the starter and the message record with the first.
    WindowSet other(starter, messages);
    other.start();
    auto *otherHint = control<QLabel>(other.form1(), u"Label1"_s);
    QVERIFY(otherHint->isVisible());
    // Changing the interval of a running timer starts it anew with that interval, so the tick
    // comes after about 1 ms and not after what is left of 3000.
    other.form1().timer1().setInterval(1);
    QTRY_VERIFY(!otherHint->isVisible());
}

// The about window can time out while another program is in front. Hiding it must not pull the
// main window forward, which would take the focus away from that program.
void TestMainWindow::aboutHidingBehindAnotherProgram()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));

    // Another program comes to the front (the game, most often).
    QWidget game;
    QVERIFY(anotherProgramInFront(game));
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"late.map"_s), "x"));

    windows.form3().Timer2_Timer();
    QVERIFY(!windows.form3().isVisible());
    // Lets an activation that was merely queued arrive, so that the checks after it would notice
    // one.
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::activeWindow(), &game);
    // The main window was not activated, so the maps were not read again and late.map is missing
    // from the list.
    QVERIFY(!listed(mapList(windows)).contains(u"late.map"_s));

    // Opened again, it is a fresh activation: the notice is back in place of the web address.
    windows.form3().Timer1_Timer();
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(control<QWidget>(windows.form3(), u"Label2"_s)->isVisible());
    QVERIFY(!control<QWidget>(windows.form3(), u"Label4"_s)->isVisible());
}

void TestMainWindow::tabOrder()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto &form = windows.form1();
    // Qt reports a focus widget just for the active window, so focusWidget() could be null before
    // this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(form, u"File1"_s));
    // The focus starts in File1, the last in the order, so the first Tab wraps round to Command1
    // and the third comes back to the list.
    const QStringList expected{u"Command1"_s, u"Command2"_s, u"File1"_s};
    for (const QString &name : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void TestMainWindow::picturesAndHintAnswerClicks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("visible");
    QTest::newRow("title picture") << u"Image1"_s << QStringList{u"Form2"_s};
    QTest::newRow("hint over it") << u"Label1"_s << QStringList{u"Form2"_s};
    QTest::newRow("logo") << u"Image3"_s << QStringList{u"Form1"_s, u"Form3"_s};
}

void TestMainWindow::picturesAndHintAnswerClicks()
{
    QFETCH(QString, name);
    QFETCH(QStringList, visible);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(activationSettled(windows));
    auto *target = control<QWidget>(windows.form1(), name);
    QVERIFY(target);
    QVERIFY(target->isVisible());
    // Where the player points at it, not hidden by anything above.
    const QPoint where = target->rect().center();
    // QTest hands the click straight to the widget it is given, even one that lies under another.
    // childAt finds the topmost child at that point, so this is what shows that a real mouse would
    // reach the target.
    QCOMPARE(windows.form1().childAt(target->mapTo(&windows.form1(), where)), target);
    QTest::mouseClick(target, Qt::LeftButton, {}, where);
    QVERIFY(activationSettled(windows));
    QCOMPARE(visibleForms(windows), visible);
}

void TestMainWindow::releaseElsewhereIsNoClick_data()
{
    // The button pressed on a control or the about window, the mouse moved off it, then let go.
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");        // empty: the window itself
    QTest::addColumn<QStringList>("clicked"); // the windows shown after a click where pressed
    QTest::newRow("title picture") << u"Form1"_s << u"Image1"_s << QStringList{u"Form2"_s};
    QTest::newRow("logo") << u"Form1"_s << u"Image3"_s << QStringList{u"Form1"_s, u"Form3"_s};
    QTest::newRow("about window") << u"Form3"_s << QString() << QStringList{u"Form1"_s};
    QTest::newRow("about portrait") << u"Form3"_s << u"Image3"_s << QStringList{u"Form1"_s};
}

void TestMainWindow::releaseElsewhereIsNoClick()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QStringList, clicked);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    // The about window is not open at the start and has to be brought up before something in it
    // can be pressed.
    if (form == u"Form3")
        QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    const QStringList before = visibleForms(windows);
    QWidget &window = formNamed(windows, form);
    QWidget *target = name.isEmpty() ? &window : control<QWidget>(window, name);
    QVERIFY(target);
    const QPoint inside = name.isEmpty() ? QPoint(3, 3) : target->rect().center();

    QTest::mousePress(target, Qt::LeftButton, {}, inside);
    // Five pixels left of the target and five below it. The release still goes to the widget that
    // was pressed, as the system does while a button is held, so the widget itself has to notice
    // that the point lies outside.
    QTest::mouseRelease(target, Qt::LeftButton, {}, QPoint(-5, target->height() + 5));
    QVERIFY(activationSettled(windows));
    QCOMPARE(visibleForms(windows), before);

    // The same press let go where it was is a click.
    QTest::mousePress(target, Qt::LeftButton, {}, inside);
    // Also shows that the abandoned press left nothing behind: the next full click does what it
    // should, and the row's own outcome proves that the target reacts to clicks in the first
    // place.
    QTest::mouseRelease(target, Qt::LeftButton, {}, inside);
    QVERIFY(activationSettled(windows));
    QCOMPARE(visibleForms(windows), clicked);
}

void TestMainWindow::failedRelistEmptiesTheList()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    // A map is selected first, so that the test shows a choice being dropped and not one that was
    // missing from the start.
    QVERIFY(selectLine(list, u"e1l1.map"_s));
    QVERIFY(!list->fileNames().isEmpty());

    // The folder goes while the about window is in front; the main window lists it again.
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    QVERIFY(QDir(quorvel.maps).removeRecursively());
    QVERIFY(click(windows.form3()));
    QVERIFY(activationSettled(windows));
    QCOMPARE(activeFormName(), u"Form1"_s);

    // No name is left to launch that is no longer there.
    QCOMPARE(list->fileNames(), QStringList{});
    // An emptied list with the old name still held as the chosen one would let the button try to
    // start a map that is gone.
    QCOMPARE(list->fileName(), QString());
    QVERIFY2(spokenDescription(list).contains(u"cannot be read"_s),
             qPrintable(spokenDescription(list)));
    QTest::mouseClick(control<QPushButton>(windows.form1(), u"Command1"_s), Qt::LeftButton);
    QVERIFY(starter.programs.isEmpty());
}

void TestMainWindow::relistKeepsTheSelection()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(selectLine(list, u"zz.Map"_s));

    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    // The list grows from Big.MAP, e1l1.map, zz.Map to a.map, Big.MAP, e1l1.map, zz.Map, so zz.Map
    // moves from row 2 to row 3. A selection kept by row number would end up on e1l1.map.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"a.map"_s), "x")); // before it, in the list
    QVERIFY(click(windows.form3()));

    QVERIFY(list->fileNames().contains(u"a.map"_s)); // listed again...
    QCOMPARE(list->fileName(), u"zz.Map"_s);         // ...and the map chosen still chosen
    // The name reported and the line marked are compared separately, as one could be right while
    // the other points elsewhere.
    QCOMPARE(list->lineText(list->currentRow()), u"zz.Map"_s);
}

void TestMainWindow::relistLeavesTheWindowAnswering()
{
    // The folder listed again is read on another thread: the click that brings the main window
    // back returns with the lines as they were, keys go to them meanwhile, and once it is read
    // the list is the folder's, with the line the player chose meanwhile still chosen.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(selectLine(list, u"zz.Map"_s));
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    const QStringList before = list->fileNames();
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"a.map"_s), "x"));

    // The about window goes at a click, and the main window is active again, in this one event.
    QTest::mouseClick(&windows.form3(), Qt::LeftButton, {}, QPoint(3, 3));
    // Looked at right after the click, with no wait between: the reading is under way and the old
    // lines are still there to be used.
    QVERIFY(list->isListing());
    QCOMPARE(list->fileNames(), before);
    list->setFocus();
    // Up goes from zz.Map to e1l1.map in the old lines, so the choice is made while the new
    // listing is still on its way.
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(list->fileName(), u"e1l1.map"_s);

    QVERIFY(listingsSettled());
    // The expected names come from reading the folder directly with the same pattern, so the list
    // must end up with exactly what such a listing returns, in the same order.
    QCOMPARE(
        list->fileNames(),
        quorvel::runtime::listFiles(quorvel.maps, quorvel::runtime::Wildcard(u"*.map"_s)).names);
    QVERIFY(list->fileNames().contains(u"a.map"_s));
    // The choice made last has to win. Going back to zz.Map, which was selected when the reading
    // began, would undo the player's key press; and e1l1.map has moved down one row because of
    // a.map.
    QCOMPARE(list->fileName(), u"e1l1.map"_s);
}

void TestMainWindow::systemActivationRelists()
{
    // A click on the main window while the about window is in front: the window system
    // activates the main window, which lists the maps again.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(activationSettled(windows));
    QCOMPARE(activeFormName(), u"Form3"_s);
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"new.map"_s), "x"));

    windows.form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    // The maps are read on another thread, so the name may turn up some time after the activation;
    // this check is repeated until it does or the time runs out.
    QTRY_VERIFY(listed(mapList(windows)).contains(u"new.map"_s));
    // The about window was not closed by this move and stays visible, so the new listing comes
    // from the activation and not from that window hiding.
    QCOMPARE(visibleForms(windows), (QStringList{u"Form1"_s, u"Form3"_s}));
}

void TestMainWindow::returnFromAnotherProgramListsNothing()
{
    // Coming back to the main window from another program is no move between Quorvel's windows.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(activationSettled(windows));
    auto *list = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(selectLine(list, u"e1l1.map"_s));

    QWidget other;
    QVERIFY(anotherProgramInFront(other));
    // A telltale: if the return sets off a listing, this name appears in the list and the check at
    // the end fails.
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"new.map"_s), "x"));
    windows.form1().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&windows.form1()));
    QVERIFY(activationSettled(windows));
    // Nor is showing the window that is already the active one.
    windows.show(windows.form1());
    QVERIFY(activationSettled(windows));

    QVERIFY(!listed(list).contains(u"new.map"_s));
    // The selection is untouched as well, so a player who switches to another program and back can
    // go on with the map already chosen.
    QCOMPARE(list->fileName(), u"e1l1.map"_s);
}

// Widgets need a QApplication, which this macro sets up; the listing test makes do without one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
