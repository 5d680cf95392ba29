/*
 * Turns a plain label into something clickable and draws push buttons whose captions wrap. A label
 * remembers a left press and emits its signal on the matching release, while a button lets the
 * style paint everything but the text and then lays the text out itself.
 */
#include "runtime/controls.h"

#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quorvel::runtime {

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
    setAlignment(Qt::AlignLeft | Qt::AlignTop); // captions start at the control's top-left
}

void ClickLabel::setText(const QString &text)
{
    QLabel::setText(text);
    setAccessibleName(text);
}

void ClickLabel::setPicture(const QPixmap &picture, const QString &tooltip)
{
    setPixmap(picture);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
}

void ClickLabel::mousePressEvent(QMouseEvent *event)
{
    // A press of another button while the left is held clears this, so the click is called off.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    // The label still gets the release when the pointer has left it: on one 100 wide, letting go
    // at x = 120 emits nothing.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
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

// Uses the same area and flags as the painting, so the measured caption matches the drawn one.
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
    // Shifted only after the frame is drawn, so the caption alone moves.
    if (isDown())
        painter.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                          style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.drawItemText(captionArea(), Flags, palette(), isEnabled(), caption,
                         QPalette::ButtonText);
}

} // namespace quorvel::runtime
