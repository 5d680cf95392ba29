// The configuration window: drive, directory and file lists to find the game, "Update" to save
// its folder, and the way back to the main window.
#pragma once

#include "windows/form.h"

#include <QPixmap>

class QLabel;
class QLineEdit;

namespace quorvel::controls {
class Announcement;
class CommandButton;
class DirListBox;
class DriveListBox;
class FileListBox;
} // namespace quorvel::controls

namespace quorvel::windows {

class Form2 final : public Form {
    Q_OBJECT
public:
    explicit Form2(WindowSet &windows);

    void Form_Load() override;

    void Drive1_Change();
    void Dir1_Change();
    void Command1_Click(); // "Update"
    void Command3_Click(); // "Return to Quorvel"

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void folderFailed(const QString &folder, const QString &reason);

    QPixmap m_texture;
    QLabel *m_label3;
    QLabel *m_label1;
    QLineEdit *m_text1;
    controls::DriveListBox *m_drive1;
    controls::DirListBox *m_dir1;
    controls::FileListBox *m_file1;
    controls::CommandButton *m_command1;
    controls::CommandButton *m_command3;
    // What a screen reader is told as it happens: the folder opened, the folder saved.
    controls::Announcement *m_told;
};

} // namespace quorvel::windows
