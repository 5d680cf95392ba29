// The game Quorvel starts is a clean child: it inherits no descriptor of ours beyond standard
// input, output and error, runs in a session of its own with every signal at its default and
// none blocked, outlives Quorvel, and starting it many times leaves neither zombies nor open
// descriptors.
#include "core/maplaunch.h"

#include "fakegame.h"
#include "recording.h"
#include "testcase.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Installs `script` as the game in `folder`.
bool installGame(const QString &folder, const QByteArray &script)
{
    const QString exe = QDir(folder).filePath(u"duke3d.exe"_s);
    return writeFile(exe, script)
           && QFile::setPermissions(exe, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The descriptors `ls -l /proc/self/fd` printed, number to target, without the one ls opened
// itself to read that folder.
QMap<int, QString> parseFdListing(const QByteArray &listing)
{
    QMap<int, QString> fds;
    for (const QByteArray &line : listing.split('\n')) {
        const qsizetype arrow = line.indexOf(" -> ");
        if (arrow < 0)
            continue;
        const QByteArray head = line.left(arrow);
        const QString target = QFile::decodeName(line.mid(arrow + 4));
        bool ok = false;
        const int fd = head.mid(head.lastIndexOf(' ') + 1).toInt(&ok);
        if (!ok)
            continue;
        if (target.startsWith(u"/proc/"_s) && target.endsWith(u"/fd"_s))
            continue;
        fds.insert(fd, target);
    }
    return fds;
}

int openDescriptorCount()
{
    return int(QDir(u"/proc/self/fd"_s)
                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                   .size());
}

// Our children that have ended and were never waited for.
QStringList zombieChildren()
{
    QStringList zombies;
    const QString self = QString::number(::getpid());
    const QStringList pids = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        if (!pid.front().isDigit())
            continue;
        const QByteArray stat = readFile(u"/proc/"_s + pid + u"/stat"_s);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses of its own.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(0) == "Z" && QString::fromLatin1(fields.at(1)) == self)
            zombies.append(pid);
    }
    return zombies;
}

} // namespace

class TestCleanChild : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void cleanup();
    void gameInheritsOnlyStandardDescriptors();
    void gameHasItsOwnSessionAndDefaultSignals();
    void gameOutlivesQuorvel();
    void manyLaunchesLeaveNothingBehind();
    void earlyEndIsTold_data();
    void earlyEndIsTold();
    void lateFailureIsNotTold();
    void errorOutputTakesBoundedRoom();

private:
    QList<int> m_extraFds;
};

void TestCleanChild::cleanup()
{
    QuorvelTestCase::cleanup();
    for (int fd : std::as_const(m_extraFds))
        ::close(fd);
    m_extraFds.clear();
}

void TestCleanChild::gameInheritsOnlyStandardDescriptors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString game = dir.filePath(u"game"_s);
    QVERIFY(QDir().mkpath(game));
    QVERIFY(installGame(game, "#!/bin/sh\n"
                              "ls -l /proc/self/fd > fds.part 2>&1\n"
                              "mv fds.part fds.txt\n"));

    // Descriptors a careless start would hand on: a file, both ends of a pipe, and one far up.
    const QString marker = dir.filePath(u"open-in-quorvel"_s);
    QVERIFY(writeFile(marker, "x"));
    const int file = ::open(QFile::encodeName(marker).constData(), O_RDONLY);
    QVERIFY(file >= 0);
    m_extraFds.append(file);
    int pipeFds[2];
    QCOMPARE(::pipe(pipeFds), 0);
    m_extraFds << pipeFds[0] << pipeFds[1];
    const int high = ::dup2(file, 250);
    QCOMPARE(high, 250);
    m_extraFds.append(high);
    for (int fd : std::as_const(m_extraFds))
        QCOMPARE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);

    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = game;
    quorvel::runtime::SystemProcessStarter starter;
    QCOMPARE(quorvel::launchMap(values, dir.filePath(u"dukemaps"_s), u"e1l1.map"_s, starter),
             quorvel::LaunchOutcome::Started);

    const QString record = QDir(game).filePath(u"fds.txt"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    const QByteArray listing = readFile(record);
    const QMap<int, QString> fds = parseFdListing(listing);
    QVERIFY2(fds.keys() == (QList<int>{0, 1, 2}), listing.constData());
}

// A field of /proc/<pid>/status as the game's shell printed it, e.g. "SigBlk".
QByteArray statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

