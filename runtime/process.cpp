// Starting the game detached: on Windows with CreateProcessW, elsewhere with posix_spawn, because
// Qt 6.4's QProcess::startDetached ignores the child-process modifier on Unix and so could not
// close in the game the descriptors that whoever started Quorvel left open without close-on-exec
// (those Quorvel opens itself are close-on-exec). A thread of ours waits for each game, to tell
// the window when it ends early.
#include "runtime/process.h"

#include "runtime/messages.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <QPointer>

#include <chrono>
#include <mutex>
#include <system_error>
#include <thread>

#ifdef Q_OS_WIN
#  include <algorithm>
#  include <string>

#  include <qt_windows.h>
#else
#  include <QByteArray>

#  include <algorithm>
#  include <condition_variable>
#  include <iterator>
#  include <vector>

#  include <cerrno>
#  include <csignal>
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/mman.h>
#  include <sys/stat.h>
#  include <sys/types.h>
#  include <sys/wait.h>
#  include <unistd.h>

extern char **environ;
#endif

namespace quorvel::runtime {

// Where the watching threads leave what they saw. `receiver` lives on the starter's thread and
// goes with the starter; a thread posts to it only under the lock, so never to one that is gone.
struct SystemProcessStarter::Listener {
    std::mutex mutex;
    QObject *receiver = nullptr;
    // Touched on the receiver's thread only.
    QPointer<QObject> context;
    std::function<void(const EarlyEnd &)> handler;

    static void tell(const std::shared_ptr<Listener> &listener, EarlyEnd end)
    {
        const std::lock_guard lock(listener->mutex);
        if (!listener->receiver)
            return;
        QMetaObject::invokeMethod(
            listener->receiver,
            [listener, end = std::move(end)] {
                if (listener->context && listener->handler)
                    listener->handler(end);
            },
            Qt::QueuedConnection);
    }
};

SystemProcessStarter::SystemProcessStarter()
    : m_listener(std::make_shared<Listener>())
{
    m_listener->receiver = new QObject;
}

SystemProcessStarter::~SystemProcessStarter()
{
    QObject *receiver = nullptr;
    {
        const std::lock_guard lock(m_listener->mutex);
        receiver = std::exchange(m_listener->receiver, nullptr);
    }
    // What was posted to it and not yet delivered goes with it.
    delete receiver;
}

void SystemProcessStarter::whenEndedEarly(QObject *context,
                                          std::function<void(const EarlyEnd &)> handler)
{
    m_listener->context = context;
    m_listener->handler = std::move(handler);
}

namespace {

using Clock = std::chrono::steady_clock;

bool endedEarly(Clock::time_point started)
{
    return Clock::now() - started < std::chrono::seconds(EarlyEndSeconds);
}

// The program as a message names it.
QString shownProgram(const QString &program)
{
    return displayName(nativePath(program));
}

} // namespace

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

QString folderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("No game folder has been chosen.");
    const QString shown = displayName(nativePath(absoluteSlashPath(folder)));
    if (folder.contains(u'\0'))
        return QStringLiteral("The folder %1 does not exist.").arg(shown);
    const DWORD attributes = GetFileAttributesW(
        reinterpret_cast<const wchar_t *>(nativePath(folder).utf16()));
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return QStringLiteral("The folder %1 does not exist.").arg(shown);
        return QStringLiteral("The folder %1 cannot be reached: %2.")
            .arg(shown, reasonInSentence(qt_error_string(int(error))));
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("%1 is not a folder.").arg(shown);
    return QStringLiteral("The folder %1 cannot be entered.").arg(shown);
}

namespace {

// Why CreateProcessW refused `program`; Windows' text may name it as "%1".
QString startProblem(const QString &program, DWORD error)
{
    const QString shown = shownProgram(program);
    QString reason = reasonInSentence(qt_error_string(int(error)));
    reason.replace(QStringLiteral("%1"), shown);
    return QStringLiteral("%1 cannot be started: %2.").arg(shown, reason);
}

QString exitCodeText(DWORD code)
{
    // The codes of a crash or a missing DLL are NTSTATUS values, written in hexadecimal.
    if (code >= 0x80000000u)
        return QStringLiteral("exit code 0x%1").arg(QString::number(code, 16).toUpper());
    return QStringLiteral("exit code %1").arg(qulonglong(code));
}

} // namespace

