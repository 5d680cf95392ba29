// How Quorvel starts its window system: the platforms it gives Qt, the X display it asks first
// whether it answers, and the one line it ends with where no display can be reached.
#include "desktop/display.h"

#include "silentx11.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <cstring>
#include <map>
#include <optional>
#include <thread>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using quorvel::desktop::X11Answer;

// Lets a QVariant hold the enum, which is how Qt Test carries the values of a column. The macro
// has to stand outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(X11Answer)

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentChange {
public:
    // Runs on an early return from a failed check too, so one failing test does not change the
    // environment of the next. A variable that was not set is unset again rather than left empty,
    // as the two do not mean the same.
    ~EnvironmentChange()
    {
        for (const auto &[name, value] : m_saved) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    void set(const char *name, const QByteArray &value)
    {
        // Has to come before the change, or the value saved would be the test's own.
        save(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }
    // "NAME=value" sets, "NAME" alone unsets; every display variable not named is unset, and
    // XDG_RUNTIME_DIR names a folder, as a login session has it.
    void displayVariables(const QStringList &pairs)
    {
        // The defaults go in first and the pairs after them, so that a pair can overrule a
        // default: "XDG_RUNTIME_DIR" alone takes away the folder set below.
        for (const char *name :
             {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XAUTHORITY"})
            unset(name);
        set("XDG_RUNTIME_DIR", "/run/user/1000");
        // A session bus, as a login session has it: none means dbus-launch would look for one.
        set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus");
        for (const QString &pair : pairs) {
            // Splits at the first "=" only, so a value may hold more of them: "A=b=c" sets A to
            // "b=c". "QT_QPA_PLATFORM=" sets an empty value, which is not the same as leaving the
            // variable out.
            const QByteArray name = pair.section(u'=', 0, 0).toLatin1();
            if (pair.contains(u'='))
                set(name.constData(), pair.section(u'=', 1).toLocal8Bit());
            else
                unset(name.constData());
        }
    }

private:
    void save(const char *name)
    {
        // Only the first change of a name is saved. With DISPLAY at ":0", displayVariables()
        // unsets it and saves ":0"; setting ":3" afterwards finds the entry and leaves it alone,
        // so ":0" comes back at the end.
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                            : std::nullopt;
    }
    // An entry without a value stands for a variable that was not set.
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// A command line for the functions that read one, "quorvel" first.
class Arguments {
public:
    explicit Arguments(const QStringList &arguments)
    {
        m_strings << "quorvel";
        for (const QString &argument : arguments)
            m_strings << argument.toLocal8Bit();
        // The pointers are taken once the list is complete. data() gives writable memory that
        // belongs to the strings, so m_strings must stay as it is for as long as argv() is in use.
        for (QByteArray &string : m_strings)
            m_pointers.push_back(string.data());
        // As in main(), a null pointer ends the array and argc() does not count it: "-platform
        // xcb" gives an argc of 3 and four pointers.
        m_pointers.push_back(nullptr);
    }
    int argc() const { return int(m_strings.size()); }
    char **argv() { return m_pointers.data(); }

private:
    QByteArrayList m_strings;
    std::vector<char *> m_pointers;
};

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void plan_data();
    void plan();
    void x11Asked_data();
    void x11Asked();
    void start_data();
    void start();
    void message_data();
    void message();
    void endsWithinItsBound();
};

// The environment column goes through displayVariables(), so display variables that a row does not
// name are unset. With no choice by the user the plan starts with xcb, even where no display is
// named, and wayland follows only if a Wayland display is named in a way that can be found.
void TestDisplay::plan_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArrayList>("platforms");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QByteArray>("x11Display");
    using L = QStringList;
    using P = QByteArrayList;
    QTest::newRow("nothing") << L{} << L{} << P{"xcb"} << false << QByteArray();
    QTest::newRow("X") << L{} << L{u"DISPLAY=:3"_s} << P{"xcb"} << false << QByteArray(":3");
    QTest::newRow("X, then the Wayland named")
        << L{} << L{u"DISPLAY=:3"_s, u"WAYLAND_DISPLAY=wayland-1"_s} << P{"xcb", "wayland"} << false
        << QByteArray(":3");
    // A bare name such as wayland-1 is looked up in XDG_RUNTIME_DIR, so without that folder
    // Wayland drops out of the plan. A full path or a socket handed down, as in the next rows,
    // does not need it.
    QTest::newRow("Wayland named, no runtime folder")
        << L{} << L{u"WAYLAND_DISPLAY=wayland-1"_s, u"XDG_RUNTIME_DIR"_s} << P{"xcb"} << false
        << QByteArray();
    QTest::newRow("Wayland named by its path, no runtime folder")
        << L{} << L{u"WAYLAND_DISPLAY=/run/wayland-1"_s, u"XDG_RUNTIME_DIR"_s}
        << P{"xcb", "wayland"} << false << QByteArray();
    QTest::newRow("a Wayland socket handed down")
        << L{} << L{u"WAYLAND_SOCKET=5"_s} << P{"xcb", "wayland"} << false << QByteArray();
    // The entry is put in lower case, cut at the colon and freed of the blank before xcb:
    // "Wayland:nodecorations; xcb" becomes wayland, xcb, in the user's order.
    QTest::newRow("the user's list, options cut off")
        << L{} << L{u"QT_QPA_PLATFORM=Wayland:nodecorations; xcb"_s} << P{"wayland", "xcb"} << true
        << QByteArray();
    QTest::newRow("empty is no choice")
        << L{} << L{u"QT_QPA_PLATFORM="_s} << P{"xcb"} << false << QByteArray();
    QTest::newRow("-platform over the environment")
        << L{u"-platform"_s, u"offscreen"_s} << L{u"QT_QPA_PLATFORM=xcb"_s} << P{"offscreen"}
        << true << QByteArray();
    QTest::newRow("--platform") << L{u"--platform"_s, u"xcb"_s} << L{} << P{"xcb"} << true
                                << QByteArray();
    QTest::newRow("-display over DISPLAY")
        << L{u"-display"_s, u":7"_s} << L{u"DISPLAY=:3"_s} << P{"xcb"} << false << QByteArray(":7");
    QTest::newRow("--display") << L{u"--display"_s, u"host:7.0"_s} << L{} << P{"xcb"} << false
                               << QByteArray("host:7.0");
    // With nothing after it, -platform chooses nothing: the plan is the same as for DISPLAY alone
    // and chosen stays false.
    QTest::newRow("an option without its value")
        << L{u"-platform"_s} << L{u"DISPLAY=:3"_s} << P{"xcb"} << false << QByteArray(":3");
}

void TestDisplay::plan()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    EnvironmentChange change;
    change.displayVariables(environment);
    Arguments command(arguments);
    const auto plan = quorvel::desktop::planDisplay(command.argc(), command.argv());
    // QTEST compares with the column of that name in the current row, which is why these three
    // columns are not fetched above.
    QTEST(plan.platforms, "platforms");
    QTEST(plan.chosen, "chosen");
    QTEST(plan.x11Display, "x11Display");
}

// Silent means that the time ran out without an answer, None that there is nothing to wait for.
// Text that names no display, the empty one included, counts as None.
void TestDisplay::x11Asked_data()
{
    QTest::addColumn<QByteArray>("display"); // "<silent>": a display that never answers
    QTest::addColumn<X11Answer>("expected");
    QTest::newRow("never answers") << QByteArray("<silent>") << X11Answer::Silent;
    QTest::newRow("nothing there") << QByteArray(":9876") << X11Answer::None;
    QTest::newRow("nothing there, by TCP") << QByteArray("localhost:9876") << X11Answer::None;
    QTest::newRow("empty") << QByteArray() << X11Answer::None;
    // 2147483647 is the largest signed 32-bit number, and the next row's does not fit into one.
    // Both have to end as None, without wrapping round to the number of some other display.
    QTest::newRow("the largest number") << QByteArray(":2147483647") << X11Answer::None;
    QTest::newRow("past the largest number") << QByteArray(":99999999999") << X11Answer::None;
    QTest::newRow("not a display") << QByteArray("garbage") << X11Answer::None;
    // Under tests/with_silent_dns.sh, where no name lookup is ever answered; skipped elsewhere.
    QTest::newRow("a host whose name is never found")
        << QByteArray("<nameless>quorvel-display.example:0") << X11Answer::Silent;
    // The test command runs the suite with an X server of its own.
    QTest::newRow("the test's X server") << qgetenv("DISPLAY") << X11Answer::Answers;
}

void TestDisplay::x11Asked()
{
    QFETCH(QByteArray, display);
    QFETCH(X11Answer, expected);
    // The last row takes DISPLAY from the real environment. Where it is unset or empty there is no
    // server to compare with, so the row is skipped.
    if (expected == X11Answer::Answers && display.isEmpty())
        QSKIP("no X server in DISPLAY to ask");
    if (display.startsWith("<nameless>")) {
        if (!qEnvironmentVariableIsSet("QUORVEL_SILENT_DNS"))
            QSKIP("needs a name server that never answers (tests/with_silent_dns.sh)");
        // Takes the mark off the front, so what is asked is "quorvel-display.example:0".
        display.remove(0, qsizetype(std::strlen("<nameless>")));
    }
    // Made only for the row that needs it, and declared out here so that it is still listening
    // when askX11() runs below.
    std::optional<SilentX11Display> silent;
    if (display == "<silent>") {
        silent.emplace();
        QVERIFY(silent->listening());
        display = silent->display();
    }
    QCOMPARE(quorvel::desktop::askX11(display, std::chrono::milliseconds(200)), expected);
}

// "-" stands for an unset variable, since an empty one is a different state. A silent X display is
// no problem as long as Wayland is named and the user has not chosen; the start then goes to
// Wayland alone.
void TestDisplay::start_data()
{
    QTest::addColumn<QStringList>("arguments");   // <silent>: an X display that never answers
    QTest::addColumn<QStringList>("environment"); // and <pipe>, <huge>: XAUTHORITY's that hang
    QTest::addColumn<QByteArray>("problem");      // what the line before Qt starts says; "" none
    QTest::addColumn<QByteArray>("platforms");    // QT_QPA_PLATFORM while Qt starts; "-" unset
    QTest::addColumn<QString>("display");         // DISPLAY from then on; "-" unset
    using L = QStringList;
    const QString silent = u"DISPLAY=<silent>"_s;
    const QString wayland = u"WAYLAND_DISPLAY=wayland-1"_s;
    const QString noBus = u"DBUS_SESSION_BUS_ADDRESS"_s;
    QTest::newRow("X silent: Wayland alone")
        << L{} << L{silent, wayland} << QByteArray() << QByteArray("wayland") << u"<silent>"_s;
    QTest::newRow("X silent, no Wayland")
        << L{} << L{silent} << QByteArray("does not answer") << QByteArray("-") << u"<silent>"_s;
    QTest::newRow("X chosen and silent")
        << L{} << L{silent, wayland, u"QT_QPA_PLATFORM=xcb"_s} << QByteArray("does not answer")
        << QByteArray("xcb") << u"<silent>"_s;
    // Once the user has chosen, the first platform in the list counts: a silent X display is
    // reported although wayland comes next. Without a choice the same displays lead to Wayland.
    QTest::newRow("X chosen first and silent")
        << L{u"-platform"_s, u"xcb;wayland"_s} << L{silent, wayland}
        << QByteArray("does not answer") << QByteArray("-") << u"<silent>"_s;
    QTest::newRow("Wayland chosen") << L{} << L{silent, wayland, u"QT_QPA_PLATFORM=wayland"_s}
                                    << QByteArray() << QByteArray("wayland") << u"<silent>"_s;
    // A platform from the command line is not copied into QT_QPA_PLATFORM, which stays unset here;
    // chosen through the environment, as in the row above, it is still there.
    QTest::newRow("Wayland chosen on the command line")
        << L{u"-platform"_s, u"wayland"_s} << L{silent, wayland} << QByteArray() << QByteArray("-")
        << u"<silent>"_s;
    QTest::newRow("offscreen: left to Qt")
        << L{} << L{silent, u"QT_QPA_PLATFORM=offscreen"_s} << QByteArray()
        << QByteArray("offscreen") << u"<silent>"_s;
    QTest::newRow("no X display named")
        << L{} << L{wayland} << QByteArray() << QByteArray("wayland") << u"-"_s;
    QTest::newRow("nothing there") << L{} << L{u"DISPLAY=:9876"_s} << QByteArray("no display found")
                                   << QByteArray("-") << u":9876"_s;
    QTest::newRow("nothing there, Wayland named")
        << L{} << L{u"DISPLAY=:9876"_s, wayland} << QByteArray() << QByteArray("wayland")
        << u":9876"_s;
    QTest::newRow("nothing there, the largest number")
        << L{} << L{u"DISPLAY=:2147483647"_s} << QByteArray("no display found") << QByteArray("-")
        << u":2147483647"_s;
    // dbus-launch, which libdbus runs where there is no session bus, waits on DISPLAY.
    QTest::newRow("X silent, no session bus: DISPLAY taken away")
        << L{} << L{silent, wayland, noBus} << QByteArray() << QByteArray("wayland") << u"-"_s;
    QTest::newRow("Wayland chosen, X silent, no session bus: DISPLAY taken away")
        << L{} << L{silent, wayland, noBus, u"QT_QPA_PLATFORM=wayland"_s} << QByteArray()
        << QByteArray("wayland") << u"-"_s;
    // DISPLAY is kept here, unlike in the two rows above: it is taken away only where the X
    // display is silent, as one that is not there keeps nobody waiting.
    QTest::newRow("Wayland chosen, no X there, no session bus")
        << L{} << L{u"DISPLAY=:9876"_s, wayland, noBus, u"QT_QPA_PLATFORM=wayland"_s}
        << QByteArray() << QByteArray("wayland") << u":9876"_s;
    QTest::newRow("-display is DISPLAY")
        << L{u"-display"_s, u":9876"_s} << L{u"DISPLAY=:3"_s, wayland} << QByteArray()
        << QByteArray("wayland") << u":9876"_s;
    // The value of -display replaces DISPLAY=:3 and is then treated like any DISPLAY: silent and
    // without a session bus, it is taken away.
    QTest::newRow("-display silent, no session bus")
        << L{u"-display"_s, u"<silent>"_s} << L{u"DISPLAY=:3"_s, wayland, noBus} << QByteArray()
        << QByteArray("wayland") << u"-"_s;
    // libXau reads the file of keys whole, before the server has said a word.
    QTest::newRow("XAUTHORITY a pipe")
        << L{} << L{silent, u"XAUTHORITY=<pipe>"_s} << QByteArray("XAUTHORITY names")
        << QByteArray("-") << u"<silent>"_s;
    QTest::newRow("XAUTHORITY a pipe, Wayland named")
        << L{} << L{silent, wayland, u"XAUTHORITY=<pipe>"_s} << QByteArray()
        << QByteArray("wayland") << u"<silent>"_s;
    QTest::newRow("XAUTHORITY of 2 GiB")
        << L{} << L{u"DISPLAY=:9876"_s, u"XAUTHORITY=<huge>"_s} << QByteArray("XAUTHORITY names")
        << QByteArray("-") << u":9876"_s;
    QTest::newRow("XAUTHORITY a folder")
        << L{} << L{u"DISPLAY=:9876"_s, u"XAUTHORITY=<folder>"_s} << QByteArray("XAUTHORITY names")
        << QByteArray("-") << u":9876"_s;
    // A file that is missing is not a problem of its own, unlike a pipe, a folder or a huge file.
    // The display is asked without a key, and its silence is what gets reported.
    QTest::newRow("XAUTHORITY missing: no key, asked as it is")
        << L{} << L{silent, u"XAUTHORITY=<folder>/none"_s} << QByteArray("does not answer")
        << QByteArray("-") << u"<silent>"_s;
}

void TestDisplay::start()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, problem);
    QFETCH(QByteArray, platforms);
    QFETCH(QString, display);
    // The display and the files have to exist before the marks in the row can be replaced, as
    // their names are known only now. They also stay until the end of the test, so they are there
    // while DisplayStart looks at them.
    SilentX11Display silent;
    QVERIFY(silent.listening());
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const HangingAuthorities authorities(folder.path());
    QVERIFY(authorities.made);
    for (QStringList *list : {&arguments, &environment}) {
        list->replaceInStrings(u"<silent>"_s, QString::fromLatin1(silent.display()));
        authorities.fillIn(*list);
        list->replaceInStrings(u"<folder>"_s, folder.path());
    }
    // The expected DISPLAY holds the same mark as the input and needs the same replacement, or it
    // would be compared with the bare "<silent>".
    display.replace(u"<silent>"_s, QString::fromLatin1(silent.display()));
    EnvironmentChange change;
    change.displayVariables(environment);
    // Read after the test's environment is in place and before DisplayStart can change it. The
    // optional keeps unset and empty apart.
    const std::optional<QByteArray> before = qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                                                 ? std::optional(qgetenv("QT_QPA_PLATFORM"))
                                                 : std::nullopt;
    Arguments command(arguments);
    {
        quorvel::desktop::DisplayStart start(command.argc(), command.argv());
        // contains() is true for an empty text, so a row that expects no problem would pass with
        // any message; this comparison rules that out.
        QCOMPARE(start.problem().empty(), problem.isEmpty());
        QVERIFY2(QByteArray::fromStdString(start.problem()).contains(problem),
                 start.problem().c_str());
        // Checked before started(), while the platform meant for Qt is still set. started() then
        // puts back QT_QPA_PLATFORM, but a DISPLAY that was changed or taken away stays so.
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ? qgetenv("QT_QPA_PLATFORM")
                                                              : QByteArray("-"),
                 platforms);
        start.started();
        // What the user had, as the games Quorvel starts will see it.
        QCOMPARE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")
                     ? std::optional(qgetenv("QT_QPA_PLATFORM"))
                     : std::nullopt,
                 before);
        QCOMPARE(qEnvironmentVariableIsSet("DISPLAY") ? qEnvironmentVariable("DISPLAY") : u"-"_s,
                 display);
    }
    // A message after the start reaches the handler from before it.
    QTest::ignoreMessage(QtWarningMsg, "after the start");
    // Qt Test fails a test whose ignored message does not arrive, so this shows that its own
    // message handler is back in place once the block above has destroyed start.
    qWarning("after the start");
}

