// The program itself, started as a user would from a terminal: --version and --help answer
// without a display, and without one Quorvel says so in one line instead of aborting; Qt's own
// -display works, and a display that refuses it is told from one that is not there.
#include "fakegame.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#ifndef Q_OS_WIN
#  include "silentx11.h"

#  include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    int exitCode = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

// Starts quorvel in `folder` with the display variables of this environment replaced by `set`
// ("NAME=value", or "NAME" to leave it unset);
// its standard output goes to `outputFile` when one is named.
void startQuorvel(QProcess &quorvel, const QString &folder, const QStringList &arguments,
                  const QStringList &set, const QString &outputFile = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name :
         {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM", "XAUTHORITY"})
        environment.remove(QString::fromLatin1(name));
    // The folder a login gives every process of the session, where a compositor's socket would
    // be; this one holds none. (Without any, libwayland says so itself when Wayland is tried.)
    static const QTemporaryDir runtime;
    environment.insert(u"XDG_RUNTIME_DIR"_s, runtime.path());
    for (const QString &pair : set) {
        if (pair.contains(u'='))
            environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
        else
            environment.remove(pair); // "NAME" alone: not set
    }
    quorvel.setProcessEnvironment(environment);
    quorvel.setWorkingDirectory(folder);
    if (!outputFile.isEmpty())
        quorvel.setStandardOutputFile(outputFile);
    // Built beside the tests; named in full where the build knows the path the test will see.
    quorvel.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUORVEL_PROGRAM)),
        arguments);
}

// A run that has not ended within `limit` ms is a failure.
Outcome runQuorvel(const QString &folder, const QStringList &arguments, const QStringList &set,
                   const QString &outputFile = {}, int limit = 60000)
{
    QProcess quorvel;
    startQuorvel(quorvel, folder, arguments, set, outputFile);
    Outcome outcome;
    if (!quorvel.waitForFinished(limit)) {
        quorvel.kill();
        quorvel.waitForFinished();
        outcome.err = "quorvel had not ended after " + QByteArray::number(limit) + " ms";
        return outcome;
    }
    outcome.exitCode = quorvel.exitCode();
    outcome.crashed = quorvel.exitStatus() != QProcess::NormalExit;
    outcome.out = quorvel.readAllStandardOutput();
    outcome.err = quorvel.readAllStandardError();
    return outcome;
}

#ifndef Q_OS_WIN

// An X server of the test's own (Xvfb) that lets in only the holders of its key: the file
// `authority()` holds it, `wrongAuthority()` another one.
class GuardedXServer {
public:
    explicit GuardedXServer(const QString &folder)
        : m_authority(folder + u"/key"_s)
        , m_wrong(folder + u"/other-key"_s)
    {
        const QString xvfb = QStandardPaths::findExecutable(u"Xvfb"_s);
        if (xvfb.isEmpty() || !writeAuthority(m_authority, 'k') || !writeAuthority(m_wrong, 'w'))
            return;
        // -displayfd 1: the server picks a free number and writes it to its standard output.
        // -noreset: else the server resets each time its last client leaves, as the test's own
        // xwininfo does when it looks for the window before Quorvel has connected, and refuses
        // the connection Quorvel makes while it resets.
        m_server.start(xvfb, {u"-displayfd"_s, u"1"_s, u"-auth"_s, m_authority, u"-noreset"_s,
                              u"-nolisten"_s, u"tcp"_s, u"-screen"_s, u"0"_s, u"800x600x24"_s});
        while (m_server.waitForReadyRead(20000) && !m_server.canReadLine()) {
        }
        const QByteArray number = m_server.readLine().trimmed();
        if (!number.isEmpty())
            m_display = u':' + QString::fromLatin1(number);
    }
    ~GuardedXServer()
    {
        m_server.kill();
        m_server.waitForFinished();
    }
    bool running() const { return !m_display.isEmpty(); }
    const QString &display() const { return m_display; }
    const QString &authority() const { return m_authority; }
    const QString &wrongAuthority() const { return m_wrong; }

