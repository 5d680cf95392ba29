// The map launch, against a real fake game started as a real process.
#include "core/maplaunch.h"
#include "runtime/paths.h"

#include "fakegame.h"
#include "recording.h"
#include "testcase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quorvel::runtime::nativePath;
using namespace Qt::StringLiterals;

// Launches maps through launchMap() and checks what reached the game: its arguments, its working
// folder and the outcome reported. Tests that expect a start install a FakeGame in a temporary
// folder, fill a Module1 with the game's name and folder, launch, and read back what the fake
// recorded. Faults are checked through the outcome and its reason instead. launchMap() changes the
// current directory of the test process itself, so tests that get that far hold a
// KeepCurrentDirectory, and several compare QDir::currentPath() afterwards. Qt Test calls each
// _data() slot first and then runs the slot of the same name once per row.
class TestMapLaunch : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void joinsMapPath_data();
    void joinsMapPath();
    void passesHostileNamesAsOneArgument_data();
    void passesHostileNamesAsOneArgument();
    void nothingSelected();
    void badConfiguration_data();
    void badConfiguration();
    void emptyGameFolderIsNoFolder();
    void findsGameIgnoringCase();
    void markerFolderUnderCurrentDirectory();
    void relativeFolderLaunchedTwice();
    void gameThatEndsAtOnce_data();
    void gameThatEndsAtOnce();
};

void TestMapLaunch::joinsMapPath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("path");
#ifdef Q_OS_WIN
    QTest::newRow("plain folder") << u"C:\\Duke\\dukemaps"_s << u"C:\\Duke\\dukemaps\\a b.map"_s;
    QTest::newRow("root gets no second separator") << u"C:\\"_s << u"C:\\a b.map"_s;
    QTest::newRow("trailing separator") << u"D:\\maps\\"_s << u"D:\\maps\\a b.map"_s;
    // A forward slash counts as a separator on Windows too, and the folder's own spelling is kept:
    // nothing is turned into backslashes.
    QTest::newRow("trailing slash") << u"D:/maps/"_s << u"D:/maps/a b.map"_s;
#else
    QTest::newRow("plain folder") << u"/home/p/dukemaps"_s << u"/home/p/dukemaps/a b.map"_s;
    QTest::newRow("root gets no second separator") << u"/"_s << u"/a b.map"_s;
    QTest::newRow("trailing separator") << u"/maps/"_s << u"/maps/a b.map"_s;
#endif
}

// Works on text alone: none of the folders in the rows is created here.
void TestMapLaunch::joinsMapPath()
{
    QFETCH(QString, folder);
    QFETCH(QString, path);
    QCOMPARE(quorvel::mapPathOf(folder, u"a b.map"_s), path);
}

// The map file itself is never created, so a row may hold a name the file system would refuse,
// such as one with a quote on Windows.
void TestMapLaunch::passesHostileNamesAsOneArgument_data()
{
    QTest::addColumn<QString>("gameFolder");
    QTest::addColumn<QString>("mapName");
    QTest::newRow("spaces") << u"game"_s << u"two words.map"_s;
    // Split at its spaces, this name would hand the game a separate -cfg option and a second file.
    QTest::newRow("an option of its own") << u"game"_s << u"x -cfg other.map"_s;
    QTest::newRow("quotes") << u"game"_s << u"it's \"q\".map"_s;
    QTest::newRow("semicolon") << u"game"_s << u"a; touch pwned.map"_s;
    // If a shell saw this name or the next, it would run touch and leave a file called pwned,
    // which the test looks for.
    QTest::newRow("command substitution") << u"game"_s << u"$(touch pwned).map"_s;
    QTest::newRow("backquotes") << u"game"_s << u"`touch pwned`.map"_s;
    QTest::newRow("leading dash") << u"game"_s << u"-nosound.map"_s;
    QTest::newRow("newline") << u"game"_s << u"line\nbreak.map"_s;
    // 196 letters and the four characters of ".map" make the 200.
    QTest::newRow("200 characters") << u"game"_s << QString(196, u'm') + u".map"_s;
    QTest::newRow("non-ascii") << u"game"_s << u"Größe ☢ карта.map"_s;
    QTest::newRow("game folder with spaces") << u"Duke Nukem 3D"_s << u"e1l1.map"_s;
    QTest::newRow("non-ascii game folder") << u"Spiele/Düke"_s << u"e1l1.map"_s;
    QTest::newRow("game folder with a trailing separator") << u"game/"_s << u"e1l1.map"_s;
#ifdef Q_OS_WIN
    // What CommandLineToArgvW reads specially: backslashes before a quote and at the end.
    QTest::newRow("backslash before a quote") << u"game"_s << u"a\\\"b.map"_s;
    // The name holds two backslashes and then a quote. For both to arrive, the command line needs
    // five backslashes before the quote: each of the two doubled, and one to escape the quote.
    QTest::newRow("two backslashes before a quote") << u"game"_s << u"a\\\\\" b.map"_s;
    // The space forces quotes around the argument, so the two final backslashes must be doubled to
    // four; otherwise the closing quote would halve them to one.
    QTest::newRow("trailing backslashes") << u"game"_s << u"a b.map\\\\"_s;
    QTest::newRow("tab") << u"game"_s << u"a\tb.map"_s;
    QTest::newRow("only a quote") << u"game"_s << u"\""_s;
#endif
}

