#include "windows/form.h"

#include "art/pictures.h"
#include "windows/twips.h"
#include "windows/windowset.h"

#include "controls/controls.h"
#include "desktop/display.h"
#include "runtime/windowsystem.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace quorvel::windows {

namespace {

// Screen readers hear each of the three as a window or a dialog, not as a pane of something else.
QAccessibleInterface *accessibleForm(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(Form::staticMetaObject.className())
        && object->isWidgetType())
        return new QAccessibleWidget(static_cast<Form *>(object),
                                     static_cast<Form *>(object)->accessibleRole());
    return nullptr;
}

} // namespace

Form::Form(WindowSet &windows, const QString &name, const QString &title, QSize clientTwips,
           QColor background, QAccessible::Role role)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint)
    , m_windows(windows)
    , m_role(role)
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

// The faces of `wanted` that this system has, in the same order, looked up once for the run.
// A font naming only faces the system has is matched at once; one that names a face the system
// lacks makes the font database look for substitutes of that face first, on every new size.
QStringList installedFaces(const QStringList &wanted)
{
    // QFontDatabase::hasFamily would also ask fontconfig to substitute every name tried,
    // which costs more than reading the whole list once. The list adds " [foundry]" to a
    // name that more than one foundry makes.
    const QStringList installed = QFontDatabase::families();
    QStringList faces;
    for (const QString &face : wanted) {
        const bool has = std::any_of(installed.begin(), installed.end(),
                                     [&face](const QString &name) {
                                         return QStringView(name)
                                                    .left(name.indexOf(u" ["))
                                                    .compare(face, Qt::CaseInsensitive)
                                                == 0;
                                     });
        if (has)
            faces.append(face);
    }
    return faces;
}

// The faces the windows may use, best first; none of them installed: the system's sans-serif.
const QStringList &windowFaces()
{
    static const QStringList faces = installedFaces(runtime::windowFaces());
    return faces;
}

// The face with the metrics the layout was measured in, where the system has one.
const QString &layoutFace()
{
    static const QString face = [] {
        const QStringList faces = installedFaces(runtime::layoutFaces());
        return faces.isEmpty() ? QString() : faces.first();
    }();
    return face;
}

// How many lines a button's caption takes in `font`, wrapped between words as the button draws
// it, centred.
int captionLines(const controls::CommandButton &button, const QFont &font)
{
    const QFontMetrics metrics(font, &button);
    const QRect bounds = metrics.boundingRect(button.captionArea(),
                                              Qt::AlignCenter | Qt::TextWordWrap, button.text());
    return std::max(1, (bounds.height() + metrics.leading()) / metrics.lineSpacing());
}

// Whether every caption of `window` is whole in the fonts its controls have now: a label's
// text on one line inside the label, a button's inside the button and on no more lines than in
// the face the layout was measured in.
bool captionsWhole(const QWidget &window)
{
    const auto children = window.findChildren<QWidget *>();
    for (const QWidget *child : children) {
        if (const auto *button = qobject_cast<const controls::CommandButton *>(child)) {
            if (!button->captionArea().contains(button->captionBounds()))
                return false;
            if (!layoutFace().isEmpty()) {
                QFont measured = button->font();
                measured.setFamilies({layoutFace()});
                if (captionLines(*button, button->font()) > captionLines(*button, measured))
                    return false;
            }
        } else if (const auto *label = qobject_cast<const QLabel *>(child);
                   label && !label->text().isEmpty()) {
            const QFontMetrics metrics = label->fontMetrics();
            if (metrics.boundingRect(label->text()).width() > label->contentsRect().width()
                || metrics.height() > label->contentsRect().height())
                return false;
        }
    }
    return true;
}

} // namespace

QFont Form::defaultFont(qreal pointSize)
{
    QFont font;
    // The faces after the first are where the first has no letter for a character (Cyrillic,
    // say): a sans-serif of ours before whatever the system would pick.
    if (!windowFaces().isEmpty())
        font.setFamilies(windowFaces());
    font.setPointSizeF(pointSize);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

bool Form::event(QEvent *event)
{
    // Before it is first shown, the controls all made: the face is chosen for its captions.
    if (event->type() == QEvent::Polish)
        fitCaptions();
    return QWidget::event(event);
}

void Form::fitCaptions()
{
    const QStringList &faces = windowFaces();
    for (qsizetype first = 0; first < faces.size(); ++first) {
        useFaces(faces.mid(first));
        if (captionsWhole(*this))
            return;
    }
    // None fits: the face the windows are meant to have.
    useFaces(faces);
}

void Form::useFaces(const QStringList &faces)
{
    if (faces.isEmpty() || font().families() == faces)
        return;
    const QStringList old = font().families();
    // The controls with a size of their own (a title, say) keep it and take the faces too.
    const auto children = findChildren<QWidget *>();
    for (QWidget *child : children) {
        if (child->testAttribute(Qt::WA_SetFont) && child->font().families() == old) {
            QFont font = child->font();
            font.setFamilies(faces);
            child->setFont(font);
        }
    }
    QFont font = this->font();
    font.setFamilies(faces);
    setFont(font);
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

void Form::showError(const QString &text, runtime::MessageIcon icon, const QString &title,
                     const QString &detail)
{
    m_windows.messages().show(this, text, title, icon, detail);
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
