/*
 * Fills the shared values from the configuration file, sets up the map list and picks the first
 * window, with each step depending on the ones before it.
 */
#include "core/startup.h"

#include "core/configfile.h"
#include "runtime/lineinput.h"
#include "runtime/paths.h"

namespace quorvel {

QString mapsFolderIn(const QString &startDir)
{
    return runtime::joinPath(startDir, QString::fromUtf16(MapsFolder));
}

namespace {

// Steps 1 to 6; false at the first failure, with `values` holding what was stored before it.
bool readConfiguration(Module1 &values, MapList &maps, FirstWindow &first)
{
    values.StartDir = runtime::currentDirectory();
    runtime::LineInput input;
    if (!input.open(configfile::pathIn(values.StartDir)))
        return false;
    if (!configfile::readLines(input, values.DukePath))
        return false;
    input.close();
    // Set before the early return below, so the list has its pattern even when no folder is listed
    // yet.
    maps.setPattern(QString::fromUtf16(MapPattern));
    if (values.DukePath == configfile::NotConfigured) {
        first = FirstWindow::Configuration;
        return true;
    }
    if (!maps.setPath(mapsFolderIn(values.StartDir)))
        return false;
    first = FirstWindow::Main;
    return true;
}

} // namespace

FirstWindow runStartup(Module1 &values, MapList &maps)
{
    FirstWindow first = FirstWindow::Configuration;
    if (!readConfiguration(values, maps, first))
        first = FirstWindow::Configuration; // silently, with no message
    values.GameExe = QString::fromUtf16(GameExecutable);
    // Copied after a failure too: a file that ends after its second line still gives its folder,
    // while no file leaves RunPath empty, which launchMap answers with a configuration fault.
    values.RunPath = values.DukePath;
    return first;
}

} // namespace quorvel
