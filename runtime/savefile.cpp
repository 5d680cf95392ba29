#include "runtime/savefile.h"

#include "runtime/names.h"

#ifdef Q_OS_WIN
#  include <QFileInfo>
#  include <QSaveFile>

#  include <optional>

#  include <qt_windows.h>
#else
#  include <QByteArray>
#  include <QRandomGenerator>

#  include <cerrno>
#  include <climits>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace quorvel::runtime {

#ifndef Q_OS_WIN
namespace {

QByteArray contentOf(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encodeText(line);
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace
#endif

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

// A save replaces the file with a new one made beside it (written, synced, given the old one's
// owner, group and mode, then renamed over it) whenever that keeps the file what it was. Where it
// cannot (other hard links, an owner or mode we cannot give a new file, a folder we may not
// write in), the file is written in place, and its old bytes are put back if that fails.

namespace {

WriteResult failure(int error)
{
    return {false, qt_error_string(error)};
}

// Why a file of this kind is not replaced: only regular files are.
WriteResult notAFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return failure(EISDIR);
    if (S_ISFIFO(mode))
        return {false, QStringLiteral("It is a pipe, not a file")};
    if (S_ISSOCK(mode))
        return {false, QStringLiteral("It is a socket, not a file")};
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return {false, QStringLiteral("It is a device, not a file")};
    return {false, QStringLiteral("It is not a regular file")};
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1)
        : m_fd(fd)
    {
    }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }
    void reset(int fd)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes it now, with the result a save must check: 0, or the error.
    int close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }

private:
    int m_fd;
};

// 0, or the error of the first write that failed.
int writeAt(int fd, const char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

int readAt(int fd, char *data, qsizetype size, off_t offset)
{
    while (size > 0) {
        const ssize_t n = ::pread(fd, data, size_t(size), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // shorter than it was a moment ago
        data += n;
        size -= n;
        offset += n;
    }
    return 0;
}

QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file `path` names once every link on the way is followed: "quorvel.ini" may be a link, and
// then it is the file it leads to that is saved, the link staying as it is. A link that leads
// nowhere names the file to be made. 0 or the error in `error`.
QByteArray followLinks(QByteArray path, int &error)
{
    error = 0;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st;
        if (::lstat(path.constData(), &st) != 0) {
            if (errno != ENOENT)
                error = errno;
            return path;
        }
        if (!S_ISLNK(st.st_mode))
            return path;
        QByteArray target(PATH_MAX, Qt::Uninitialized);
        const ssize_t got = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (got < 0 || got >= target.size()) {
            error = got < 0 ? errno : ENAMETOOLONG;
            return path;
        }
        target.truncate(got);
        path = target.startsWith('/') ? target : folderOf(path) + '/' + target;
    }
    error = ELOOP;
    return path;
}

// Makes sure what was written and renamed in `folder` is on the disk too.
int syncFolder(const QByteArray &folder)
{
    Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0)
        return errno;
    // Some file systems cannot sync a folder at all; for them there is nothing more to wait for.
    if (::fsync(dir.get()) != 0 && errno != EINVAL)
        return errno;
    return dir.close();
}

enum class Replaced { Done, Failed, CannotKeepIdentity };

