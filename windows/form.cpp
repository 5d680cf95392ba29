#include "windows/form.h"

#include "art/pictures.h"
#include "windows/twips.h"
#include "windows/windowset.h"

#include "runtime/display.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QScreen>

namespace quorvel::windows {

namespace {

// Screen readers hear each of the three as a window, not as a pane of something else.
QAccessibleInterface *accessibleForm(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(Form::staticMetaObject.className())
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form::Form(WindowSet &windows, const QString &name, const QString &title, QSize clientTwips,
           QColor background)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint)
    , m_windows(windows)
{
    static const bool accessible = (QAccessible::installFactory(accessibleForm), true);
    Q_UNUSED(accessible);
    setObjectName(name);
    setAccessibleName(title);
    setWindowIcon(art::programIcon());
    setFont(defaultFont());
    QPalette colours = palette();
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    resize(twipsToPixels(this, clientTwips));
    centreOnScreen();
    runtime::useWindowFrame(*this);
}

QFont Form::defaultFont(qreal pointSize)
{
    QFont font;
    // Liberation Sans has the metrics of the usual Windows sans-serif and is what the set-up
    // installs; the others are for systems without it.
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arimo"), QStringLiteral("Arial"),
                      QStringLiteral("DejaVu Sans")});
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void Form::place(QWidget *control, int left, int top, int width, int height) const
{
    control->setGeometry(twipsToPixels(this, QRect(left, top, width, height)));
}

void Form::centreOnScreen()
{
    if (const QScreen *screen = this->screen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void Form::closeEvent(QCloseEvent *event)
{
    // Closed by the window system (Alt+F4, the task list): the window set decides what it means.
    event->ignore();
    m_windows.closedByWindowSystem(*this);
}

void Form::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_windows.activatedBySystem(*this);
}

} // namespace quorvel::windows
