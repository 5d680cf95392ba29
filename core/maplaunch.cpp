#include "core/maplaunch.h"

#include "runtime/listing.h"
#include "runtime/paths.h"

#include <QDir>

namespace quorvel {

QString mapPathOf(const QString &mapFolder, const QString &mapName)
{
    return runtime::endsWithSeparator(mapFolder) ? mapFolder + mapName
                                                 : runtime::joinPath(mapFolder, mapName);
}

LaunchOutcome launchMap(const Module1 &values, const QString &mapFolder, const QString &mapName,
                        runtime::ProcessStarter &starter)
{
    if (mapName.isEmpty())
        return LaunchOutcome::NoMapSelected;
    const QString mapPath = mapPathOf(mapFolder, mapName);
    // A relative game folder is under the start folder, for every launch: the current directory
    // is the last game's folder after the first.
    const QString runPath = !values.StartDir.isEmpty() && QDir::isRelativePath(values.RunPath)
                                ? runtime::joinPath(values.StartDir, values.RunPath)
                                : values.RunPath;
    if (!runtime::changeDirectory(runPath))
        return LaunchOutcome::ConfigurationFault;
    // The game is looked up in its own folder only, never along PATH.
    const QString gameFolder = runtime::currentDirectory();
    const QString program = runtime::findExecutable(gameFolder, values.GameExe);
    if (program.isEmpty())
        return LaunchOutcome::ConfigurationFault;
    if (!starter.startDetached(program, {QStringLiteral("-map"), mapPath}, gameFolder))
        return LaunchOutcome::ConfigurationFault;
    return LaunchOutcome::Started;
}

} // namespace quorvel