void TestCleanChild::gameHasItsOwnSessionAndDefaultSignals()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The shell's own process: its status (signal masks), then its pid and its session's id.
    // The shell reads its status itself: while it waits for a child such as cat, it may block
    // every signal for a moment, and the status would show that instead of what it was given.
    QVERIFY(installGame(dir.path(),
                        "#!/bin/sh\n"
                        "while IFS= read -r line; do printf '%s\\n' \"$line\"; done"
                        " < /proc/$$/status > record.part\n"
                        "echo \"Pid-Session: $$ $(cut -d' ' -f6 /proc/$$/stat)\" >> record.part\n"
                        "mv record.part record.txt\n"));
    // What Quorvel may have when it starts the game: a pipe signal ignored, a signal blocked.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    QCOMPARE(::sigaction(SIGPIPE, &ignore, &previous), 0);
    sigset_t blocked, before;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    QCOMPARE(::pthread_sigmask(SIG_BLOCK, &blocked, &before), 0);
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    quorvel::runtime::SystemProcessStarter starter;
    const auto outcome = quorvel::launchMap(values, dir.filePath(u"dukemaps"_s), u"a.map"_s,
                                            starter);
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    ::sigaction(SIGPIPE, &previous, nullptr);
    QCOMPARE(outcome, quorvel::LaunchOutcome::Started);

    const QString record = dir.filePath(u"record.txt"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 10000);
    const QByteArray status = readFile(record);
    const QList<QByteArray> ids = statusField(status, "Pid-Session").split(' ');
    QCOMPARE(ids.size(), 2);
    QCOMPARE(ids[1], ids[0]); // the leader of a session of its own
    QVERIFY(ids[1] != QByteArray::number(::getsid(0)));
    QCOMPARE(statusField(status, "SigBlk").toULongLong(nullptr, 16), 0ULL);
    const quint64 ignored = statusField(status, "SigIgn").toULongLong(nullptr, 16);
    QCOMPARE(ignored & (1ULL << (SIGPIPE - 1)), 0ULL);
}

void TestCleanChild::gameOutlivesQuorvel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The game waits until the Quorvel that started it has gone, writes a good deal on its
    // error output, more than a pipe holds, then says it is still there: neither a pipe whose
    // reader is gone (SIGPIPE) nor a full one (blocked) may stop it.
    QVERIFY(installGame(
        dir.path(), "#!/bin/sh\n"
                    "while kill -0 \"$QUORVEL_TEST_LAUNCHER\" 2>/dev/null; do sleep 0.02; done\n"
                    "echo 'still here' >&2\n"
                    "head -c 1000000 /dev/zero >&2\n"
                    "echo alive > alive.part\n"
                    "mv alive.part alive.txt\n"));
    // Quorvel is a child of the test here, which starts the game and exits at once.
    const pid_t quorvel = ::fork();
    if (quorvel == 0) {
        qputenv("QUORVEL_TEST_LAUNCHER", QByteArray::number(::getpid()));
        quorvel::Module1 values;
        values.GameExe = u"duke3d.exe"_s;
        values.RunPath = dir.path();
        quorvel::runtime::SystemProcessStarter starter;
        bool started = false;
        try {
            started = quorvel::launchMap(values, dir.filePath(u"dukemaps"_s), u"a.map"_s, starter)
                      == quorvel::LaunchOutcome::Started;
        } catch (...) {
        }
        ::_exit(started ? 0 : 1);
    }
    QVERIFY(quorvel > 0);
    int status = 0;
    while (::waitpid(quorvel, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(u"alive.txt"_s)), 10000);
}

void TestCleanChild::manyLaunchesLeaveNothingBehind()
{
    // Where posix_spawn cannot report a failed exec it is a plain fork and exec (qemu-user's):
    // each child starts as a copy of this process, threads and locks as they were, and now and
    // then one of 200 hangs there before its exec, holding its descriptor.
    if (!systemReportsFailedStart())
        QSKIP("this system runs posix_spawn as a plain fork and exec: of 200 children started "
              "side by side, one may hang before its exec");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(installGame(dir.path(), "#!/bin/sh\nexit 0\n"));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    quorvel::runtime::SystemProcessStarter starter;
    const QString maps = dir.filePath(u"dukemaps"_s);

    // Each running game has one descriptor of ours, its error output, until it ends.
    const int before = openDescriptorCount();
    for (int i = 0; i < 200; ++i) {
        QCOMPARE(quorvel::launchMap(values, maps, u"a.map"_s, starter),
                 quorvel::LaunchOutcome::Started);
    }
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), QStringList(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(openDescriptorCount(), before, 10000);
}

void TestCleanChild::earlyEndIsTold_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("says"); // how its error output as told begins
    QTest::addColumn<QString>("ends"); // and how it ends
    QTest::newRow("port not installed")
        << QByteArray("#!/bin/sh\nexec quorvel-no-such-port -j \"$PWD\" \"$@\"\n")
        << u"exit status 127"_s << u""_s << u"quorvel-no-such-port: not found"_s;
    QTest::newRow("crash") << QByteArray("#!/bin/sh\necho 'about to crash' >&2\nkill -SEGV $$\n")
                           << u"signal 11 (Segmentation fault)"_s << u"about to crash"_s
                           << u"about to crash"_s;
    // A backtrace: the box gets its first lines and a mark that there was more.
    QTest::newRow("long error output")
        << QByteArray("#!/bin/sh\ni=0\nwhile [ $i -lt 500 ]; do echo \"line $i\" >&2;"
                      " i=$((i+1)); done\nexit 2\n")
        << u"exit status 2"_s << u"line 0\nline 1\n"_s << u"line 19\n…"_s;
    // Told as names are shown: a right-to-left override would draw "pam.exe" as "exe.map", and
    // a byte that is not UTF-8 is one mark.
    QTest::newRow("bidi control and a stray byte")
        << QByteArray("#!/bin/sh\nprintf 'Cannot open map \\342\\200\\256pam.exe \\377\\n' >&2\n"
                      "exit 1\n")
        << u"exit status 1"_s << u"Cannot open map \uFFFDpam.exe \uFFFD"_s
        << u"Cannot open map \uFFFDpam.exe \uFFFD"_s;
}

