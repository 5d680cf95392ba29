#include "runtime/folders.h"

#include "runtime/folderentries.h"
#include "runtime/names.h"

#ifdef Q_OS_WIN
#  include <QDirIterator>
#endif

namespace quorvel::runtime {

#ifdef Q_OS_WIN

FolderListing listSubfolders(const QString &folder)
{
    FolderListing result;
    result.error = detail::folderProblem(folder);
    if (!result.error.isEmpty())
        return result;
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
    result.error = detail::forEachEntry(folder, detail::EntryKind::Folder,
                                        [&](const char *raw, const auto &isFolder) {
                                            if (isFolder())
                                                result.names.append(decodeName(raw));
                                        });
    if (!result.error.isEmpty()) {
        result.names.clear();
        return result;
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

#endif

} // namespace quorvel::runtime
