// The small controls the windows are made of: pictures and captions that answer a click, and
// push buttons whose captions wrap.
#pragma once

#include <QKeySequence>
#include <QLabel>
#include <QPushButton>

class QAbstractItemView;
class QModelIndex;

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

    // A caption that is part of what its window says, as an about box's lines are: a screen
    // reader hears it in the window's description, not once more on its own.
    void setTellsOfWindow(bool tells) { m_tellsOfWindow = tells; }
    bool tellsOfWindow() const { return m_tellsOfWindow; }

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
    bool m_tellsOfWindow = false;
};

// What a screen reader says at once, for a change that has no control of its own to be heard
// through (a folder opened, a folder saved): a notification, which a screen reader reads out as
// it shows. It takes no room, no focus and no clicks; nothing is drawn.
class Announcement : public QWidget {
    Q_OBJECT
public:
    explicit Announcement(QWidget *parent);
    // Shows `text` anew, so it is said even when it is the same as the last.
    void say(const QString &text);
    // Takes the last text away: it is no longer true, or its window has been left.
    void clear();
    QString text() const { return accessibleName(); }
};

// Tells a screen reader that the list's current line has the focus, as moving to it with an arrow
// does: for the first arrow, which selects the line it is on without moving, and for a list that
// is entered with its line selected, where Qt tells only the list.
void tellCurrentLine(QAbstractItemView &list);
// Tells a screen reader that `line` of `list` has the focus, whatever the list's own state.
void tellLineHasFocus(QAbstractItemView &list, const QModelIndex &line);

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
