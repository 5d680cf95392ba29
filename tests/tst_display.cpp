// How Quorvel picks its window system before Qt starts: from what the user chose and which
// displays answer, and how it finds out whether they answer.
#include "runtime/desktop/display.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <map>
#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using quorvel::desktop::DisplayChoice;
using quorvel::desktop::DisplaysFound;

Q_DECLARE_METATYPE(DisplayChoice)

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class EnvironmentChange {
public:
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
        save(name);
        qputenv(name, value);
    }
    void unset(const char *name)
    {
        save(name);
        qunsetenv(name);
    }

private:
    void save(const char *name)
    {
        if (!m_saved.count(name))
            m_saved[name] = qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                            : std::nullopt;
    }
    std::map<QByteArray, std::optional<QByteArray>> m_saved;
};

// A compositor's socket, listening and never answering: all the probe needs.
class ListeningSocket {
public:
    explicit ListeningSocket(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un address{};
        if (size_t(name.size()) >= sizeof address.sun_path)
            return;
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        m_listening = m_fd >= 0
                      && ::bind(m_fd, reinterpret_cast<const sockaddr *>(&address), sizeof address)
                             == 0
                      && ::listen(m_fd, 4) == 0;
    }
    ~ListeningSocket()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

DisplaysFound findWithoutArguments()
{
    char program[] = "quorvel";
    char *argv[] = {program, nullptr};
    return quorvel::desktop::findDisplays(1, argv);
}

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT
private slots:
    void choice_data();
    void choice();
    void platformGivenToQt_data();
    void platformGivenToQt();
    void userChoiceRead();
    void waylandAnswers_data();
    void waylandAnswers();
    void x11Answers();
};

void TestDisplay::choice_data()
{
    QTest::addColumn<QByteArrayList>("chosen");
    QTest::addColumn<bool>("x11");
    QTest::addColumn<bool>("wayland");
    QTest::addColumn<bool>("waylandQt");
    QTest::addColumn<DisplayChoice>("expected");
    using C = QByteArrayList;
    using D = DisplayChoice;
    QTest::newRow("X alone") << C{} << true << false << false << D::X11;
    QTest::newRow("XWayland: X wins") << C{} << true << true << true << D::X11;
    QTest::newRow("Wayland alone") << C{} << false << true << true << D::Wayland;
    QTest::newRow("Wayland alone, no Qt plugin")
        << C{} << false << true << false << D::NoWaylandSupport;
    QTest::newRow("nothing") << C{} << false << false << false << D::NoDisplay;
    QTest::newRow("chose Wayland beside X") << C{"wayland"} << true << true << true << D::AsChosen;
    QTest::newRow("chose wayland-egl") << C{"wayland-egl"} << false << true << true << D::AsChosen;
    QTest::newRow("chose X, there") << C{"xcb"} << true << true << true << D::AsChosen;
    QTest::newRow("chose X, only Wayland") << C{"xcb"} << false << true << true << D::NoDisplay;
    QTest::newRow("chose Wayland, only X")
        << C{"wayland"} << true << false << false << D::NoDisplay;
    QTest::newRow("chose Wayland, no Qt plugin")
        << C{"wayland"} << true << true << false << D::NoWaylandSupport;
    QTest::newRow("chose a list, second there")
        << C{"wayland", "xcb"} << true << false << false << D::AsChosen;
    QTest::newRow("chose offscreen") << C{"offscreen"} << false << false << false << D::AsChosen;
    QTest::newRow("chose X or a frame buffer")
        << C{"xcb", "linuxfb"} << false << false << false << D::AsChosen;
}

void TestDisplay::choice()
{
    QFETCH(QByteArrayList, chosen);
    QFETCH(bool, x11);
    QFETCH(bool, wayland);
    QFETCH(bool, waylandQt);
    QFETCH(DisplayChoice, expected);
    const DisplaysFound found{chosen, x11, wayland, waylandQt};
    const DisplayChoice choice = quorvel::desktop::chooseDisplay(found);
    QCOMPARE(choice, expected);
    const bool works = choice == DisplayChoice::AsChosen || choice == DisplayChoice::X11
                       || choice == DisplayChoice::Wayland;
    QCOMPARE(quorvel::desktop::displayProblem(choice).empty(), works);
}

