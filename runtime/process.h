// Starting the game: a program with an argument list, never a command line for a shell.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quorvel::runtime {

// What a start gave: on failure, why, as a sentence that names the program ("/games/duke/
// duke3d.exe is not executable. ...").
struct StartResult {
    bool ok = false;
    QString error;
};

// A program that ended within EarlyEndSeconds of its start with a failure: most often a wrapper
// script whose port is not installed, which the player would otherwise never see.
inline constexpr int EarlyEndSeconds = 5;
struct EarlyEnd {
    QString program;     // as started, as the player sees a path
    QString status;      // "exit status 127", "signal 11 (Segmentation fault)", "exit code 3"
    QString errorOutput; // the start of what it wrote on its standard error, when that can be had
};

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts `program` with exactly `arguments`, in `workingDirectory`, and returns at once
    // without waiting for it.
    virtual StartResult startDetached(const QString &program, const QStringList &arguments,
                                      const QString &workingDirectory) = 0;
    // From now on, `handler` is called on `context`'s thread, while `context` lives, for each
    // program started here that ends early with a failure. A starter that cannot tell never
    // calls it.
    virtual void whenEndedEarly(QObject *context, std::function<void(const EarlyEnd &)> handler)
    {
        Q_UNUSED(context);
        Q_UNUSED(handler);
    }
};

// The real one. The program gets its window maximized where the platform lets us ask for it,
// inherits standard input and output and no other descriptor, and is waited for by a thread of
// ours, so that it does not stay a zombie of ours once it ends (where no thread can be made, it
// does until we exit). On Unix what it writes on its standard error passes through a file of ours
// in memory of a fixed size (about 1 MiB) to our own standard error, the terminal we were started
// from: never a pipe, whose writer would die or block once we are gone. Its first few kilobytes
// are kept for a game that ends early.
class SystemProcessStarter final : public ProcessStarter {
public:
    SystemProcessStarter();
    ~SystemProcessStarter() override;
    SystemProcessStarter(const SystemProcessStarter &) = delete;
    SystemProcessStarter &operator=(const SystemProcessStarter &) = delete;

    StartResult startDetached(const QString &program, const QStringList &arguments,
                              const QString &workingDirectory) override;
    void whenEndedEarly(QObject *context, std::function<void(const EarlyEnd &)> handler) override;

    struct Listener; // shared with the threads that watch the games

private:
    std::shared_ptr<Listener> m_listener;
};

// Why `folder` cannot be made the current directory, as a sentence naming it in the player's
// form ("The folder /games/duke does not exist."); a relative name is taken under the current
// directory. Empty when nothing wrong can be found.
QString folderProblem(const QString &folder);

#ifdef Q_OS_WIN
// The command line that starts `program` with exactly `arguments`, quoted by the rules that
// CommandLineToArgvW and the C run-time's start-up code read back: no shell is involved.
QString windowsCommandLine(const QString &program, const QStringList &arguments);
#endif

} // namespace quorvel::runtime
