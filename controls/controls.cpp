#include "controls/controls.h"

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
        if (t == QAccessible::Name && text.isEmpty())
            text = label()->text();
        return text;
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

QAccessibleInterface *accessibleControl(const QString &className, QObject *object)
{
    if (className == QLatin1StringView(ClickLabel::staticMetaObject.className()))
        return new AccessibleClickLabel(static_cast<ClickLabel *>(object));
    return nullptr;
}

} // namespace

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
    static const bool accessible = (QAccessible::installFactory(accessibleControl), true);
    Q_UNUSED(accessible);
    setAlignment(Qt::AlignLeft | Qt::AlignTop); // captions start at the control's top-left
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
    return isSignalConnected(QMetaMethod::fromSignal(&ClickLabel::clicked));
}

void ClickLabel::click()
{
    emit clicked();
}

void ClickTracker::press(const QMouseEvent &event)
{
    m_pressed = event.button() == Qt::LeftButton;
}

bool ClickTracker::release(const QMouseEvent &event, const QWidget &widget)
{
    const bool click = m_pressed && event.button() == Qt::LeftButton
                       && widget.rect().contains(event.position().toPoint());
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
    event->accept();
    if (m_click.release(*event, *this))
        emit clicked();
}

CommandButton::CommandButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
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
    if (isDown())
        painter.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(captionArea(), Flags, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace quorvel::controls
