// Starting the game on the map the player picked.
#pragma once

#include "core/module1.h"
#include "runtime/process.h"

#include <QString>

namespace quorvel {

enum class LaunchOutcome {
    Started,
    NoMapSelected,      // nothing was started and nothing changed
    ConfigurationFault, // the game folder or the game could not be used
};

struct LaunchResult {
    LaunchOutcome outcome = LaunchOutcome::ConfigurationFault;
    // For a configuration fault: what was wrong, as a sentence naming the path concerned ("There
    // is no duke3d.exe in /games/duke.", "/games/duke/duke3d.exe is not executable. ...").
    QString reason;

    friend bool operator==(const LaunchResult &result, LaunchOutcome outcome)
    {
        return result.outcome == outcome;
    }
};

// The map's full name: `mapFolder` and `mapName`, with one separator between them.
QString mapPathOf(const QString &mapFolder, const QString &mapName);

// Makes RunPath the current directory (for the rest of the run, whatever happens next; a
// relative RunPath is taken under StartDir, when that is set) and starts RunPath's GameExe there
// with exactly two arguments, "-map" and the map's full name.
LaunchResult launchMap(const Module1 &values, const QString &mapFolder, const QString &mapName,
                       runtime::ProcessStarter &starter);

} // namespace quorvel