void TestMapLaunch::passesHostileNamesAsOneArgument()
{
    QFETCH(QString, gameFolder);
    QFETCH(QString, mapName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Declared after dir and so destroyed before it. That order matters because a launch leaves
    // the process inside the temporary folder, which dir then deletes.
    const KeepCurrentDirectory keep;
    const QString game = dir.filePath(gameFolder);
    QVERIFY(QDir().mkpath(game));
    FakeGame fake(game);
    QVERIFY(fake.isInstalled());
    // As the map list gives it: in native form.
    const QString maps = nativePath(dir.filePath(u"dukemaps"_s));

    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = game;
    quorvel::runtime::SystemProcessStarter starter;
    QCOMPARE(quorvel::launchMap(values, maps, mapName, starter), quorvel::LaunchOutcome::Started);

    const auto start = fake.waitForStart();
    // QVERIFY returns from the test on failure, so start is dereferenced below only when there is
    // a record.
    QVERIFY(start);
    // The whole list is compared, so a name broken into pieces fails by count alone: "two
    // words.map" must give two arguments, not three.
    QCOMPARE(start->arguments, (QStringList{u"-map"_s, maps + QDir::separator() + mapName}));
    // The game runs in its folder as the system names it, without the trailing separator.
    QCOMPARE(start->workingDirectory, nativePath(QDir::cleanPath(game)));
#ifdef Q_OS_WIN
    QCOMPARE(start->window, u"maximized"_s);
#endif
    // This is the test process's own directory, not the game's. Qt reports it with forward
    // slashes, hence no nativePath() here.
    QCOMPARE(QDir::currentPath(), QDir::cleanPath(game));
    // Nothing in the name ran as a command.
    QVERIFY(!QFile::exists(dir.filePath(u"pwned"_s)));
    // The launch has made the game folder current, so a command with a relative file name would
    // write there, not in the temporary folder.
    QVERIFY(!QFile::exists(QDir(game).filePath(u"pwned"_s)));
}

// An empty map name must be noticed before anything else: the game folder does not exist either,
// yet the outcome is NoMapSelected, no program is started and the directory stays.
void TestMapLaunch::nothingSelected()
{
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = u"/nonexistent"_s;
    RecordingStarter starter;
    const QString before = QDir::currentPath();
    QCOMPARE(quorvel::launchMap(values, u"/maps"_s, QString(), starter),
             quorvel::LaunchOutcome::NoMapSelected);
    QCOMPARE(starter.programs, QStringList());
    QCOMPARE(QDir::currentPath(), before);
}

void TestMapLaunch::badConfiguration_data()
{
    QTest::addColumn<QString>("runPath"); // relative to the temporary folder; "" stays empty
    QTest::addColumn<QByteArray>("game"); // "" for no game file
    // Matters only for rows that write a game file; rows with "" or "/" ignore it.
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("directoryChanges");
    // What the reason says, with {dir} for the temporary folder and {exe} for the game's path,
    // both as the player sees paths.
    QTest::addColumn<QString>("says");
    // Whether only the start itself finds the fault: the system refuses to run the game.
    QTest::addColumn<bool>("refusedAtStart");
    QTest::newRow("empty game folder") << QString() << QByteArray() << false << false
                                       << u"No game folder has been chosen."_s << false;
    QTest::newRow("missing game folder") << u"gone"_s << QByteArray() << false << false
                                         << u"The folder {dir}/gone does not exist."_s << false;
    QTest::newRow("game folder is a file")
        << u"file"_s << QByteArray() << false << false << u"{dir}/file is not a folder."_s << false;
    // Nothing can exist below a regular file, so the reason is that the folder is missing, not
    // that it is no folder.
    QTest::newRow("game folder under a file")
        << u"file/game"_s << QByteArray() << false << false
        << u"The folder {dir}/file/game does not exist."_s << false;
    // The directory changes even though there is no game: the folder is entered before the missing
    // program ends the launch.
    QTest::newRow("no game in the folder") << u"game"_s << QByteArray() << false << true
                                           << u"There is no duke3d.exe in {dir}/game."_s << false;
#ifdef Q_OS_WIN
    QTest::newRow("game is a broken Windows program")
        << u"game"_s << QByteArray("MZ\x90\0\3\0") << true << true << u"{exe} cannot be started: "_s
        << true;
    QTest::newRow("game is a text file") << u"game"_s << QByteArray("duke3d\r\n") << true << true
                                         << u"{exe} cannot be started: "_s << true;
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF is one.
    QTest::newRow("game is not a program")
        << u"game"_s
        << QByteArray("\x7f"
                      "ELF garbage")
        << true << true << u"{exe} cannot be started: "_s << true;
#else
    // The wrapper script saved without chmod +x.
    QTest::newRow("game not executable")
        << u"game"_s << QByteArray("#!/bin/sh\n") << false << true
        << u"{exe} is not executable. Make it so with chmod +x."_s << true;
    // The execute permission is set, so it is the content that makes the system refuse the file.
    QTest::newRow("game is not a program")
        << u"game"_s
        << QByteArray("\x7f"
                      "ELF garbage")
        << true << true
        << u"{exe} cannot be started: it is not a program this system runs (Exec format error)."_s
        << true;
    // The system reports a missing file here although the script exists, so the reason has to name
    // the interpreter, without the space before it or the -e after it.
    QTest::newRow("script's interpreter missing")
        << u"game"_s << QByteArray("#! /opt/nowhere/sh -e\nexit 0\n") << true << true
        << u"{exe} cannot be started: the interpreter its first line names, /opt/nowhere/sh, "
           "does not exist."_s
        << true;
    // The first line ends at the line feed, which leaves the carriage return as part of the
    // interpreter's name. The reason shows it as a visible backslash and r.
    QTest::newRow("script with Windows line ends")
        << u"game"_s << QByteArray("#!/bin/sh\r\nexit 0\r\n") << true << true
        << u"the interpreter its first line names, /bin/sh\\r, does not exist."_s << true;
#endif
    // "/" is a mark for the test, not content: it makes a folder where the program should be. This
    // is found before any start is tried.
    QTest::newRow("game is a folder") << u"game"_s << QByteArray("/") << false << true
                                      << u"{exe} is a folder, not a program."_s << false;
}

void TestMapLaunch::badConfiguration()
{
    QFETCH(QString, runPath);
    QFETCH(QByteArray, game);
    QFETCH(bool, executable);
    QFETCH(bool, directoryChanges);
    QFETCH(QString, says);
    QFETCH(bool, refusedAtStart);
    // Rows whose fault shows only at the start need a system that reports a failed start; the
    // others run everywhere.
    if (refusedAtStart && !systemReportsFailedStart())
        QSKIP(NoFailedStartReported);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    // Every row gets the folder "game" and the regular file "file"; "gone" is deliberately never
    // made.
    QVERIFY(QDir().mkdir(dir.filePath(u"game"_s)));
    QVERIFY(writeFile(dir.filePath(u"file"_s), "not a folder"));
    const QString exe = dir.filePath(u"game/duke3d.exe"_s);
    if (game == "/") {
        QVERIFY(QDir().mkdir(exe));
    } else if (!game.isEmpty()) {
        QVERIFY(writeFile(exe, game));
        // Permissions are set outright, so the execute bit depends on the row alone and not on how
        // the file was written.
        QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            perms |= QFile::ExeOwner;
        QVERIFY(QFile::setPermissions(exe, perms));
    }

    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    // Joining an empty name to the temporary folder would name that folder itself, which exists,
    // so the empty case is passed on as an empty string.
    values.RunPath = runPath.isEmpty() ? QString() : dir.filePath(runPath);
    quorvel::runtime::SystemProcessStarter starter;
    const QString before = QDir::currentPath();
    const quorvel::LaunchResult result = quorvel::launchMap(values, dir.filePath(u"dukemaps"_s),
                                                            u"e1l1.map"_s, starter);
    QCOMPARE(result.outcome, quorvel::LaunchOutcome::ConfigurationFault);
    // The placeholders are filled first and the whole sentence is then made native, so
    // "{dir}/gone" gets backslashes on Windows.
    says = nativePath(says.replace(u"{exe}"_s, exe).replace(u"{dir}"_s, dir.path()));
    QVERIFY2(result.reason.contains(says), qPrintable(result.reason));
    // The change of directory happens before the start and stays when the start fails.
    QCOMPARE(QDir::currentPath(), directoryChanges ? dir.filePath(u"game"_s) : before);
}

void TestMapLaunch::emptyGameFolderIsNoFolder()
{
    // quorvel.ini's second line is empty, and the start folder, the current directory, holds a
    // game: an empty name is no folder, not the start folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    // The game lies where an empty folder name would lead if it were taken as the current
    // directory, so that mistake would start it.
    FakeGame fake(dir.path());
    QVERIFY(fake.isInstalled());
    QVERIFY(QDir::setCurrent(dir.path()));
    quorvel::Module1 values;
    values.StartDir = nativePath(dir.path());
    values.GameExe = u"duke3d.exe"_s;
    quorvel::runtime::SystemProcessStarter starter;
    const quorvel::LaunchResult result = quorvel::launchMap(
        values, nativePath(dir.filePath(u"dukemaps"_s)), u"a.map"_s, starter);
    QCOMPARE(result.outcome, quorvel::LaunchOutcome::ConfigurationFault);
    QCOMPARE(result.reason, u"No game folder has been chosen."_s);
    QVERIFY(!fake.started());
    QCOMPARE(QDir::currentPath(), dir.path());
}

// The file is DUKE3D.EXE while the configuration asks for duke3d.exe. Where file names are
// case-sensitive, opening the configured name directly would fail.
void TestMapLaunch::findsGameIgnoringCase()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    FakeGame fake(dir.path(), u"DUKE3D.EXE"_s);
    QVERIFY(fake.isInstalled());
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    quorvel::runtime::SystemProcessStarter starter;
    QCOMPARE(quorvel::launchMap(values, nativePath(u"/maps"_s), u"a.map"_s, starter),
             quorvel::LaunchOutcome::Started);
    const auto start = fake.waitForStart();
    QVERIFY(start);
    QCOMPARE(start->arguments, (QStringList{u"-map"_s, nativePath(u"/maps/a.map"_s)}));
}

