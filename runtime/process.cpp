// Starting the game detached: on Windows through QProcess, elsewhere with our own double fork,
// because Qt 6.4's QProcess::startDetached ignores the child-process modifier on Unix and so
// would hand every open descriptor of ours to the game.
#include "runtime/process.h"

#ifdef Q_OS_WIN
#  include <QProcess>
#  include <qt_windows.h>
#else
#  include <QByteArray>
#  include <QFile>
#  include <QFileInfo>

#  include <vector>

#  include <cerrno>
#  include <csignal>
#  include <fcntl.h>
#  include <sys/types.h>
#  include <sys/wait.h>
#  include <unistd.h>
#  ifdef Q_OS_LINUX
#    include <sys/syscall.h>
#  endif

extern char **environ;
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    process.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *args) {
        args->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        args->startupInfo->wShowWindow = SW_SHOWMAXIMIZED;
    });
    return process.startDetached();
}

#else

namespace {

// Everything below runs between fork and exec in a process that may have had other threads, so
// it keeps to async-signal-safe system calls: no allocation, no locks, no stdio.

void writeAll(int fd, const void *data, size_t size)
{
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        p += n;
        size -= size_t(n);
    }
}

// Marks every descriptor above standard error close-on-exec, so the game inherits none of ours.
// Marking rather than closing keeps the pipe that reports a failed exec back to us until exec.
void markDescriptorsCloseOnExec(long openMax)
{
#  ifdef Q_OS_LINUX
    const int dir = ::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        alignas(8) char buffer[4096];
        for (;;) {
            const long got = ::syscall(SYS_getdents64, dir, buffer, sizeof buffer);
            if (got <= 0)
                break;
            for (long at = 0; at < got;) {
                // struct linux_dirent64: ino (8), off (8), reclen (2), type (1), name.
                unsigned short reclen;
                __builtin_memcpy(&reclen, buffer + at + 16, sizeof reclen);
                const char *name = buffer + at + 19;
                int fd = 0;
                bool number = *name != '\0';
                for (; *name; ++name) {
                    if (*name < '0' || *name > '9') {
                        number = false;
                        break;
                    }
                    fd = fd * 10 + (*name - '0');
                }
                if (number && fd > 2 && fd != dir)
                    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
                at += reclen;
            }
        }
        ::close(dir);
        return;
    }
#  endif
    for (int fd = 3; fd < openMax; ++fd)
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// What the two processes between us and the game need, all of it made before the first exists.
struct Launch {
    const char *program;
    char *const *argv;
    const char *directory;
    long openMax;
    int report[2]; // read and write end of the pipe that reports a failed exec
};

// The game's process: its folder, only the standard descriptors, then exec.
[[noreturn]] void execGame(const Launch &launch)
{
    // Our handlers would run on our memory, which under vfork this process still shares: each
    // goes back to the default before any signal is let through (exec would drop them anyway).
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    for (int number = 1; number < NSIG; ++number) {
        struct sigaction current;
        if (::sigaction(number, nullptr, &current) == 0 && current.sa_handler != SIG_DFL
            && current.sa_handler != SIG_IGN)
            ::sigaction(number, &byDefault, nullptr);
    }
    // Exec keeps the signal mask and ignored signals: Qt may have set SIGPIPE to be ignored in
    // us, and a game that cannot die of a closed pipe is not what its authors tested.
    ::sigaction(SIGPIPE, &byDefault, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(launch.directory) == 0) {
        markDescriptorsCloseOnExec(launch.openMax);
        ::execve(launch.program, launch.argv, environ);
    }
    const int error = errno;
    writeAll(launch.report[1], &error, sizeof error);
    ::_exit(127);
}

// On Linux both processes are made with vfork: each runs on our memory, with us stopped, only
// until it has started the next one (or exited), so none of our address space is copied and
// exec has no copy to tear down; a fork of a Qt program costs several times the whole launch.
// That is why nothing from here to exec writes anything but its own stack and the pipe, and why
// every signal stays blocked until the game has reset the handlers. vfork must be called in the
// function that the child then leaves only through exec or _exit, hence the two call sites.
// AddressSanitizer's vfork keeps the caller's return address in memory of ours, which the
// middle process's own vfork overwrites; a build with it forks instead.
#  if defined(__SANITIZE_ADDRESS__)
#    define QUORVEL_ADDRESS_SANITIZER
#  elif defined(__has_feature)
#    if __has_feature(address_sanitizer)
#      define QUORVEL_ADDRESS_SANITIZER
#    endif
#  endif
#  if defined(Q_OS_LINUX) && !defined(QUORVEL_ADDRESS_SANITIZER)
#    define QUORVEL_VFORK
#  endif

// The middle process: a session of its own, the game, and out at once, so the game is never our
// child, is not hung up with our terminal, and leaves no zombie.
[[noreturn]] void runMiddle(const Launch &launch)
{
    ::close(launch.report[0]);
    ::setsid();
#  ifdef QUORVEL_VFORK
    const pid_t game = ::vfork();
#  else
    const pid_t game = ::fork();
#  endif
    if (game == 0)
        execGame(launch);
    if (game < 0) {
        const int error = errno;
        writeAll(launch.report[1], &error, sizeof error);
    }
    ::_exit(0);
}

// The middle process's id in us, or -1.
Q_NEVER_INLINE pid_t startMiddle(const Launch &launch)
{
#  ifdef QUORVEL_VFORK
    const pid_t middle = ::vfork();
#  else
    const pid_t middle = ::fork();
#  endif
    if (middle == 0)
        runMiddle(launch);
    return middle;
}

bool makeReportPipe(int fds[2])
{
#  ifdef Q_OS_LINUX
    return ::pipe2(fds, O_CLOEXEC) == 0;
#  else
    if (::pipe(fds) != 0)
        return false;
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
#  endif
}

} // namespace

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    if (program.isEmpty() || workingDirectory.isEmpty())
        return false;
    // Everything the children need is made here, before fork. The program is made absolute now,
    // so that neither PATH nor the change of directory in the child decides which file runs.
    const QByteArray programName = QFile::encodeName(QFileInfo(program).absoluteFilePath());
    const QByteArray directory = QFile::encodeName(workingDirectory);
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()) + 1);
    encoded.push_back(programName);
    for (const QString &argument : arguments)
        encoded.push_back(QFile::encodeName(argument));
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const long sysOpenMax = ::sysconf(_SC_OPEN_MAX);
    const long openMax = sysOpenMax > 0 ? sysOpenMax : 1024;

    Launch launch{programName.constData(), argv.data(), directory.constData(), openMax, {-1, -1}};
    if (!makeReportPipe(launch.report))
        return false;

    sigset_t all, ours;
    sigfillset(&all);
    ::pthread_sigmask(SIG_SETMASK, &all, &ours);
    const pid_t middle = startMiddle(launch);
    ::pthread_sigmask(SIG_SETMASK, &ours, nullptr);
    ::close(launch.report[1]);
    if (middle < 0) {
        ::close(launch.report[0]);
        return false;
    }

    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }

    // The write end closes on a successful exec: end of file means the game runs.
    int error = 0;
    ssize_t got;
    do {
        got = ::read(launch.report[0], &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    ::close(launch.report[0]);
    return got == 0;
}

#endif

} // namespace quorvel::runtime
