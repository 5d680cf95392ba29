#include "runtime/process.h"

#include <QProcess>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#else
#  include <dirent.h>
#  include <fcntl.h>
#  include <unistd.h>
#endif

namespace quorvel::runtime {

#ifndef Q_OS_WIN
namespace {

// Runs in the child between fork and exec: every descriptor above standard error is marked
// close-on-exec, so the game inherits none of ours. Marking rather than closing keeps the pipe
// through which QProcess learns whether exec succeeded.
void closeOurDescriptorsOnExec()
{
    DIR *dir = ::opendir("/proc/self/fd");
    if (!dir) {
        const long last = ::sysconf(_SC_OPEN_MAX);
        for (int fd = 3; fd < (last > 0 ? last : 1024); ++fd)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        return;
    }
    const int own = ::dirfd(dir);
    while (const dirent *entry = ::readdir(dir)) {
        const int fd = ::atoi(entry->d_name);
        if (fd > 2 && fd != own)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
    ::closedir(dir);
}

} // namespace
#endif

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
#ifdef Q_OS_WIN
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
#else
    process.setChildProcessModifier(closeOurDescriptorsOnExec);
#endif
    // Detached: Qt starts it through an intermediate process that exits at once, so the game is
    // never our child and leaves no zombie when it ends.
    return process.startDetached();
}

} // namespace quorvel::runtime
