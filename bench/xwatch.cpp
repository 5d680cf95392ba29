// The X start-up watcher of the benchmarks: it starts a program on the X server of $DISPLAY and
// watches it from outside, as a player's desktop would see it, with nothing inside the program.
//
//   bench_xwatch [--pings] [--term] FOLDER PROGRAM [ARGUMENTS...]
//
// It selects the root window's structure events, then starts PROGRAM in FOLDER (with
// QT_QPA_PLATFORM=xcb) and notes, in milliseconds from just before the start:
//   map    the first top-level window mapped;
//   paint  the first drawing into that window (XDamage);
//   idle   the program's answer to a _NET_WM_PING sent at that drawing: it is back in its event
//          loop with everything before it done, the drawing included.
// With --pings it also pings the window from the moment it is mapped, each ping as soon as the
// previous one is answered, and notes the longest wait for an answer (gap). Then it kills the
// program (with SIGTERM under --term, for a profiler that writes its counts when the program
// ends) and prints one line: "map paint idle gap maxrss_kib", maxrss from wait4.
// Exit status 1, with the reason on standard error, if any of it did not happen within 60 s.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

double nowMs()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

pid_t child = 0;

// Some windows made on the root take no drawing (input-only ones) or are gone before they are
// watched; the errors for those are expected, and the window that is mapped is watched anyway.
int ignoreError(Display *, XErrorEvent *)
{
    return 0;
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "bench_xwatch: %s\n", what);
    if (child > 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    std::exit(1);
}

} // namespace

int main(int argc, char *argv[])
{
    int first = 1;
    bool pings = false;
    int ending = SIGKILL;
    for (; first < argc && argv[first][0] == '-'; ++first) {
        if (std::strcmp(argv[first], "--pings") == 0)
            pings = true;
        else if (std::strcmp(argv[first], "--term") == 0)
            ending = SIGTERM;
        else
            break;
    }
    if (argc - first < 2) {
        std::fprintf(stderr,
                     "usage: bench_xwatch [--pings] [--term] FOLDER PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const char *folder = argv[first];
    char **program = argv + first + 1;

    Display *display = XOpenDisplay(nullptr);
    if (!display)
        fail("cannot open the display");
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(display, &damageEvent, &damageError))
        fail("the X server has no DAMAGE extension");
    XSetErrorHandler(ignoreError);
    const Window root = DefaultRootWindow(display);
    // Substructure: windows made and mapped on the root. Structure: where Qt sends its answer
    // to a ping (to the root, with the masks a window manager selects).
    XSelectInput(display, root, SubstructureNotifyMask | StructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    XSync(display, False);

    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = nowMs();
    const int spawned = ::posix_spawnp(&child, program[0], &actions, nullptr, program, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        child = 0;
        fail(std::strerror(spawned));
    }

    std::map<Window, Damage> damages;
    std::map<long, double> waiting; // pings not answered yet, by serial, with when they went
    Window mapped = None;
    double mapAt = -1, paintAt = -1, idleAt = -1, gap = 0;
    long serial = 0, idleSerial = -1;
    const auto sendPing = [&] {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = mapped;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(ping);
        event.xclient.data.l[1] = ++serial; // in the place of a timestamp; comes back as it is
        event.xclient.data.l[2] = long(mapped);
        XSendEvent(display, mapped, False, NoEventMask, &event);
        XFlush(display);
        waiting[serial] = nowMs();
        return serial;
    };

    const double deadline = start + 60000;
    while (idleAt < 0) {
        if (!XPending(display)) {
            pollfd x{ConnectionNumber(display), POLLIN, 0};
            const double left = deadline - nowMs();
            if (left <= 0 || ::poll(&x, 1, int(left) + 1) <= 0) {
                fail(mapAt < 0     ? "no window was mapped"
                     : paintAt < 0 ? "the window was never drawn"
                                   : "the program never answered its ping");
            }
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
            // Watched from its creation, so that no drawing can come before the watching.
            damages[event.xcreatewindow.window] = XDamageCreate(display, event.xcreatewindow.window,
                                                                XDamageReportNonEmpty);
            XFlush(display);
        } else if (event.type == MapNotify && event.xmap.event == root && mapped == None) {
            mapped = event.xmap.window;
            mapAt = nowMs();
            if (!damages.count(mapped))
                damages[mapped] = XDamageCreate(display, mapped, XDamageReportNonEmpty);
            if (pings)
                sendPing();
        } else if (event.type == damageEvent + XDamageNotify) {
            const auto *drawn = reinterpret_cast<const XDamageNotifyEvent *>(&event);
            if (drawn->drawable == mapped && paintAt < 0) {
                paintAt = nowMs();
                idleSerial = sendPing(); // answered once the program is done with the drawing
            }
        } else if (event.type == ClientMessage && event.xclient.message_type == protocols
                   && Atom(event.xclient.data.l[0]) == ping && event.xclient.window == root) {
            const double answeredAt = nowMs();
            const auto sent = waiting.find(event.xclient.data.l[1]);
            if (sent == waiting.end())
                continue;
            if (answeredAt - sent->second > gap)
                gap = answeredAt - sent->second;
            waiting.erase(sent);
            if (event.xclient.data.l[1] == idleSerial)
                idleAt = answeredAt;
            else if (pings && waiting.empty())
                sendPing();
        }
    }

    ::kill(child, ending);
    int status = 0;
    rusage usage{};
    if (::wait4(child, &status, 0, &usage) != child)
        fail("cannot reap the program");
    std::printf("%.3f %.3f %.3f %.3f %ld\n", mapAt - start, paintAt - start, idleAt - start, gap,
                usage.ru_maxrss);
    XCloseDisplay(display);
    return 0;
}
