// What the system the windows run on asks of them: the faces their texts may be drawn in.
#pragma once

#include <QStringList>

namespace quorvel::runtime {

// The faces the windows' texts may be drawn in, best first: "MS Sans Serif", then faces that
// take its place where it is missing or draws wider than the layout has room for. The list ends
// with the faces that have the metrics the layout was measured in.
QStringList windowFaces();
// The faces with those metrics (Arial's), for telling how many lines a caption is meant to take.
QStringList layoutFaces();

} // namespace quorvel::runtime
