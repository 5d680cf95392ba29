#include "realinput.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <cstdlib>
#include <utility>

#include <xcb/xcb.h>

// What the program has been handed by the window system: its windows' own input events, counted
// before any widget sees them.
struct RealInput::Seen final : QObject {
    int moves = 0;
    int presses = 0;
    int releases = 0;
    int wheels = 0;
    int keyReleases = 0;
    QPoint lastMove;

    Seen() { qApp->installEventFilter(this); }
    ~Seen() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!watched->isWindowType() || !event->spontaneous())
            return false;
        switch (event->type()) {
        case QEvent::MouseMove:
            ++moves;
            lastMove = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            break;
        case QEvent::MouseButtonPress:
            ++presses;
            break;
        case QEvent::MouseButtonRelease:
            ++releases;
            break;
        case QEvent::Wheel:
            ++wheels;
            break;
        case QEvent::KeyRelease:
            ++keyReleases;
            break;
        default:
            break;
        }
        return false;
    }
};

// Xlib's names (KeyRelease, Status, None...) are macros: after every Qt header and class.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

constexpr int Patience = 5000; // ms for the window system to hand an event over

KeySym keySymOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return XK_Tab;
    case Qt::Key_Up:
        return XK_Up;
    case Qt::Key_Down:
        return XK_Down;
    case Qt::Key_Left:
        return XK_Left;
    case Qt::Key_Right:
        return XK_Right;
    case Qt::Key_Return:
        return XK_Return;
    case Qt::Key_Enter:
        return XK_KP_Enter;
    case Qt::Key_Space:
        return XK_space;
    case Qt::Key_Escape:
        return XK_Escape;
    case Qt::Key_F1:
        return XK_F1;
    case Qt::Key_F2:
        return XK_F2;
    default:
        return NoSymbol;
    }
}

} // namespace

struct RealInput::Display {
    ::Display *x = nullptr;
    ~Display()
    {
        if (x)
            XCloseDisplay(x);
    }
};

RealInput::RealInput()
    : m_display(std::make_unique<Display>())
    , m_seen(std::make_unique<Seen>())
{
    m_display->x = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (m_display->x && !XTestQueryExtension(m_display->x, &event, &error, &major, &minor)) {
        XCloseDisplay(m_display->x);
        m_display->x = nullptr;
    }
}

RealInput::~RealInput()
{
    letGo();
}

void RealInput::letGo()
{
    if (m_held)
        release();
}

bool RealInput::isValid() const
{
    return m_display->x != nullptr;
}

bool RealInput::moveTo(QPoint global)
{
    if (!isValid())
        return false;
    ::Display *x = m_display->x;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned int mask = 0;
    XQueryPointer(x, DefaultRootWindow(x), &root, &child, &rootX, &rootY, &winX, &winY, &mask);
    if (QPoint(rootX, rootY) == global)
        return true; // the server sends no move that goes nowhere
    const int moves = m_seen->moves;
    XTestFakeMotionEvent(x, -1, global.x(), global.y(), CurrentTime);
    XSync(x, False);
    if (!m_held && !QApplication::widgetAt(global))
        return true;
    return QTest::qWaitFor([&] { return m_seen->moves > moves && m_seen->lastMove == global; },
                           Patience);
}

bool RealInput::moveTo(const QWidget *widget, QPoint at)
{
    return moveTo(widget->mapToGlobal(at));
}

bool RealInput::sendButton(unsigned int button, bool down, QEvent::Type expected)
{
    if (!isValid())
        return false;
    int &count = expected == QEvent::MouseButtonPress ? m_seen->presses : m_seen->releases;
    const int before = count;
    XTestFakeButtonEvent(m_display->x, button, down, CurrentTime);
    XSync(m_display->x, False);
    return QTest::qWaitFor([&] { return count > before; }, Patience);
}

bool RealInput::press()
{
    m_held = true;
    return sendButton(Button1, true, QEvent::MouseButtonPress);
}

bool RealInput::release()
{
    m_held = false;
    return sendButton(Button1, false, QEvent::MouseButtonRelease);
}

bool RealInput::click(const QWidget *widget, QPoint at)
{
    return moveTo(widget, at) && press() && release();
}

bool RealInput::wheel(int notches)
{
    if (!isValid())
        return false;
    // X tells the wheel as buttons 4 (up) and 5 (down), a press and a release for each notch;
    // Qt takes the notch from the release.
    const unsigned int button = notches > 0 ? Button4 : Button5;
    for (int notch = 0; notch < std::abs(notches); ++notch) {
        const int before = m_seen->wheels;
        XTestFakeButtonEvent(m_display->x, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display->x, button, False, CurrentTime);
        XSync(m_display->x, False);
        if (!QTest::qWaitFor([&] { return m_seen->wheels > before; }, Patience))
            return false;
    }
    return true;
}

bool RealInput::key(int qtKey, Qt::KeyboardModifiers modifiers)
{
    return sendKey(qtKey, modifiers, true);
}

bool RealInput::keyAtOnce(int qtKey)
{
    return sendKey(qtKey, Qt::NoModifier, false);
}

unsigned long RealInput::keyboardWindow()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return 0;
    xcb_connection_t *connection = x11->connection();
    xcb_get_input_focus_reply_t *reply = xcb_get_input_focus_reply(
        connection, xcb_get_input_focus(connection), nullptr);
    const unsigned long window = reply ? reply->focus : 0;
    std::free(reply);
    return window;
}

bool RealInput::sendKey(int qtKey, Qt::KeyboardModifiers modifiers, bool waitForKeyboard)
{
    if (!isValid())
        return false;
    ::Display *x = m_display->x;
    if (qtKey == Qt::Key_Backtab)
        modifiers |= Qt::ShiftModifier;
    const KeyCode code = XKeysymToKeycode(x, keySymOf(qtKey));
    if (code == 0)
        return false;
    QList<KeyCode> held;
    for (const auto &[modifier, sym] :
         {std::pair{Qt::ShiftModifier, XK_Shift_L}, std::pair{Qt::ControlModifier, XK_Control_L},
          std::pair{Qt::AltModifier, XK_Alt_L}}) {
        if (modifiers & modifier)
            held.append(XKeysymToKeycode(x, sym));
    }
    for (KeyCode modifier : held)
        XTestFakeKeyEvent(x, modifier, True, CurrentTime);
    // Typed once the window system has given the keyboard to the window Qt has made active, as a
    // player types into the window they see take it: until then the X server hands keys to the
    // window under the pointer, where a window manager has not yet moved the focus on from one
    // that has just been hidden.
    const auto hasKeyboard = [] {
        const QWindow *focused = QGuiApplication::focusWindow();
        return focused && keyboardWindow() == static_cast<unsigned long>(focused->winId());
    };
    if (waitForKeyboard && !QTest::qWaitFor(hasKeyboard, Patience))
        return false;
    const int before = m_seen->keyReleases;
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    for (auto it = held.crbegin(); it != held.crend(); ++it)
        XTestFakeKeyEvent(x, *it, False, CurrentTime);
    XSync(x, False);
    // The key's own release, and those of the modifiers after it.
    return QTest::qWaitFor([&] { return m_seen->keyReleases >= before + 1 + held.size(); },
                           Patience);
}
