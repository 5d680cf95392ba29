#include "runtime/desktop/display.h"

#include "runtime/listing.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <QGuiApplication>
#include <QLibraryInfo>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
#  define QUORVEL_X11_WAYLAND 1
#  include <sys/socket.h>
#  include <sys/un.h>
#  include <unistd.h>
#  include <xcb/xcb.h>
#endif

namespace quorvel::desktop {

using namespace quorvel::runtime;

namespace {

bool isX11(const QByteArray &platform)
{
    return platform == "xcb";
}

bool isWayland(const QByteArray &platform)
{
    return platform.startsWith("wayland");
}

#ifdef QUORVEL_X11_WAYLAND

QByteArray environment(const char *name)
{
    const char *value = std::getenv(name);
    return value ? QByteArray(value) : QByteArray();
}

// An X server answers, and lets us in, on DISPLAY.
bool x11Answers()
{
    const QByteArray display = environment("DISPLAY");
    if (display.isEmpty())
        return false;
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

// A compositor listens where a Wayland client would look: WAYLAND_SOCKET (a descriptor handed
// down), else WAYLAND_DISPLAY (or "wayland-0") under XDG_RUNTIME_DIR unless it is absolute.
bool waylandAnswers()
{
    if (!environment("WAYLAND_SOCKET").isEmpty())
        return true;
    QByteArray name = environment("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    if (!name.startsWith('/')) {
        const QByteArray runtimeDir = environment("XDG_RUNTIME_DIR");
        if (runtimeDir.isEmpty())
            return false;
        name = runtimeDir + '/' + name;
    }
    sockaddr_un address{};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool ok = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address)
                    == 0;
    ::close(fd);
    return ok;
}

// Qt's Wayland platform plugin is where Qt will look for it.
bool waylandPluginInstalled()
{
    QStringList folders;
    const QByteArray extra = environment("QT_PLUGIN_PATH");
    for (const QByteArray &folder : extra.split(':'))
        if (!folder.isEmpty())
            folders << decodeName(folder);
    folders << QLibraryInfo::path(QLibraryInfo::PluginsPath);
    const Wildcard plugin(QStringLiteral("libqwayland*"));
    for (const QString &folder : std::as_const(folders)) {
        if (!listFiles(joinPath(folder, QStringLiteral("platforms")), plugin).names.isEmpty())
            return true;
    }
    return false;
}

#endif

} // namespace

DisplayChoice chooseDisplay(const DisplaysFound &found)
{
    if (!found.chosen.isEmpty()) {
        // A choice that names only X or Wayland can be checked; any other (offscreen, a frame
        // buffer, ...) is Qt's to try.
        bool checkable = true;
        bool reachable = false;
        for (const QByteArray &platform : found.chosen) {
            if (isX11(platform))
                reachable = reachable || found.x11;
            else if (isWayland(platform))
                reachable = reachable || (found.wayland && found.waylandQt);
            else
                checkable = false;
        }
        if (!checkable || reachable)
            return DisplayChoice::AsChosen;
        const bool onlyWaylandChosen = std::all_of(found.chosen.begin(), found.chosen.end(),
                                                   isWayland);
        return onlyWaylandChosen && found.wayland ? DisplayChoice::NoWaylandSupport
                                                  : DisplayChoice::NoDisplay;
    }
    if (found.x11)
        return DisplayChoice::X11;
    if (found.wayland)
        return found.waylandQt ? DisplayChoice::Wayland : DisplayChoice::NoWaylandSupport;
    return DisplayChoice::NoDisplay;
}

DisplaysFound findDisplays(int argc, char **argv)
{
    DisplaysFound found;
#ifdef QUORVEL_X11_WAYLAND
    // Qt takes -platform over QT_QPA_PLATFORM, and either may list several, tried in turn.
    QByteArray chosen = environment("QT_QPA_PLATFORM");
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            chosen = argv[i + 1];
    }
    for (QByteArray platform : chosen.split(';')) {
        // "wayland:option=value": the name is before the options.
        if (const qsizetype options = platform.indexOf(':'); options >= 0)
            platform.truncate(options);
        platform = platform.trimmed().toLower();
        if (!platform.isEmpty())
            found.chosen << platform;
    }
    found.x11 = x11Answers();
    found.wayland = waylandAnswers();
    found.waylandQt = found.wayland && waylandPluginInstalled();
#else
    // Elsewhere the platform's one window system is always there.
    Q_UNUSED(argc);
    Q_UNUSED(argv);
    found.chosen << QByteArray("native");
#endif
    return found;
}

std::string displayProblem(DisplayChoice choice)
{
    switch (choice) {
    case DisplayChoice::NoDisplay:
        return "quorvel: no display found: start Quorvel from a graphical desktop session, or "
               "set DISPLAY (X11) or WAYLAND_DISPLAY (Wayland) to a running display server.";
    case DisplayChoice::NoWaylandSupport:
        return "quorvel: only a Wayland display was found, and Qt's Wayland support is not "
               "installed: install the package qt6-wayland, or set DISPLAY to an X server.";
    case DisplayChoice::AsChosen:
    case DisplayChoice::X11:
    case DisplayChoice::Wayland:
        break;
    }
    return {};
}

QtArguments::QtArguments(int argc, char **argv, DisplayChoice choice)
{
    for (int i = 0; i < argc; ++i) {
        m_strings.emplace_back(argv[i]);
        if (i == 0 && (choice == DisplayChoice::X11 || choice == DisplayChoice::Wayland)) {
            m_strings.emplace_back("-platform");
            m_strings.emplace_back(choice == DisplayChoice::X11 ? "xcb" : "wayland");
        }
    }
    for (std::string &argument : m_strings)
        m_pointers.push_back(argument.data());
    m_argc = int(m_strings.size());
    m_pointers.push_back(nullptr);
}

bool showsOnWayland()
{
    return isWayland(QGuiApplication::platformName().toLatin1());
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