// The first reason that fits wins. X refusing comes before the missing Wayland plugin, and
// unreadable X keys before the plain "no display found". An X display that answers gets that plain
// line as well.
void TestDisplay::message_data()
{
    QTest::addColumn<X11Answer>("x11");
    QTest::addColumn<bool>("waylandNamed");
    QTest::addColumn<bool>("waylandSupport");
    QTest::addColumn<bool>("waylandSilent");
    QTest::addColumn<QByteArray>("keys"); // a file of X keys that could not be read
    QTest::addColumn<QByteArray>("says");
    using X = X11Answer;
    const QByteArray none;
    QTest::newRow("nothing") << X::NotAsked << false << true << false << none
                             << QByteArray("no display found");
    QTest::newRow("no X there") << X::None << false << true << false << none
                                << QByteArray("no display found");
    QTest::newRow("X there") << X::Answers << false << true << false << none
                             << QByteArray("no display found");
    QTest::newRow("Wayland named, not there")
        << X::NotAsked << true << true << false << none << QByteArray("no display found");
    QTest::newRow("X refused") << X::Refused << false << true << false << none
                               << QByteArray("the X display :4 refused the connection");
    QTest::newRow("X refused, Wayland too")
        << X::Refused << true << false << false << none
        << QByteArray("the X display :4 refused the connection");
    QTest::newRow("X silent") << X::Silent << false << true << false << none
                              << QByteArray("the X display :4 does not answer");
    QTest::newRow("Wayland without Qt's plugin") << X::None << true << false << false << none
                                                 << QByteArray("install the package qt6-wayland");
    QTest::newRow("Wayland silent") << X::None << true << true << true << none
                                    << QByteArray("the Wayland display does not answer");
    QTest::newRow("X silent, then Wayland")
        << X::Silent << true << true << true << none
        << QByteArray("neither the X display :4 nor the Wayland display answers");
    QTest::newRow("X keys unreadable")
        << X::NotAsked << true << true << false << QByteArray("/tmp/keys")
        << QByteArray("XAUTHORITY names /tmp/keys, which is not a file of X keys");
}

