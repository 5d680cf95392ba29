#include "fakegame.h"

#include "runtime/names.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#ifdef Q_OS_UNIX
#  include <cerrno>
#  include <fcntl.h>
#  include <spawn.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>

extern char **environ;
#endif

namespace {

#ifdef Q_OS_UNIX
// Files are reached by the bytes of their names, as Quorvel reaches them, so that a fixture may
// live in a folder whose name is not UTF-8.
QByteArray bytesOf(const QString &path)
{
    return quorvel::runtime::encodeName(path).value_or(QByteArray());
}

bool makeFolders(const QByteArray &folder)
{
    for (qsizetype slash = folder.indexOf('/', 1);; slash = folder.indexOf('/', slash + 1)) {
        const QByteArray part = slash < 0 ? folder : folder.left(slash);
        if (!part.isEmpty() && ::mkdir(part.constData(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}
#endif

} // namespace

FakeGame::FakeGame(const QString &folder, const QString &exeName)
    : m_folder(folder)
    , m_exeName(exeName)
    , m_record(QDir(folder).filePath(QStringLiteral(".fakegame-record")))
{
    // The program is built beside the tests; its bytes are written as any fixture's, so the
    // game's folder may have a name that is not UTF-8.
#ifdef Q_OS_WIN
    const QString built = QCoreApplication::applicationDirPath()
                          + QStringLiteral("/quorvel_fakegame.exe");
#else
    const QString built = QCoreApplication::applicationDirPath()
                          + QStringLiteral("/quorvel_fakegame");
#endif
    QFile program(built);
    const QByteArray bytes = program.open(QIODevice::ReadOnly) ? program.readAll() : QByteArray();
    m_installed = !bytes.isEmpty() && writeFile(executable(), bytes)
#ifdef Q_OS_UNIX
                  && ::chmod(bytesOf(executable()).constData(), 0750) == 0;
#else
                  && QFile::setPermissions(executable(), QFile::ReadOwner | QFile::WriteOwner
                                                             | QFile::ExeOwner | QFile::ReadGroup
                                                             | QFile::ExeGroup);
#endif
}

QString FakeGame::executable() const
{
    return QDir(m_folder).filePath(m_exeName);
}

bool FakeGame::started() const
{
#ifdef Q_OS_UNIX
    return ::access(bytesOf(m_record).constData(), F_OK) == 0;
#else
    return QFileInfo::exists(m_record);
#endif
}

void FakeGame::forget() const
{
#ifdef Q_OS_UNIX
    ::unlink(bytesOf(m_record).constData());
#else
    QFile::remove(m_record);
#endif
}

bool FakeGame::endWith(int status, const QByteArray &errorOutput) const
{
    return writeFile(QDir(m_folder).filePath(QStringLiteral(".fakegame-exit")),
                     QByteArray::number(status) + '\n' + errorOutput);
}

std::optional<GameStart> FakeGame::waitForStart(int timeoutMs) const
{
    // The record appears whole, by a rename; under Wine it may still read as empty for a moment
    // after it has appeared, so it is read until it holds at least its first two fields.
    QDeadlineTimer deadline(timeoutMs);
    QList<QByteArray> fields;
    for (;;) {
        if (started()) {
            fields = readFile(m_record).split('\0');
            if (fields.size() > 2 && fields.last().isEmpty())
                break;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(10);
    }
    fields.removeLast(); // after the final NUL
    // The game writes names as it got them: UTF-8 from Windows' wide text, the bytes elsewhere.
    const auto decoded = [](const QByteArray &field) {
#ifdef Q_OS_WIN
        return QString::fromUtf8(field);
#else
        return quorvel::runtime::decodeName(field);
#endif
    };
    GameStart start;
    start.rawWorkingDirectory = fields.takeFirst();
    start.window = QString::fromLatin1(fields.takeFirst());
    start.rawArguments = fields;
    start.workingDirectory = decoded(start.rawWorkingDirectory);
    for (const QByteArray &field : std::as_const(fields))
        start.arguments.append(decoded(field));
    return start;
}

KeepCurrentDirectory::KeepCurrentDirectory()
    : m_previous(QDir::currentPath())
{
}

KeepCurrentDirectory::~KeepCurrentDirectory()
{
    QDir::setCurrent(m_previous);
}

bool writeFile(const QString &path, const QByteArray &content)
{
#ifdef Q_OS_UNIX
    const QByteArray name = bytesOf(path);
    const qsizetype slash = name.lastIndexOf('/');
    if (slash > 0 && !makeFolders(name.left(slash)))
        return false;
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    QFile file;
    return file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)
           && file.write(content) == content.size() && file.flush();
#else
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
#endif
}

QByteArray readFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(bytesOf(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QFile file;
    return file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? file.readAll()
                                                                            : QByteArray();
#else
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
#endif
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

bool systemReportsFailedStart()
{
#ifdef Q_OS_UNIX
    static const bool reports = [] {
        char program[] = "/";
        char *const argv[] = {program, nullptr};
        pid_t child = -1;
        if (::posix_spawn(&child, program, nullptr, nullptr, argv, environ) != 0)
            return true;
        // Started after all: its child is ours to wait for.
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return false;
    }();
    return reports;
#else
    return true;
#endif
}
