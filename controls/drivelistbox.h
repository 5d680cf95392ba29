// The drive list: the volumes of runtime/volumes.h, with the one the directory list is on selected.
#pragma once

#include <QComboBox>

namespace quorvel::controls {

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

    // The list is read again each time it opens, so a stick plugged in since shows up.
    void showPopup() override;

signals:
    // The player picked another volume, by mouse or keyboard.
    void driveChanged();

private:
    QString selectedRoot() const;

    QString m_picked; // the root last selected, so picking it again is not a change
};

} // namespace quorvel::controls
