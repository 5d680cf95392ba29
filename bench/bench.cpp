// The benchmarks: each figure of Quorvel beside its floor, measured in one run with the two
// interleaved, printed as tables of medians and ratios. bench/run.sh builds and runs this; the
// test suite never does, and nothing here asserts a time.
//
//   bench_run [--runs N] [--only x|start-up|launch|pictures|re-list] [--also NAME=PROGRAM]...
//
// X. On the X server of $DISPLAY, watched from outside by bench_xwatch (map, first drawing,
//    answer to a ping, peak RSS): the real quorvel with 1,000 maps against bench_bare, a bare
//    QLabel window of the same size; what 100,000 entries add until idle with the list painted
//    against one readdir pass over them; and with 200,000 entries, the longest the window leaves
//    a ping unanswered and its peak RSS. Each ratio is the median of the ratios of paired runs.
//    --also adds another build of quorvel (an earlier commit, say) to the same rounds.
// Then, offscreen, the figures measured inside the programs:
// 1. Start-up: process start to the end of the main window's first frame with 1,000 maps listed
//    (bench_quorvel: Quorvel's own main) against bench_minimal, and the peak RSS of each.
// 2. Re-listing: one activation of the main window (Form1::Form_Activate) until its new lines are
//    painted, against a plain readdir loop with a case-insensitive ".map" test, over the same
//    folder; and with 500,000 maps, the longest gap in the event loop meanwhile against 100 ms.
// 3. Launch: Form1::Command1_Click on a selected map until the game has been started, against
//    posix_spawn of the same program with the same arguments in the same folder.
// 4. Pictures: the main window's pictures from the pixels in the resources, against the same
//    pictures decoded from PNG by Qt's PNG reader alone.
#include "art/pictures.h"
#include "controls/filelistbox.h"
#include "controls/messages.h"
#include "runtime/process.h"
#include "windows/form1.h"
#include "windows/windowset.h"

#include "quiet.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <strings.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using namespace quorvel;

long long nowNs()
{
    timespec now;
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

[[noreturn]] void fail(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(1);
}

// Names in no particular order and of mixed case, so that the sort has work to do.
std::string stemFor(unsigned index)
{
    static const char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-";
    unsigned state = index * 2654435761u + 12345u;
    std::string stem;
    const unsigned length = 4 + state % 9;
    for (unsigned i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        stem += letters[(state >> 16) % 64];
    }
    return stem + std::to_string(index);
}

void createFile(const std::string &path, const char *content = "")
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fail("cannot create " + path + ": " + std::strerror(errno));
    const size_t length = std::strlen(content);
    if (length && ::write(fd, content, length) != ssize_t(length))
        fail("cannot write " + path);
    ::close(fd);
}

// A start directory as a player has it: quorvel.ini naming game/, game/duke3d.exe (a copy of
// bench_fakegame) and dukemaps/ with `maps` maps (".map", ".MAP", ".Map" in turn) and `others`
// other files, some of them near misses.
struct StartDir {
    StartDir(int maps, int others)
    {
        if (!dir.isValid())
            fail("cannot make a temporary folder");
        root = dir.path().toStdString();
        game = root + "/game";
        mapsFolder = root + "/dukemaps";
        if (::mkdir(game.c_str(), 0755) != 0 || ::mkdir(mapsFolder.c_str(), 0755) != 0)
            fail("cannot make folders in " + root);
        const QString fakeGame = QCoreApplication::applicationDirPath()
                                 + QStringLiteral("/bench_fakegame");
        exe = game + "/duke3d.exe";
        if (!QFile::copy(fakeGame, QString::fromStdString(exe)))
            fail("cannot copy " + fakeGame.toStdString());
        ::chmod(exe.c_str(), 0755);
        createFile(root + "/quorvel.ini", ("[Dukepath]\r\n" + game + "\r\n\r\n").c_str());
        static const char *const mapSuffixes[] = {".map", ".MAP", ".Map"};
        static const char *const otherSuffixes[] = {".txt",     ".grp",  ".con",
                                                    ".map.bak", ".mapx", ""};
        for (int i = 0; i < maps; ++i)
            createFile(mapsFolder + "/" + stemFor(unsigned(i)) + mapSuffixes[i % 3]);
        for (int i = 0; i < others; ++i)
            createFile(mapsFolder + "/" + stemFor(unsigned(maps + i)) + otherSuffixes[i % 6]);
    }

