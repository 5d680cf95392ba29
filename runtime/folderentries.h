// Reading a folder's entries, shared by the file and folder listings (private to runtime/).
#pragma once

#include <QString>

#ifdef Q_OS_WIN
#  include "runtime/paths.h"

#  include <string>

#  include <qt_windows.h>
#else
#  include "runtime/names.h"

#  include <cerrno>
#  include <dirent.h>
#  include <sys/stat.h>
#endif

namespace quorvel::runtime::detail {

#ifdef Q_OS_WIN

// While one lives, an empty floppy, card reader or DVD drive answers "not ready" at once
// instead of making the system ask the player to insert a disk.
class CriticalErrorsQuiet {
public:
    CriticalErrorsQuiet()
    {
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &m_previous);
    }
    ~CriticalErrorsQuiet() { SetThreadErrorMode(m_previous, nullptr); }
    CriticalErrorsQuiet(const CriticalErrorsQuiet &) = delete;
    CriticalErrorsQuiet &operator=(const CriticalErrorsQuiet &) = delete;

private:
    DWORD m_previous = 0;
};

enum class EntryKind { File, Folder };

// Calls `take(name, hidden)` with the name of each entry of `folder` of the `kind` asked for
// ("." and ".." left out), and whether it is marked hidden or system. Returns an empty text, or the
// system's reason when the folder could not be read: not there, not a folder, a drive that is not
// ready, access denied.
template <typename Take>
QString forEachEntry(const QString &folder, EntryKind kind, Take take)
{
    const CriticalErrorsQuiet quiet;
    QString pattern = nativePath(folder);
    if (!pattern.endsWith(u'\\'))
        pattern += u'\\';
    pattern += u'*';
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileExW(reinterpret_cast<const wchar_t *>(pattern.utf16()),
                                         FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                         FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Only an empty root has not even "." and "..".
        return error == ERROR_FILE_NOT_FOUND ? QString() : qt_error_string(int(error));
    }
    DWORD error = ERROR_NO_MORE_FILES;
    for (;;) {
        const wchar_t *name = entry.cFileName;
        const bool dots = name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
        const bool isFolder = entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        if (!dots && isFolder == (kind == EntryKind::Folder))
            take(QString::fromWCharArray(name),
                 (entry.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0);
        if (!FindNextFileW(find, &entry)) {
            error = GetLastError();
            break;
        }
    }
    FindClose(find);
    return error != ERROR_NO_MORE_FILES ? qt_error_string(int(error)) : QString();
}

#else

// The kinds of entry a listing wants: regular files or folders. Links, and entries of file
// systems that leave d_type unknown, are followed with one stat each; the others cost none.
enum class EntryKind { File, Folder };

// Calls `take(name, isKind)` with the raw name (for decodeName()) of each entry of `folder` that
// may be of the `kind` asked for ("." and ".." left out); `isKind()` tells for sure, with a stat
// only where one is needed, so a caller can first look at the name. Returns an empty text, or the
// system's reason when the folder could not be opened or read to its end.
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
