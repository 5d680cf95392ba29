// Starting the game: a program with an argument list, never a command line for a shell.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::runtime {

class ProcessStarter {
public:
    virtual ~ProcessStarter() = default;
    // Starts `program` with exactly `arguments`, in `workingDirectory`, and returns at once
    // without waiting for it. False when it could not be started for any reason.
    virtual bool startDetached(const QString &program, const QStringList &arguments,
                               const QString &workingDirectory) = 0;
};

// The real one. The program gets its window maximized where the platform lets us ask for it,
// inherits standard input, output and error and no other descriptor, and is never left as a
// zombie of ours.
class SystemProcessStarter final : public ProcessStarter {
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override;
};

#ifdef Q_OS_WIN
// The command line that starts `program` with exactly `arguments`, quoted by the rules that
// CommandLineToArgvW and the C run-time's start-up code read back: no shell is involved.
QString windowsCommandLine(const QString &program, const QStringList &arguments);
#endif

} // namespace quorvel::runtime
