/*
 * Gathers subfolder names through the platform's forEachEntry() callback and returns them sorted,
 * or an error alone.
 */
#include "runtime/folders.h"

#include "runtime/folderentries.h"
#include "runtime/names.h"

#include <utility>

namespace quorvel::runtime {

FolderListing listSubfolders(const QString &folder)
{
    FolderListing result;
#ifdef Q_OS_WIN
    const auto take = [&](QString name, bool) { result.names.append(std::move(name)); };
#else
    const auto take = [&](const char *raw, const auto &isFolder) {
        // Links and entries of unknown type arrive here too; isFolder() stats those.
        if (isFolder())
            result.names.append(decodeName(raw));
    };
#endif
    result.error = detail::forEachEntry(folder, detail::EntryKind::Folder, take);
    if (!result.error.isEmpty()) {
        // Reading can fail partway, after take has already added names.
        result.names.clear();
        return result;
    }
    sortNames(result.names);
    result.ok = true;
    return result;
}

} // namespace quorvel::runtime
