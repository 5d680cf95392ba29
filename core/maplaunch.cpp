#include "core/maplaunch.h"

#include "runtime/paths.h"

#include <QDir>
#include <QFileInfo>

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
    if (QFileInfo(exact).isFile())
        return exact;
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::Name);
    for (const QString &name : files) {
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
