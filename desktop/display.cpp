#include "desktop/display.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#  define QUORVEL_X11_WAYLAND 1
#  include <netdb.h>
#  include <poll.h>
#  include <sys/socket.h>
#  include <sys/un.h>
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

// A server answers within milliseconds, also through ssh; this leaves room for a slow link.
constexpr std::chrono::milliseconds X11Bound(3000);

#ifdef QUORVEL_X11_WAYLAND

// Waits until `fd` is ready for `events`; false when the deadline passes first.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd ready{fd, events, 0};
        const int got = ::poll(&ready, 1, int(std::max<decltype(left.count())>(left.count(), 0)));
        if (got >= 0 || errno != EINTR)
            return got > 0;
    }
}

enum class Connected { Yes, No, TimedOut };

Connected connectWithin(int fd, const sockaddr *address, socklen_t length,
                        Clock::time_point deadline)
{
    if (::connect(fd, address, length) == 0)
        return Connected::Yes;
    if (errno != EINPROGRESS)
        return Connected::No;
    if (!waitFor(fd, POLLOUT, deadline))
        return Connected::TimedOut;
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0 ? Connected::Yes
                                                                                    : Connected::No;
}

// A socket connected where libxcb connects for display `number` on `host`: the local server's
// socket (Linux's abstract one first, as libxcb tries it), else TCP port 6000 + number.
int connectToX11(const QByteArray &host, int number, Clock::time_point deadline, bool *timedOut)
{
    const auto attempt = [&](int family, const sockaddr *address, socklen_t length) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0)
            return -1;
        const Connected connected = connectWithin(fd, address, length, deadline);
        if (connected == Connected::Yes)
            return fd;
        *timedOut = *timedOut || connected == Connected::TimedOut;
        ::close(fd);
        return -1;
    };
    if (host.isEmpty() || host == "unix") {
        const QByteArray path = "/tmp/.X11-unix/X" + QByteArray::number(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.constData(), size_t(path.size()));
        const auto abstractLength = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        int fd = attempt(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), abstractLength);
        if (fd < 0) {
            address = sockaddr_un{AF_UNIX, {}};
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            fd = attempt(AF_UNIX, reinterpret_cast<const sockaddr *>(&address), sizeof address);
        }
        if (fd >= 0 || host == "unix")
            return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray port = QByteArray::number(6000 + number);
    if (::getaddrinfo(host.isEmpty() ? "localhost" : host.constData(), port.constData(), &hints,
                      &found)
        != 0)
        return -1;
    int fd = -1;
    for (const addrinfo *at = found; at && fd < 0; at = at->ai_next)
        fd = attempt(at->ai_family, at->ai_addr, at->ai_addrlen);
    ::freeaddrinfo(found);
    return fd;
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
    char *host = nullptr;
    int number = 0;
    if (display.isEmpty() || !xcb_parse_display(display.constData(), &host, &number, nullptr))
        return X11Answer::None;
    const QByteArray hostName(host);
    std::free(host);
    const Clock::time_point deadline = Clock::now() + bound;
    bool timedOut = false;
    const int fd = connectToX11(hostName, number, deadline, &timedOut);
    if (fd < 0)
        return timedOut ? X11Answer::Silent : X11Answer::None;
    // The opening of a connection, with no authorization: a server answers it at once, with its
    // set-up or with its reason for refusing.
    static const char opening[12] = {'l', 0, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    X11Answer answer = X11Answer::Silent;
    if (::send(fd, opening, sizeof opening, MSG_NOSIGNAL) != sizeof opening) {
        answer = X11Answer::None;
    } else if (waitFor(fd, POLLIN, deadline)) {
        char first = 0;
        answer = ::recv(fd, &first, 1, 0) == 1 ? X11Answer::Answers : X11Answer::None;
    }
    ::close(fd);
    return answer;
#else
    Q_UNUSED(display);
    Q_UNUSED(bound);
    return X11Answer::NotAsked;
#endif
}

std::string unreachedMessage(const Unreached &why)
{
    const std::string x11 = why.x11Display.toStdString();
    switch (why.x11) {
    case X11Answer::Answers:
        return "quorvel: the X display " + x11
               + " refused the connection: check that XAUTHORITY names the file with its key "
                 "(xauth list), or start Quorvel from a terminal in that desktop session.";
    case X11Answer::Silent:
        return "quorvel: the X display " + x11
               + " does not answer: set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running "
                 "display server.";
    case X11Answer::NotAsked:
    case X11Answer::None:
        break;
    }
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
    m_unreached.x11Display = plan.x11Display;
    m_unreached.waylandNamed = !environment("WAYLAND_DISPLAY").isEmpty()
                               || !environment("WAYLAND_SOCKET").isEmpty();
    if (plan.platforms.contains("xcb") && !plan.x11Display.isEmpty()) {
        m_unreached.x11 = askX11(plan.x11Display, X11Bound);
        // Qt would wait for it for ever: Wayland is tried alone where the list is Quorvel's.
        if (m_unreached.x11 == X11Answer::Silent) {
            plan.platforms.removeAll("xcb");
            if (plan.chosen || plan.platforms.isEmpty()) {
                m_problem = unreachedMessage(m_unreached);
                return;
            }
        }
    }
    if (!plan.chosen) {
        qputenv("QT_QPA_PLATFORM", plan.platforms.join(';'));
        m_setPlatforms = true;
    }
    m_handling = true;
    handling = this;
    m_previous = qInstallMessageHandler(onMessage);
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

void DisplayStart::onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // Each platform that Qt tries and cannot start says why; the one that starts, or the line
    // below, is all the user needs to hear.
    if (type != QtFatalMsg)
        return;
    const QLatin1StringView none("no Qt platform plugin could be initialized");
    if (!text.contains(none)) {
        handling->m_previous(type, context, text);
        return;
    }
    // Qt lists the platform plugins it has after these words.
    const QLatin1StringView available("Available platform plugins are: ");
    if (const qsizetype list = text.indexOf(available); list >= 0) {
        const QStringList plugins =
            text.mid(list + available.size()).section(u'.', 0, 0).split(QLatin1StringView(", "));
        handling->m_unreached.waylandSupport = plugins.contains(QLatin1StringView("wayland"));
    }
    const std::string line = unreachedMessage(handling->m_unreached) + '\n';
    std::fputs(line.c_str(), stderr);
    std::_Exit(1);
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

} // namespace

void useWindowFrame(QWidget &window)
{
    if (showsOnWayland()) {
        window.setWindowFlag(Qt::FramelessWindowHint);
        return;
    }
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != u"xcb" || !x11 || !x11->connection())
        return;
    // Qt can ask for a frame with a title bar or for none at all; a border alone (which window
    // managers draw sizable, and GNOME's reads as "border only") is set here, after Qt wrote
    // its own hints when the window was made.
    xcb_connection_t *connection = x11->connection();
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

#else

void useWindowFrame(QWidget &) {}

#endif

void setTransientParent(QWidget &child, QWidget &parent)
{
    child.winId();
    parent.winId();
    if (QWindow *window = child.windowHandle())
        window->setTransientParent(parent.windowHandle());
}

} // namespace quorvel::desktop
