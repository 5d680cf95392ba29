// Which window system Quorvel shows itself on, and the one line it ends with where it can reach
// none. Qt tries the platforms of a list in turn and aborts when none starts; where the user
// chose none, Quorvel gives it X first, then Wayland, because on a desktop with both the windows
// keep their frame and place only on X.
#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class QWidget;

namespace quorvel::desktop {

// What Qt is to try, read from the command line and the environment as Qt reads them.
struct DisplayPlan {
    QList<QByteArray> platforms; // in turn, without their options ("wayland:..." is "wayland")
    bool chosen = false;         // by the user (-platform or QT_QPA_PLATFORM), else Quorvel's
    QByteArray x11Display;       // the X display Qt would connect to (-display or DISPLAY)
};
DisplayPlan planDisplay(int argc, char **argv);

// What an X display says to a connection opened within a bound.
enum class X11Answer {
    NotAsked, // X is not tried, or no display is named
    None,     // nothing listens there
    Refused,  // a server answered and refused the connection (a key it does not know)
    Answers,  // a server took the connection: Qt can show the windows there
    Silent    // it took the connection and said nothing (a stale ssh -X), or its name was
              // never found
};
X11Answer askX11(const QByteArray &display, std::chrono::milliseconds bound);

// The file of X keys that libxcb would read, where reading it could keep the start waiting: a
// pipe or anything else that is not a plain file, or a file far larger than keys ever fill.
// Empty where there is none or it is a file of a sound size.
QByteArray unreadableX11Keys();

// Why no display could be reached.
struct Unreached {
    QByteArray x11Display;
    X11Answer x11 = X11Answer::NotAsked;
    bool waylandNamed = false;  // WAYLAND_DISPLAY or WAYLAND_SOCKET is set
    bool waylandSupport = true; // Qt has its Wayland platform plugin
    bool waylandSilent = false; // the compositor took the connection and said nothing
    QByteArray x11Keys;         // the file of keys that could not be read (unreadableX11Keys)
};
// The one line that says so, and what to do.
std::string unreachedMessage(const Unreached &why);

// Set up around the QApplication constructor: Quorvel's list in QT_QPA_PLATFORM where the user
// chose none, and every way Qt's start can end without a display turned into the one line and
// status 1: an X display is asked first, within a bound, whether it takes a connection; Qt's
// abort where no platform starts, and a start that is still waiting when the bound has passed,
// both end in that line. The display that -display names becomes DISPLAY, for Quorvel and for
// the programs it starts. Other platforms (offscreen, a frame buffer) are Qt's alone.
class DisplayStart {
public:
    DisplayStart(int argc, char **argv);
    ~DisplayStart();
    DisplayStart(const DisplayStart &) = delete;
    DisplayStart &operator=(const DisplayStart &) = delete;

    // The one line when it is clear before Qt starts that no display can be reached, else empty.
    const std::string &problem() const { return m_problem; }
    // Call once the application exists: ends the bound, and puts the message handler and
    // QT_QPA_PLATFORM back, so that the games Quorvel starts do not inherit its list.
    void started();

private:
    static void onMessage(QtMsgType type, const QMessageLogContext &context, const QString &text);
    [[noreturn]] void endUnreached();

    Unreached m_unreached;
    std::string m_problem;
    bool m_setPlatforms = false;
    bool m_handling = false;
    QtMessageHandler m_previous = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_startedOrBound;
    bool m_started = false;
    std::thread m_bound;
};

// True when the windows are on a Wayland compositor (no X server, or the user's choice).
bool showsOnWayland();

// Call when the run is over and only tearing down is left: the process ends with `status` if it
// has not ended within `bound`. Qt 6.4's Wayland client can wait for ever on one of its event
// threads while the application is destroyed; by then the windows are gone and nothing is left
// to write.
void endWithin(int status, std::chrono::milliseconds bound);

// Gives `window` the look of the program's windows on this window system: a sizable frame
// without title bar or buttons on X, no frame at all on Wayland (where the compositor would
// draw a title bar). Call it before the window is first shown.
void useWindowFrame(QWidget &window);

// Gives the keyboard to `to` while `from`, another of the program's windows that is about to hide,
// still has it. On X it moves at once, in the order of the program's requests, so that no moment
// between the hiding and the window manager's move leaves it with the root window; the caller
// still activates `to`, for the window manager. Nothing where `from` has lost it meanwhile or
// `to` is not on screen yet, nor on other window systems, where activating `to` is enough.
void passKeyboard(QWidget &from, QWidget &to);

// Makes `child` a dependent window of `parent` (kept above it, placed by it), as the compositor
// needs to know on Wayland.
void setTransientParent(QWidget &child, QWidget &parent);

} // namespace quorvel::desktop
