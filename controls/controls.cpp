/*
 * Gives the windows their clickable labels, wrapped-caption buttons and spoken announcements, and
 * tells a screen reader about them. Constructing a label or an announcement registers one
 * accessibility factory, which chooses an interface by class name; the label's interface holds no
 * state and asks the label afresh each time. Mouse clicks, click() and the screen reader's press
 * action all end in the same clicked() signal. Two free functions report focus on a single line of
 * an item view.
 */
#include "controls/controls.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quorvel::controls {

namespace {

// A picture or caption as a screen reader sees it, with a press action where a click does
// something.
class AccessibleClickLabel final : public QAccessibleWidget {
public:
    explicit AccessibleClickLabel(ClickLabel *label)
        : QAccessibleWidget(label)
    {
    }

    QAccessible::Role role() const override
    {
        return label()->pixmap().isNull() ? QAccessible::StaticText : QAccessible::Graphic;
    }

    QString text(QAccessible::Text t) const override
    {
        QString text = QAccessibleWidget::text(t);
        // QLabel::setText is not virtual, so text set through a QLabel pointer leaves the
        // accessible name empty; the visible text then stands in.
        if (t == QAccessible::Name && text.isEmpty())
            text = label()->text();
        return text;
    }

    // Orca reads a dialog's captions that label nothing, but only those of three words or more;
    // one that labels its window is left to the window's description, which says them all.
    QList<QPair<QAccessibleInterface *, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        auto related = QAccessibleWidget::relations(match);
        if (label()->tellsOfWindow() && (match & QAccessible::Label))
            if (QAccessibleInterface *window = QAccessible::queryAccessibleInterface(
                    label()->window()))
                related.append({window, QAccessible::Label});
        return related;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (label()->isClickable() && label()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    QStringList keyBindingsForAction(const QString &actionName) const override
    {
        if (actionName == pressAction() && !label()->key().isEmpty())
            return {label()->key().toString(QKeySequence::NativeText)};
        return QAccessibleWidget::keyBindingsForAction(actionName);
    }

    // The queued call belongs to the label, so it is dropped if the label is destroyed before the
    // event loop gets to it.
    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && label()->isClickable()) {
            // As a click comes: from the event loop, after the screen reader has its answer.
            QMetaObject::invokeMethod(label(), &ClickLabel::click, Qt::QueuedConnection);
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    ClickLabel *label() const { return static_cast<ClickLabel *>(widget()); }
};

// Qt asks with the object's own class name first, then with each base class's name, so null here
// means "try the next" and a subclass without its own interface still gets its base's.
QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ClickLabel::staticMetaObject.className()))
        return new AccessibleClickLabel(static_cast<ClickLabel *>(object));
    if (className == QLatin1StringView(Announcement::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    return nullptr;
}

void installAccessibleControls()
{
    // The static initialiser runs once, however many controls are constructed, so the factory is
    // not installed twice.
    static const bool installed = (QAccessible::installFactory(accessibleControl), true);
    Q_UNUSED(installed);
}

} // namespace

void tellCurrentLine(QAbstractItemView &list)
{
    if (list.hasFocus())
        tellLineHasFocus(list, list.currentIndex());
}

void tellLineHasFocus(QAbstractItemView &list, const QModelIndex &line)
{
    if (!QAccessible::isActive() || !line.isValid())
        return;
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    QAccessibleTableInterface *table = iface ? iface->tableInterface() : nullptr;
    QAccessibleInterface *cell = table ? table->cellAt(line.row(), line.column()) : nullptr;
    if (!cell)
        return;
    QAccessibleEvent event(&list, QAccessible::Focus);
    // The child index makes the event speak for the line; without it the focus would be reported
    // on the list as a whole.
    event.setChild(iface->indexOfChild(cell));
    QAccessible::updateAccessibility(&event);
}

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
    installAccessibleControls();
    setAlignment(Qt::AlignLeft | Qt::AlignTop); // captions start at the control's top-left
}

Announcement::Announcement(QWidget *parent)
    : QWidget(parent)
{
    installAccessibleControls();
    setObjectName(QStringLiteral("Announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void Announcement::say(const QString &text)
{
    // A screen reader reads a notification when it shows, not when its name changes.
    hide();
    // Named while hidden, so the notification already carries the new text when it shows.
    setAccessibleName(text);
    show();
}

void Announcement::clear()
{
    hide();
    setAccessibleName(QString());
}

void ClickLabel::setText(const QString &text)
{
    QLabel::setText(text);
    setAccessibleName(text);
}

void ClickLabel::setPicture(const QPixmap &picture, const QString &name)
{
    setPixmap(picture);
    setAccessibleName(name);
}

bool ClickLabel::isClickable() const
{
    // Follows the connections as they stand now, so the press action comes and goes as receivers
    // connect and disconnect.
    return isSignalConnected(QMetaMethod::fromSignal(&ClickLabel::clicked));
}

void ClickLabel::click()
{
    emit clicked();
}

void ClickTracker::press(const QMouseEvent &event)
{
    // Pressing another button while the left is held clears this, so the left release that follows
    // is no click.
    m_pressed = event.button() == Qt::LeftButton;
}

bool ClickTracker::release(const QMouseEvent &event, const QWidget &widget)
{
    // The position is relative to the widget and rounded: on one 100 wide, x = 99.4 becomes 99 and
    // counts, 99.6 becomes 100 and does not.
    const bool click = m_pressed && event.button() == Qt::LeftButton
                       && widget.rect().contains(event.position().toPoint());
    // Any release ends the pending press, whichever button it was.
    m_pressed = false;
    return click;
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    m_click.press(*event);
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // Accepted even when it is no click, so the release does not pass on to the parent.
    event->accept();
    if (m_click.release(*event, *this))
        emit clicked();
}

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
    // Qt turns this on by itself only for buttons inside a dialog; elsewhere Enter would do
    // nothing.
    setAutoDefault(true);
}

QRect CommandButton::captionArea() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QRect CommandButton::captionBounds() const
{
    // Measured with the same area and flags that paintEvent() draws with, so the two must change
    // together.
    return fontMetrics().boundingRect(captionArea(), Flags, text());
}

void CommandButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear(); // the style draws the frame and focus; the caption is drawn wrapped
    painter.drawControl(QStyle::CE_PushButton, option);
    // Shifted only after the frame is drawn, so a pressed button moves its caption and not its
    // frame.
    if (isDown())
        painter.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(captionArea(), Flags, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace quorvel::controls
