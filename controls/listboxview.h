// What the file and folder lists share: one selectable line at a time, no editing, names too
// long for the list cut short with "…", and dragging past either end scrolling on.
#pragma once

#include <QListView>

namespace quorvel::controls {

class ListBoxView : public QListView {
    Q_OBJECT
public:
    explicit ListBoxView(QWidget *parent = nullptr);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
};

} // namespace quorvel::controls
