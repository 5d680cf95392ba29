// How the pieces fit: the windows (windows/) own one Module1 for the whole run and call the core
// from their event handlers. The start-up step (startup.h) fills Module1 from the configuration
// file (configfile.h) and prepares the main window's map list through the MapList seam; the map
// launch (maplaunch.h) turns Module1 and the list's selection into a started game. The core
// returns what happened; only the windows turn that into message boxes and window moves. Files,
// directories and processes are reached through runtime/.
#pragma once

#include <QString>

namespace quorvel {

// The four values the main and configuration windows share. Each starts empty and lives for the
// whole run; an empty value reads as "".
struct Module1 {
    QString StartDir; // the current directory when Quorvel started
    QString DukePath; // the game folder last read from the file or chosen in the directory list
    QString GameExe;  // the game's executable name
    QString RunPath;  // the folder the game is started in; changes at start-up and on "Update"
};

} // namespace quorvel
