#include "runtime/controls.h"

#include <QMouseEvent>

namespace quorvel::runtime {

ClickLabel::ClickLabel(QWidget *parent)
    : QLabel(parent)
{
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
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click)
        emit clicked();
}

} // namespace quorvel::runtime
