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

#  include <algorithm>
#  include <cerrno>
#  include <climits>
#  include <optional>

#  include <dirent.h>
#  include <fcntl.h>
#  include <sys/file.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  ifdef Q_OS_LINUX
#    include <sys/xattr.h>
#  endif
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

// A save replaces the file with a new one made beside it (made without a name where the system
// can, written, synced, given the old one's owner, group, mode and extended attributes, then
// named and renamed over it) whenever that keeps the file what it was. Where it cannot (other
// hard links, an owner, mode or attribute we cannot give a new file, a folder we may not write
// in), the file is written in place, and its old bytes are put back if that fails.
// Either way the save holds an advisory lock on the file that is there, so that two saves at
// once (two Quorvels in one start folder) come one after the other and leave one of them whole.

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

// Makes sure what was renamed in `folder` is on the disk too, where the folder can be synced.
void syncFolder(const QByteArray &folder)
{
    const Descriptor dir(::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// Waits for the lock on `fd` while a save could take: another Quorvel's save is over in
// milliseconds. Whatever else holds it longer (any user who may read the file can lock it) does
// not hold this save up: it then goes on without. 0, or why it has no lock.
int lockSoon(int fd)
{
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return 0;
        if (errno != EWOULDBLOCK && errno != EINTR)
            return errno;
        ::usleep(10 * 1000);
    }
    return EWOULDBLOCK;
}

// Takes an exclusive lock on the regular file at `target`, as it is once the lock is held: a save
// that replaced it meanwhile leaves a new file there, which is locked in turn. `lock` holds the
// locked file, or nothing when there is no file or it can be neither opened nor locked (the save
// then goes on unlocked, as it did before locks). `st` is the file's status; 0 or the error.
int lockTarget(const QByteArray &target, Descriptor &lock, struct stat &st, bool &exists)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        lock.reset(-1);
        exists = ::stat(target.constData(), &st) == 0;
        if (!exists)
            return errno == ENOENT ? 0 : errno;
        if (!S_ISREG(st.st_mode))
            return 0;
        // Read access is enough for a lock; a file the user may only write is opened for that,
        // which empties nothing.
        const int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
        int fd = ::open(target.constData(), O_RDONLY | flags);
        if (fd < 0 && errno == EACCES)
            fd = ::open(target.constData(), O_WRONLY | flags);
        if (fd < 0) {
            if (errno == ENOENT)
                continue; // replaced in between
            return 0;
        }
        lock.reset(fd);
        const int locked = lockSoon(fd);
        struct stat held;
        if (::fstat(fd, &held) != 0)
            return errno;
        if (locked != 0) {
            // A file system without locks, or a lock held too long: saved as before, unlocked.
            lock.reset(-1);
            st = held;
            return 0;
        }
        struct stat now;
        if (::stat(target.constData(), &now) == 0 && now.st_dev == held.st_dev
            && now.st_ino == held.st_ino) {
            st = held;
            return 0;
        }
    }
    return EBUSY;
}

// The start of the names of a save's new file while it is put in place, beside `base`: short,
// so that it fits wherever the file's own name does (a link may lead to a name of 255 bytes),
// and the same for every save of that file, so that a save knows the strays of its own.
QByteArray temporaryPrefix(const QByteArray &base)
{
    quint32 hash = 2166136261u; // FNV-1a
    for (const char c : base) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    return ".quorvel." + QByteArray::number(hash, 16).rightJustified(8, '0') + '.';
}

constexpr qsizetype SuffixLength = 6;
constexpr char SuffixLetters[] = "0123456789abcdefghijklmnopqrstuvwxyz";

QByteArray temporaryName(const QByteArray &folder, const QByteArray &prefix)
{
    QByteArray name = folder + '/' + prefix;
    for (qsizetype i = 0; i < SuffixLength; ++i)
        name += SuffixLetters[QRandomGenerator::global()->bounded(int(sizeof SuffixLetters - 1))];
    return name;
}

