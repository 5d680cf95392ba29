// The current directory and how Quorvel joins names to folders.
#pragma once

#include <QString>

#include <climits>

namespace quorvel::runtime {

// How the file system compares names: ignoring case on Windows, exactly elsewhere.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

// The longest path the system accepts, in bytes, without the terminating NUL.
#if defined(Q_OS_WIN)
inline constexpr qsizetype LongestPath = 32767;
#elif defined(PATH_MAX)
inline constexpr qsizetype LongestPath = PATH_MAX - 1;
#else
inline constexpr qsizetype LongestPath = 4095;
#endif

// The process's current directory, in native form: no trailing separator except at a root.
// When the folder has been deleted since it became current, the name it had.
QString currentDirectory();

// Makes `path` the current directory (its drive too, on Windows). A relative name is taken under
// the current directory. Fails on an empty name or anything that is not an existing directory.
bool changeDirectory(const QString &path);

#ifdef Q_OS_WIN
// The current directory of `drive` ("D:" or "D:\\"), native form: each drive has its own, the
// drive's root until the process has been in a folder there.
QString currentDirectoryOn(const QString &drive);
#endif

// The platform's separator: '\' on Windows, '/' elsewhere.
QChar separator();

// `folder` + separator + `name`, always, whatever `folder` ends with: a folder at a root gives
// two separators in a row, which the file system reads as one.
QString joinPath(const QString &folder, const QString &name);

// True when `path` ends with a separator (either kind on Windows).
bool endsWithSeparator(const QString &path);

// The forms of a path. Every conversion between them is made here.
// Native form: '\' separators on Windows, as the player sees a path and the system takes it.
QString nativePath(const QString &path);
// Slash form: '/' separators, clean (no ".", ".." or doubled separators), the form the list
// controls keep and compare; "/" and "C:/" are roots.
QString slashPath(const QString &path);
// `path` in slash form, made absolute under the current directory when it is relative. On Unix
// by text alone, so that a current directory whose name is not UTF-8 keeps its bytes.
QString absoluteSlashPath(const QString &path);
// The folder above `folder` (in slash form), in slash form; empty at a root, and when the text
// names no folder above.
QString parentSlashPath(const QString &folder);

// True when `path` is a regular file, or a link to one.
bool isRegularFile(const QString &path);
// True when `path` is a folder, or a link to one.
bool isFolder(const QString &path);

// `folder` if it is a folder, else the closest folder above it that is; empty only when not even
// the root is. `folder` is absolute, in either separator form; the result is in native form.
QString nearestExistingFolder(const QString &folder);

} // namespace quorvel::runtime
