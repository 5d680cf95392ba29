// What the three windows have in common: no title bar, a fixed layout in twips, opened centred,
// and the events the window set drives (load, activate, close by the window system).
#pragma once

#include <QColor>
#include <QWidget>

namespace quorvel::windows {

class WindowSet;

class Form : public QWidget {
    Q_OBJECT
public:
    // `name` is the window's name in code ("Form1"), `title` what a screen reader calls it: the
    // windows have no caption to show it.
    Form(WindowSet &windows, const QString &name, const QString &title, QSize clientTwips,
         QColor background);

    // Runs once, right after the window and its controls are built.
    virtual void Form_Load() {}
    // Runs each time the window becomes Quorvel's active window.
    virtual void Form_Activate() {}

    // The default window font: "MS Sans Serif", or the closest sans-serif this system has.
    static QFont defaultFont(qreal pointSize = 8.25);

protected:
    // Places `control` at its place and size given in twips.
    void place(QWidget *control, int left, int top, int width, int height) const;
    void centreOnScreen();

    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    WindowSet &m_windows;
};

} // namespace quorvel::windows
