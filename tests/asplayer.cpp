/*
 * Runs a test's work with an ordinary user's rights and brings its answer back. On Unix the work
 * runs in a forked child, which first drops root if it has it. The resulting map travels through a
 * pipe as QDataStream bytes, and the child's exit status tells the parent whether they hold a map
 * or an error text. On Windows the work runs in place.
 */
#include "asplayer.h"

#include <QDataStream>

#ifndef Q_OS_WIN
#  include <QDirIterator>
#  include <QFile>

#  include <cerrno>
#  include <cstring>

#  include <fcntl.h>
#  include <grp.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

using namespace Qt::StringLiterals;

#ifdef Q_OS_WIN

PlayerAnswer asPlayer(const std::function<QVariantMap()> &work)
{
    return {work(), false, {}};
}

#else

namespace {

// The child's exit statuses besides 0, its answer written.
constexpr int NoSuchPlayer = 3;
// Also the status when the answer could not be written whole.
constexpr int Threw = 4;

bool writeAll(int fd, const QByteArray &bytes)
{
    // A pipe may take fewer bytes than offered: if 4096 of 10000 go, the next call offers the
    // other 5904.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

} // namespace

bool becomeNobody()
{
    // Groups go first: once setuid has given up root, the process may no longer change them.
    return ::setgroups(0, nullptr) == 0 && ::setgid(NoGroup) == 0 && ::setuid(Nobody) == 0;
}

bool giveToPlayer(const QString &path)
{
    if (::geteuid() != 0)
        return true;
    QStringList paths{path};
    QDirIterator entries(path,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext())
        paths.append(entries.next());
    for (const QString &entry : paths) {
        // lchown changes a link itself, so what it points to outside the tree keeps its owner.
        if (::lchown(QFile::encodeName(entry).constData(), Nobody, NoGroup) != 0)
            return false;
    }
    return true;
}

PlayerAnswer asPlayer(const std::function<QVariantMap()> &work)
{
    int answer[2];
    if (::pipe2(answer, O_CLOEXEC) != 0)
        return {std::nullopt, false, u"no pipe: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)))};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        if (::geteuid() == 0 && !becomeNobody()) {
            writeAll(answer[1], QByteArray(strerror(errno)));
            ::_exit(NoSuchPlayer);
        }
        // Never back into the test framework from here.
        try {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out << work();
            ::_exit(writeAll(answer[1], bytes) ? 0 : Threw);
        } catch (...) {
            ::_exit(Threw);
        }
    }
    ::close(answer[1]);
    if (child < 0) {
        ::close(answer[0]);
        return {std::nullopt, false,
                u"no child: %1"_s.arg(QString::fromLocal8Bit(strerror(errno)))};
    }
    QByteArray bytes;
    char buffer[4096];
    // Read to the end before waiting: a child whose answer overfills the pipe blocks in write, and
    // waitpid would never return. The end comes only once the parent's own write end is closed
    // too.
    for (;;) {
        const ssize_t got = ::read(answer[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        bytes.append(buffer, got);
    }
    ::close(answer[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }

    // Tested before the map is decoded, as the bytes are strerror's text here.
    if (WIFEXITED(status) && WEXITSTATUS(status) == NoSuchPlayer)
        return {std::nullopt, true,
                u"this system lets no child become uid 65534: "_s + QString::fromLocal8Bit(bytes)};
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {std::nullopt, false,
                WIFSIGNALED(status) ? u"the child was ended by signal %1"_s.arg(WTERMSIG(status))
                                    : u"the child ended with %1"_s.arg(WEXITSTATUS(status))};
    QVariantMap map;
    QDataStream in(bytes);
    in >> map;
    if (in.status() != QDataStream::Ok)
        return {std::nullopt, false, u"the child's answer could not be read"_s};
    return {map, false, {}};
}

#endif
