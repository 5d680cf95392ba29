#include "desktop/display.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#  define QUORVEL_X11_WAYLAND 1
#  include <X11/Xauth.h>
#  include <fcntl.h>
#  include <sys/stat.h>
#  include <unistd.h>
#  include <xcb/xcb.h>
#endif

namespace quorvel::desktop {

namespace {

using Clock = std::chrono::steady_clock;

bool isWayland(const QByteArray &platform)
{
    return platform.startsWith("wayland");
}

QByteArray environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

// The value of Qt's option `name` (given as -name or --name), the last one given; null if none.
QByteArray option(int argc, char **argv, const char *name)
{
    QByteArray value;
    for (int i = 1; i + 1 < argc; ++i) {
        const char *argument = argv[i][0] == '-' && argv[i][1] == '-' ? argv[i] + 1 : argv[i];
        if (argument[0] == '-' && std::strcmp(argument + 1, name) == 0)
            value = argv[++i];
    }
    return value;
}

// A server answers within milliseconds, also through ssh, and Qt starts on it in a fraction of a
// second; this leaves room for a slow link and a loaded machine.
constexpr std::chrono::milliseconds StartBound(3000);

// libXau reads the whole file of keys at each connection, and a session's file holds a few
// entries of a few hundred bytes each.
constexpr qint64 X11KeysMostBytes = 1 << 20;

#ifdef QUORVEL_X11_WAYLAND

// Where libdbus finds no session bus it starts one with dbus-launch, which looks for it on
// DISPLAY: Qt's accessibility bridge asks for the bus when the first window is shown.
bool sessionBusAutolaunched()
{
    if (!environment("DBUS_SESSION_BUS_ADDRESS").isEmpty())
        return false;
    const QByteArray runtime = environment("XDG_RUNTIME_DIR");
    struct stat bus {};
    return runtime.isEmpty() || ::stat((runtime + "/bus").constData(), &bus) != 0
           || !S_ISSOCK(bus.st_mode);
}

// Whether Qt has a Wayland platform plugin where it looks for its plugins.
bool qtHasWayland()
{
    const QStringList plugins = QCoreApplication::libraryPaths();
    return std::any_of(plugins.begin(), plugins.end(), [](const QString &folder) {
        return !QDir(folder + QStringLiteral("/platforms"))
                    .entryList({QStringLiteral("*qwayland*")}, QDir::Files)
                    .isEmpty();
    });
}

#endif

} // namespace

DisplayPlan planDisplay(int argc, char **argv)
{
    DisplayPlan plan;
    // Qt takes -platform over QT_QPA_PLATFORM, and either may list several, tried in turn.
    QByteArray chosen = option(argc, argv, "platform");
    if (chosen.isNull())
        chosen = environment("QT_QPA_PLATFORM");
    for (QByteArray platform : chosen.split(';')) {
        if (const qsizetype options = platform.indexOf(':'); options >= 0)
            platform.truncate(options);
        platform = platform.trimmed().toLower();
        if (!platform.isEmpty())
            plan.platforms << platform;
    }
    plan.chosen = !plan.platforms.isEmpty();
    if (!plan.chosen) {
        plan.platforms = {"xcb"};
        // A compositor names its socket to its clients (under XDG_RUNTIME_DIR unless the name
        // is a path), or hands one down; without that, libwayland would complain on standard
        // error before Qt moves on.
        const QByteArray socket = environment("WAYLAND_DISPLAY");
        if (!environment("WAYLAND_SOCKET").isEmpty()
            || (!socket.isEmpty()
                && (socket.startsWith('/') || !environment("XDG_RUNTIME_DIR").isEmpty())))
            plan.platforms << "wayland";
    }
    plan.x11Display = option(argc, argv, "display");
    if (plan.x11Display.isNull())
        plan.x11Display = environment("DISPLAY");
    return plan;
}

X11Answer askX11(const QByteArray &display, std::chrono::milliseconds bound)
{
#ifdef QUORVEL_X11_WAYLAND
    if (display.isEmpty())
        return X11Answer::None;
    // libxcb connects on a thread of its own, which is left behind at the bound wherever it
    // waits (the server, a name lookup). A server that refuses the connection has libxcb write
    // its reason on standard error: that goes to a pipe while the question is open, and tells a
    // refusal from nothing listening. Nothing else runs yet that writes there.
    int said[2];
    if (::pipe2(said, O_CLOEXEC | O_NONBLOCK) != 0)
        return X11Answer::NotAsked;
    const int ownError = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (ownError < 0 || ::dup2(said[1], STDERR_FILENO) < 0) {
        if (ownError >= 0)
            ::close(ownError);
        ::close(said[0]);
        ::close(said[1]);
        return X11Answer::NotAsked;
    }
    struct Question {
        std::mutex mutex;
        std::condition_variable answered;
        bool ended = false;
        bool connected = false;
    };
    const auto question = std::make_shared<Question>();
    bool asked = true;
    try {
        std::thread([question, display] {
            xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
            const bool connected = xcb_connection_has_error(connection) == 0;
            xcb_disconnect(connection);
            {
                const std::lock_guard lock(question->mutex);
                question->connected = connected;
                question->ended = true;
            }
            question->answered.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        asked = false;
    }
    bool ended = false, connected = false;
    if (asked) {
        std::unique_lock lock(question->mutex);
        ended = question->answered.wait_for(lock, bound, [&question] { return question->ended; });
        connected = question->connected;
    }
    ::dup2(ownError, STDERR_FILENO);
    ::close(ownError);
    ::close(said[1]);
    char bytes[256];
    const bool reason = ::read(said[0], bytes, sizeof bytes) > 0;
    ::close(said[0]);
    if (!asked)
        return X11Answer::NotAsked;
    if (!ended)
        return X11Answer::Silent;
    if (connected)
        return X11Answer::Answers;
    return reason ? X11Answer::Refused : X11Answer::None;
#else
    Q_UNUSED(display);
    Q_UNUSED(bound);
    return X11Answer::NotAsked;
#endif
}

QByteArray unreadableX11Keys()
{
#ifdef QUORVEL_X11_WAYLAND
    const char *name = XauFileName();
    struct stat file {};
    if (!name || ::stat(name, &file) != 0)
        return {};
    if (S_ISREG(file.st_mode) && file.st_size <= X11KeysMostBytes)
        return {};
    return name;
#else
    return {};
#endif
}

std::string unreachedMessage(const Unreached &why)
{
    const std::string x11 = why.x11Display.toStdString();
    if (!why.x11Keys.isEmpty())
        return "quorvel: XAUTHORITY names " + why.x11Keys.toStdString()
               + ", which is not a file of X keys: point XAUTHORITY at the key file of the "
                 "display in DISPLAY (xauth info), or unset it.";
    switch (why.x11) {
    case X11Answer::Refused:
        return "quorvel: the X display " + x11
               + " refused the connection: check that XAUTHORITY names the file with its key "
                 "(xauth list), or start Quorvel from a terminal in that desktop session.";
    case X11Answer::Silent:
        if (why.waylandSilent)
            return "quorvel: neither the X display " + x11
                   + " nor the Wayland display answers: set DISPLAY (X11) or WAYLAND_DISPLAY "
                     "(Wayland) to a running display server.";
        return "quorvel: the X display " + x11
               + " does not answer: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running "
                 "display server.";
    case X11Answer::NotAsked:
    case X11Answer::None:
    case X11Answer::Answers:
        break;
    }
    if (why.waylandSilent)
        return "quorvel: the Wayland display does not answer: set WAYLAND_DISPLAY (Wayland) or "
               "DISPLAY (X11) to a running display server.";
    if (why.waylandNamed && !why.waylandSupport)
        return "quorvel: only a Wayland display was named, and Qt's Wayland support is not "
               "installed: install the package qt6-wayland, or set DISPLAY to an X server.";
    return "quorvel: no display found: start Quorvel from a graphical desktop session, or set "
           "DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display server.";
}

namespace {

DisplayStart *handling = nullptr; // the start whose Qt platform is starting

} // namespace

DisplayStart::DisplayStart(int argc, char **argv)
{
#ifdef QUORVEL_X11_WAYLAND
    DisplayPlan plan = planDisplay(argc, argv);
    if (!std::all_of(plan.platforms.begin(), plan.platforms.end(),
                     [](const QByteArray &name) { return name == "xcb" || isWayland(name); }))
        return;
    // Qt reads -display itself; the programs Quorvel starts, and dbus-launch, read DISPLAY.
    if (!plan.x11Display.isNull())
        qputenv("DISPLAY", plan.x11Display);
    m_unreached.x11Display = plan.x11Display;
    m_unreached.waylandNamed = !environment("WAYLAND_DISPLAY").isEmpty()
                               || !environment("WAYLAND_SOCKET").isEmpty();
    const bool triesX11 = plan.platforms.contains("xcb");
    const bool autolaunch = sessionBusAutolaunched();
    if (!plan.x11Display.isEmpty() && (triesX11 || autolaunch)) {
        m_unreached.x11Keys = unreadableX11Keys();
        if (m_unreached.x11Keys.isEmpty())
            m_unreached.x11 = askX11(plan.x11Display, StartBound);
    }
    // Everything that connects to this display would wait on it for ever.
    const bool x11Waits = !m_unreached.x11Keys.isEmpty() || m_unreached.x11 == X11Answer::Silent;
    if (x11Waits && autolaunch)
        qunsetenv("DISPLAY");
    if (triesX11) {
        if (x11Waits && plan.chosen) {
            m_problem = unreachedMessage(m_unreached);
            return;
        }
        // In Quorvel's own list X is tried only where it takes the connection.
        if (!plan.chosen && m_unreached.x11 != X11Answer::Answers)
            plan.platforms.removeAll("xcb");
    }
    m_unreached.waylandSupport = !std::any_of(plan.platforms.begin(), plan.platforms.end(),
                                              isWayland)
                                 || qtHasWayland();
    if (plan.platforms.isEmpty()) {
        m_problem = unreachedMessage(m_unreached);
        return;
    }
    if (!plan.chosen) {
        qputenv("QT_QPA_PLATFORM", plan.platforms.join(';'));
        m_setPlatforms = true;
    }
    m_handling = true;
    handling = this;
    m_previous = qInstallMessageHandler(onMessage);
    try {
        m_bound = std::thread([this] {
            std::unique_lock lock(m_mutex);
            if (!m_startedOrBound.wait_for(lock, StartBound, [this] { return m_started; })) {
                // Qt took a connection that says nothing: X where it answered the question
                // above (and no longer does), else the compositor.
                if (m_unreached.x11 == X11Answer::Answers)
                    m_unreached.x11 = X11Answer::Silent;
                else
                    m_unreached.waylandSilent = true;
                endUnreached();
            }
        });
    } catch (const std::system_error &) {
        // No thread to spare: Qt's start goes unbounded, as it always would.
    }
#else
    // Elsewhere the platform's one window system is always there.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
}

DisplayStart::~DisplayStart()
{
    started();
}

void DisplayStart::started()
{
    {
        const std::lock_guard lock(m_mutex);
        m_started = true;
    }
    m_startedOrBound.notify_all();
    if (m_bound.joinable())
        m_bound.join();
    if (m_handling) {
        qInstallMessageHandler(m_previous);
        handling = nullptr;
        m_handling = false;
    }
    if (m_setPlatforms) {
        qunsetenv("QT_QPA_PLATFORM");
        m_setPlatforms = false;
    }
}

void DisplayStart::endUnreached()
{
    const std::string line = unreachedMessage(m_unreached) + '\n';
    std::fputs(line.c_str(), stderr);
    std::_Exit(1);
}

void DisplayStart::onMessage(QtMsgType type, const QMessageLogContext &, const QString &)
{
    // Each platform that Qt tries and cannot start says why, and Qt aborts when none starts:
    // the platform that starts, or the one line, is all the user needs to hear.
    if (type == QtFatalMsg)
        handling->endUnreached();
}

bool showsOnWayland()
{
    return isWayland(QGuiApplication::platformName().toLatin1());
}

void endWithin(int status, std::chrono::milliseconds bound)
{
    std::thread([status, bound] {
        std::this_thread::sleep_for(bound);
        std::fflush(nullptr);
        std::_Exit(status);
    }).detach();
}

#ifdef QUORVEL_X11_WAYLAND

namespace {

// The window manager hints from Motif that every X window manager reads: which functions the
// frame offers and which decorations it draws.
struct MotifHints {
    uint32_t flags;
    uint32_t functions;
    uint32_t decorations;
    int32_t inputMode;
    uint32_t status;
};
constexpr uint32_t HintFunctions = 1u << 0;
constexpr uint32_t HintDecorations = 1u << 1;
constexpr uint32_t FunctionResize = 1u << 1;
constexpr uint32_t FunctionMove = 1u << 2;
constexpr uint32_t DecorationBorder = 1u << 1;

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// Qt's own connection to the X server, null when the program does not show on X.
xcb_connection_t *qtX11Connection()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != u"xcb" || !x11)
        return nullptr;
    return x11->connection();
}

} // namespace

void useWindowFrame(QWidget &window)
{
    if (showsOnWayland()) {
        window.setWindowFlag(Qt::FramelessWindowHint);
        return;
    }
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return;
    // Qt can ask for a frame with a title bar or for none at all; a border alone (which window
    // managers draw sizable, and GNOME's reads as "border only") is set here, after Qt wrote
    // its own hints when the window was made.
    const auto id = xcb_window_t(window.winId());
    const xcb_atom_t hints = atom(connection, "_MOTIF_WM_HINTS");
    if (hints == XCB_ATOM_NONE)
        return;
    const MotifHints value{HintFunctions | HintDecorations, FunctionResize | FunctionMove,
                           DecorationBorder, 0, 0};
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, hints, hints, 32, sizeof value / 4,
                        &value);
    xcb_flush(connection);
}

