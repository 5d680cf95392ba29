// Input as a player gives it: the pointer, its left button, the wheel and the keys, sent to the X
// server through its XTest extension. They reach the program as any other input does, through the
// window system and the window manager that runs there, which may take them or pass them on.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPoint>

#include <memory>

class QWidget;

class RealInput {
public:
    // On its own connection to $DISPLAY.
    RealInput();
    ~RealInput();
    RealInput(const RealInput &) = delete;
    RealInput &operator=(const RealInput &) = delete;

    // False when there is no X server or it has no XTest.
    bool isValid() const;

    // Each of these waits until the program has had what it sent from the window system, and is
    // false when it never does. A move counts as had where it ends in one of the program's
    // windows, or while the button is held; elsewhere it is only sent.
    bool moveTo(QPoint global);
    bool moveTo(const QWidget *widget, QPoint at);
    // The left button.
    bool press();
    bool release();
    // Lets go of the button if it is still held, as after a test that failed while holding it.
    void letGo();
    bool click(const QWidget *widget, QPoint at);
    // Turns of the wheel where the pointer is: away from the player (up) when `notches` is
    // positive, towards them (down) when negative.
    bool wheel(int notches);
    // A key with Shift, Control or Alt held, as Qt names it (Qt::Key_Backtab is Shift+Tab).
    bool key(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // A key typed at once, without waiting for the window system to give the keyboard to the
    // window Qt has made active: wherever the X server sends it then. False when none of the
    // program's windows has it.
    bool keyAtOnce(int qtKey);

    // The X window that has the keyboard (1 for PointerRoot, 0 for none), asked on the program's
    // own connection: the server answers once it has done every request the program made before.
    static unsigned long keyboardWindow();

private:
    struct Seen;
    bool sendButton(unsigned int button, bool down, QEvent::Type expected);
    bool sendKey(int qtKey, Qt::KeyboardModifiers modifiers, bool waitForKeyboard);

    struct Display;
    std::unique_ptr<Display> m_display;
    std::unique_ptr<Seen> m_seen;
    bool m_held = false;
};
