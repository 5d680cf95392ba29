// What the three windows have in common: no title bar, a fixed layout in twips, opened centred,
// and the events the window set drives (load, activate, close by the window system).
#pragma once

#include "runtime/messages.h"

#include <QAccessible>
#include <QColor>
#include <QPalette>
#include <QWidget>

#include <initializer_list>
#include <utility>

namespace quorvel::controls {
class ClickLabel;
}

namespace quorvel::windows {

class WindowSet;

// Gives `widget` these colours in place of its style's.
void recolour(QWidget &widget,
              std::initializer_list<std::pair<QPalette::ColorRole, QColor>> colours);

// Whether a picture shows its name as a tooltip too.
enum class Tooltip { None, Name };

class Form : public QWidget {
    Q_OBJECT
public:
    // `name` is the window's name in code ("Form1"), `title` what a screen reader calls it: the
    // windows have no caption to show it. `role` is what a screen reader takes it for: a window,
    // or a dialog, whose text it reads out as the window comes up.
    Form(WindowSet &windows, const QString &name, const QString &title, QSize clientTwips,
         QColor background, QAccessible::Role role = QAccessible::Window);

    QAccessible::Role accessibleRole() const { return m_role; }

    // Runs once, right after the window and its controls are built.
    virtual void Form_Load() {}
    // Runs each time the window becomes Quorvel's active window.
    virtual void Form_Activate() {}

    // The default window font: "MS Sans Serif", or the closest sans-serif this system has. The
    // window may take another of its faces once its controls are made (fitCaptions).
    static QFont defaultFont(qreal pointSize = 8.25);

protected:
    // Places `control` at its place and size given in twips.
    void place(QWidget *control, int left, int top, int width, int height) const;
    void centreOnScreen();

    // A picture that answers a click, named for screen readers.
    controls::ClickLabel *newPicture(const QPixmap &picture, const QString &name, Tooltip tooltip);
    // The maker's logo, as both the main and the about window show it.
    controls::ClickLabel *newLogo(Tooltip tooltip);
    // A message box over this window, titled "Quorvel Error" unless told otherwise; `detail`, when
    // there is one, stands under the text.
    void showError(const QString &text, runtime::MessageIcon icon,
                   const QString &title = QStringLiteral("Quorvel Error"),
                   const QString &detail = {});

    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

    WindowSet &m_windows;

private:
    QAccessible::Role m_role;

    // The first of the window faces in which every caption, label and button text is whole
    // (not cut, not wrapped more than the layout means), for the window and its controls.
    void fitCaptions();
    // `faces` for the window and for every control that has the window's faces.
    void useFaces(const QStringList &faces);
};

} // namespace quorvel::windows