// A new file beside `target`, written, synced, and renamed over it. `old` is the file there, if
// any, whose owner, group and mode the new one takes.
Replaced replaceWithNewFile(const QByteArray &target, const QByteArray &bytes,
                            const struct stat *old, WriteResult &result)
{
    const QByteArray folder = folderOf(target);
    const QByteArray base = target.mid(target.lastIndexOf('/') + 1);
    QByteArray temporary;
    Descriptor file;
    for (int attempt = 0; attempt < 100 && file.get() < 0; ++attempt) {
        temporary = folder + "/." + base + '.'
                    + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // A new file gets the usual mode, less the user's umask; a replacement starts private.
        file.reset(::open(temporary.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, old ? 0600 : 0666));
        if (file.get() < 0 && errno != EEXIST)
            break;
    }
    if (file.get() < 0) {
        const int error = errno;
        result = failure(error);
        // A folder we may not write in: the file itself may still be writable.
        return old && (error == EACCES || error == EPERM) ? Replaced::CannotKeepIdentity
                                                          : Replaced::Failed;
    }
    const auto giveUp = [&](int error) {
        ::unlink(temporary.constData());
        result = failure(error);
        return Replaced::Failed;
    };
    if (old) {
        // The owner first: changing it may clear the set-id bits that the mode then puts back.
        struct stat now;
        const bool kept = (::fchown(file.get(), old->st_uid, old->st_gid) == 0
                           || (::fstat(file.get(), &now) == 0 && now.st_uid == old->st_uid
                               && now.st_gid == old->st_gid))
                          && ::fchmod(file.get(), old->st_mode & 07777) == 0
                          && ::fstat(file.get(), &now) == 0 && now.st_uid == old->st_uid
                          && now.st_gid == old->st_gid
                          && (now.st_mode & 07777) == (old->st_mode & 07777);
        if (!kept) {
            ::unlink(temporary.constData());
            return Replaced::CannotKeepIdentity;
        }
    }
    if (const int error = writeAt(file.get(), bytes.constData(), bytes.size(), 0))
        return giveUp(error);
    if (::fsync(file.get()) != 0)
        return giveUp(errno);
    if (const int error = file.close())
        return giveUp(error);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return giveUp(errno);
    if (const int error = syncFolder(folder)) {
        result = failure(error);
        return Replaced::Failed;
    }
    result = {true, {}};
    return Replaced::Done;
}

// Writes `bytes` over the file itself. Only the part of the old content that the new one covers
// is kept aside, and it is written back, with the old length, when anything fails.
WriteResult writeInPlace(const QByteArray &target, const QByteArray &bytes)
{
    Descriptor file(
        ::open(target.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW));
    if (file.get() < 0)
        return failure(errno);
    struct stat st;
    if (::fstat(file.get(), &st) != 0)
        return failure(errno);
    if (!S_ISREG(st.st_mode))
        return notAFile(st.st_mode);
    const off_t oldSize = st.st_size;
    QByteArray kept(qsizetype(qMin<off_t>(oldSize, bytes.size())), Qt::Uninitialized);
    if (const int error = readAt(file.get(), kept.data(), kept.size(), 0))
        return failure(error);

    const auto restore = [&](int error) {
        writeAt(file.get(), kept.constData(), kept.size(), 0);
        while (::ftruncate(file.get(), oldSize) != 0 && errno == EINTR) {
        }
        ::fsync(file.get());
        return failure(error);
    };
    if (const int error = writeAt(file.get(), bytes.constData(), bytes.size(), 0))
        return restore(error);
    if (oldSize > bytes.size() && ::ftruncate(file.get(), off_t(bytes.size())) != 0)
        return restore(errno);
    if (::fsync(file.get()) != 0)
        return restore(errno);
    if (const int error = file.close())
        return failure(error);
    return {true, {}};
}

} // namespace

WriteResult writeLines(const QString &path, const QStringList &lines)
{
    const std::optional<QByteArray> name = encodeName(path);
    if (!name || name->isEmpty())
        return failure(ENOENT);
    int error = 0;
    const QByteArray target = followLinks(*name, error);
    if (error)
        return failure(error);

    struct stat old;
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return failure(errno);
    if (exists && !S_ISREG(old.st_mode))
        return notAFile(old.st_mode);

    const QByteArray bytes = contentOf(lines);
    // Other hard links would keep the old file while this name got a new one.
    if (!exists || old.st_nlink <= 1) {
        WriteResult result;
        if (replaceWithNewFile(target, bytes, exists ? &old : nullptr, result)
            != Replaced::CannotKeepIdentity)
            return result;
    }
    return writeInPlace(target, bytes);
}

#endif

} // namespace quorvel::runtime
