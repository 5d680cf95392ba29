// Saving quorvel.ini where the save cannot finish (a full disk, a read-only one) must say so and
// leave the file that was there whole, and no half-written temporary file beside it: also when
// the new file is short enough to sit in a write buffer, and when the file is written in place.
#include "core/configfile.h"

#include "fakegame.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <csignal>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray OldFile = "[Dukepath]\r\n/games/old duke\r\n\r\n";

// Fills the file system under `path` with one file, then gives back `leave` bytes of it.
bool fillUpLeaving(const QString &path, qint64 leave)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC,
                          0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 written = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block.constData(), size_t(block.size()));
        if (n <= 0)
            break;
        written += n;
    }
    const bool full = errno == ENOSPC;
    const bool ok = full && ::ftruncate(fd, qMax<qint64>(0, written - leave)) == 0
                    && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

struct TracedSave {
    int calls = 0;       // the system calls the child entered
    bool killed = false; // killed as it entered a call
    bool saved = false;  // it ran to its end, and the save succeeded
    bool traced = true;  // false: the system does not let it be traced
};

// Saves `folder` into `ini` in a child process that stops at each system call it makes, and
// asks `atCall` as it enters one (its number from 1, and the call), before that call does
// anything: true kills the child there, as the player's Quorvel is killed at that moment. What it
// wrote before stays in the page cache and is read back from there, so this is not a power cut,
// which loses what is not yet on the disk.
template <typename AtCall>
TracedSave traceSave(const QString &ini, const QString &folder, AtCall atCall)
{
    TracedSave run;
    const pid_t child = ::fork();
    if (child == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0)
            ::_exit(3);
        ::raise(SIGSTOP);
        ::_exit(quorvel::configfile::write(ini, folder).ok ? 0 : 1);
    }
    if (child < 0)
        return run;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        run.traced = false;
        return run;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr,
             reinterpret_cast<void *>(long(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL)));
    int signal = 0;
    for (;;) {
        ::ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void *>(long(signal)));
        signal = 0;
        if (::waitpid(child, &status, 0) != child)
            return run;
        if (WIFEXITED(status)) {
            run.saved = WEXITSTATUS(status) == 0;
            return run;
        }
        if (WIFSIGNALED(status))
            return run;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            signal = WSTOPSIG(status); // the child's own, passed on
            continue;
        }
        __ptrace_syscall_info info = {};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, child, reinterpret_cast<void *>(sizeof info), &info)
                <= 0
            || info.op != PTRACE_SYSCALL_INFO_ENTRY)
            continue;
        if (atCall(++run.calls, info.entry.nr)) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            run.killed = true;
            return run;
        }
    }
}

} // namespace

class TestInterruptedSave : public QObject {
    Q_OBJECT
private slots:
    void keepsOldFile_data();
    void keepsOldFile();
    void killedAtEveryStep_data();
    void killedAtEveryStep();
    void stalledSaveHoldsTheOther();
};

void TestInterruptedSave::keepsOldFile_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<qint64>("left"); // bytes left free on a full disk
    QTest::addColumn<QString>("folder");
    // A second hard link to the file, so that it is written in place.
    QTest::addColumn<bool>("linked");

    // Longer than the whole disk, so it cannot fit whatever the file system does.
    const QString longFolder = u"/games/"_s + QString(100 * 1024, u'd');
    const QString shortFolder = u"/games/duke"_s;
    QTest::newRow("full disk") << u"full"_s << qint64(0) << longFolder << false;
    // A few bytes, which a buffered write takes without complaint.
    QTest::newRow("full disk, short folder") << u"full"_s << qint64(0) << shortFolder << false;
    // Room for the temporary file to start, not to be finished.
    QTest::newRow("nearly full disk") << u"full"_s << qint64(12 * 1024) << longFolder << false;
    QTest::newRow("full disk, written in place") << u"full"_s << qint64(0) << longFolder << true;
    QTest::newRow("read-only disk") << u"read-only"_s << qint64(0) << longFolder << false;
    QTest::newRow("read-only disk, short folder")
        << u"read-only"_s << qint64(0) << shortFolder << false;
    QTest::newRow("read-only disk, written in place")
        << u"read-only"_s << qint64(0) << shortFolder << true;
}

void TestInterruptedSave::keepsOldFile()
{
    QFETCH(QString, disk);
    QFETCH(qint64, left);
    QFETCH(QString, folder);
    QFETCH(bool, linked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(u"disk"_s);
    QVERIFY(QDir().mkdir(mountPoint));
    const QByteArray mountName = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", mountName.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        QSKIP(qPrintable(u"cannot mount a small tmpfs here (needs root and mount rights): "_s
                         + QString::fromLocal8Bit(std::strerror(errno))));
    }
    const auto unmount = qScopeGuard(
        [&mountName] { ::umount2(mountName.constData(), MNT_DETACH); });

    const QString ini = quorvel::configfile::pathIn(mountPoint);
    QVERIFY(writeFile(ini, OldFile));
    const QString other = QDir(mountPoint).filePath(u"other.ini"_s);
    QStringList names{u"quorvel.ini"_s};
    if (linked) {
        QCOMPARE(::link(QFile::encodeName(ini).constData(), QFile::encodeName(other).constData()),
                 0);
        names = QStringList{u"other.ini"_s, u"quorvel.ini"_s};
    }
    const QString filler = QDir(mountPoint).filePath(u"filler"_s);
    QStringList before = names;
    if (disk == u"full") {
        QVERIFY(fillUpLeaving(filler, left));
        before.prepend(u"filler"_s);
    } else {
        QCOMPARE(::mount(nullptr, mountName.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                         "size=64k,mode=0700"),
                 0);
    }

    const auto result = quorvel::configfile::write(ini, folder);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readFile(ini), OldFile);
    QCOMPARE(entriesOf(mountPoint), before);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(ini).constData(), &st), 0);
    QCOMPARE(qint64(st.st_size), qint64(OldFile.size()));
    QCOMPARE(st.st_nlink, nlink_t(linked ? 2 : 1));
    if (linked)
        QCOMPARE(readFile(other), OldFile);

    // Once the disk takes writes again a save goes through: it was the disk that stopped it.
    if (disk == u"full") {
        QVERIFY(QFile::remove(filler));
    } else {
        QCOMPARE(::mount(nullptr, mountName.constData(), nullptr, MS_REMOUNT, "size=64k,mode=0700"),
                 0);
    }
    const QString shortFolder = u"/games/new duke"_s;
    const auto retry = quorvel::configfile::write(ini, shortFolder);
    QVERIFY2(retry.ok, qPrintable(retry.error));
    QCOMPARE(readFile(ini), QByteArray("[Dukepath]\r\n/games/new duke\r\n\r\n"));
    QCOMPARE(entriesOf(mountPoint), names);
    if (linked)
        QCOMPARE(readFile(other), readFile(ini));
}