    // Whether a top-level window of Quorvel's is on the server, as xwininfo lists it.
    bool showsQuorvel() const
    {
        QProcess list;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XAUTHORITY"_s, m_authority);
        list.setProcessEnvironment(environment);
        list.start(u"xwininfo"_s, {u"-display"_s, m_display, u"-root"_s, u"-tree"_s});
        return list.waitForFinished() && list.readAllStandardOutput().contains("(\"quorvel\"");
    }

private:
    // One MIT-MAGIC-COOKIE-1 key for any display (the family 0xffff), as xauth writes it.
    static bool writeAuthority(const QString &path, char fill)
    {
        const auto counted = [](const QByteArray &bytes) {
            return QByteArray(1, char(bytes.size() >> 8)) + char(bytes.size() & 0xff) + bytes;
        };
        const QByteArray entry = QByteArray("\xff\xff", 2) + counted("") + counted("")
                                 + counted("MIT-MAGIC-COOKIE-1") + counted(QByteArray(16, fill));
        return writeFile(path, entry);
    }

    QString m_authority, m_wrong, m_display;
    QProcess m_server;
};

#endif

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void answersWithoutDisplay_data();
    void answersWithoutDisplay();
    void answerThatCannotBeWrittenFails_data();
    void answerThatCannotBeWrittenFails();
    void noDisplayIsOneLine_data();
    void noDisplayIsOneLine();
    void displayRefuses_data();
    void displayRefuses();
    void qtDisplayOption_data();
    void qtDisplayOption();
};

void TestCommandLine::answersWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<QByteArrayList>("mentions");
    using A = QStringList;
    using M = QByteArrayList;
    // A line of text ends the platform's way: the C run-time writes CR LF on Windows.
#ifdef Q_OS_WIN
    const QByteArray version = "Quorvel 1.0\r\n";
#else
    const QByteArray version = "Quorvel 1.0\n";
#endif
    QTest::newRow("--version") << A{u"--version"_s} << version << M{};
    QTest::newRow("--version after others")
        << A{u"-x"_s, u"maps"_s, u"--version"_s} << version << M{};
    QTest::newRow("--help") << A{u"--help"_s} << QByteArray("Usage: quorvel")
                            << M{"--version", "quorvel.ini", "dukemaps", "F1", "F2", "Esc"};
    QTest::newRow("the first of the two")
        << A{u"--help"_s, u"--version"_s} << QByteArray("Usage: quorvel") << M{};
}

void TestCommandLine::answersWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, starts);
    QFETCH(QByteArrayList, mentions);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const Outcome run = runQuorvel(folder.path(), arguments, {});
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.startsWith(starts), run.out.constData());
    for (const QByteArray &word : mentions)
        QVERIFY2(run.out.contains(word), word.constData());
    QCOMPARE(run.err, QByteArray());
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCommandLine::answerThatCannotBeWrittenFails_data()
{
    QTest::addColumn<QString>("argument");
    QTest::newRow("--version") << u"--version"_s;
    QTest::newRow("--help") << u"--help"_s;
}

void TestCommandLine::answerThatCannotBeWrittenFails()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no device that refuses every write");
#endif
    QFETCH(QString, argument);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // As `quorvel --version >/dev/full`: every write to it fails with "No space left on device".
    const Outcome run = runQuorvel(folder.path(), {argument}, {}, u"/dev/full"_s);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    QVERIFY2(run.err.contains("No space left on device"), run.err.constData());
}

