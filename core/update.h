// "Update" in the configuration window: saving the game folder chosen there.
#pragma once

#include "core/module1.h"

#include <QString>

namespace quorvel {

enum class UpdateOutcome {
    Saved,          // quorvel.ini holds DukePath, and RunPath is DukePath
    NoFileSelected, // nothing was written and nothing changed
    FolderTooLong,  // Windows could not start the game from DukePath: nothing written or changed
    NotSaved,       // quorvel.ini could not be written: it and RunPath are as they were
};

struct UpdateResult {
    UpdateOutcome outcome = UpdateOutcome::NotSaved;
    QString file;   // for NotSaved: quorvel.ini's full name
    QString reason; // for NotSaved: the system's reason

    friend bool operator==(const UpdateResult &result, UpdateOutcome outcome)
    {
        return result.outcome == outcome;
    }
};

// With a file selected in the game folder (`selectedFile`, empty for none), writes DukePath into
// StartDir's quorvel.ini and makes it RunPath, the folder later launches start the game in.
UpdateResult updateGameFolder(Module1 &values, const QString &selectedFile);

} // namespace quorvel
