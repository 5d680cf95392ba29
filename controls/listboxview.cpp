#include "controls/listboxview.h"

#include <QMouseEvent>

namespace quorvel::controls {

ListBoxView::ListBoxView(QWidget *parent)
    : QListView(parent)
{
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTextElideMode(Qt::ElideRight);
}

void ListBoxView::mouseMoveEvent(QMouseEvent *event)
{
    QListView::mouseMoveEvent(event);
    // Dragged past the top or the bottom edge, the list scrolls on by itself, the selection with
    // it, for as long as the button is held. The list view starts that only while the pointer
    // stays on the line it is on, which past the edge it never does: each move scrolls that line
    // into view and the pointer is on the next. The moves the scrolling itself sends are Qt's.
    const int y = event->position().toPoint().y();
    if (state() == DragSelectingState && hasAutoScroll()
        && event->source() != Qt::MouseEventSynthesizedByQt && (y < 0 || y >= viewport()->height()))
        startAutoScroll();
}

void ListBoxView::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    // The list view tells a screen reader that its new current line has the focus even when the
    // keyboard is elsewhere: the folder list following the drive list would take the screen
    // reader away from the drive list the player is on. Without the focus, only the list's own
    // bookkeeping.
    if (hasFocus())
        QListView::currentChanged(current, previous);
    else
        QAbstractItemView::currentChanged(current, previous);
}

} // namespace quorvel::controls