void TestCommandLine::noDisplayIsOneLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QByteArray>("says");
    using L = QStringList;
    const QByteArray none("no display found");
    QTest::newRow("nothing set") << L{} << L{} << none;
    QTest::newRow("other arguments ignored") << L{u"--frobnicate"_s, u"e1l1.map"_s} << L{} << none;
    QTest::newRow("DISPLAY with no server") << L{} << L{u"DISPLAY=:9876"_s} << none;
    QTest::newRow("DISPLAY empty") << L{} << L{u"DISPLAY="_s} << none;
    QTest::newRow("WAYLAND_DISPLAY with no compositor")
        << L{} << L{u"WAYLAND_DISPLAY=quorvel-none"_s, u"XDG_RUNTIME_DIR=/tmp"_s} << none;
    QTest::newRow("X chosen, none there") << L{} << L{u"QT_QPA_PLATFORM=xcb"_s} << none;
    QTest::newRow("X chosen on the command line") << L{u"-platform"_s, u"xcb"_s} << L{} << none;
    QTest::newRow("Wayland then X chosen, neither there")
        << L{} << L{u"QT_QPA_PLATFORM=wayland;xcb"_s} << none;
    QTest::newRow("Wayland socket not a number") << L{} << L{u"WAYLAND_SOCKET=garbage"_s} << none;
    QTest::newRow("-display with no server") << L{u"-display"_s, u":9876"_s} << L{} << none;
    // <silent>: a display that takes the connection and never answers. Qt would wait for it for
    // ever; Quorvel asks it first, and waits a few seconds.
    const QByteArray silent("does not answer");
    QTest::newRow("DISPLAY never answers") << L{} << L{u"DISPLAY=<silent>"_s} << silent;
    QTest::newRow("X chosen, DISPLAY never answers")
        << L{} << L{u"DISPLAY=<silent>"_s, u"QT_QPA_PLATFORM=xcb"_s} << silent;
    QTest::newRow("-display never answers") << L{u"-display"_s, u"<silent>"_s} << L{} << silent;
    QTest::newRow("DISPLAY never answers, Wayland not there")
        << L{} << L{u"DISPLAY=<silent>"_s, u"WAYLAND_DISPLAY=quorvel-none"_s} << silent;
    // Under tests/with_silent_dns.sh, where no name lookup is ever answered; skipped elsewhere.
    QTest::newRow("a display host whose name is never found")
        << L{} << L{u"DISPLAY=<nameless>quorvel-display.example:0"_s} << silent;
    QTest::newRow("the largest display number") << L{} << L{u"DISPLAY=:2147483647"_s} << none;
    QTest::newRow("a display number past the largest")
        << L{} << L{u"DISPLAY=:99999999999"_s} << none;
    // <wayland>: a compositor's socket that takes the connection and never answers.
    const QByteArray silentWayland("the Wayland display does not answer");
    QTest::newRow("Wayland never answers")
        << L{} << L{u"WAYLAND_DISPLAY=<wayland>"_s} << silentWayland;
    QTest::newRow("Wayland chosen, never answers")
        << L{} << L{u"WAYLAND_DISPLAY=<wayland>"_s, u"QT_QPA_PLATFORM=wayland"_s} << silentWayland;
    QTest::newRow("DISPLAY and Wayland never answer")
        << L{} << L{u"DISPLAY=<silent>"_s, u"WAYLAND_DISPLAY=<wayland>"_s}
        << QByteArray("neither the X display :");
    // libXau reads XAUTHORITY whole before the server says a word: a pipe never ends, 2 GiB
    // of nothing take half a minute.
    const QByteArray keys("XAUTHORITY names");
    QTest::newRow("XAUTHORITY a pipe")
        << L{} << L{u"DISPLAY=<silent>"_s, u"XAUTHORITY=<pipe>"_s} << keys;
    QTest::newRow("XAUTHORITY of 2 GiB")
        << L{} << L{u"DISPLAY=<silent>"_s, u"XAUTHORITY=<huge>"_s} << keys;
}

void TestCommandLine::noDisplayIsOneLine()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has its desktop: there is no display to be missing");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, says);
    if (environment.join(u' ').contains(u"<nameless>"_s)) {
        if (!qEnvironmentVariableIsSet("QUORVEL_SILENT_DNS"))
            QSKIP("needs a name server that never answers (tests/with_silent_dns.sh)");
        environment.replaceInStrings(u"<nameless>"_s, QString());
    }
    // A player's folder: nothing in it is touched.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
#ifndef Q_OS_WIN
    SilentX11Display silent;
    QVERIFY(silent.listening());
    QTemporaryDir sockets;
    QVERIFY(sockets.isValid());
    const SilentWaylandDisplay wayland(QFile::encodeName(sockets.filePath(u"wayland-silent"_s)));
    QVERIFY(wayland.listening());
    const HangingAuthorities authorities(sockets.path());
    QVERIFY(authorities.made);
    for (QStringList *list : {&arguments, &environment}) {
        list->replaceInStrings(u"<silent>"_s, QString::fromLatin1(silent.display()));
        list->replaceInStrings(u"<wayland>"_s, sockets.filePath(u"wayland-silent"_s));
        authorities.fillIn(*list);
    }
#endif
    const QString ini = QDir(folder.path()).filePath(u"quorvel.ini"_s);
    const QByteArray saved = "[Dukepath]\r\n/games/duke3d\r\n\r\n";
    QVERIFY(writeFile(ini, saved));
    QVERIFY(writeFile(QDir(folder.path()).filePath(u"dukemaps/e1l1.map"_s), "x"));
    // Every row ends by itself within about 3 s, before any window: 10 s leave room for a
    // loaded machine, and a wait for a silent display of its own (Qt's, libXau's) ends only
    // when it is cut.
    const Outcome run = runQuorvel(folder.path(), arguments, environment, {}, 10000);
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.out, QByteArray());
    QVERIFY2(run.err.endsWith('\n') && run.err.count('\n') == 1, run.err.constData());
    QVERIFY2(run.err.contains(says), run.err.constData());
    QVERIFY2(run.err.contains("DISPLAY"), run.err.constData()); // how to give one
    QCOMPARE(readFile(ini), saved);
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             (QStringList{u"dukemaps"_s, u"quorvel.ini"_s}));
}

