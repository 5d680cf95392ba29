#include "runtime/paths.h"

#include "runtime/names.h"

#include <QDir>

#ifdef Q_OS_WIN
#  include <QFileInfo>

#  include <qt_windows.h>
#endif

#ifndef Q_OS_WIN
#  include <QByteArray>

#  include <cerrno>
#  include <sys/stat.h>
#  include <unistd.h>
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

QString currentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

bool changeDirectory(const QString &path)
{
    if (path.isEmpty() || path.contains(u'\0'))
        return false;
    const QString target = QDir::toNativeSeparators(path);
    if (!SetCurrentDirectoryW(reinterpret_cast<const wchar_t *>(target.utf16())))
        return false;
    // Windows keeps one current directory for each drive in the hidden variables "=C:", "=D:"
    // and so on, which the C run-time's chdir sets and GetFullPathName("D:") reads: each change
    // records the folder for its drive, so coming back to the drive finds it there.
    const QString now = currentDirectory();
    if (now.size() >= 2 && now.at(1) == u':') {
        const QString variable = u'=' + now.left(2).toUpper();
        SetEnvironmentVariableW(reinterpret_cast<const wchar_t *>(variable.utf16()),
                                reinterpret_cast<const wchar_t *>(now.utf16()));
    }
    return true;
}

QString currentDirectoryOn(const QString &drive)
{
    const QString name = QDir::toNativeSeparators(drive).left(2).toUpper();
    const QString current = currentDirectory();
    if (current.left(2).compare(name, Qt::CaseInsensitive) == 0)
        return current;
    // What GetFullPathName("D:") reads, looked up directly: Wine's answers garbage for it.
    const QString variable = u'=' + name;
    wchar_t folder[32768];
    const DWORD size = GetEnvironmentVariableW(reinterpret_cast<const wchar_t *>(variable.utf16()),
                                               folder, DWORD(std::size(folder)));
    if (size > 2 && size < std::size(folder))
        return QString::fromWCharArray(folder, int(size));
    return name + u'\\';
}

bool isRegularFile(const QString &path)
{
    return !path.contains(u'\0') && QFileInfo(path).isFile();
}

bool isFolder(const QString &path)
{
    return !path.contains(u'\0') && QFileInfo(path).isDir();
}

#else

namespace {

bool statOf(const QString &path, struct stat &st)
{
    const std::optional<QByteArray> name = encodeName(path);
    return name && !name->isEmpty() && ::stat(name->constData(), &st) == 0;
}

} // namespace

QString currentDirectory()
{
    QByteArray buffer(4096, Qt::Uninitialized);
    for (;;) {
        if (::getcwd(buffer.data(), size_t(buffer.size())))
            return decodeName(QByteArrayView(buffer.constData()));
        if (errno != ERANGE)
            break;
        buffer.resize(buffer.size() * 2);
    }
#  ifdef Q_OS_LINUX
    // Deleted while current: the kernel still knows the name it had, with a mark after it.
    const ssize_t got = ::readlink("/proc/self/cwd", buffer.data(), size_t(buffer.size()));
    if (got > 0 && got < buffer.size()) {
        QByteArrayView name(buffer.constData(), got);
        constexpr QByteArrayView Deleted = " (deleted)";
        if (name.startsWith('/') && name.endsWith(Deleted))
            return decodeName(name.chopped(Deleted.size()));
    }
#  endif
    return {};
}

bool changeDirectory(const QString &path)
{
    const std::optional<QByteArray> name = encodeName(path);
    return name && !name->isEmpty() && ::chdir(name->constData()) == 0;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return statOf(path, st) && S_ISREG(st.st_mode);
}

bool isFolder(const QString &path)
{
    struct stat st;
    return statOf(path, st) && S_ISDIR(st.st_mode);
}

#endif

QString nearestExistingFolder(const QString &folder)
{
    for (QString at = slashPath(folder); !at.isEmpty(); at = parentSlashPath(at)) {
        if (isFolder(at))
            return nativePath(at);
    }
    return {};
}

QChar separator()
{
    return QDir::separator();
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder + separator() + name;
}

bool endsWithSeparator(const QString &path)
{
    return path.endsWith(separator()) || path.endsWith(u'/');
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString slashPath(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(path));
}

QString absoluteSlashPath(const QString &path)
{
#ifdef Q_OS_WIN
    return QDir::cleanPath(QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath());
#else
    // Qt's own absolute path would read the current directory as UTF-8 and lose the bytes of a
    // name that is not.
    const QString slashed = QDir::fromNativeSeparators(path);
    return QDir::cleanPath(slashed.startsWith(u'/') ? slashed
                                                    : currentDirectory() + u'/' + slashed);
#endif
}

QString parentSlashPath(const QString &folder)
{
    if (folder.isEmpty() || QDir(folder).isRoot())
        return {};
    const QString up = QDir::cleanPath(folder + QStringLiteral("/.."));
    if (up == folder || up.endsWith(u"/.."))
        return {};
    return up;
}

} // namespace quorvel::runtime
