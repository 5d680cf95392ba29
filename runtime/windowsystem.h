// What the system the windows run on asks of them: the faces their texts may be drawn in, and
// the longest folder Windows can start the game from.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::runtime {

// The faces the windows' texts may be drawn in, best first: "MS Sans Serif", then faces that
// take its place where it is missing or draws wider than the layout has room for. The list ends
// with the faces that have the metrics the layout was measured in.
QStringList windowFaces();
// Whether message boxes take the windows' faces rather than the system's message face: on
// Windows, where that face (Tahoma under Wine) may be missing and give serifs.
bool boxesTakeWindowFaces();
// What to do when the file of the game folder cannot be written in the start folder: one
// sentence, saying where to start Quorvel from, and how on this system.
QString writableStartFolderAdvice();
// The faces with those metrics (Arial's), for telling how many lines a caption is meant to take.
QStringList layoutFaces();

// Whether Windows can start `program` (a file name) from `folder`, in that folder as its working
// folder. CreateProcessW takes neither a program path of MAX_PATH (260) characters or more nor a
// working folder that with its closing backslash would not fit in MAX_PATH. Other systems have
// no such limit: there it is always true.
bool canStartFrom(const QString &folder, const QString &program);
// The most characters a folder (not a root) that Windows can start `program` from has: 248 for
// "duke3d.exe". -1 on other systems.
qsizetype longestFolderToStartFrom(const QString &program);

} // namespace quorvel::runtime
