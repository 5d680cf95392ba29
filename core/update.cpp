#include "core/update.h"

#include "core/configfile.h"
#include "core/startup.h"
#include "runtime/windowsystem.h"

namespace quorvel {

UpdateResult updateGameFolder(Module1 &values, const QString &selectedFile)
{
    if (selectedFile.isEmpty())
        return {UpdateOutcome::NoFileSelected, {}, {}};
    // A folder Windows cannot start the game from would make every launch fail.
    if (!runtime::canStartFrom(values.DukePath, QString::fromUtf16(GameExecutable)))
        return {UpdateOutcome::FolderTooLong, {}, {}};
    const QString file = configfile::pathIn(values.StartDir);
    const runtime::WriteResult saved = configfile::write(file, values.DukePath);
    if (!saved.ok)
        return {UpdateOutcome::NotSaved, file, saved.error};
    values.RunPath = values.DukePath;
    return {UpdateOutcome::Saved, {}, {}};
}

} // namespace quorvel
