// The current directory and how Quorvel joins names to folders.
#pragma once

#include <QString>

namespace quorvel::runtime {

// How the file system compares names: ignoring case on Windows, exactly elsewhere.
#ifdef Q_OS_WIN
inline constexpr Qt::CaseSensitivity pathCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity pathCase = Qt::CaseSensitive;
#endif

// The process's current directory, in native form: no trailing separator except at a root.
QString currentDirectory();

// Makes `path` the current directory (its drive too, on Windows). A relative name is taken under
// the current directory. Fails on an empty name or anything that is not an existing directory.
bool changeDirectory(const QString &path);

// The platform's separator: '\' on Windows, '/' elsewhere.
QChar separator();

// `folder` + separator + `name`, always, whatever `folder` ends with: a folder at a root gives
// two separators in a row, which the file system reads as one.
QString joinPath(const QString &folder, const QString &name);

// True when `path` ends with a separator (either kind on Windows).
bool endsWithSeparator(const QString &path);

// `path` as the user should see it.
QString nativePath(const QString &path);

} // namespace quorvel::runtime
