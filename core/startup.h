// The start-up step: it runs once, before the player can do anything.
#pragma once

#include "core/module1.h"

#include <QString>

namespace quorvel {

// What the start-up step asks of the main window's map list.
class MapList {
public:
    virtual ~MapList() = default;
    virtual void setPattern(const QString &pattern) = 0;
    // Lists `folder`; false when it cannot be listed.
    virtual bool setPath(const QString &folder) = 0;
};

enum class FirstWindow { Main, Configuration };

inline constexpr auto MapPattern = u"*.map";
inline constexpr auto MapsFolder = u"dukemaps";
inline constexpr auto GameExecutable = u"duke3d.exe";

// Reads the configuration file in the current directory into `values` and prepares `maps`.
// Any failure on the way (no file, fewer than three lines, no maps folder) is silent and sends
// the player to the configuration window first; the values keep what was read before it.
FirstWindow runStartup(Module1 &values, MapList &maps);

// StartDir joined with the maps folder.
QString mapsFolderIn(const QString &startDir);

} // namespace quorvel
