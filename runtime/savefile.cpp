#include "runtime/savefile.h"

#include "runtime/names.h"

#include <QSaveFile>

#include <optional>

#ifdef Q_OS_WIN
#  include <QFileInfo>

#  include <qt_windows.h>
#else
#  include <QFile>
#  include <QMap>
#  include <QScopeGuard>

#  include <cerrno>
#  include <chrono>
#  include <climits>

#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  ifdef Q_OS_LINUX
#    include <linux/limits.h>
#    include <sys/xattr.h>
#  endif
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

namespace {

// `text` in the system's ANSI code page, or nothing when the code page has no character for one
// of its characters: it is then never written with '?' or a look-alike ("l" for "ł") in place.
std::optional<QByteArray> ansiText(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    const int length = int(text.size());
    const UINT codePage = GetACP();
    // UTF-8 holds every character; it only refuses half a surrogate pair, and takes neither of
    // the flags below.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL substituted = FALSE;
    BOOL *const noticeSubstitution = utf8 ? nullptr : &substituted;
    const int size = WideCharToMultiByte(codePage, flags, wide, length, nullptr, 0, nullptr,
                                         noticeSubstitution);
    if (size <= 0 || substituted)
        return std::nullopt;
    QByteArray bytes(size, Qt::Uninitialized);
    if (WideCharToMultiByte(codePage, flags, wide, length, bytes.data(), size, nullptr,
                            noticeSubstitution)
            != size
        || substituted)
        return std::nullopt;
    return bytes;
}

} // namespace

WriteResult writeLines(const QString &path, const QStringList &lines)
{
    // Encoded before the file is touched, so a line that cannot be written leaves it as it was.
    QByteArray bytes;
    for (const QString &line : lines) {
        const std::optional<QByteArray> text = ansiText(line);
        if (!text) {
            return {false, QStringLiteral("the name has characters that the system's code page "
                                          "(%1) cannot hold")
                               .arg(GetACP())};
        }
        bytes += *text + "\r\n";
    }
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave half a file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) {
        // QSaveFile's text for this one names the file again, which the message already does.
        const QFileInfo existing(path);
        if (existing.exists() && !existing.isDir() && !existing.isWritable())
            return {false, QStringLiteral("the file is read-only")};
        return {false, file.errorString()};
    }
    // QSaveFile's commit() renames even when the buffered bytes could not be written, so the
    // write is flushed and checked first.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

#else

namespace {

WriteResult failure(int error)
{
    return {false, qt_error_string(error)};
}

// Why a file of this kind is not saved over: only regular files are.
WriteResult notAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return failure(EISDIR);
    const char *kind = S_ISFIFO(mode)                   ? "a pipe"
                       : S_ISSOCK(mode)                 ? "a socket"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                        : "not a regular file";
    return {false, QStringLiteral("It is %1, not a file").arg(QLatin1StringView(kind))};
}

// The file `path` names once the links on the way are followed, as many as opening it for
// reading follows (the system's limit, 40): the link stays, the file it leads to is saved.
QByteArray followLinks(QByteArray path, int &error)
{
    for (int links = 0;; ++links) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            error = errno == ENOENT ? 0 : errno; // a link to a file yet to be made
            return path;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        if (links == 40) {
            error = ELOOP;
            return path;
        }
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t got = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (got < 0 || got == target.size()) {
            error = got < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        target.truncate(got);
        const qsizetype slash = path.lastIndexOf('/');
        path = target.startsWith('/') || slash < 0 ? target : path.left(slash + 1) + target;
    }
}

// Opens and locks the regular file at `target`, waiting a few seconds at most for whoever holds
// the lock, and as it is once the lock is held: a save that replaced it meanwhile left a new
// file there, which is locked in turn. The descriptor, or -1 and why in `error` (ENOENT: no
// file there yet; EWOULDBLOCK: another program holds it).
int lockFile(const QByteArray &target, int &error)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (;;) {
        // Read access is enough for a lock; a file the user may only write is opened for that,
        // which empties nothing.
        constexpr int Flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        int fd = ::open(target.constData(), O_RDONLY | Flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(target.constData(), O_WRONLY | Flags);
        if (fd < 0) {
            error = errno;
            return -1;
        }
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno == EINTR ? EWOULDBLOCK : errno;
            if (error != EWOULDBLOCK || std::chrono::steady_clock::now() > deadline) {
                ::close(fd);
                return -1;
            }
            ::usleep(10 * 1000);
        }
        struct stat held, now;
        if (::fstat(fd, &held) == 0 && ::stat(target.constData(), &now) == 0
            && now.st_dev == held.st_dev && now.st_ino == held.st_ino)
            return fd;
        ::close(fd);
    }
}

#  ifdef Q_OS_LINUX
// Every extended attribute of `fd` (its ACL among them), name and value; nothing on an error.
std::optional<QMap<QByteArray, QByteArray>> attributesOf(int fd)
{
    QMap<QByteArray, QByteArray> attributes;
    QByteArray buffer(XATTR_SIZE_MAX, Qt::Uninitialized);
    const ssize_t size = ::flistxattr(fd, buffer.data(), size_t(buffer.size()));
    if (size < 0)
        return errno == ENOTSUP ? std::make_optional(attributes) : std::nullopt;
    for (const QByteArray &name : buffer.left(size).split('\0')) {
        if (name.isEmpty())
            continue;
        QByteArray value(XATTR_SIZE_MAX, Qt::Uninitialized);
        const ssize_t got = ::fgetxattr(fd, name.constData(), value.data(), size_t(value.size()));
        if (got < 0)
            return std::nullopt;
        attributes.insert(name, value.left(got));
    }
    return attributes;
}
#  endif

