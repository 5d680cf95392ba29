// Writing a small text file so that a failure never destroys the file that was there.
#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::runtime {

struct WriteResult {
    bool ok = false;
    QString error; // the system's reason when !ok
};

// Writes each of `lines` followed by CR LF, in the system's 8-bit encoding, on every platform.
// The new content replaces the file only once it is completely on disk; until then, and when
// anything fails, the old file stays byte for byte as it was.
WriteResult writeLines(const QString &path, const QStringList &lines);

} // namespace quorvel::runtime
