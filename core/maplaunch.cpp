#include "core/maplaunch.h"

#include "runtime/listing.h"
#include "runtime/paths.h"

namespace quorvel {

QString mapPathOf(const QString &mapFolder, const QString &mapName)
{
    return runtime::endsWithSeparator(mapFolder) ? mapFolder + mapName
                                                 : runtime::joinPath(mapFolder, mapName);
}

QString findExecutable(const QString &folder, const QString &exe)
{
    if (exe.isEmpty())
        return {};
    const QString exact = runtime::joinPath(folder, exe);
    if (runtime::isRegularFile(exact))
        return exact;
    // The listing matches the name ignoring case, and puts names that differ only in case in a
    // fixed order, capitals first.
    const runtime::FolderListing files = runtime::listFiles(folder, runtime::Wildcard(exe));
    for (const QString &name : files.names) {
        if (name.compare(exe, Qt::CaseInsensitive) == 0)
            return runtime::joinPath(folder, name);
    }
    return {};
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
    const QString program = findExecutable(gameFolder, values.GameExe);
    if (program.isEmpty())
        return LaunchOutcome::ConfigurationFault;
    if (!starter.startDetached(program, {QStringLiteral("-map"), mapPath}, gameFolder))
        return LaunchOutcome::ConfigurationFault;
    return LaunchOutcome::Started;
}

} // namespace quorvel
