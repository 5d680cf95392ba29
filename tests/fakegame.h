// A stand-in for the game: a copy of a small program of ours (fakegame/duke3d.cpp) that writes
// down how it was started.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct GameStart {
    QString workingDirectory;
    QString window; // "maximized" when asked to show its window maximized, else "normal"
    QStringList arguments;
    // The same as the bytes the game got.
    QByteArray rawWorkingDirectory;
    QList<QByteArray> rawArguments;
};

class FakeGame {
public:
    // Installs a copy of the fake game named `exeName` in `folder`; once started, it records its
    // working directory, window state and arguments, NUL-separated, into a file beside it.
    explicit FakeGame(const QString &folder, const QString &exeName = QStringLiteral("duke3d.exe"));

    bool isInstalled() const { return m_installed; }
    QString executable() const;
    // Waits until the game has been started (or `timeoutMs` has passed) and reads its record.
    std::optional<GameStart> waitForStart(int timeoutMs = 10000) const;
    bool started() const;
    void forget() const;
    // From its next start on, the game ends at once with `status`, after writing `errorOutput`
    // on its standard error.
    bool endWith(int status, const QByteArray &errorOutput) const;

private:
    QString m_folder;
    QString m_exeName;
    QString m_record;
    bool m_installed = false;
};

// Puts the current directory back when it goes. Declared after a QTemporaryDir that a test may
// enter, it lets that folder go again: Windows cannot remove a process's current directory.
class KeepCurrentDirectory {
public:
    KeepCurrentDirectory();
    ~KeepCurrentDirectory();
    KeepCurrentDirectory(const KeepCurrentDirectory &) = delete;
    KeepCurrentDirectory &operator=(const KeepCurrentDirectory &) = delete;

private:
    QString m_previous;
};

// Writes `content` to `path` (creating folders on the way); false on any failure. On Unix the
// path's name is encoded as Quorvel encodes names (runtime/names.h).
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
// The names in `folder`, hidden ones too, sorted: to see that a failed save left nothing behind.
QStringList entriesOf(const QString &folder);

// Whether a start that the system refuses (a folder started as a program, say) fails here at the
// call, as glibc's posix_spawn and Windows' CreateProcess report it. Where posix_spawn is run as a
// plain fork and exec, as qemu-user runs it, the call succeeds for any program and the child ends
// at once with status 127: a program that cannot be executed is then told only as a game that
// ended at once. Asked once, by starting "/".
bool systemReportsFailedStart();
// The reason a test gives when it skips for that.
inline constexpr const char NoFailedStartReported[] =
    "this system cannot report a failed exec: posix_spawn of a non-program reports success";
