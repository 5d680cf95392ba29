#include "runtime/folders.h"

#ifdef Q_OS_WIN
#  include <QDirIterator>
#  include <QFileInfo>
#else
#  include <QFile>

#  include <cerrno>
#  include <dirent.h>
#  include <sys/stat.h>
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

FolderListing listSubfolders(const QString &folder)
{
    FolderListing result;
    const QFileInfo info(folder);
    if (!info.isDir()) {
        result.error = info.exists() ? QStringLiteral("Not a folder")
                                     : QStringLiteral("No such folder");
        return result;
    }
    if (!info.isReadable()) {
        result.error = QStringLiteral("Access is denied");
        return result;
    }
    QDirIterator it(folder, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        result.names.append(it.fileName());
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#else

FolderListing listSubfolders(const QString &folder)
{
    FolderListing result;
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        result.error = qt_error_string(errno);
        return result;
    }
    const int dirFd = ::dirfd(dir);
    int readError = 0;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            readError = errno;
            break;
        }
        const unsigned char type = entry->d_type;
        if (type != DT_DIR && type != DT_LNK && type != DT_UNKNOWN)
            continue;
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (type != DT_DIR) {
            // Only links and file systems that do not fill in d_type cost a stat: a folder with
            // thousands of subfolders is read in one pass otherwise.
            struct stat st;
            if (::fstatat(dirFd, raw, &st, 0) != 0 || !S_ISDIR(st.st_mode))
                continue;
        }
        result.names.append(QFile::decodeName(raw));
    }
    ::closedir(dir);
    if (readError != 0) {
        result.names.clear();
        result.error = qt_error_string(readError);
        return result;
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#endif

} // namespace quorvel::runtime