void TestInterruptedSave::killedAtEveryStep_data()
{
    QTest::addColumn<bool>("exists"); // a quorvel.ini to replace, or the first save
    QTest::newRow("replaced") << true;
    QTest::newRow("first save") << false;
}

void TestInterruptedSave::killedAtEveryStep()
{
    // Killed before any one of its system calls, a save leaves the old file or the new one,
    // whole; killed between naming its new file and renaming it over, it leaves that file
    // beside, whole, which no later save takes for its own.
    QFETCH(bool, exists);
    const QString newFolder = u"/games/new duke"_s;
    const QByteArray newFile = "[Dukepath]\r\n/games/new duke\r\n\r\n";
    // Until the save runs to its end before the call it was to be killed at: the number of its
    // calls may change from run to run (the sanitizers' own, the allocator's).
    for (int killAt = 1;; ++killAt) {
        QVERIFY2(killAt < 10000, "the save never ends");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString ini = quorvel::configfile::pathIn(dir.path());
        if (exists)
            QVERIFY(writeFile(ini, OldFile));
        const TracedSave run = traceSave(ini, newFolder,
                                         [killAt](int call, quint64) { return call == killAt; });
        if (!run.traced)
            QSKIP("the system does not let a test trace its own child (ptrace)");
        if (!run.killed) {
            QVERIFY(run.saved);
            QCOMPARE(readFile(ini), newFile);
            QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s});
            QVERIFY(killAt > 3);
            break;
        }
        const QByteArray left = QFile::exists(ini) ? readFile(ini) : QByteArray("-");
        QVERIFY2(left == newFile || left == (exists ? OldFile : QByteArray("-")),
                 qPrintable(u"killed at call %1: %2"_s.arg(killAt).arg(QString::fromLatin1(left))));

        // QSaveFile's new file, named for its rename.
        QStringList beside = entriesOf(dir.path());
        beside.removeOne(u"quorvel.ini"_s);
        QVERIFY2(beside.size() <= 1, qPrintable(beside.join(u' ')));
        for (const QString &name : std::as_const(beside)) {
            QVERIFY2(name.startsWith(u"quorvel.ini."_s) && name.size() == 18, qPrintable(name));
            QCOMPARE(readFile(dir.filePath(name)), newFile);
        }

        const auto next = quorvel::configfile::write(ini, u"/games/next duke"_s);
        QVERIFY2(next.ok, qPrintable(next.error));
        QCOMPARE(readFile(ini), QByteArray("[Dukepath]\r\n/games/next duke\r\n\r\n"));
        QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s} + beside);
    }
}

void TestInterruptedSave::stalledSaveHoldsTheOther()
{
    // Two Quorvels save one hard-linked quorvel.ini (written in place), and the first stalls in
    // the middle of its write for longer than the second waits: the second fails, saying why,
    // and writes nothing; the first then ends its save whole.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString other = dir.filePath(u"other.ini"_s);
    QVERIFY(writeFile(ini, OldFile));
    QCOMPARE(::link(QFile::encodeName(ini).constData(), QFile::encodeName(other).constData()), 0);
    const QString longFolder = u"/games/"_s + QString(3000, u'w');
    const QByteArray longFile = "[Dukepath]\r\n" + longFolder.toUtf8() + "\r\n\r\n";
    bool stalled = false;
    quorvel::runtime::WriteResult second;
    QByteArray meanwhile; // the file as the second save left it
    const TracedSave first = traceSave(ini, longFolder, [&](int, quint64 call) {
        if ((call != SYS_write && call != SYS_pwrite64) || stalled)
            return false;
        stalled = true;
        second = quorvel::configfile::write(ini, u"/games/duke"_s);
        meanwhile = readFile(ini);
        return false;
    });
    if (!first.traced)
        QSKIP("the system does not let a test trace its own child (ptrace)");
    QVERIFY(stalled);
    QVERIFY(!second.ok);
    QVERIFY2(second.error.contains(u"another program holds quorvel.ini"_s),
             qPrintable(second.error));
    QCOMPARE(meanwhile, OldFile);
    QVERIFY(first.saved);
    QCOMPARE(readFile(ini), longFile);
    QCOMPARE(readFile(other), longFile);
    QCOMPARE(entriesOf(dir.path()), (QStringList{u"other.ini"_s, u"quorvel.ini"_s}));
}

QTEST_GUILESS_MAIN(TestInterruptedSave)
#include "tst_interruptedsave.moc"