// Gives the new file `to` the old one's owner, group, extended attributes and mode, in that
// order (a new owner clears the set-id bits; an ACL sets the group's). True when it has them all.
bool giveIdentity(int from, const struct stat &old, int to)
{
    if (::fchown(to, old.st_uid, old.st_gid) != 0 && errno != EPERM)
        return false;
#  ifdef Q_OS_LINUX
    // One the new file got from the folder (a default ACL) and the old one has not stays, and it
    // is written in place.
    const auto wanted = attributesOf(from);
    if (!wanted)
        return false;
    for (auto it = wanted->cbegin(); it != wanted->cend(); ++it)
        ::fsetxattr(to, it.key().constData(), it->constData(), size_t(it->size()), 0);
    if (attributesOf(to) != wanted)
        return false;
#  else
    Q_UNUSED(from);
#  endif
    struct stat now;
    return ::fchmod(to, old.st_mode & 07777) == 0 && ::fstat(to, &now) == 0
           && now.st_uid == old.st_uid && now.st_gid == old.st_gid && now.st_mode == old.st_mode;
}

// A new file made beside `target` with `bytes`, synced and renamed over it. Nothing when it is
// made: the failure, or no failure where the old file is to be written in place instead.
std::optional<WriteResult> replace(const QByteArray &target, const QByteArray &bytes,
                                   const struct stat *old, int oldFd)
{
    // Qt's file classes spell names in UTF-8: one they cannot spell is written in place.
    const QString name = QFile::decodeName(target);
    if (old && QFile::encodeName(name) != target)
        return std::nullopt;
    QSaveFile file(name);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) // a folder we may not write in, among others
        return old ? std::nullopt : std::make_optional(WriteResult{false, file.errorString()});
    if (old && !giveIdentity(oldFd, *old, file.handle())) {
        file.cancelWriting();
        return std::nullopt;
    }
    // commit() would rename a file whose buffered bytes could not all be written, or synced.
    errno = 0;
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        const WriteResult failed{false, errno ? qt_error_string(errno) : file.errorString()};
        file.cancelWriting();
        return failed;
    }
    // A file that cannot be renamed over (EBUSY: it is mounted there; EXDEV) is written in place.
    if (!file.commit())
        return old ? std::nullopt : std::make_optional(WriteResult{false, file.errorString()});
    return WriteResult{true, {}};
}

// Writes `bytes` over the file itself. Only the part of the old content that the new one covers
// is kept aside, and it is written back, with the old length, when anything fails.
WriteResult writeInPlace(const QByteArray &target, const QByteArray &bytes)
{
    QFile file;
    const int fd = ::open(target.constData(),
                          O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0
        || !file.open(fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFile::AutoCloseHandle))
        return failure(errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(st.st_mode);
    const QByteArray kept = file.read(qMin<qint64>(st.st_size, bytes.size()));
    if (kept.size() != qMin<qint64>(st.st_size, bytes.size()))
        return {false, file.errorString()};
    errno = 0;
    if (file.seek(0) && file.write(bytes) == bytes.size()
        && (st.st_size <= bytes.size() || file.resize(bytes.size())) && ::fsync(fd) == 0)
        return {true, {}};
    const WriteResult failed{false, file.error() ? file.errorString() : qt_error_string(errno)};
    if (file.seek(0))
        file.write(kept);
    file.resize(st.st_size);
    ::fsync(fd);
    return failed;
}

} // namespace

WriteResult writeLines(const QString &path, const QStringList &lines)
{
    // The one rule of a save, as careful editors have it: the file is replaced by a new one,
    // whole or not at all, wherever the new one can be what the old one was (its only link, with
    // its owner, group, mode and extended attributes, renamed over it); else it is written in
    // place. Either way under an exclusive lock on the file that is there, or not at all, so that
    // two saves (two Quorvels in one start folder) come one after the other.
    const std::optional<QByteArray> name = encodeName(path);
    if (!name || name->isEmpty())
        return failure(ENOENT);
    int error = 0;
    const QByteArray target = followLinks(*name, error);
    if (error)
        return failure(error);
    struct stat old;
    if (::stat(target.constData(), &old) == 0 && !S_ISREG(old.st_mode))
        return notAFile(old.st_mode);
    const int lock = lockFile(target, error);
    const auto unlock = qScopeGuard([lock] {
        if (lock >= 0)
            ::close(lock);
    });
    if (lock < 0 && error == EWOULDBLOCK)
        return {false, QStringLiteral("another program holds quorvel.ini and did not let go of it "
                                      "within a few seconds; nothing was written")};
    if (lock < 0 && error != ENOENT)
        return failure(error);
    const bool exists = lock >= 0 && ::fstat(lock, &old) == 0;

    QByteArray bytes;
    for (const QString &line : lines)
        bytes += encodeText(line) + "\r\n";
    // Other hard links would keep the old file while this name got a new one.
    std::optional<WriteResult> replaced;
    if (!exists || old.st_nlink == 1)
        replaced = replace(target, bytes, exists ? &old : nullptr, lock);
    return replaced ? *replaced : writeInPlace(target, bytes);
}

#endif

} // namespace quorvel::runtime
