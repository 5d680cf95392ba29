#include "runtime/folders.h"

#include "runtime/folderentries.h"
#include "runtime/names.h"

namespace quorvel::runtime {

#ifdef Q_OS_WIN

FolderListing listSubfolders(const QString &folder)
{
    FolderListing result;
    result.error = detail::forEachEntry(folder, detail::EntryKind::Folder,
                                        [&](QString name, bool) {
                                            result.names.append(std::move(name));
                                        });
    if (!result.error.isEmpty()) {
        result.names.clear();
        return result;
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
