#include "windows/form2.h"

#include "art/pictures.h"
#include "controls/controls.h"
#include "controls/dirlistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "core/startup.h"
#include "core/update.h"
#include "runtime/names.h"
#include "runtime/paths.h"
#include "runtime/volumes.h"
#include "runtime/windowsystem.h"
#include "windows/form1.h"
#include "windows/windowset.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace quorvel::windows {

namespace {

QLabel *greyLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    recolour(*label, {{QPalette::WindowText, QColor(0xC0, 0xC0, 0xC0)}});
    label->setAccessibleName(text);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return label;
}

// A path in a message: in the system's own form, its name as the lists show it.
QString shownPath(const QString &path)
{
    return runtime::displayName(runtime::nativePath(path));
}

} // namespace

Form2::Form2(WindowSet &windows)
    : Form(windows, QStringLiteral("Form2"), QStringLiteral("Quorvel Configuration"), {4230, 4275},
           QColor(0x80, 0x00, 0x00))
    , m_texture(art::picture(u"texture"))
    , m_label3(greyLabel(QStringLiteral("Quorvel Configuration"), this))
    , m_label1(greyLabel(QStringLiteral("Duke Nukem 3D Path"), this))
    , m_text1(new QLineEdit(QStringLiteral("Text1"), this))
    , m_drive1(new controls::DriveListBox(this))
    , m_dir1(new controls::DirListBox(this))
    , m_file1(new controls::FileListBox(this))
    , m_command1(new controls::CommandButton(QStringLiteral("Update"), this))
    , m_command3(new controls::CommandButton(QStringLiteral("Return to Quorvel"), this))
    , m_told(new controls::Announcement(this))
{
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setFont(defaultFont(9.75));
    place(m_label3, 1920, 120, 2295, 375);

    m_label1->setObjectName(QStringLiteral("Label1"));
    place(m_label1, 120, 720, 1695, 375);

    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setAccessibleName(QStringLiteral("Duke Nukem 3D Path"));
    // What is typed here would never be read, so nothing can be typed; the path can still be
    // selected and copied, and the box keeps its look.
    m_text1->setReadOnly(true);
    recolour(*m_text1, {{QPalette::Base, QColor(0xFF, 0xFF, 0xC0)}, {QPalette::Text, Qt::black}});
    place(m_text1, 120, 960, 3975, 285);

    m_drive1->setObjectName(QStringLiteral("Drive1"));
    m_drive1->setAccessibleName(QStringLiteral("Drive"));
    place(m_drive1, 120, 1320, 1935, 315);

    m_dir1->setObjectName(QStringLiteral("Dir1"));
    m_dir1->setAccessibleName(QStringLiteral("Folders"));
    place(m_dir1, 120, 1800, 1935, 1215);

    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Game program"));
    place(m_file1, 2160, 1320, 1935, 1065);

    m_command1->setObjectName(QStringLiteral("Command1"));
    place(m_command1, 2160, 2520, 1935, 495);

    m_command3->setObjectName(QStringLiteral("Command3"));
    place(m_command3, 1560, 3480, 1215, 645);

    // The lists start at the current directory: StartDir, or RunPath after a launch (or the
    // nearest folder above it, if it has been deleted since). This is their starting point, not
    // a change, so it raises no Dir1_Change.
    // The file list gets its pattern before its folder, so the folder is read once, not once
    // for every file and again for the game when Form_Load sets the same pattern.
    const QString here = runtime::currentDirectory();
    m_dir1->setPathOrNearest(here);
    m_drive1->selectDriveOf(m_dir1->path());
    m_file1->setPattern(QString::fromUtf16(GameExecutable));
    m_file1->setPath(m_dir1->path());

    setTabOrder(m_drive1, m_dir1);
    setTabOrder(m_dir1, m_command1);
    setTabOrder(m_command1, m_file1);
    setTabOrder(m_file1, m_text1);
    setTabOrder(m_text1, m_command3);
    m_drive1->setFocus();

    connect(m_drive1, &controls::DriveListBox::driveChanged, this, &Form2::Drive1_Change);
    connect(m_dir1, &controls::DirListBox::changed, this, &Form2::Dir1_Change);
    connect(m_dir1, &controls::DirListBox::openFailed, this, &Form2::folderFailed);
    connect(m_command1, &controls::CommandButton::clicked, this, &Form2::Command1_Click);
    connect(m_command3, &controls::CommandButton::clicked, this, &Form2::Command3_Click);
}

