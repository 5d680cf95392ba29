#include "windows/form.h"

#include "art/pictures.h"
#include "windows/twips.h"
#include "windows/windowset.h"

#include "controls/controls.h"
#include "runtime/desktop/display.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QScreen>

#include <algorithm>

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
    recolour(*this, {{QPalette::Window, background}});
    setAutoFillBackground(true);
    resize(twipsToPixels(this, clientTwips));
    centreOnScreen();
    desktop::useWindowFrame(*this);
}

namespace {

// The first of the faces the windows ask for that this system has, looked up once for the run.
// A font naming only that face is matched at once; a list that starts with a face the system
// lacks makes the font database look for substitutes of that face first, on every new size.
const QString &windowFontFamily()
{
    static const QString family = [] {
        // QFontDatabase::hasFamily would also ask fontconfig to substitute every name tried,
        // which costs more than reading the whole list once. The list adds " [foundry]" to a
        // name that more than one foundry makes.
        const QStringList installed = QFontDatabase::families();
        const auto has = [&installed](QStringView face) {
            return std::any_of(installed.begin(), installed.end(), [face](const QString &name) {
                return QStringView(name)
                           .left(name.indexOf(u" ["))
                           .compare(face, Qt::CaseInsensitive)
                       == 0;
            });
        };
        // Liberation Sans has the metrics of the usual Windows sans-serif and is what the set-up
        // installs; the others are for systems without it.
        for (const auto *face :
             {u"MS Sans Serif", u"Liberation Sans", u"Arimo", u"Arial", u"DejaVu Sans"}) {
            if (has(face))
                return QString::fromUtf16(face);
        }
        return QString(); // none of them: the system's own sans-serif
    }();
    return family;
}

} // namespace

QFont Form::defaultFont(qreal pointSize)
{
    QFont font;
    if (!windowFontFamily().isEmpty())
        font.setFamily(windowFontFamily());
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void Form::place(QWidget *control, int left, int top, int width, int height) const
{
    control->setGeometry(twipsToPixels(this, QRect(left, top, width, height)));
}

controls::ClickLabel *Form::newPicture(const QPixmap &picture, const QString &name, Tooltip tooltip)
{
    auto *label = new controls::ClickLabel(this);
    label->setPicture(picture, name);
    if (tooltip == Tooltip::Name)
        label->setToolTip(name);
    return label;
}

controls::ClickLabel *Form::newLogo(Tooltip tooltip)
{
    return newPicture(art::picture(u"logo"), QStringLiteral("Orsiveth Computer Systems"), tooltip);
}

void Form::showError(const QString &text, runtime::MessageIcon icon, const QString &title)
{
    m_windows.messages().show(this, text, title, icon);
}

void recolour(QWidget &widget,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours)
{
    QPalette palette = widget.palette();
    for (const auto &[role, colour] : colours)
        palette.setColor(role, colour);
    widget.setPalette(palette);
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