bool isStray(const char *name, const QByteArray &prefix)
{
    const QByteArrayView text(name);
    if (text.size() != prefix.size() + SuffixLength || !text.startsWith(prefix))
        return false;
    const QByteArrayView suffix = text.sliced(prefix.size());
    return std::all_of(suffix.begin(), suffix.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'); });
}

// Removes the new files that saves of this file left in `folder` when they were stopped between
// naming theirs and renaming it over the old one (killed, or the power cut). Only under the lock:
// no other save of the file is between those two steps then, so no such file is still wanted.
void clearStrays(const QByteArray &folder, const QByteArray &prefix)
{
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return; // a folder the user may write in but not read: nothing to be seen
    while (const dirent *entry = ::readdir(dir)) {
        struct stat st;
        if (isStray(entry->d_name, prefix)
            && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0
            && S_ISREG(st.st_mode) && st.st_nlink == 1)
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
    }
    ::closedir(dir);
}

// A new file in `folder`: without a name where the system makes such files (it then cannot be
// left behind half written), else with a name of the save's own. 0 or the error.
int createNewFile(const QByteArray &folder, const QByteArray &prefix, mode_t mode, Descriptor &file,
                  QByteArray &name)
{
    name.clear();
#  ifdef O_TMPFILE
    // The file is named through /proc/self/fd, so only where that is there.
    if (::access("/proc/self/fd", X_OK) == 0) {
        file.reset(::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
        if (file.get() >= 0)
            return 0;
        // Other errors are the folder's, and a named file would meet them too.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
#  endif
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporaryName(folder, prefix);
        file.reset(
            ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode));
        if (file.get() >= 0)
            return 0;
        if (errno != EEXIST)
            break;
    }
    const int error = errno;
    name.clear();
    return error;
}

// Gives the file `fd`, made without a name, the name `to`. 0 or the error (EEXIST: taken).
int nameFile(int fd, const QByteArray &to)
{
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    return ::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0
               ? 0
               : errno;
}

#  ifdef Q_OS_LINUX

// What a call of the listxattr() or getxattr() kind gives, whatever its size.
template <typename Call>
std::optional<QByteArray> sized(Call call, int &error)
{
    for (int attempt = 0; attempt < 10; ++attempt) {
        const ssize_t size = call(nullptr, 0);
        if (size < 0)
            break;
        QByteArray bytes(qsizetype(size), Qt::Uninitialized);
        const ssize_t got = call(bytes.data(), size_t(size));
        if (got >= 0) {
            bytes.truncate(got);
            return bytes;
        }
        if (errno != ERANGE)
            break; // else it grew in between
    }
    error = errno;
    return std::nullopt;
}

QList<QByteArray> namesIn(const QByteArray &list)
{
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

// Gives the new file `to` the extended attributes of the old one, its access ACL among them
// (system.posix_acl_access), and no others (a default ACL of the folder may have given it one).
// The old file is read through `from` when the save holds it open, else by `path`. 0 or the
// error of the first that could not be given: a file system without them has none to give.
int keepAttributes(int from, const QByteArray &path, int to)
{
    int error = 0;
    const std::optional<QByteArray> oldList = sized(
        [&](char *data, size_t size) {
            return from >= 0 ? ::flistxattr(from, data, size)
                             : ::listxattr(path.constData(), data, size);
        },
        error);
    if (!oldList && error != ENOTSUP)
        return error;
    const std::optional<QByteArray> newList = sized(
        [&](char *data, size_t size) { return ::flistxattr(to, data, size); }, error);
    if (!newList && error != ENOTSUP)
        return error;
    const QList<QByteArray> oldNames = oldList ? namesIn(*oldList) : QList<QByteArray>();
    const QList<QByteArray> newNames = newList ? namesIn(*newList) : QList<QByteArray>();
    for (const QByteArray &name : newNames) {
        if (!oldNames.contains(name) && ::fremovexattr(to, name.constData()) != 0
            && errno != ENODATA)
            return errno;
    }
    for (const QByteArray &name : oldNames) {
        const std::optional<QByteArray> value = sized(
            [&](char *data, size_t size) {
                return from >= 0 ? ::fgetxattr(from, name.constData(), data, size)
                                 : ::getxattr(path.constData(), name.constData(), data, size);
            },
            error);
        if (!value) {
            if (error == ENODATA)
                continue; // removed in between
            return error;
        }
        // One the new file has already (a security label the system gave it) is left alone:
        // only a privileged process may set some of them.
        int unused = 0;
        const std::optional<QByteArray> present = sized(
            [&](char *data, size_t size) { return ::fgetxattr(to, name.constData(), data, size); },
            unused);
        if (present == value)
            continue;
        if (::fsetxattr(to, name.constData(), value->constData(), size_t(value->size()), 0) != 0)
            return errno;
    }
    return 0;
}

#  endif

enum class Replaced { Done, Failed, CannotKeepIdentity };

// A new file beside `target`, written, synced, and renamed over it. `old` is the file there, if
// any, whose owner, group, mode and extended attributes the new one takes; `oldFd` is it, open,
// when the save holds it so.
Replaced replaceWithNewFile(const QByteArray &target, const QByteArray &bytes,
                            const struct stat *old, int oldFd, WriteResult &result)
{
    const QByteArray folder = folderOf(target);
    const QByteArray prefix = temporaryPrefix(target.mid(target.lastIndexOf('/') + 1));
    Descriptor file;
    QByteArray temporary; // the new file's name until the rename; empty while it has none
    // A new file gets the usual mode, less the user's umask; a replacement starts private.
    if (const int error = createNewFile(folder, prefix, old ? 0600 : 0666, file, temporary)) {
        result = failure(error);
        // A folder we may not write in: the file itself may still be writable.
        return old && (error == EACCES || error == EPERM) ? Replaced::CannotKeepIdentity
                                                          : Replaced::Failed;
    }
    const auto removeTemporary = [&] {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
    };
    const auto giveUp = [&](int error) {
        removeTemporary();
        result = failure(error);
        return Replaced::Failed;
    };
    if (old) {
        // The owner first: changing it may clear the set-id bits that the mode then puts back;
        // the attributes before the mode, as an ACL sets the group bits.
        struct stat now;
        const bool kept = (::fchown(file.get(), old->st_uid, old->st_gid) == 0
                           || (::fstat(file.get(), &now) == 0 && now.st_uid == old->st_uid
                               && now.st_gid == old->st_gid))
#  ifdef Q_OS_LINUX
                          && keepAttributes(oldFd, target, file.get()) == 0
#  endif
                          && ::fchmod(file.get(), old->st_mode & 07777) == 0
                          && ::fstat(file.get(), &now) == 0 && now.st_uid == old->st_uid
                          && now.st_gid == old->st_gid
                          && (now.st_mode & 07777) == (old->st_mode & 07777);
        if (!kept) {
            removeTemporary();
            return Replaced::CannotKeepIdentity;
        }
    }
#  ifndef Q_OS_LINUX
    Q_UNUSED(oldFd);
#  endif
    if (const int error = writeAt(file.get(), bytes.constData(), bytes.size(), 0))
        return giveUp(error);
    if (::fsync(file.get()) != 0)
        return giveUp(errno);
    if (temporary.isEmpty()) {
        // A first save takes the name at once; else the file gets a name to be renamed from.
        int error = old ? EEXIST : nameFile(file.get(), target);
        if (error == 0) {
            result = {true, {}};
            syncFolder(folder);
            return Replaced::Done;
        }
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            temporary = temporaryName(folder, prefix);
            error = nameFile(file.get(), temporary);
        }
        if (error) {
            temporary.clear();
            return giveUp(error);
        }
    }
    if (const int error = file.close())
        return giveUp(error);
    if (::rename(temporary.constData(), target.constData()) != 0)
        return giveUp(errno);
    // Saved: the new file is on disk under the file's name. A folder that cannot be synced (one
    // the user may not read, a file system that does not sync folders) only leaves the rename to
    // the system's own time.
    syncFolder(folder);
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
    // Under the lock, so that the length is the one the last save left.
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

    // Held until the save is over.
    Descriptor lock;
    struct stat old;
    bool exists = false;
    if (const int lockError = lockTarget(target, lock, old, exists))
        return failure(lockError);
    if (exists && !S_ISREG(old.st_mode))
        return notAFile(old.st_mode);

    const QByteArray bytes = contentOf(lines);
    // Other hard links would keep the old file while this name got a new one.
    WriteResult result;
    if ((exists && old.st_nlink > 1)
        || replaceWithNewFile(target, bytes, exists ? &old : nullptr, lock.get(), result)
               == Replaced::CannotKeepIdentity)
        result = writeInPlace(target, bytes);
    if (lock.get() >= 0)
        clearStrays(folderOf(target), temporaryPrefix(target.mid(target.lastIndexOf('/') + 1)));
    return result;
}

#endif

} // namespace quorvel::runtime