void passKeyboard(QWidget &from, QWidget &to)
{
    xcb_connection_t *connection = qtX11Connection();
    if (!connection)
        return;
    const auto fromId = xcb_window_t(from.internalWinId());
    const auto toId = xcb_window_t(to.internalWinId());
    if (!fromId || !toId)
        return;
    // A program may move the keyboard between its own windows while one of them has it, and
    // only then: never from another program's window, nor from none; and only to a window on
    // screen (a window manager may not have mapped one just shown yet).
    const auto focus = xcb_get_input_focus(connection);
    const auto attributes = xcb_get_window_attributes(connection, toId);
    xcb_get_input_focus_reply_t *focused = xcb_get_input_focus_reply(connection, focus, nullptr);
    xcb_get_window_attributes_reply_t *shown = xcb_get_window_attributes_reply(connection,
                                                                               attributes, nullptr);
    const bool moves = focused && focused->focus == fromId && shown
                       && shown->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(focused);
    std::free(shown);
    if (!moves)
        return;
    // The server's time: the keyboard was `from`'s a moment ago, after the last change any
    // program made.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, toId, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

#else

void useWindowFrame(QWidget &) {}

void passKeyboard(QWidget &, QWidget &) {}

#endif

void setTransientParent(QWidget &child, QWidget &parent)
{
    child.winId();
    parent.winId();
    if (QWindow *window = child.windowHandle())
        window->setTransientParent(parent.windowHandle());
}

} // namespace quorvel::desktop