void TestMapLaunch::markerFolderUnderCurrentDirectory()
{
    // A relative game folder, such as the marker itself, is taken under the current directory.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    const QString game = dir.filePath(u"empty"_s);
    QVERIFY(QDir().mkdir(game));
    FakeGame fake(game);
    QVERIFY(fake.isInstalled());
    QVERIFY(QDir::setCurrent(dir.path()));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    // StartDir is left unset in this test, so only the current directory can give this relative
    // name a place.
    values.RunPath = u"empty"_s;
    quorvel::runtime::SystemProcessStarter starter;
    QCOMPARE(quorvel::launchMap(values, u"/maps"_s, u"a.map"_s, starter),
             quorvel::LaunchOutcome::Started);
    const auto start = fake.waitForStart();
    QVERIFY(start);
    QCOMPARE(start->workingDirectory, nativePath(game));
}

void TestMapLaunch::relativeFolderLaunchedTwice()
{
    // quorvel.ini names "game", under the start folder. The first launch makes it the current
    // directory; the second still starts the game there, not in "game/game".
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    const QString game = dir.filePath(u"game"_s);
    QVERIFY(QDir().mkdir(game));
    FakeGame fake(game);
    QVERIFY(fake.isInstalled());
    QVERIFY(QDir::setCurrent(dir.path()));
    quorvel::Module1 values;
    // The start folder is what keeps "game" fixed: after the first launch the current directory is
    // already the game folder.
    values.StartDir = nativePath(dir.path());
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = u"game"_s;
    quorvel::runtime::SystemProcessStarter starter;
    for (int launch = 1; launch <= 2; ++launch) {
        QCOMPARE(quorvel::launchMap(values, u"/maps"_s, u"a.map"_s, starter),
                 quorvel::LaunchOutcome::Started);
        const auto start = fake.waitForStart();
        QVERIFY(start);
        QCOMPARE(start->workingDirectory, nativePath(game));
        QCOMPARE(QDir::currentPath(), game);
        // Drops the first launch's record, so that the second round has to see a start of its own.
        fake.forget();
    }
}

