// Starting the game detached: on Windows with CreateProcessW, elsewhere with posix_spawn, because
// Qt 6.4's QProcess::startDetached ignores the child-process modifier on Unix and so would hand
// every open descriptor of ours to the game.
#include "runtime/process.h"

#ifdef Q_OS_WIN
#  include "runtime/paths.h"

#  include <algorithm>
#  include <string>

#  include <qt_windows.h>
#else
#  include "runtime/names.h"
#  include "runtime/paths.h"

#  include <QByteArray>

#  include <system_error>
#  include <thread>
#  include <vector>

#  include <cerrno>
#  include <csignal>
#  include <spawn.h>
#  include <sys/types.h>
#  include <sys/wait.h>
#  include <unistd.h>

extern char **environ;
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

QString windowsCommandLine(const QString &program, const QStringList &arguments)
{
    // The program's name is read up to the next quote, with no escapes; a path cannot hold one.
    QString line = u'"' + program + u'"';
    for (const QString &argument : arguments) {
        line += u' ';
        const bool plain = !argument.isEmpty()
                           && std::none_of(argument.cbegin(), argument.cend(), [](QChar c) {
                                  return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v'
                                         || c == u'"';
                              });
        if (plain) {
            line += argument;
            continue;
        }
        // Inside quotes, backslashes are plain except in front of a quote: there 2n of them
        // give n, and 2n + 1 give n and a literal quote. So every run of backslashes that ends
        // at a quote, or at the closing quote, is doubled, and each quote gets one more.
        line += u'"';
        qsizetype backslashes = 0;
        for (const QChar c : argument) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            if (c == u'"')
                line += QString(backslashes * 2 + 1, u'\\');
            else
                line += QString(backslashes, u'\\');
            backslashes = 0;
            line += c;
        }
        line += QString(backslashes * 2, u'\\');
        line += u'"';
    }
    return line;
}

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    if (program.isEmpty() || workingDirectory.isEmpty())
        return false;
    // The program is named in full, so the system's program search never picks another file.
    const std::wstring application = nativePath(absoluteSlashPath(program)).toStdWString();
    std::wstring commandLine =
        windowsCommandLine(QString::fromStdWString(application), arguments).toStdWString();
    const std::wstring directory = nativePath(workingDirectory).toStdWString();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWMAXIMIZED;
    PROCESS_INFORMATION started = {};
    // No handle of ours is inherited; the game gets our environment.
    if (!CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_DEFAULT_ERROR_MODE, nullptr, directory.c_str(), &startup, &started))
        return false;
    // We are in front, since the player just pressed our button: let the game take the focus.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return true;
}

#else

namespace {

// The spawn's attributes: a session of its own, so the game is not hung up with our terminal;
// every signal at its default (Qt may ignore SIGPIPE in us, and a game that cannot die of a
// closed pipe is not what its authors tested); nothing blocked.
class SpawnAttributes {
public:
    SpawnAttributes()
    {
        m_ok = ::posix_spawnattr_init(&m_attributes) == 0;
        if (!m_ok)
            return;
        sigset_t all, none;
        sigfillset(&all);
        sigemptyset(&none);
        short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
#  ifdef POSIX_SPAWN_SETSID
        flags |= POSIX_SPAWN_SETSID;
#  endif
        m_ok = ::posix_spawnattr_setsigdefault(&m_attributes, &all) == 0
               && ::posix_spawnattr_setsigmask(&m_attributes, &none) == 0
               && ::posix_spawnattr_setflags(&m_attributes, flags) == 0;
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes &) = delete;
    SpawnAttributes &operator=(const SpawnAttributes &) = delete;

    bool ok() const { return m_ok; }
    const posix_spawnattr_t *get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
    bool m_ok = false;
};

// The spawn's file actions: the game's folder, and no descriptor of ours beyond standard input,
// output and error.
class SpawnActions {
public:
    explicit SpawnActions(const char *directory)
    {
        m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0;
        if (!m_ok)
            return;
        // The C library closes every descriptor from 3 up in the child: also one that another
        // thread opens after this list is made.
        m_ok = ::posix_spawn_file_actions_addchdir_np(&m_actions, directory) == 0
               && ::posix_spawn_file_actions_addclosefrom_np(&m_actions, 3) == 0;
    }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions &) = delete;
    SpawnActions &operator=(const SpawnActions &) = delete;

    bool ok() const { return m_ok; }
    const posix_spawn_file_actions_t *get() const { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
    bool m_ok = false;
};

} // namespace

bool SystemProcessStarter::startDetached(const QString &program, const QStringList &arguments,
                                         const QString &workingDirectory)
{
    if (program.isEmpty() || workingDirectory.isEmpty())
        return false;
    // The program is made absolute here, so that neither PATH nor the change of directory in the
    // child decides which file runs. A name that cannot exist (a NUL in it) starts nothing.
    const QString absolute = program.startsWith(u'/') ? program
                                                      : currentDirectory() + u'/' + program;
    const std::optional<QByteArray> programName = encodeName(absolute);
    const std::optional<QByteArray> directory = encodeName(workingDirectory);
    if (!programName || !directory)
        return false;
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()) + 1);
    encoded.push_back(*programName);
    for (const QString &argument : arguments) {
        std::optional<QByteArray> bytes = encodeName(argument);
        if (!bytes)
            return false;
        encoded.push_back(*std::move(bytes));
    }
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    const SpawnAttributes attributes;
    const SpawnActions actions(directory->constData());
    if (!attributes.ok() || !actions.ok())
        return false;
    // glibc's posix_spawn reports a failed chdir or exec as its result, not as a child that
    // exits at once.
    pid_t game = -1;
    if (::posix_spawn(&game, programName->constData(), actions.get(), attributes.get(), argv.data(),
                      environ)
        != 0) {
        return false;
    }
    // The game is our child, so we wait for it, or it would stay a zombie of ours once it ends.
    // A thread of its own does that, as long as the game runs, and touches nothing else of ours;
    // after we exit, init takes the game over and we are out of its way.
    try {
        std::thread([game] {
            while (::waitpid(game, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error &) {
        // No thread to spare: the game runs all the same, and once it ends it stays a zombie
        // until we exit.
    }
    return true;
}

#endif

} // namespace quorvel::runtime
