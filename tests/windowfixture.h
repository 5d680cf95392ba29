// A start directory for the window tests, and small helpers to look at the windows.
#pragma once

#include "controls/filelistbox.h"
#include "controls/messageboxes.h"
#include "windows/form.h"
#include "windows/windowset.h"

#include "fakegame.h"
#include "recording.h"
#include "testcase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// Answers the next message box with Enter once it is on screen, as a player would, noting what
// it said. `look`, where given, sees the box first and may answer it itself. Made before the box
// is shown: it looks for it every 20 ms from then on.
struct BoxAnswerer {
    explicit BoxAnswerer(std::function<void(QMessageBox &)> look = {});
    BoxAnswerer(const BoxAnswerer &) = delete;
    BoxAnswerer &operator=(const BoxAnswerer &) = delete;

    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;

private:
    std::function<void(QMessageBox &)> m_look;
    QTimer m_timer;
};

// A start directory with a few maps, a non-map, a map in capitals, a folder named like a map,
// a game folder with a space in its name, and (when `configured`) a quorvel.ini that names it.
// It becomes the current directory until the fixture goes.
struct StartFolder {
    explicit StartFolder(bool configured = true, bool withMaps = true);
    StartFolder(const StartFolder &) = delete;
    StartFolder &operator=(const StartFolder &) = delete;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QTemporaryDir dir;
    QString game;
    QString maps;
    QString ini;
    bool valid = false;

private:
    KeepCurrentDirectory m_here; // after `dir`, which it lets go again
};

// Quorvel with the given process start and message boxes:
//     RecordingRun run;
//     auto &[starter, messages, windows] = run;
template <typename Starter, typename Messages>
struct QuorvelRun {
    Starter starter;
    Messages messages;
    quorvel::windows::WindowSet windows{starter, messages};
};
// Nothing started, nothing shown: both only recorded.
using RecordingRun = QuorvelRun<RecordingStarter, RecordingMessages>;
// The game really started, the messages recorded.
using GameRun = QuorvelRun<quorvel::runtime::SystemProcessStarter, RecordingMessages>;
// Everything real: the game and the modal boxes.
using RealRun =
    QuorvelRun<quorvel::runtime::SystemProcessStarter, quorvel::controls::SystemMessageBoxes>;

// From here on the window last shown or activated is noted, as the one that has or will have the
// focus.
void watchShownWindows();

// Quorvel started in a start folder of its own, as the window tests run it; the current directory
// is back where it was once it goes:
//     QuorvelIn<> quorvel;        // or QuorvelIn<GameRun> quorvel(false) for a first run
//     ...                         // what the folder needs before the start
//     QVERIFY(quorvel.start());
//     auto &[starter, messages, windows] = quorvel.run;
template <typename Run = RecordingRun>
struct QuorvelIn : StartFolder {
    using StartFolder::StartFolder;
    // False when the folder could not be made; then nothing is started.
    bool start()
    {
        if (!valid)
            return false;
        watchShownWindows();
        run.windows.start();
        return true;
    }
    Run run;
};

// The window tests' objects: besides the current directory, every window a test showed is gone
// by its end.
class WindowTestCase : public QuorvelTestCase {
    Q_OBJECT
protected slots:
    void cleanup();
};

// What a player does, as one step of a table-driven test:
//   "Form1.Image1"  a left click in the middle of that control of that form
//   "Form3"         a left click on the form itself, in a corner away from its controls
//   "Form3.close"   the window system closing the form (Alt+F4, the task list)
//   "Form3.Timer2"  that timer of the form going off
//   "F1" "F2" "Esc" the key, to the widget with the focus
// The form is created if need be. False, with a warning, for a step it cannot take: an unknown
// name, or a control hidden or disabled, that a player could not click.
bool act(quorvel::windows::WindowSet &windows, const QString &step);
// A left click in the middle of the control `name` of `form`, or on `form` itself, in a corner,
// when `name` is empty. False when there is no such control or it cannot take a click.
bool click(QWidget &form, const QString &name = {});
// A key to the widget with the focus, else to the active window. False when neither exists.
bool press(Qt::Key key);
// A left click at `at` in `widget`, whose window is behind another, as the window system hands
// it over: the window is activated first, then the press and the release reach the widget. False
// when the window never becomes the active one.
bool clickThroughActivation(QWidget *widget, QPoint at);

QStringList visibleForms(quorvel::windows::WindowSet &windows);
// "Form1", "Form2" or "Form3" (created if need be).
QWidget &formNamed(quorvel::windows::WindowSet &windows, const QString &name);

template <typename T>
T *control(QWidget &form, const QString &name)
{
    return form.findChild<T *>(name);
}

// The texts of a list's lines.
// Waits until no file list is reading its folder in the background (the map list after an
// activation). False when one still is after the usual wait.
bool listingsSettled();
QStringList listed(const QAbstractItemView *list);
// Makes the line showing `text` current and selected, and scrolls it into view, as arrow keys
// would.
bool selectLine(QAbstractItemView *list, const QString &text);

// Waits until the window system has given the focus to the window last shown or activated, or,
// once that one is hidden, to another visible one, as it has by the time a player acts again; and
// until the map list has been read. False when it never does.
bool activationSettled(quorvel::windows::WindowSet &windows);
// The name of the window that has the focus, empty when none of the program's has.
QString activeFormName();

// What a screen reader reads as the widget's description (the text an empty map list shows).
QString spokenDescription(QWidget *widget);

// Another program comes to the front, as the game does once started: `other` is shown and made
// the active window. False when the window system never makes it active.
bool anotherProgramInFront(QWidget &other);

// As Alt+F4 or the task list would.
void closeByWindowSystem(QWidget &form);

// The columns "text" and "title", and a row for each of the program's message boxes, for the
// tests that show them.
void addMessageBoxRows();
