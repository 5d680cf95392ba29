// Reading a folder's entries, shared by the file and folder listings (private to runtime/).
#pragma once

#include <QString>

#ifdef Q_OS_WIN
#  include <QFileInfo>
#else
#  include "runtime/names.h"

#  include <cerrno>
#  include <dirent.h>
#  include <sys/stat.h>
#endif

namespace quorvel::runtime::detail {

#ifdef Q_OS_WIN

// Why `folder` cannot be listed, or an empty text when it can.
inline QString folderProblem(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return info.exists() ? QStringLiteral("Not a folder") : QStringLiteral("No such folder");
    if (!info.isReadable())
        return QStringLiteral("Access is denied");
    return {};
}

#else

// The kinds of entry a listing wants: regular files or folders. Links, and entries of file
// systems that leave d_type unknown, are followed with one stat each; the others cost none.
enum class EntryKind { File, Folder };

// Calls `take(name, isKind)` with the raw name (for decodeName()) of each entry of `folder` that may be of the `kind`
// asked for ("." and ".." left out); `isKind()` tells for sure, with a stat only where one is
// needed, so a caller can first look at the name. Returns an empty text, or the system's reason
// when the folder could not be opened or read to its end.
template <typename Take>
QString forEachEntry(const QString &folder, EntryKind kind, Take take)
{
    const std::optional<QByteArray> name = encodeName(folder);
    if (!name || name->isEmpty())
        return qt_error_string(ENOENT);
    DIR *dir = ::opendir(name->constData());
    if (!dir)
        return qt_error_string(errno);
    const int dirFd = ::dirfd(dir);
    const unsigned char wanted = kind == EntryKind::File ? DT_REG : DT_DIR;
    int readError = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            readError = errno;
            break;
        }
        const unsigned char type = entry->d_type;
        if (type != wanted && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const char *const raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        const auto isKind = [&] {
            if (type == wanted)
                return true;
            struct stat st;
            return ::fstatat(dirFd, raw, &st, 0) == 0
                   && (kind == EntryKind::File ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
        };
        take(raw, isKind);
    }
    ::closedir(dir);
    return readError != 0 ? qt_error_string(readError) : QString();
}

#endif

} // namespace quorvel::runtime::detail