    QTemporaryDir dir;
    std::string root, game, mapsFolder, exe;
};

struct ChildRun {
    double paintMs = 0;
    double rssMiB = 0;
    int rows = 0;
};

ChildRun runToFirstPaint(const std::string &program, const std::string &folder)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};

    const long long start = nowNs();
    pid_t pid;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
        fail("cannot start " + program + ": " + std::strerror(spawned));

    std::string line;
    char buffer[128];
    pollfd waitFor{out[0], POLLIN, 0};
    while (::poll(&waitFor, 1, 30000) > 0) {
        const ssize_t got = ::read(out[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        line.append(buffer, size_t(got));
    }
    ::close(out[0]);
    int status = 0;
    rusage usage{};
    if (line.empty())
        ::kill(pid, SIGKILL);
    ::wait4(pid, &status, 0, &usage);
    long long paintedAt = 0;
    ChildRun run;
    if (std::sscanf(line.c_str(), "%lld %d", &paintedAt, &run.rows) != 2 || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        fail(program + " did not report its first paint (status " + std::to_string(status) + ")");
    run.paintMs = double(paintedAt - start) / 1e6;
    run.rssMiB = double(usage.ru_maxrss) / 1024.0;
    return run;
}

class NoMessageBoxes final : public controls::MessageBoxes {
public:
    void show(QWidget *, const QString &text, const QString &, runtime::MessageIcon,
              const QString &) override
    {
        fail("Quorvel said: " + text.toStdString());
    }
};

class NoProcesses final : public runtime::ProcessStarter {
public:
    runtime::StartResult startDetached(const QString &, const QStringList &,
                                       const QString &) override
    {
        return {};
    }
};

// The main window of a Quorvel started in `dir`, shown and painted, with a map in the middle of
// its list selected, as a player leaves it before going to another window.
struct MainWindow {
    MainWindow(const StartDir &dir, runtime::ProcessStarter &processes)
        : windows(processes, boxes)
    {
        if (::chdir(dir.root.c_str()) != 0)
            fail("cannot enter " + dir.root);
        windows.start();
        list = windows.form1().findChild<controls::FileListBox *>(QStringLiteral("File1"));
        if (!list || list->fileNames().isEmpty())
            fail("the main window listed no maps");
        QCoreApplication::processEvents();
        const QModelIndex middle = list->model()->index(list->model()->rowCount() / 2, 0);
        list->setCurrentIndex(middle);
        list->scrollTo(middle);
        list->repaint();
    }

    NoMessageBoxes boxes;
    windows::WindowSet windows;
    controls::FileListBox *list = nullptr;
};

int readdirFloor(const char *folder)
{
    int maps = 0;
    DIR *dir = ::opendir(folder);
    if (!dir)
        fail(std::string("cannot open ") + folder);
    while (const dirent *entry = ::readdir(dir)) {
        const size_t length = std::strlen(entry->d_name);
        maps += length >= 4 && ::strcasecmp(entry->d_name + length - 4, ".map") == 0;
    }
    ::closedir(dir);
    return maps;
}

// Waits for every child, the detached games included (we are their subreaper); how many.
int reapChildren()
{
    int reaped = 0;
    while (::waitpid(-1, nullptr, 0) > 0)
        ++reaped;
    return reaped;
}

// Waits until no child is left, where Quorvel waits for the game it started itself; a launch that
// fails says so through the message boxes, which end the benchmark.
void awaitNoChildren()
{
    for (;;) {
        const pid_t got = ::waitpid(-1, nullptr, WNOHANG);
        if (got < 0 && errno == ECHILD)
            return;
        if (got == 0)
            ::usleep(50);
    }
}

// Runs each contender once per round, the first round unmeasured, rotating which goes first.
std::vector<std::vector<double>> interleaved(int runs,
                                             const std::vector<std::function<double()>> &contenders)
{
    std::vector<std::vector<double>> times(contenders.size());
    for (int round = 0; round <= runs; ++round) {
        for (size_t k = 0; k < contenders.size(); ++k) {
            const size_t which = (size_t(round) + k) % contenders.size();
            const double ms = contenders[which]();
            if (round > 0)
                times[which].push_back(ms);
        }
    }
    return times;
}

// Lists the main window's maps again as an activation does, until the new lines are painted;
// with `inBackground` false, the folder is read on this thread, as it was before. The longest
// the event loop went meanwhile without running a timer due every millisecond, in ms: how long
// the window could have left a key or a click unanswered.
double longestGapWhileListing(MainWindow &main, bool inBackground)
{
    long long last = 0, longest = 0;
    const auto tick = [&] {
        const long long now = nowNs();
        longest = std::max(longest, now - last);
        last = now;
    };
    QCoreApplication::processEvents();
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start();
    last = nowNs();
    if (inBackground)
        main.windows.form1().Form_Activate();
    else
        main.list->setPath(main.list->path());
    tick();
    while (main.list->isListing())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    main.list->repaint();
    tick();
    return double(longest) / 1e6;
}

struct Row {
    std::string figure;
    double ours, floor;
    std::string unit;
    double goal; // the ratio to stay within; 0 for a row that is only shown
};

std::string grouped(int value)
{
    std::string digits = std::to_string(value);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return digits;
}

std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, value >= 100 ? "%.1f" : value >= 10 ? "%.2f" : "%.3f", value);
    return text;
}