void Form2::Form_Load()
{
    m_text1->setText(runtime::displayName(m_windows.values().DukePath));
    m_file1->setPattern(QString::fromUtf16(GameExecutable));
}

void Form2::paintEvent(QPaintEvent *event)
{
    Form::paintEvent(event);
    // The texture at its natural size from the top-left corner, over the window's colour.
    QPainter(this).drawPixmap(0, 0, m_texture);
}

void Form2::hideEvent(QHideEvent *event)
{
    Form::hideEvent(event);
    // What was told is of this visit: shown again, the window must not tell it again.
    m_told->clear();
    m_command1->setAccessibleDescription(QString());
}

void Form2::Drive1_Change()
{
    const QString drive = m_drive1->drive();
    QString reason;
    if (!m_dir1->setPath(runtime::currentFolderOn(drive), &reason)) {
        // Back to the drive the directory list still shows, so the two agree.
        m_drive1->selectDriveOf(m_dir1->path());
        showError(tr("The drive %1 cannot be read: %2.")
                      .arg(shownPath(drive), runtime::reasonInSentence(reason)),
                  runtime::MessageIcon::Warning);
    }
}

void Form2::folderFailed(const QString &folder, const QString &reason)
{
    m_drive1->selectDriveOf(m_dir1->path());
    showError(tr("The folder %1 cannot be opened: %2.")
                  .arg(shownPath(folder), runtime::reasonInSentence(reason)),
              runtime::MessageIcon::Warning);
}

void Form2::Dir1_Change()
{
    m_file1->setPattern(QString::fromUtf16(GameExecutable));
    m_file1->setPath(m_dir1->path());
    m_windows.values().DukePath = m_dir1->path();
    // The folder list says which folder is open; a saved folder is no longer the one shown.
    m_command1->setAccessibleDescription(QString());
    m_told->say(m_dir1->accessibleDescription());
    // On Linux the directory list can walk from one volume to another.
    m_drive1->selectDriveOf(m_dir1->path());
}

void Form2::Command1_Click()
{
    const Module1 &values = m_windows.values();
    const UpdateResult update = updateGameFolder(m_windows.values(), m_file1->fileName());
    if (update == UpdateOutcome::NoFileSelected) {
        showError(QStringLiteral("Please select Duke3d.exe file"), runtime::MessageIcon::None,
                  QStringLiteral("No file selected."));
        return;
    }
    // The folder is not named: a name too long to wrap would be cut in the box.
    if (update == UpdateOutcome::FolderTooLong) {
        const QString game = QString::fromUtf16(GameExecutable);
        showError(tr("The game folder's path is too long for Windows to start the game from: it "
                     "has %1 characters, and Windows takes at most %2. Please choose a game "
                     "folder with a shorter path.")
                      .arg(runtime::nativePath(values.DukePath).size())
                      .arg(runtime::longestFolderToStartFrom(game)),
                  runtime::MessageIcon::Warning);
        return;
    }
    if (update == UpdateOutcome::NotSaved) {
        // The file is always in the start folder: a player who cannot write there (the
        // program's folder under Program Files, started by a double-click) is told where to
        // start it from instead.
        showError(tr("The game folder could not be saved in %1: %2.")
                      .arg(shownPath(update.file), runtime::reasonInSentence(update.reason)),
                  runtime::MessageIcon::Warning, QStringLiteral("Quorvel Error"),
                  runtime::writableStartFolderAdvice());
        return;
    }
    m_text1->setText(runtime::displayName(values.DukePath));
    // A saved folder shows only in the path box; a screen reader hears it as it is saved, and
    // from the button until another folder is opened or the window is left.
    const QString told =
        tr("Saved: the game folder is %1").arg(runtime::displayName(values.DukePath));
    m_command1->setAccessibleDescription(told);
    m_told->say(told);
}

void Form2::Command3_Click()
{
    m_windows.hide(*this);
    m_windows.show(m_windows.form1());
}

} // namespace quorvel::windows