void TestCleanChild::earlyEndIsTold()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, status);
    QFETCH(QString, says);
    QFETCH(QString, ends);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(installGame(dir.path(), script));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    EarlyEndsTold early;
    QCOMPARE(quorvel::launchMap(values, dir.filePath(u"dukemaps"_s), u"a.map"_s, early.starter),
             quorvel::LaunchOutcome::Started);
    QTRY_COMPARE_WITH_TIMEOUT(early.told.size(), 1, 10000);
    QCOMPARE(early.told[0].program, dir.filePath(u"duke3d.exe"_s));
    QCOMPARE(early.told[0].status, status);
    QVERIFY2(early.told[0].errorOutput.startsWith(says), qPrintable(early.told[0].errorOutput));
    QVERIFY2(early.told[0].errorOutput.endsWith(ends), qPrintable(early.told[0].errorOutput));
    QVERIFY(early.told[0].errorOutput.count(u'\n') <= 20);
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), QStringList(), 10000);
}

void TestCleanChild::lateFailureIsNotTold()
{
    // A game that fails after its first seconds was played: that is the game's own end, not a
    // start that failed, and no box comes for it. A game that fails at once, started after it
    // ended, is the one told.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(installGame(dir.path(), "#!/bin/sh\n"
                                    "if [ -e played ]; then exit 7; fi\n"
                                    "sleep "
                                        + QByteArray::number(quorvel::runtime::EarlyEndSeconds + 1)
                                        + "\necho 'out of ammo' >&2\n"
                                          "touch played\nexit 3\n"));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    EarlyEndsTold early;
    const QString maps = dir.filePath(u"dukemaps"_s);
    QCOMPARE(quorvel::launchMap(values, maps, u"a.map"_s, early.starter),
             quorvel::LaunchOutcome::Started);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dir.filePath(u"played"_s)), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), QStringList(), 10000);
    QCOMPARE(quorvel::launchMap(values, maps, u"a.map"_s, early.starter),
             quorvel::LaunchOutcome::Started);
    QTRY_VERIFY_WITH_TIMEOUT(!early.told.isEmpty(), 10000);
    QCOMPARE(early.told.size(), 1);
    QCOMPARE(early.told[0].status, u"exit status 7"_s);
}

void TestCleanChild::errorOutputTakesBoundedRoom()
{
    // A game that talks on its error output for as long as it runs takes a bounded room for it
    // (about 1 MiB, whatever it writes), and all it says still reaches the terminal Quorvel was
    // started from, here a file in place of the test's own error output.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(installGame(dir.path(),
                        "#!/bin/sh\n"
                        "echo 'first words' >&2\n"
                        "i=0\n"
                        "while [ $i -lt 20 ]; do head -c 1000000 /dev/zero >&2; sleep 0.2;"
                        " i=$((i+1)); done\n"
                        "echo 'last words' >&2\n"
                        "stat -L -c '%b %B' /proc/$$/fd/2 > room.part\n"
                        "mv room.part room.txt\n"));
    const QString terminal = dir.filePath(u"terminal"_s);
    const int file = ::open(QFile::encodeName(terminal).constData(),
                            O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(file >= 0);
    const int ours = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    QVERIFY(ours >= 0);
    QCOMPARE(::dup2(file, STDERR_FILENO), STDERR_FILENO);
    ::close(file);
    const auto putBack = qScopeGuard([ours] {
        ::dup2(ours, STDERR_FILENO);
        ::close(ours);
    });
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = dir.path();
    EarlyEndsTold early;
    QCOMPARE(quorvel::launchMap(values, dir.filePath(u"dukemaps"_s), u"a.map"_s, early.starter),
             quorvel::LaunchOutcome::Started);
    const QString room = dir.filePath(u"room.txt"_s);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(room), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(zombieChildren(), QStringList(), 10000);
    const QList<QByteArray> blocks = readFile(room).trimmed().split(' ');
    QCOMPARE(blocks.size(), 2);
    const qint64 used = blocks[0].toLongLong() * blocks[1].toLongLong();
    QVERIFY2(used <= 1100 * 1024, qPrintable(u"%1 bytes of room for the error output"_s.arg(used)));
    const QByteArray said = readFile(terminal);
    QVERIFY(said.startsWith("first words\n"));
    QVERIFY(said.endsWith("last words\n"));
    QVERIFY2(said.size() > 10 * 1000 * 1000, qPrintable(QString::number(said.size())));
    QVERIFY(early.told.isEmpty());
}

QTEST_GUILESS_MAIN(TestCleanChild)
#include "tst_cleanchild.moc"
