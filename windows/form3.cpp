#include "windows/form3.h"

#include "art/pictures.h"
#include "controls/controls.h"
#include "quorvel/version.h"
#include "windows/windowset.h"

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPalette>
#include <QShortcut>

namespace quorvel::windows {

namespace {

// The texts that come with the artwork: one per line.
QStringList artText(const QString &name)
{
    QFile file(QStringLiteral(":/art/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

Form3::Form3(WindowSet &windows)
    : Form(windows, QStringLiteral("Form3"), QStringLiteral("About Quorvel"), {3360, 2490},
           QApplication::palette().color(QPalette::Button), QAccessible::Dialog)
    , m_image1(newLogo(Tooltip::None))
    , m_image3(newPicture(art::picture(u"about"),
                          artText(QStringLiteral("about-tooltip.txt")).value(0), Tooltip::Name))
    , m_label3(new controls::ClickLabel(this))
    , m_label1(new controls::ClickLabel(this))
    , m_label2(new controls::ClickLabel(this))
    , m_label4(new controls::ClickLabel(this))
{
    const QStringList notices = artText(QStringLiteral("notices.txt"));

    m_image1->setObjectName(QStringLiteral("Image1"));
    // The same logo as in the main window, but without its tooltip: only the portrait has one.
    place(m_image1, 0, 360, 1770, 690);

    m_image3->setObjectName(QStringLiteral("Image3"));
    place(m_image3, 1800, 240, 1305, 1725);

    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setText(QStringLiteral("Quorvel"));
    place(m_label3, 480, 1200, 975, 255);

    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setText(QStringLiteral("Version ") + QLatin1StringView(quorvel::Version));
    place(m_label1, 480, 1440, 1095, 375);

    m_label2->setObjectName(QStringLiteral("Label2"));
    m_label2->setText(notices.value(0));
    place(m_label2, 240, 2160, 2895, 315);

    // The web address takes clicks without doing anything, so they do not reach the window.
    m_label4->setObjectName(QStringLiteral("Label4"));
    m_label4->setText(notices.value(1));
    place(m_label4, 600, 2160, 2055, 375);

    for (controls::ClickLabel *label : {m_label3, m_label1, m_label2, m_label4})
        label->setTellsOfWindow(true);

    connect(m_image1, &controls::ClickLabel::clicked, this, &Form3::Image1_Click);
    connect(m_image3, &controls::ClickLabel::clicked, this, &Form3::Image3_Click);
    connect(m_label1, &controls::ClickLabel::clicked, this, &Form3::Label1_Click);
    connect(m_label2, &controls::ClickLabel::clicked, this, &Form3::Label2_Click);
    connect(m_label3, &controls::ClickLabel::clicked, this, &Form3::Label3_Click);
    // Esc as a click on the window.
    connect(new QShortcut(Qt::Key_Escape, this), &QShortcut::activated, this, &Form3::Form_Click);

    // Both run from creation to the end of the run and are never restarted.
    m_timer1.setInterval(3000);
    m_timer2.setInterval(10000);
    connect(&m_timer1, &QTimer::timeout, this, &Form3::Timer1_Timer);
    connect(&m_timer2, &QTimer::timeout, this, &Form3::Timer2_Timer);
    m_timer1.start();
    m_timer2.start();
}

void Form3::showNotice()
{
    m_label2->setVisible(true);
    m_label4->setVisible(false);
    tellText();
}

void Form3::tellText()
{
    // What a screen reader reads as the window shows: its lines on screen, top to bottom.
    QStringList lines;
    for (const controls::ClickLabel *label : {m_label3, m_label1, m_label2, m_label4}) {
        if (label->isVisibleTo(this))
            lines.append(label->text());
    }
    setAccessibleDescription(lines.join(QStringLiteral(". ")));
}

void Form3::hideMe()
{
    m_windows.hide(*this);
}

void Form3::Form_Load()
{
    showNotice();
}

void Form3::Form_Activate()
{
    showNotice();
}

void Form3::Form_Click()
{
    hideMe();
}

void Form3::Image1_Click()
{
    hideMe();
}

void Form3::Image3_Click()
{
    hideMe();
}

void Form3::Label1_Click()
{
    hideMe();
}

void Form3::Label2_Click()
{
    hideMe();
}

void Form3::Label3_Click()
{
    hideMe();
}

void Form3::Timer1_Timer()
{
    m_label2->setVisible(false);
    m_label4->setVisible(true);
    tellText();
}

void Form3::Timer2_Timer()
{
    if (isVisible())
        hideMe();
}

void Form3::mousePressEvent(QMouseEvent *event)
{
    m_click.press(*event);
}

void Form3::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_click.release(*event, *this))
        Form_Click();
}

} // namespace quorvel::windows
