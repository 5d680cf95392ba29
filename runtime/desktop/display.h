// Which window system Quorvel shows itself on. Decided before Qt starts, because Qt aborts when
// the one it picks cannot be reached, and because on a Wayland desktop with an X server beside it
// the windows keep their frame and place only on X.
#pragma once

#include <QByteArray>
#include <QList>

#include <string>
#include <vector>

class QWidget;

namespace quorvel::desktop {

// What the process finds about its displays.
struct DisplaysFound {
    // The platforms the user named, in QT_QPA_PLATFORM or with -platform; empty when none.
    QList<QByteArray> chosen;
    bool x11 = false;       // an X server answers on DISPLAY
    bool wayland = false;   // a Wayland compositor answers on WAYLAND_DISPLAY
    bool waylandQt = false; // and Qt can talk to it (its Wayland plugin is installed)
};

enum class DisplayChoice {
    AsChosen,        // the user named a platform that can work: Qt gets it unchanged
    X11,             // an X server: use it, also on a Wayland desktop (through XWayland)
    Wayland,         // Wayland and no X server
    NoDisplay,       // nothing to show a window on
    NoWaylandSupport // only Wayland, and Qt's Wayland plugin is missing
};

DisplayChoice chooseDisplay(const DisplaysFound &found);

// Looks at the environment and the command line, and tries the displays named there.
DisplaysFound findDisplays(int argc, char **argv);

// The one line telling the user why Quorvel cannot start, and what to do; empty for a choice
// that works.
std::string displayProblem(DisplayChoice choice);

// The command line for QApplication: the program's own, plus "-platform NAME" when Quorvel chose
// the platform. It must outlive the application, which keeps pointers into it.
class QtArguments {
public:
    QtArguments(int argc, char **argv, DisplayChoice choice);
    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<std::string> m_strings;
    std::vector<char *> m_pointers;
    int m_argc = 0;
};

// True when the windows are on a Wayland compositor (no X server, or the user's choice).
bool showsOnWayland();

// Gives `window` the look of the program's windows on this window system: a sizable frame
// without title bar or buttons on X, no frame at all on Wayland (where the compositor would
// draw a title bar). Call it before the window is first shown.
void useWindowFrame(QWidget &window);

// Makes `child` a dependent window of `parent` (kept above it, placed by it), as the compositor
// needs to know on Wayland.
void setTransientParent(QWidget &child, QWidget &parent);

} // namespace quorvel::desktop
