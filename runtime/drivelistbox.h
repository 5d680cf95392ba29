// The drive list: the drives on Windows, elsewhere the mounted volumes a player would recognise.
#pragma once

#include <QComboBox>

namespace quorvel::runtime {

class DriveListBox : public QComboBox {
    Q_OBJECT
public:
    explicit DriveListBox(QWidget *parent = nullptr);

    // The selected volume's root in native form: "C:\", "/", "/media/usb".
    QString drive() const;
    // The roots listed, native form, in the order shown.
    QStringList drives() const;

    // Reads the volumes again, keeping the selection while its volume is still there; when it is
    // gone, the volume of the current directory is selected. Emits nothing.
    void refresh();
    // Refreshes, then selects the volume that holds `path`. Emits nothing: the window calls this
    // to follow the directory list, also to come back after a drive could not be read.
    void selectDriveOf(const QString &path);

    // The folder the directory list moves to when the player picks the volume at `root`: the
    // current directory when it lies on that volume (or, if it has been deleted, the nearest
    // folder above it that is still there), else the volume's root. Native form.
    static QString currentFolderOn(const QString &root);

    // Whether a volume mounted at `rootPath` with this file system belongs in the list.
    static bool isShownVolume(const QString &rootPath, const QByteArray &fileSystemType);
    // Which of `roots` holds `path`: the longest that is a prefix of it in whole path components.
    // Empty when none does. Only text is compared; both may be in native or '/' form.
    static QString rootHolding(const QString &path, const QStringList &roots);

    // The list is read again each time it opens, so a stick plugged in since shows up.
    void showPopup() override;

signals:
    // The player picked another volume, by mouse or keyboard.
    void driveChanged();

private:
    QString selectedRoot() const;

    QString m_picked; // the root last selected, so picking it again is not a change
};

} // namespace quorvel::runtime
