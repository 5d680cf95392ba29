// Pictures and captions that answer a click, as the windows use them.
#pragma once

#include <QLabel>

namespace quorvel::runtime {

// A label or a picture with a Click event. A picture carries its tooltip as its accessible name,
// so a screen reader has something to say for it.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    void setPicture(const QPixmap &picture, const QString &tooltip);

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};

} // namespace quorvel::runtime
