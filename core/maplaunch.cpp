#include "core/maplaunch.h"

#include "runtime/listing.h"
#include "runtime/paths.h"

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
    if (!runtime::changeDirectory(values.RunPath))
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