void printTable(const std::vector<Row> &rows, int runs)
{
    std::printf("Offscreen, measured inside the programs: medians of %d interleaved runs\n\n",
                runs);
    std::printf("%-46s %14s %14s %8s %7s  %s\n", "figure", "Quorvel", "floor", "ratio", "goal", "");
    for (const Row &row : rows) {
        const double ratio = row.floor > 0 ? row.ours / row.floor : 0;
        char goal[16] = "-";
        const char *verdict = "";
        if (row.goal > 0) {
            std::snprintf(goal, sizeof goal, "%.1fx", row.goal);
            verdict = ratio <= row.goal ? "met" : "MISSED";
        }
        char ratioText[16];
        std::snprintf(ratioText, sizeof ratioText, ratio < 0.1 ? "%.4fx" : "%.2fx", ratio);
        std::printf("%-46s %14s %14s %8s %7s  %s\n", row.figure.c_str(),
                    (number(row.ours) + " " + row.unit).c_str(),
                    (number(row.floor) + " " + row.unit).c_str(), ratioText, goal, verdict);
    }
}

struct Watched {
    double map = 0, paint = 0, idle = 0, gap = 0, rssMiB = 0;
};

// One start of `program` in `folder` under bench_xwatch, which measures it from outside.
Watched watch(const std::string &watcher, const std::string &folder, const std::string &program,
              bool pings = false)
{
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        fail("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char *> argv{const_cast<char *>(watcher.c_str())};
    if (pings)
        argv.push_back(const_cast<char *>("--pings"));
    argv.push_back(const_cast<char *>(folder.c_str()));
    argv.push_back(const_cast<char *>(program.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    const int spawned = ::posix_spawn(&pid, watcher.c_str(), &actions, nullptr, argv.data(),
                                      environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (spawned != 0)
        fail("cannot start " + watcher + ": " + std::strerror(spawned));
    std::string line;
    char buffer[256];
    for (ssize_t got; (got = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            break;
        line.append(buffer, size_t(got));
    }
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    Watched run;
    long rssKiB = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0
        || std::sscanf(line.c_str(), "%lf %lf %lf %lf %ld", &run.map, &run.paint, &run.idle,
                       &run.gap, &rssKiB)
               != 5)
        fail("watching " + program + " in " + folder + " failed");
    run.rssMiB = double(rssKiB) / 1024.0;
    return run;
}

double readdirMs(const std::string &folder)
{
    const long long start = nowNs();
    readdirFloor(folder.c_str());
    return double(nowNs() - start) / 1e6;
}

// A figure of the X table: both sides' medians, and the median of the per-round ratios.
struct XRow {
    std::string figure;
    double ours, floor;
    std::string unit;
    double ratio;
    std::string goal, verdict; // "" for a row that is only shown
};

XRow pairedRow(const std::string &figure, const std::vector<double> &ours,
               const std::vector<double> &floor, const std::string &unit, double goal)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < ours.size() && i < floor.size(); ++i)
        ratios.push_back(floor[i] > 0 ? ours[i] / floor[i] : 0);
    XRow row{figure, median(ours), median(floor), unit, median(ratios), "-", ""};
    if (goal > 0) {
        char text[16];
        std::snprintf(text, sizeof text, "%.2fx", goal);
        row.goal = text;
        row.verdict = row.ratio <= goal ? "met" : "MISSED";
    }
    return row;
}

void printXTable(const std::vector<XRow> &rows, int runs)
{
    std::printf("Under Xvfb, watched from outside: medians of %d paired rounds\n\n", runs);
    std::printf("%-50s %12s %12s %8s %8s  %s\n", "figure", "Quorvel", "floor", "ratio", "goal", "");
    for (const XRow &row : rows) {
        char ratio[16] = "";
        if (row.ratio > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", row.ratio);
        std::printf("%-50s %12s %12s %8s %8s  %s\n", row.figure.c_str(),
                    (number(row.ours) + " " + row.unit).c_str(),
                    (number(row.floor) + " " + row.unit).c_str(), ratio, row.goal.c_str(),
                    row.verdict.c_str());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    std::string only;                                      // one section, for a profiler
    std::vector<std::pair<std::string, std::string>> also; // other builds: name, program
    for (int i = 1; i < argc; ++i) {
        const char *equals = i + 1 < argc ? std::strchr(argv[i + 1], '=') : nullptr;
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc)
            only = argv[++i];
        else if (std::strcmp(argv[i], "--also") == 0 && equals) {
            also.emplace_back(std::string(argv[i + 1], size_t(equals - argv[i + 1])),
                              std::string(equals + 1));
            ++i;
        } else
            fail(std::string("unknown argument ") + argv[i]
                 + " (usage: bench_run [--runs N] [--only x|start-up|launch|pictures|re-list]"
                   " [--also NAME=PROGRAM]...)");
    }
    const auto wanted = [&only](const char *section) { return only.empty() || only == section; };
    // The programs under the X watcher are told to use xcb; everything else here is offscreen.
    const bool haveX = !qEnvironmentVariableIsEmpty("DISPLAY");
    qputenv("QT_QPA_PLATFORM", "offscreen"); // for the children too
    dropRaiseNotes();
    QApplication app(argc, argv);
    const std::string bin = QCoreApplication::applicationDirPath().toStdString();
    std::vector<Row> table;
    std::vector<XRow> xTable;

    // X. Under a real X server, from outside.
    if (wanted("x") && !haveX)
        std::fprintf(stderr, "no DISPLAY: the X table is left out (bench/run.sh starts Xvfb)\n");
    if (wanted("x") && haveX) {
        std::fprintf(stderr, "X start-up...\n");
        const std::string watcher = bin + "/bench_xwatch", bare = bin + "/bench_bare";
        const std::string quorvel = bin + "/../quorvel";
        const StartDir maps(1000, 0), empty(0, 0), large(50000, 50000), huge(100000, 100000);
        struct Program {
            std::string name, path;
            std::vector<Watched> maps, empty, large;
        };
        std::vector<Program> programs{{"Quorvel", quorvel, {}, {}, {}}};
        for (const auto &[name, path] : also)
            programs.push_back({name, path, {}, {}, {}});
        std::vector<Watched> bareRuns, hugeRuns;
        std::vector<double> readLarge, readHuge;
        std::vector<std::function<double()>> contenders;
        for (Program &program : programs) {
            contenders.push_back([&] {
                program.maps.push_back(watch(watcher, maps.root, program.path));
                return program.maps.back().paint;
            });
            contenders.push_back([&] {
                program.empty.push_back(watch(watcher, empty.root, program.path));
                return program.empty.back().idle;
            });
            contenders.push_back([&] {
                program.large.push_back(watch(watcher, large.root, program.path));
                return program.large.back().idle;
            });
        }
        contenders.push_back([&] {
            bareRuns.push_back(watch(watcher, maps.root, bare));
            return bareRuns.back().paint;
        });
        contenders.push_back([&] {
            readLarge.push_back(readdirMs(large.mapsFolder));
            return readLarge.back();
        });
        contenders.push_back([&] {
            hugeRuns.push_back(watch(watcher, huge.root, quorvel, true));
            return hugeRuns.back().gap;
        });
        contenders.push_back([&] {
            readHuge.push_back(readdirMs(huge.mapsFolder));
            return readHuge.back();
        });
        interleaved(runs, contenders);

        // The first round is not measured: drop it everywhere.
        const auto measured = [](auto runs, auto field) {
            std::vector<double> values;
            for (size_t i = 1; i < runs.size(); ++i)
                values.push_back(field(runs[i]));
            return values;
        };
        const auto paint = [](const Watched &w) { return w.paint; };
        const auto idle = [](const Watched &w) { return w.idle; };
        const auto rss = [](const Watched &w) { return w.rssMiB; };
        const auto gap = [](const Watched &w) { return w.gap; };
        const auto self = [](double v) { return v; };
        const std::vector<double> read100k = measured(readLarge, self);
        for (const Program &program : programs) {
            const bool ours = &program == &programs.front();
            const std::string who = ours ? "" : " (" + program.name + ")";
            xTable.push_back(pairedRow("first paint, 1,000 maps" + who,
                                       measured(program.maps, paint), measured(bareRuns, paint),
                                       "ms", ours ? 1.10 : 0));
            xTable.push_back(pairedRow("peak RSS, 1,000 maps" + who, measured(program.maps, rss),
                                       measured(bareRuns, rss), "MiB", ours ? 1.10 : 0));
            std::vector<double> added;
            const std::vector<double> withLarge = measured(program.large, idle),
                                      withEmpty = measured(program.empty, idle);
            for (size_t i = 0; i < withLarge.size(); ++i)
                added.push_back(withLarge[i] - withEmpty[i]);
            xTable.push_back(pairedRow("100,000 entries, added until idle" + who, added, read100k,
                                       "ms", ours ? 2.5 : 0));
        }
        xTable.push_back(pairedRow("200,000 entries, longest unanswered ping",
                                   measured(hugeRuns, gap), measured(readHuge, self), "ms", 1.0));
        const std::vector<double> hugeRss = measured(hugeRuns, rss);
        xTable.push_back(pairedRow("200,000 entries, peak RSS (against 100 MiB)", hugeRss,
                                   std::vector<double>(hugeRss.size(), 100.0), "MiB", 1.0));
    }

    // 1. Start-up.
    if (wanted("start-up")) {
        std::fprintf(stderr, "start-up...\n");
        const StartDir dir(1000, 0);
        std::vector<ChildRun> quorvel, minimal;
        const std::string ours = bin + "/bench_quorvel", floor = bin + "/bench_minimal";
        auto times = interleaved(runs, {
                                           [&] {
                                               quorvel.push_back(runToFirstPaint(ours, dir.root));
                                               return quorvel.back().paintMs;
                                           },
                                           [&] {
                                               minimal.push_back(runToFirstPaint(floor, dir.root));
                                               return minimal.back().paintMs;
                                           },
                                       });
        for (const auto *set : {&quorvel, &minimal})
            for (const ChildRun &run : *set)
                if (run.rows != 1000)
                    fail("a start-up run listed " + std::to_string(run.rows) + " maps, not 1000");
        std::vector<double> rssOurs, rssFloor;
        for (size_t i = 1; i < quorvel.size(); ++i) {
            rssOurs.push_back(quorvel[i].rssMiB);
            rssFloor.push_back(minimal[i].rssMiB);
        }
        table.push_back(
            {"start-up to first paint, 1,000 maps", median(times[0]), median(times[1]), "ms", 1.3});
        table.push_back({"start-up peak RSS", median(rssOurs), median(rssFloor), "MiB", 1.3});
    }

    // 3. Launch (before the large folders, so that the process is the size it is at start-up).
    if (wanted("launch")) {
        std::fprintf(stderr, "launch...\n");
        // Games started detached end up as our children, so that they can be reaped here. (Only
        // from here on: what the programs watched above leave behind is none of ours to wait for.)
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        const StartDir dir(1000, 0);
        runtime::SystemProcessStarter processes;
        MainWindow main(dir, processes);
        const std::string mapPath = dir.mapsFolder + "/" + main.list->fileName().toStdString();
        auto times = interleaved(
            runs,
            {
                [&] {
                    const long long start = nowNs();
                    main.windows.form1().Command1_Click();
                    const double ms = double(nowNs() - start) / 1e6;
                    awaitNoChildren();
                    return ms;
                },
                [&] {
                    posix_spawn_file_actions_t actions;
                    posix_spawn_file_actions_init(&actions);
                    char *args[] = {const_cast<char *>(dir.exe.c_str()), const_cast<char *>("-map"),
                                    const_cast<char *>(mapPath.c_str()), nullptr};
                    const long long start = nowNs();
                    posix_spawn_file_actions_addchdir_np(&actions, dir.game.c_str());
                    pid_t pid;
                    const int spawned = ::posix_spawn(&pid, dir.exe.c_str(), &actions, nullptr,
                                                      args, environ);
                    const double ms = double(nowNs() - start) / 1e6;
                    posix_spawn_file_actions_destroy(&actions);
                    if (spawned != 0)
                        fail("posix_spawn of the game failed");
                    reapChildren();
                    return ms;
                },
                [&] {
                    // The double start made with fork, as Quorvel's was before it used vfork
                    // and then posix_spawn, without its checks: fork, a new session, fork, exec,
                    // waiting (as Quorvel does) until a close-on-exec pipe says the exec happened.
                    char *args[] = {const_cast<char *>(dir.exe.c_str()), const_cast<char *>("-map"),
                                    const_cast<char *>(mapPath.c_str()), nullptr};
                    const long long start = nowNs();
                    int execed[2];
                    if (::pipe2(execed, O_CLOEXEC) != 0)
                        fail("pipe");
                    const pid_t middle = ::fork();
                    if (middle == 0) {
                        ::setsid();
                        if (::fork() == 0) {
                            if (::chdir(dir.game.c_str()) == 0)
                                ::execve(args[0], args, environ);
                            ::_exit(127);
                        }
                        ::_exit(0);
                    }
                    ::close(execed[1]);
                    ::waitpid(middle, nullptr, 0);
                    char byte;
                    while (::read(execed[0], &byte, 1) < 0 && errno == EINTR) {
                    }
                    ::close(execed[0]);
                    const double ms = double(nowNs() - start) / 1e6;
                    reapChildren();
                    return ms;
                },
            });
        table.push_back({"launch: Command1_Click vs posix_spawn", median(times[0]),
                         median(times[1]), "ms", 1.5});
        table.push_back(
            {"  reference: the same with fork()", median(times[2]), median(times[1]), "ms", 0});
    }

    // 4. The main window's pictures: from the pixels in the resources, as Quorvel shows them,
    // against decoding the same pictures from PNG with Qt's PNG reader alone (no format probing, no
    // plugin), the PNG files read into memory beforehand. Each run makes them 20 times.
    if (wanted("pictures")) {
        std::fprintf(stderr, "pictures...\n");
        const QStringList names{QStringLiteral("title"), QStringLiteral("logo"),
                                QStringLiteral("quorvel-16"), QStringLiteral("quorvel-32")};
        std::vector<QByteArray> pngs;
        for (const QString &name : names) {
            QFile file(QStringLiteral(QUORVEL_ART_DIR "/%1.png").arg(name));
            if (!file.open(QIODevice::ReadOnly))
                fail("cannot read " + file.fileName().toStdString());
            pngs.push_back(file.readAll());
        }
        qint64 area[2] = {0, 0};
        auto times = interleaved(
            runs, {
                      [&] {
                          const long long start = nowNs();
                          for (int i = 0; i < 20; ++i) {
                              area[0] = 0;
                              for (const QString &name : names) {
                                  const QPixmap picture = art::picture(name);
                                  area[0] += qint64(picture.width()) * picture.height();
                              }
                          }
                          return double(nowNs() - start) / 1e6;
                      },
                      [&] {
                          const long long start = nowNs();
                          for (int i = 0; i < 20; ++i) {
                              area[1] = 0;
                              for (QByteArray &png : pngs) {
                                  QBuffer buffer(&png);
                                  QImageReader reader(&buffer, "png");
                                  reader.setAutoDetectImageFormat(false);
                                  const QPixmap picture = QPixmap::fromImage(reader.read());
                                  area[1] += qint64(picture.width()) * picture.height();
                              }
                          }
                          return double(nowNs() - start) / 1e6;
                      },
                  });
        if (area[0] == 0 || area[0] != area[1])
            fail("the pictures from pixels and from PNG are not the same size");
        table.push_back({"main window's pictures x20: pixels vs PNG", median(times[0]),
                         median(times[1]), "ms", 0});
    }

    // 2. Re-listing.
    NoProcesses noProcesses;
    for (const int entries : {1000, 10000, 100000}) {
        if (!wanted("re-list"))
            break;
        std::fprintf(stderr, "re-listing %d entries...\n", entries);
        const StartDir dir(entries / 2, entries / 2);
        MainWindow main(dir, noProcesses);
        const QString folder = QString::fromStdString(dir.mapsFolder);
        QListWidget naive;
        naive.resize(main.list->size());
        naive.show();
        QCoreApplication::processEvents();
        int counted[3] = {0, 0, 0};
        auto times = interleaved(runs, {
                                           [&] {
                                               // What the other rows left for the event loop
                                               // (the QListWidget's layout) is not ours.
                                               QCoreApplication::processEvents();
                                               const long long start = nowNs();
                                               main.windows.form1().Form_Activate();
                                               while (main.list->isListing())
                                                   QCoreApplication::processEvents(
                                                       QEventLoop::WaitForMoreEvents);
                                               main.list->repaint();
                                               const double ms = double(nowNs() - start) / 1e6;
                                               counted[0] = int(main.list->fileNames().size());
                                               return ms;
                                           },
                                           [&] {
                                               const long long start = nowNs();
                                               counted[1] = readdirFloor(dir.mapsFolder.c_str());
                                               return double(nowNs() - start) / 1e6;
                                           },
                                           [&] {
                                               const long long start = nowNs();
                                               const QStringList names = QDir(folder).entryList(
                                                   {QStringLiteral("*.map")}, QDir::Files,
                                                   QDir::Name | QDir::IgnoreCase);
                                               naive.clear();
                                               naive.addItems(names);
                                               naive.viewport()->repaint();
                                               counted[2] = int(naive.count());
                                               return double(nowNs() - start) / 1e6;
                                           },
                                       });
        for (const int count : counted)
            if (count != entries / 2)
                fail("a re-list of " + std::to_string(entries) + " entries found "
                     + std::to_string(count) + " maps");
        if (main.list->fileName().isEmpty())
            fail("the re-list lost the selection");
        const std::string count = grouped(entries);
        table.push_back({"re-list and paint, " + count + " entries", median(times[0]),
                         median(times[1]), "ms", entries == 100000 ? 3.0 : 5.0});
        table.push_back({"  reference: QDir + QListWidget, " + count, median(times[2]),
                         median(times[1]), "ms", 0});
    }

    // The window answering while 500,000 maps are listed again: the longest gap in its event
    // loop against the 100 ms a player may wait, beside the same listing on the window's thread.
    if (wanted("re-list")) {
        std::fprintf(stderr, "re-listing 500,000 maps, watching the event loop...\n");
        const StartDir dir(500000, 0);
        MainWindow main(dir, noProcesses);
        const QStringList first = main.list->fileNames();
        auto gaps = interleaved(runs, {
                                          [&] { return longestGapWhileListing(main, true); },
                                          [&] { return longestGapWhileListing(main, false); },
                                      });
        if (main.list->fileNames() != first || first.size() != 500000)
            fail("listing 500,000 maps again did not end with the same list");
        if (main.list->fileName().isEmpty())
            fail("the re-list lost the selection");
        table.push_back(
            {"longest unanswered, re-list of 500,000 maps", median(gaps[0]), 100.0, "ms", 1.0});
        table.push_back(
            {"  reference: read on the window's thread", median(gaps[1]), 100.0, "ms", 0});
    }

    if (!xTable.empty()) {
        printXTable(xTable, runs);
        std::printf(
            "\nFloors: first paint and RSS, bench_bare (one QLabel of 323x337, one line of text);\n"
            "100,000 entries, one readdir pass over them beside what they add to Quorvel's time\n"
            "until idle with its list painted (the same start with an empty dukemaps taken off);\n"
            "longest unanswered ping (from the map, one ping at a time), one readdir pass over\n"
            "the 200,000 entries. Half of the entries are maps in both.\n\n");
    }
    if (table.empty())
        return 0;
    printTable(table, runs);
    std::printf(
        "\nFloors: start-up, bench_minimal (a Qt Widgets window of the same size and controls,\n"
        "its list filled by readdir, ending at its first paint); re-list, a readdir loop with\n"
        "a case-insensitive \".map\" test over the same folder; launch, posix_spawn of the same\n"
        "game with the same arguments in its folder. Re-list goal: 3x at 100,000 entries and\n"
        "never over 5x. Reference rows: a naive QDir::entryList (sorted) into a QListWidget;\n"
        "the double start with fork() that Quorvel made before posix_spawn, without its checks.\n"
        "Longest unanswered: the longest gap between ticks of a 1 ms timer from the activation\n"
        "to the new lines painted, against the 100 ms a player may wait (the floor column).\n"
        "Pictures: the title, the logo and both icons, from the resources' pixels as Quorvel\n"
        "shows them, against PNG decoded by Qt's PNG reader alone (the floor column).\n");
    return 0;
}
