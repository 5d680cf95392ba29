#include "runtime/savefile.h"

#include <QSaveFile>

namespace quorvel::runtime {

WriteResult writeLines(const QString &path, const QStringList &lines)
{
    QSaveFile file(path);
    // Never fall back to writing in place: that is what could leave half a file behind.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return {false, file.errorString()};

    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toLocal8Bit();
        bytes += "\r\n";
    }
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit())
        return {false, file.errorString()};
    return {true, {}};
}

} // namespace quorvel::runtime
