// The volumes a player can pick in the drive list: the drives on Windows, elsewhere the mounted
// volumes a player would recognise.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::runtime {

struct Volume {
    QString root; // '/' form, as QStorageInfo gives it
    QString text; // what the list shows: the root, and the volume's label where it has one
    bool operator==(const Volume &) const = default;
};

// The volumes, in the order the list shows them. The root "/" is always there on Unix.
QList<Volume> listVolumes();
QStringList rootsOf(const QList<Volume> &volumes);

// The folder the directory list moves to when the player picks the volume at `root`: the
// current directory when it lies on that volume (or, if it has been deleted, the nearest
// folder above it that is still there), else the volume's root. Native form.
QString currentFolderOn(const QString &root);

// Whether a volume mounted at `rootPath` with this file system belongs in the list.
bool isShownVolume(const QString &rootPath, const QByteArray &fileSystemType);
// Which of `roots` holds `path`: the longest that is a prefix of it in whole path components.
// Empty when none does. Only text is compared; both may be in native or '/' form.
QString rootHolding(const QString &path, const QStringList &roots);

} // namespace quorvel::runtime