StartResult SystemProcessStarter::startDetached(const QString &program,
                                                const QStringList &arguments,
                                                const QString &workingDirectory)
{
    if (program.isEmpty() || workingDirectory.isEmpty())
        return {false, QStringLiteral("No program to start.")};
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
        return {false, startProblem(program, GetLastError())};
    const Clock::time_point startedAt = Clock::now();
    // We are in front, since the player just pressed our button: let the game take the focus.
    AllowSetForegroundWindow(started.dwProcessId);
    CloseHandle(started.hThread);
    // A game that ends within the first seconds with an exit code other than 0 is told; after
    // that the thread lets go of it.
    const HANDLE game = started.hProcess;
    try {
        std::thread([game, startedAt, program = shownProgram(program), listener = m_listener] {
            DWORD code = 0;
            if (WaitForSingleObject(game, DWORD(EarlyEndSeconds) * 1000) == WAIT_OBJECT_0
                && endedEarly(startedAt) && GetExitCodeProcess(game, &code) && code != 0)
                Listener::tell(listener, {program, exitCodeText(code), {}});
            CloseHandle(game);
        }).detach();
    } catch (const std::system_error &) {
        CloseHandle(game);
    }
    return {true, {}};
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

// The spawn's file actions: the game's folder, `errorOutput` (when there is one) as its standard
// error, and no descriptor of ours beyond standard input, output and error.
class SpawnActions {
public:
    SpawnActions(const char *directory, int errorOutput)
    {
        m_ok = ::posix_spawn_file_actions_init(&m_actions) == 0;
        if (!m_ok)
            return;
        if (errorOutput >= 0)
            m_ok = ::posix_spawn_file_actions_adddup2(&m_actions, errorOutput, STDERR_FILENO) == 0;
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

// What a game writes on its standard error goes to a file of our own in memory, of a fixed size
// (ErrorRoom), and from there to ours, the terminal Quorvel was started from: the watcher copies
// it as it comes and then starts the file over. A game that writes faster than that, or goes on
// once we are gone, finds the file full and its writes fail; it is neither blocked nor killed,
// as it would be by a pipe. The first few kilobytes are kept for the box of a game that ended at
// once. -1 when no such file can be made; then the game shares our standard error.
constexpr off_t ErrorRoom = 1024 * 1024;

int errorFile()
{
#  ifdef MFD_ALLOW_SEALING
    const int fd = ::memfd_create("quorvel-game-errors", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (::ftruncate(fd, ErrorRoom) != 0
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    // Where our own standard error is closed the file may have got its number: the game's copy
    // is made by number, and a copy onto itself would keep its close-on-exec flag.
    if (fd > STDERR_FILENO)
        return fd;
    const int above = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    return above;
#  else
    return -1;
#  endif
}

// The start of what the game wrote on its standard error, as the box shows it: a few kilobytes
// and at most a screenful, its names and controls masked as names are.
constexpr qsizetype ErrorOutputKept = 4096;

QString errorOutputIn(QByteArray bytes)
{
    bool more = bytes.size() > ErrorOutputKept;
    if (more)
        bytes.truncate(ErrorOutputKept);
    // A message box has room for a screenful, not for a whole backtrace.
    constexpr int Lines = 20;
    qsizetype end = -1;
    for (int line = 0; line < Lines && end < bytes.size(); ++line) {
        end = bytes.indexOf('\n', end + 1);
        if (end < 0)
            end = bytes.size();
    }
    if (end < bytes.size() && !bytes.mid(end).trimmed().isEmpty()) {
        bytes.truncate(end);
        more = true;
    }
    QString text = displayName(decodeName(bytes.trimmed()));
    if (more)
        text += QStringLiteral("\n…");
    return text;
}

// How a waited-for game ended, when that is a failure: empty for exit status 0.
QString failureOf(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status) == 0 ? QString()
                                        : QStringLiteral("exit status %1").arg(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // This thread's own copy of the name: strsignal may share one buffer between threads.
        if (const char *name = ::sigdescr_np(signal))
            return QStringLiteral("signal %1 (%2)").arg(signal).arg(QString::fromUtf8(name));
        return QStringLiteral("signal %1").arg(signal);
    }
    return {};
}

// The first line of `name`'s file when it is a script's "#!" line: the interpreter it names.
QString interpreterOf(const QByteArray &name)
{
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char head[256];
    const ssize_t got = ::read(fd, head, sizeof head);
    ::close(fd);
    if (got < 2 || head[0] != '#' || head[1] != '!')
        return {};
    QByteArray line(head + 2, got - 2);
    line.truncate(line.indexOf('\n') < 0 ? line.size() : line.indexOf('\n'));
    while (!line.isEmpty() && (line.front() == ' ' || line.front() == '\t'))
        line.remove(0, 1);
    const qsizetype end = line.indexOf(' ');
    if (end >= 0)
        line.truncate(end);
    QString interpreter = displayName(decodeName(line));
    // A script saved with Windows' line ends names "/bin/sh\r", which is nowhere.
    interpreter.replace(u'\r', QStringLiteral("\\r"));
    return interpreter;
}

// Why posix_spawn refused `program` (its bytes `name`) with `error`, in the player's words.
QString startProblem(const QString &program, const QByteArray &name, int error)
{
    const QString shown = shownProgram(program);
    struct stat st;
    switch (error) {
    case EACCES:
        // The most common mistake: a wrapper script saved without its execute permission.
        if (::stat(name.constData(), &st) == 0 && S_ISREG(st.st_mode)
            && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0)
            return QStringLiteral("%1 is not executable. Make it so with chmod +x.").arg(shown);
        break;
    case ENOEXEC:
        return QStringLiteral("%1 cannot be started: it is not a program this system runs (%2).")
            .arg(shown, qt_error_string(error));
    case ENOENT:
        if (const QString interpreter = interpreterOf(name); !interpreter.isEmpty())
            return QStringLiteral("%1 cannot be started: the interpreter its first line names, %2, "
                                  "does not exist.")
                .arg(shown, interpreter);
        break;
    default:
        break;
    }
    return QStringLiteral("%1 cannot be started: %2.").arg(shown, qt_error_string(error));
}

// One thread of ours watches every game started: it waits for each, or it would stay a zombie
// of ours once it ends, copies what it writes on its standard error to ours, and tells of one
// that ended early. It touches nothing of ours but the listeners; after we exit, init takes the
// games over and we are out of their way.
class Watcher {
public:
    struct Game {
        pid_t pid;
        Clock::time_point started;
        int errors;      // its standard error, or -1
        QString program; // as started; named as the player sees it only if it is told
        std::shared_ptr<SystemProcessStarter::Listener> listener;
        off_t copied = 0;
        QByteArray head = {}; // the start of its error output
    };

    // Made once and never destroyed: its thread may be waiting in it as we exit.
    static Watcher &instance()
    {
        static Watcher *const watcher = new Watcher;
        return *watcher;
    }

    void add(Game game)
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running) {
            try {
                std::thread([this] { run(); }).detach();
                m_running = true;
            } catch (const std::system_error &) {
                // No thread to spare: the game runs all the same, and once it ends it stays a
                // zombie until we exit.
                if (game.errors >= 0)
                    ::close(game.errors);
                return;
            }
        }
        m_games.push_back(std::move(game));
        m_wake.notify_one();
    }

private:
    void run()
    {
        // Our standard error may be a pipe whose reader is gone: that fails a copy, nothing more.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        std::vector<Game> games;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [&] { return !m_games.empty() || !games.empty(); });
                std::move(m_games.begin(), m_games.end(), std::back_inserter(games));
                m_games.clear();
            }
            std::erase_if(games, [](Game &game) { return watch(game); });
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Copies what `game` wrote since the last look; true once it has ended and is told of.
    static bool watch(Game &game)
    {
        int status = 0;
        const pid_t waited = ::waitpid(game.pid, &status, WNOHANG);
        const bool ended = waited == game.pid || (waited < 0 && errno != EINTR);
        if (game.errors >= 0)
            copyErrors(game);
        if (!ended)
            return false;
        if (QString failure = failureOf(status);
            waited == game.pid && endedEarly(game.started) && !failure.isEmpty())
            SystemProcessStarter::Listener::tell(
                game.listener,
                {shownProgram(game.program), std::move(failure), errorOutputIn(game.head)});
        if (game.errors >= 0)
            ::close(game.errors);
        return true;
    }

    // The game writes where the file's offset, shared with ours, stands: what lies between the
    // last copy and there is new. Once all is copied the file starts over, so that it never fills
    // while we keep up (a write that comes in that moment may be lost).
    static void copyErrors(Game &game)
    {
        const off_t end = ::lseek(game.errors, 0, SEEK_CUR);
        QByteArray bytes(qsizetype(qMax<off_t>(end - game.copied, 0)), Qt::Uninitialized);
        const ssize_t got = ::pread(game.errors, bytes.data(), size_t(bytes.size()), game.copied);
        if (got <= 0)
            return;
        bytes.truncate(got);
        game.copied += got;
        if (game.head.size() <= ErrorOutputKept && endedEarly(game.started))
            game.head += bytes.left(ErrorOutputKept + 1 - game.head.size());
        for (qsizetype at = 0; at < bytes.size();) {
            const ssize_t n = ::write(STDERR_FILENO, bytes.constData() + at,
                                      size_t(bytes.size() - at));
            if (n <= 0 && errno != EINTR)
                break;
            at += qMax<ssize_t>(n, 0);
        }
        if (game.copied > ErrorRoom / 2 && ::lseek(game.errors, 0, SEEK_CUR) == game.copied) {
            ::lseek(game.errors, 0, SEEK_SET);
#  ifdef FALLOC_FL_PUNCH_HOLE
            // The memory of what was copied goes back to the system.
            ::fallocate(game.errors, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, 0, game.copied);
#  endif
            game.copied = 0;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Game> m_games; // started since the thread last looked
    bool m_running = false;
};

// Closes our copy of a descriptor when it goes.
struct OwnedFile {
    int fd = -1;
    ~OwnedFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

} // namespace

QString folderProblem(const QString &folder)
{
    if (folder.isEmpty())
        return QStringLiteral("No game folder has been chosen.");
    const QString shown = displayName(nativePath(absoluteSlashPath(folder)));
    const std::optional<QByteArray> name = encodeName(folder);
    struct stat st;
    if (!name || ::stat(name->constData(), &st) != 0) {
        const int error = name ? errno : ENOENT;
        if (error == ENOENT || error == ENOTDIR)
            return QStringLiteral("The folder %1 does not exist.").arg(shown);
        return QStringLiteral("The folder %1 cannot be reached: %2.")
            .arg(shown, qt_error_string(error));
    }
    if (!S_ISDIR(st.st_mode))
        return QStringLiteral("%1 is not a folder.").arg(shown);
    if (::access(name->constData(), X_OK) != 0)
        return QStringLiteral("The folder %1 cannot be entered: %2.")
            .arg(shown, qt_error_string(errno));
    return QStringLiteral("The folder %1 cannot be entered.").arg(shown);
}

StartResult SystemProcessStarter::startDetached(const QString &program,
                                                const QStringList &arguments,
                                                const QString &workingDirectory)
{
    if (program.isEmpty() || workingDirectory.isEmpty())
        return {false, QStringLiteral("No program to start.")};
    // The program is made absolute here, so that neither PATH nor the change of directory in the
    // child decides which file runs. A name that cannot exist (a NUL in it) starts nothing.
    const QString absolute = program.startsWith(u'/') ? program
                                                      : currentDirectory() + u'/' + program;
    const std::optional<QByteArray> programName = encodeName(absolute);
    const std::optional<QByteArray> directory = encodeName(workingDirectory);
    if (!programName || !directory)
        return {false, QStringLiteral("%1 cannot be started.").arg(shownProgram(absolute))};
    std::vector<QByteArray> encoded;
    encoded.reserve(size_t(arguments.size()) + 1);
    encoded.push_back(*programName);
    for (const QString &argument : arguments) {
        std::optional<QByteArray> bytes = encodeName(argument);
        if (!bytes)
            return {false, QStringLiteral("A name on its command line cannot be passed to %1.")
                               .arg(shownProgram(absolute))};
        encoded.push_back(*std::move(bytes));
    }
    std::vector<char *> argv;
    argv.reserve(encoded.size() + 1);
    for (QByteArray &text : encoded)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    OwnedFile errorOutput{errorFile()};
    const SpawnAttributes attributes;
    const SpawnActions actions(directory->constData(), errorOutput.fd);
    if (!attributes.ok() || !actions.ok())
        return {false, QStringLiteral("%1 cannot be started: %2.")
                           .arg(shownProgram(absolute), qt_error_string(ENOMEM))};
    // glibc's posix_spawn reports a failed chdir or exec as its result, not as a child that
    // exits at once.
    pid_t game = -1;
    if (const int error = ::posix_spawn(&game, programName->constData(), actions.get(),
                                        attributes.get(), argv.data(), environ)) {
        return {false, startProblem(absolute, *programName, error)};
    }
    Watcher::instance().add({game, Clock::now(), errorOutput.release(), absolute, m_listener});
    return {true, {}};
}

#endif

} // namespace quorvel::runtime
