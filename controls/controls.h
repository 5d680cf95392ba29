// The small controls the windows are made of: pictures and captions that answer a click, and
// push buttons whose captions wrap.
#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

namespace quorvel::controls {

// A click as the windows take one: the left button pressed over a widget, then released over it.
class ClickTracker {
public:
    void press(const QMouseEvent &event);
    // Whether this release ends a click on `widget`, where the press was.
    bool release(const QMouseEvent &event, const QWidget &widget);

private:
    bool m_pressed = false;
};

// A label or a picture with a Click event. A picture is given a name, so a screen reader has
// something to say for it; a screen reader can also press it, which does what a click does.
class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget *parent = nullptr);
    void setText(const QString &text);
    void setPicture(const QPixmap &picture, const QString &name);

    // The key that does the same as a click, which a screen reader tells with the press action.
    void setKey(const QKeySequence &key) { m_key = key; }
    QKeySequence key() const { return m_key; }

    // Whether a click does anything: only then is there something to press.
    bool isClickable() const;
    // Does what a click does.
    void click();

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ClickTracker m_click;
    QKeySequence m_key;
};

// A push button whose caption wraps onto a second line when one is not wide enough, as the
// classic Windows buttons do. Enter presses it when it has the focus, like Space.
class CommandButton : public QPushButton {
    Q_OBJECT
public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);
    // Where the caption is drawn, and the caption's own rectangle there when wrapped.
    QRect captionArea() const;
    QRect captionBounds() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int Flags = Qt::AlignCenter | Qt::TextWordWrap;
};

} // namespace quorvel::controls
