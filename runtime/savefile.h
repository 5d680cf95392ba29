// Writing a small text file so that a failure never destroys the file that was there.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::runtime {

struct WriteResult {
    bool ok = false;
    QString error; // the system's reason when !ok
};

// Writes each of `lines` followed by CR LF, in the system's 8-bit encoding (names byte for byte,
// runtime/names.h), on every platform; on Windows the ANSI code page, and a line it cannot hold
// fails the write. Succeeds once the new content is on disk under the file's name (a folder
// that cannot then be synced fails nothing: the rename is made); when anything fails before, the
// old file stays byte for byte as it was. Only a regular file is replaced (a link is followed to
// it, and stays a link); the file keeps its owner, group, mode, ACL, extended attributes and
// other hard links, and a file the user may write in a folder they may not is written all the
// same. Two saves of one file at once come one after the other; a save that cannot have the file
// to itself within a few seconds (another program holds it locked) fails and writes nothing.
WriteResult writeLines(const QString &path, const QStringList &lines);

} // namespace quorvel::runtime
