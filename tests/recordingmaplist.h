// A map list that records what the start-up step asks of it; header-only, so the fuzz target,
// built on its own, can use it too.
#pragma once

#include "core/startup.h"

#include <QDir>

class RecordingMapList final : public quorvel::MapList {
public:
    void setPattern(const QString &p) override { pattern = p; }
    bool setPath(const QString &folder) override
    {
        askedPath = folder;
        return QDir(folder).exists();
    }

    QString pattern;
    QString askedPath;
};
