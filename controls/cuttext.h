// The item delegate of Quorvel's lists: a line cut short with "…" shows its whole text as a
// tooltip, and a line that fits shows none.
#pragma once

#include <QStyledItemDelegate>

namespace quorvel::controls {

class CutTextDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // Whether the line `index`, drawn in `option`'s rectangle, is cut short.
    bool isCut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

protected:
    // Where the line is drawn within the rectangle the view gives it.
    virtual QStyleOptionViewItem drawnAs(const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const;
};

} // namespace quorvel::controls