void TestMapLaunch::gameThatEndsAtOnce_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("errorOutput");
    QTest::newRow("failure with a message") << 3 << QByteArray("duke3d: no DUKE3D.GRP here\n");
    QTest::newRow("failure in silence") << 1 << QByteArray();
    QTest::newRow("success is not told") << 0 << QByteArray("all is well\n");
}

void TestMapLaunch::gameThatEndsAtOnce()
{
    QFETCH(int, status);
    QFETCH(QByteArray, errorOutput);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const KeepCurrentDirectory keep;
    FakeGame fake(dir.path());
    QVERIFY(fake.isInstalled());
    // Must be set before the launch, since the game ends as soon as it has run.
    QVERIFY(fake.endWith(status, errorOutput));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    EarlyEndsTold early;
    // The outcome is Started even for a game that fails at once: the launch reports only the
    // start, and the failure arrives later in early.told.
    QCOMPARE(quorvel::launchMap(values, nativePath(u"/maps"_s), u"a.map"_s, early.starter),
             quorvel::LaunchOutcome::Started);
    QVERIFY(fake.waitForStart());
    // Silence cannot be proved by waiting, so a second game that ends with 7 follows. The single
    // entry expected below must then be that one; an entry for status 0 would fail the count or
    // the status check.
    if (status == 0) {
        // Nothing is told of it; a failing game started after it ended is the only one told.
        fake.forget();
        QVERIFY(fake.endWith(7, {}));
        QCOMPARE(quorvel::launchMap(values, nativePath(u"/maps"_s), u"a.map"_s, early.starter),
                 quorvel::LaunchOutcome::Started);
        status = 7;
        errorOutput.clear();
    }
    // The end is told some time after the launch, so this keeps processing events for up to ten
    // seconds. It also guards the reads of told[0] below.
    QTRY_COMPARE_WITH_TIMEOUT(early.told.size(), 1, 10000);
    QCOMPARE(early.told[0].program, nativePath(fake.executable()));
#ifdef Q_OS_WIN
    QCOMPARE(early.told[0].status, u"exit code "_s + QString::number(status));
    QCOMPARE(early.told[0].errorOutput, QString()); // a Windows game's error output is not kept
#else
    QCOMPARE(early.told[0].status, u"exit status "_s + QString::number(status));
    // The message is told without its final line break, and the silent row gives an empty text.
    QCOMPARE(early.told[0].errorOutput, QString::fromUtf8(errorOutput).trimmed());
#endif
}

// Runs with a QCoreApplication and needs no display. The .moc file is included below because the
// Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestMapLaunch)
#include "tst_maplaunch.moc"
