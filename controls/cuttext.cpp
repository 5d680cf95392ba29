#include "controls/cuttext.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace quorvel::controls {

void CutTextDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyledItemDelegate::paint(painter, drawnAs(option, index), index);
}

QStyleOptionViewItem CutTextDelegate::drawnAs(const QStyleOptionViewItem &option,
                                              const QModelIndex &) const
{
    return option;
}

bool CutTextDelegate::isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem line = drawnAs(option, index);
    initStyleOption(&line, index);
    if (line.text.isEmpty())
        return false;
    const QWidget *widget = line.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The style lays the text out in its own part of the line, less a margin on either side,
    // and elides what does not fit in that width.
    const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &line, widget);
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    return line.fontMetrics.horizontalAdvance(line.text) > text.width() - 2 * margin;
}

bool CutTextDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                                const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    // The view hands over the line's whole rectangle, as wide as its widest line, but draws
    // each line only as wide as the list shows it, and elides it to that width.
    QStyleOptionViewItem shown(option);
    const QRect visible = view->viewport()->rect();
    shown.rect.setLeft(std::max(option.rect.left(), visible.left()));
    shown.rect.setRight(std::min(option.rect.right(), visible.right()));
    if (index.isValid() && isCut(shown, index))
        QToolTip::showText(event->globalPos(), index.data(Qt::DisplayRole).toString(),
                           view->viewport(), shown.rect);
    else
        QToolTip::hideText();
    return true;
}

} // namespace quorvel::controls
