#include "core/maplaunch.h"

#include "runtime/listing.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <QDir>

namespace quorvel {

QString mapPathOf(const QString &mapFolder, const QString &mapName)
{
    return runtime::endsWithSeparator(mapFolder) ? mapFolder + mapName
                                                 : runtime::joinPath(mapFolder, mapName);
}

namespace {

LaunchResult fault(const QString &reason)
{
    return {LaunchOutcome::ConfigurationFault, reason};
}

// Why `folder` holds no program `exe`.
QString missingGame(const QString &folder, const QString &exe)
{
    const QString path = runtime::joinPath(folder, exe);
    if (runtime::isFolder(path))
        return QStringLiteral("%1 is a folder, not a program.").arg(runtime::displayName(path));
    return QStringLiteral("There is no %1 in %2.")
        .arg(runtime::displayName(exe), runtime::displayName(folder));
}

} // namespace

LaunchResult launchMap(const Module1 &values, const QString &mapFolder, const QString &mapName,
                       runtime::ProcessStarter &starter)
{
    if (mapName.isEmpty())
        return {LaunchOutcome::NoMapSelected, {}};
    const QString mapPath = mapPathOf(mapFolder, mapName);
    // An empty game folder is none at all, not the start folder.
    if (values.RunPath.isEmpty())
        return fault(runtime::folderProblem(values.RunPath));
    // A relative game folder is under the start folder, for every launch: the current directory
    // is the last game's folder after the first.
    const QString runPath = !values.StartDir.isEmpty() && QDir::isRelativePath(values.RunPath)
                                ? runtime::joinPath(values.StartDir, values.RunPath)
                                : values.RunPath;
    if (!runtime::changeDirectory(runPath))
        return fault(runtime::folderProblem(runPath));
    // The game is looked up in its own folder only, never along PATH.
    const QString gameFolder = runtime::currentDirectory();
    const QString program = runtime::findExecutable(gameFolder, values.GameExe);
    if (program.isEmpty())
        return fault(missingGame(gameFolder, values.GameExe));
    const runtime::StartResult started = starter.startDetached(
        program, {QStringLiteral("-map"), mapPath}, gameFolder);
    if (!started.ok)
        return fault(started.error);
    return {LaunchOutcome::Started, {}};
}

} // namespace quorvel
