// A start directory for the window tests, and small helpers to look at the windows.
#pragma once

#include "runtime/messageboxes.h"
#include "windows/form.h"
#include "windows/windowset.h"

#include "fakegame.h"
#include "recording.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

// A start directory with a few maps, a non-map, a map in capitals, a folder named like a map,
// a game folder with a space in its name, and (when `configured`) a quorvel.ini that names it.
// It becomes the current directory until the fixture goes.
struct StartFolder {
    explicit StartFolder(bool configured = true, bool withMaps = true);
    ~StartFolder() { QDir::setCurrent(previous); }
    StartFolder(const StartFolder &) = delete;
    StartFolder &operator=(const StartFolder &) = delete;
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }

    QString previous = QDir::currentPath();
    QTemporaryDir dir;
    QString game;
    QString maps;
    QString ini;
    bool valid = false;
};

// Quorvel with the given process start and message boxes, as the window tests run it:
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
using RealRun = QuorvelRun<quorvel::runtime::SystemProcessStarter,
                           quorvel::runtime::SystemMessageBoxes>;

QStringList visibleForms(quorvel::windows::WindowSet &windows);
// "Form1", "Form2" or "Form3" (created if need be).
QWidget &formNamed(quorvel::windows::WindowSet &windows, const QString &name);

template <typename T>
T *control(QWidget &form, const QString &name)
{
    return form.findChild<T *>(name);
}

// The texts of a list's lines.
QStringList listed(const QAbstractItemView *list);
// Makes the line showing `text` current and selected, as arrow keys would.
bool selectLine(QAbstractItemView *list, const QString &text);

// Waits until the window system has given the focus to the window the window set made active,
// as it has by the time a player acts again. False when it never does.
bool activationSettled(quorvel::windows::WindowSet &windows);

// As Alt+F4 or the task list would.
void closeByWindowSystem(QWidget &form);