void TestCommandLine::displayRefuses_data()
{
    QTest::addColumn<QString>("authority"); // XAUTHORITY: "key", "other-key" or "missing"
    QTest::newRow("no key file") << u"missing"_s;
    QTest::newRow("the wrong key") << u"other-key"_s;
}

// An X server that answers and refuses the connection: the line says so, not "no display".
void TestCommandLine::displayRefuses()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has its desktop: there is no display to refuse");
#else
    QFETCH(QString, authority);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const GuardedXServer server(folder.path());
    if (!server.running())
        QSKIP("needs Xvfb (Debian package xvfb)");
    const Outcome run = runQuorvel(
        folder.path(), {},
        {u"DISPLAY="_s + server.display(), u"XAUTHORITY="_s + folder.filePath(authority)});
    QVERIFY2(!run.crashed, run.err.constData());
    QCOMPARE(run.exitCode, 1);
    // libxcb writes the server's own reason first; Quorvel's line ends the output.
    QVERIFY2(run.err.endsWith('\n'), run.err.constData());
    const QByteArray last = run.err.chopped(1).mid(run.err.chopped(1).lastIndexOf('\n') + 1);
    QVERIFY2(last.startsWith("quorvel: the X display " + server.display().toLatin1()
                             + " refused the connection"),
             run.err.constData());
    QVERIFY2(last.contains("XAUTHORITY"), last.constData());
#endif
}

void TestCommandLine::qtDisplayOption_data()
{
    QTest::addColumn<QStringList>("arguments"); // <display>: the test's own X server
    QTest::addColumn<QStringList>("environment");
    using L = QStringList;
    QTest::newRow("-display") << L{u"-display"_s, u"<display>"_s} << L{};
    QTest::newRow("-platform xcb -display")
        << L{u"-platform"_s, u"xcb"_s, u"-display"_s, u"<display>"_s} << L{};
    QTest::newRow("-display over a DISPLAY that never answers")
        << L{u"-display"_s, u"<display>"_s} << L{u"DISPLAY=<silent>"_s};
    // libdbus then starts a session bus with dbus-launch, which looks for it on DISPLAY.
    QTest::newRow("-display over a DISPLAY that never answers, no session bus")
        << L{u"-display"_s, u"<display>"_s}
        << L{u"DISPLAY=<silent>"_s, u"DBUS_SESSION_BUS_ADDRESS"_s, u"HOME=<home>"_s};
    QTest::newRow("DISPLAY") << L{} << L{u"DISPLAY=<display>"_s};
}

// Qt's own -display works as for any Qt program: Quorvel shows its window there.
void TestCommandLine::qtDisplayOption()
{
#ifdef Q_OS_WIN
    QSKIP("Qt's -display is the X window system's");
#else
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const GuardedXServer server(folder.path());
    if (!server.running())
        QSKIP("needs Xvfb (Debian package xvfb)");
    if (QStandardPaths::findExecutable(u"xwininfo"_s).isEmpty())
        QSKIP("needs xwininfo (Debian package x11-utils)");
    SilentX11Display silent;
    QVERIFY(silent.listening());
    for (QStringList *list : {&arguments, &environment}) {
        list->replaceInStrings(u"<display>"_s, server.display());
        list->replaceInStrings(u"<home>"_s, folder.path()); // where dbus-launch notes its bus
        list->replaceInStrings(u"<silent>"_s, QString::fromLatin1(silent.display()));
    }
    environment << u"XAUTHORITY="_s + server.authority();
    // Qt's messages reach the user again once the program has started: here those on the
    // events of its window, which come only once it is shown.
    environment << u"QT_LOGGING_RULES=qt.qpa.events.debug=true"_s;
    QProcess quorvel;
    startQuorvel(quorvel, folder.path(), arguments, environment);
    QVERIFY(quorvel.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(server.showsQuorvel() || quorvel.state() == QProcess::NotRunning,
                              "no window of Quorvel's", 30000);
    QByteArray err = quorvel.readAllStandardError();
    QVERIFY2(quorvel.state() == QProcess::Running, err.constData());
    QTRY_VERIFY2_WITH_TIMEOUT((err += quorvel.readAllStandardError()).contains("qt.qpa.events"),
                              err.constData(), 10000);
    quorvel.kill();
    quorvel.waitForFinished();
#endif
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