void TestDisplay::message()
{
    QFETCH(X11Answer, x11);
    QFETCH(bool, waylandNamed);
    QFETCH(bool, waylandSupport);
    QFETCH(bool, waylandSilent);
    QFETCH(QByteArray, keys);
    QFETCH(QByteArray, says);
    // The values are given by position, and three of them in a row are bools: named, support,
    // silent. Swapping two would still compile, so keep this order in step with the struct's
    // fields.
    const auto line = QByteArray::fromStdString(quorvel::desktop::unreachedMessage(
        {":4", x11, waylandNamed, waylandSupport, waylandSilent, keys}));
    QVERIFY2(line.startsWith("quorvel: ") && line.contains(says), line.constData());
    QVERIFY2(!line.contains('\n'), line.constData());
    // Whatever the reason, the line has to name a variable that the user can look at.
    QVERIFY2(line.contains("DISPLAY") || line.contains("XAUTHORITY"), line.constData());
}

void TestDisplay::endsWithinItsBound()
{
    // endWithin() ends the whole process, so it runs in a second copy of this program, started
    // with a switch that main() knows. Its output is passed on to this test's own.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer clock;
    // Started before the child, so the time measured includes the child's start and can only be
    // longer than its bound; the lower limit of 200 ms at the end is therefore sound.
    clock.start();
    child.start(QCoreApplication::applicationFilePath(), {u"--end-within-then-hang"_s});
    QVERIFY(child.waitForStarted());
    // 20 seconds leave room for a slow machine and are far less than the hour the child sleeps, so
    // a finish in this time comes from the bound and not from the sleep.
    QVERIFY2(child.waitForFinished(20000), "a hang after the end was not cut short");
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    // The code handed to endWithin() has to come through. The child would return 1 if it ever got
    // past its sleep, so the two ends cannot be mixed up.
    QCOMPARE(child.exitCode(), 7);
    QVERIFY2(clock.elapsed() >= 200, "the end came before its bound");
}

// The switch is looked for before Qt Test sees the arguments, since it would not know it. Two
// arguments are asked for, so argv[1] is there when it is compared.
int main(int argc, char *argv[])
{
    // The child of endsWithinItsBound: asks for its end, then hangs as a torn-down Qt can.
    if (argc == 2 && std::strcmp(argv[1], "--end-within-then-hang") == 0) {
        quorvel::desktop::endWithin(7, std::chrono::milliseconds(200));
        std::this_thread::sleep_for(std::chrono::hours(1));
        return 1;
    }
    // Without a GUI application Qt loads no platform plugin, so the tests can change DISPLAY and
    // QT_QPA_PLATFORM without a running window system depending on them.
    QCoreApplication app(argc, argv);
    TestDisplay test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_display.moc"
