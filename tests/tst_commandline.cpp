// The program itself, started as a user would from a terminal: --version and --help answer
// without a display, and without one Quorvel says so in one line instead of aborting.
#include "fakegame.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Outcome {
    int exitCode = -1;
    bool crashed = true;
    QByteArray out;
    QByteArray err;
};

// Runs quorvel in `folder` with the display variables of this environment replaced by `set`;
// its standard output goes to `outputFile` when one is named.
Outcome runQuorvel(const QString &folder, const QStringList &arguments, const QStringList &set,
                   const QString &outputFile = {})
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    for (const QString &pair : set)
        environment.insert(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    QProcess quorvel;
    quorvel.setProcessEnvironment(environment);
    quorvel.setWorkingDirectory(folder);
    if (!outputFile.isEmpty())
        quorvel.setStandardOutputFile(outputFile);
    // Built beside the tests; named in full where the build knows the path the test will see.
    quorvel.start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(QUORVEL_PROGRAM)),
        arguments);
    Outcome outcome;
    // Every row ends by itself, before any window; a run that does not is a failure.
    if (!quorvel.waitForFinished(60000)) {
        quorvel.kill();
        quorvel.waitForFinished();
        return outcome;
    }
    outcome.exitCode = quorvel.exitCode();
    outcome.crashed = quorvel.exitStatus() != QProcess::NormalExit;
    outcome.out = quorvel.readAllStandardOutput();
    outcome.err = quorvel.readAllStandardError();
    return outcome;
}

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
}

void TestCommandLine::noDisplayIsOneLine()
{
#ifdef Q_OS_WIN
    QSKIP("Windows always has its desktop: there is no display to be missing");
#endif
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(QByteArray, says);
    // A player's folder: nothing in it is touched.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString ini = QDir(folder.path()).filePath(u"quorvel.ini"_s);
    const QByteArray saved = "[Dukepath]\r\n/games/duke3d\r\n\r\n";
    QVERIFY(writeFile(ini, saved));
    QVERIFY(writeFile(QDir(folder.path()).filePath(u"dukemaps/e1l1.map"_s), "x"));
    const Outcome run = runQuorvel(folder.path(), arguments, environment);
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

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