void TestDisplay::platformGivenToQt_data()
{
    QTest::addColumn<DisplayChoice>("choice");
    QTest::addColumn<QStringList>("expected");
    const QStringList own{u"quorvel"_s, u"-style"_s, u"fusion"_s};
    QTest::newRow("X") << DisplayChoice::X11
                       << QStringList{u"quorvel"_s, u"-platform"_s, u"xcb"_s, u"-style"_s,
                                      u"fusion"_s};
    QTest::newRow("Wayland") << DisplayChoice::Wayland
                             << QStringList{u"quorvel"_s, u"-platform"_s, u"wayland"_s, u"-style"_s,
                                            u"fusion"_s};
    QTest::newRow("the user's") << DisplayChoice::AsChosen << own;
}

void TestDisplay::platformGivenToQt()
{
    QFETCH(DisplayChoice, choice);
    QFETCH(QStringList, expected);
    char a0[] = "quorvel", a1[] = "-style", a2[] = "fusion";
    char *argv[] = {a0, a1, a2, nullptr};
    quorvel::desktop::QtArguments arguments(3, argv, choice);
    QStringList given;
    for (int i = 0; i < arguments.argc(); ++i)
        given << QString::fromLocal8Bit(arguments.argv()[i]);
    QCOMPARE(given, expected);
    QCOMPARE(arguments.argv()[arguments.argc()], nullptr);
}

void TestDisplay::userChoiceRead()
{
    EnvironmentChange environment;
    environment.set("QT_QPA_PLATFORM", "wayland:nodecorations;xcb");
    QCOMPARE(findWithoutArguments().chosen, (QByteArrayList{"wayland", "xcb"}));
    // The command line comes before the environment, as in Qt.
    char a0[] = "quorvel", a1[] = "-platform", a2[] = "offscreen";
    char *argv[] = {a0, a1, a2, nullptr};
    QCOMPARE(quorvel::desktop::findDisplays(3, argv).chosen, QByteArrayList{"offscreen"});
    environment.unset("QT_QPA_PLATFORM");
    QCOMPARE(findWithoutArguments().chosen, QByteArrayList{});
}

void TestDisplay::waylandAnswers_data()
{
    QTest::addColumn<QString>("socket");  // where a compositor listens, under the folder
    QTest::addColumn<QString>("display"); // WAYLAND_DISPLAY; "<absolute>" for the full path
    QTest::addColumn<bool>("runtimeDir"); // whether XDG_RUNTIME_DIR names the folder
    QTest::addColumn<bool>("expected");
    QTest::newRow("listening") << u"wayland-7"_s << u"wayland-7"_s << true << true;
    QTest::newRow("absolute name") << u"wayland-7"_s << u"<absolute>"_s << false << true;
    QTest::newRow("other name") << u"wayland-7"_s << u"wayland-8"_s << true << false;
    QTest::newRow("no runtime folder") << u"wayland-7"_s << u"wayland-7"_s << false << false;
    QTest::newRow("a plain file") << QString() << u"wayland-7"_s << true << false;
    QTest::newRow("not set") << u"wayland-7"_s << QString() << true << false;
}

void TestDisplay::waylandAnswers()
{
    QFETCH(QString, socket);
    QFETCH(QString, display);
    QFETCH(bool, runtimeDir);
    QFETCH(bool, expected);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::optional<ListeningSocket> compositor;
    QFile stale(folder.filePath(u"wayland-7"_s));
    if (!socket.isEmpty()) {
        compositor.emplace(folder.filePath(socket));
        QVERIFY(compositor->listening());
    } else {
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    EnvironmentChange environment;
    environment.unset("WAYLAND_SOCKET");
    if (display.isEmpty())
        environment.unset("WAYLAND_DISPLAY");
    else
        environment.set(
            "WAYLAND_DISPLAY",
            (display == u"<absolute>" ? folder.filePath(socket) : display).toLocal8Bit());
    if (runtimeDir)
        environment.set("XDG_RUNTIME_DIR", QFile::encodeName(folder.path()));
    else
        environment.unset("XDG_RUNTIME_DIR");
    QCOMPARE(findWithoutArguments().wayland, expected);
}

void TestDisplay::x11Answers()
{
    EnvironmentChange environment;
    const QByteArray testServer = qgetenv("DISPLAY");
    environment.set("DISPLAY", ":9876");
    QVERIFY(!findWithoutArguments().x11);
    environment.set("DISPLAY", "");
    QVERIFY(!findWithoutArguments().x11);
    // The test command runs the suite with an X server of its own.
    if (testServer.isEmpty())
        QSKIP("no X server in DISPLAY to try");
    environment.set("DISPLAY", testServer);
    QVERIFY(findWithoutArguments().x11);
}

QTEST_GUILESS_MAIN(TestDisplay)
#include "tst_display.moc"
