#include "runtime/paths.h"

#include <QDir>

namespace quorvel::runtime {

QString currentDirectory()
{
    return QDir::toNativeSeparators(QDir::currentPath());
}

bool changeDirectory(const QString &path)
{
    return !path.isEmpty() && QDir::setCurrent(path);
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

} // namespace quorvel::runtime
