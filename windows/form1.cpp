#include "windows/form1.h"

#include "art/pictures.h"
#include "controls/controls.h"
#include "controls/filelistbox.h"
#include "core/maplaunch.h"
#include "runtime/names.h"
#include "runtime/paths.h"
#include "windows/form2.h"
#include "windows/form3.h"
#include "windows/windowset.h"

#include <QShortcut>

#include <utility>

namespace quorvel::windows {

namespace {
const auto ConfigureHint = QStringLiteral("Click here to configure");
} // namespace

Form1::Form1(WindowSet &windows)
    : Form(windows, QStringLiteral("Form1"), QStringLiteral("Quorvel"), {4845, 5055},
           QColor(0xC0, 0xC0, 0xC0))
    , m_image1(newPicture(art::picture(u"title"), ConfigureHint, Tooltip::Name))
    , m_label1(new controls::ClickLabel(this))
    , m_command1(new controls::CommandButton(QStringLiteral("Load Duke 3D Level"), this))
    , m_file1(new controls::FileListBox(this))
    , m_image3(newLogo(Tooltip::Name))
    , m_command2(new controls::CommandButton(QStringLiteral("Exit"), this))
{
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->setFrameStyle(QFrame::Box | QFrame::Plain); // the one-pixel flat border
    m_image1->setLineWidth(1);
    place(m_image1, 120, 120, 4605, 2610);

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setText(ConfigureHint);
    recolour(*m_label1, {{QPalette::WindowText, Qt::black}});
    place(m_label1, 1620, 2520, 1695, 255);

    m_command1->setObjectName(QStringLiteral("Command1"));
    place(m_command1, 240, 2880, 1935, 675);

    m_file1->setObjectName(QStringLiteral("File1"));
    m_file1->setAccessibleName(QStringLiteral("Maps"));
    place(m_file1, 2640, 2880, 1935, 1845);

    m_image3->setObjectName(QStringLiteral("Image3"));
    place(m_image3, 360, 3600, 1770, 690);

    m_command2->setObjectName(QStringLiteral("Command2"));
    place(m_command2, 480, 4200, 1455, 495);

    // The hint lies over the picture's bottom edge.
    m_label1->raise();

    setTabOrder(m_file1, m_command1);
    setTabOrder(m_command1, m_command2);
    m_file1->setFocus();

    connect(m_command1, &controls::CommandButton::clicked, this, &Form1::Command1_Click);
    connect(m_command2, &controls::CommandButton::clicked, this, &Form1::Command2_Click);
    connect(m_image1, &controls::ClickLabel::clicked, this, &Form1::Image1_Click);
    connect(m_label1, &controls::ClickLabel::clicked, this, &Form1::Label1_Click);
    connect(m_image3, &controls::ClickLabel::clicked, this, &Form1::Image3_Click);

    // The keys for the two pictures, which are not in the tab order: F2 as the title picture
    // (configuration), F1 as the logo (about).
    connect(new QShortcut(Qt::Key_F2, this), &QShortcut::activated, this, &Form1::Image1_Click);
    connect(new QShortcut(Qt::Key_F1, this), &QShortcut::activated, this, &Form1::Image3_Click);
    m_image1->setKey(Qt::Key_F2);
    m_image3->setKey(Qt::Key_F1);

    // A game that ends as soon as it has started, most often a wrapper script whose port is not
    // there, is told with what it wrote: the player would otherwise see nothing at all.
    m_windows.processes().whenEndedEarly(this, [this](const runtime::EarlyEnd &end) {
        showError(tr("%1 ended right after it started, with %2.").arg(end.program, end.status),
                  runtime::MessageIcon::Warning, QStringLiteral("Quorvel Error"),
                  end.errorOutput.isEmpty()
                      ? QString()
                      : tr("It wrote on its error output:\n%1").arg(end.errorOutput));
    });

    connect(m_file1, &controls::FileListBox::listed, this, &Form1::explainEmptyList);

    m_timer1.setInterval(3000);
    connect(&m_timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
    m_timer1.start();
}

void Form1::Form_Load()
{
    const FirstWindow first = runStartup(m_windows.values(), *this);
    // Going to the main window means the start-up step has just listed the maps folder.
    m_listedByLoad = first == FirstWindow::Main;
    if (first == FirstWindow::Configuration) {
        m_startedInConfiguration = true;
        showConfiguration();
    }
}

void Form1::Form_Activate()
{
    // The activation that shows the window at the program's start follows Form_Load with no
    // event in between, so the folder is as Form_Load listed it: it is read once, not twice.
    if (std::exchange(m_listedByLoad, false))
        return;
    setPattern(QString::fromUtf16(MapPattern));
    // The folder listed again is read on another thread, so that the window answers while half a
    // million maps are read, and keeps its lines until then. One not listed yet (the first run
    // began in the configuration window) is read here, as the start-up step reads it.
    const QString folder = mapsFolderIn(m_windows.values().StartDir);
    if (folder == m_file1->path())
        m_file1->listInBackground(folder);
    else
        setPath(folder);
}

void Form1::setPattern(const QString &pattern)
{
    m_file1->setPattern(pattern);
}

bool Form1::setPath(const QString &folder)
{
    QString error;
    const bool listed = m_file1->setPath(folder, &error);
    explainEmptyList(folder, listed, error);
    return listed;
}

void Form1::explainEmptyList(const QString &folder, bool listed, const QString &error)
{
    // A folder that cannot be listed is told in the list itself: a message box would reactivate
    // this window when it closes, which would list again, which would box again.
    const QString shown = runtime::displayName(runtime::nativePath(folder));
    if (!listed)
        m_file1->setPlaceholderText(tr("The maps folder %1 cannot be read: %2.")
                                        .arg(shown, runtime::reasonInSentence(error)));
    else if (m_file1->fileNames().isEmpty())
        m_file1->setPlaceholderText(tr("There are no maps in %1.").arg(shown));
    else
        m_file1->setPlaceholderText({});
}

void Form1::Command1_Click()
{
    const LaunchResult launched = launchMap(m_windows.values(), m_file1->path(),
                                            m_file1->fileName(), m_windows.processes());
    switch (launched.outcome) {
    case LaunchOutcome::Started:
        break;
    case LaunchOutcome::NoMapSelected:
        showError(QStringLiteral("Please choose a file."), runtime::MessageIcon::None);
        break;
    case LaunchOutcome::ConfigurationFault:
        // The box's text stays as it is; what was wrong stands beside it.
        showError(QStringLiteral("Check Quorvel Configuration"), runtime::MessageIcon::Information,
                  QStringLiteral("Quorvel Error"), launched.reason);
        showConfiguration();
        break;
    }
}

void Form1::Command2_Click()
{
    m_windows.endProgram();
}

void Form1::showConfiguration()
{
    m_windows.show(m_windows.form2());
    m_windows.hide(*this);
}

void Form1::Image1_Click()
{
    showConfiguration();
}

void Form1::Label1_Click()
{
    showConfiguration();
}

void Form1::Image3_Click()
{
    m_windows.show(m_windows.form3());
}

void Form1::Timer1_Timer()
{
    m_label1->setVisible(false);
}

} // namespace quorvel::windows
