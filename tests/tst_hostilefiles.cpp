// Start-up with a quorvel.ini that is strange, broken or not a file at all: it must neither hang
// nor go wrong, and must say exactly which window comes first and what was read.
#include "core/startup.h"

#include "fakegame.h"
#include "testcase.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#else
#  include <cerrno>

#  include <csignal>

#  include <fcntl.h>
#  include <poll.h>
#  include <sys/resource.h>
#  include <sys/stat.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

// AddressSanitizer reserves terabytes of address space up front, so no limit on it can hold.
#if defined(__SANITIZE_ADDRESS__)
#  define QUORVEL_ADDRESS_SANITIZER
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define QUORVEL_ADDRESS_SANITIZER
#  endif
#endif

using namespace Qt::StringLiterals;

namespace {

class ListingMapList final : public quorvel::MapList {
public:
    void setPattern(const QString &) override {}
    bool setPath(const QString &folder) override { return QDir(folder).exists(); }
};

// A byte string with its NULs: the literal's whole length without the final one.
template <qsizetype N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

// One start-up, run on a thread of its own so that a read that blocks fails the test instead of
// hanging it.
struct StartupRun {
    quorvel::Module1 values;
    ListingMapList maps;
    quorvel::FirstWindow first = quorvel::FirstWindow::Configuration;
    std::atomic<bool> done = false;
};

// Ends the start-up's thread when the test leaves, also after a failed check: a reader stuck in
// opening a fifo is let through by opening the other end; one stuck anywhere else is left behind
// (it owns nothing of the test's) so that the failure is reported instead of the run hanging.
struct StartupThread {
    std::shared_ptr<StartupRun> run = std::make_shared<StartupRun>();
    QByteArray fifo;
    std::thread thread{[run = run] {
        run->first = quorvel::runStartup(run->values, run->maps);
        run->done = true;
    }};

    ~StartupThread()
    {
#ifndef Q_OS_WIN
        if (!run->done && !fifo.isEmpty()) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
#endif
        if (QTest::qWaitFor([this] { return run->done.load(); }, 5000))
            thread.join();
        else
            thread.detach();
    }
};

// A start-up in a child whose address space is limited: fork and rlimits are Unix ones.
#ifndef Q_OS_WIN
#  ifndef QUORVEL_ADDRESS_SANITIZER
// The address space the process holds now, from /proc/self/status, in bytes; 0 if unknown.
qint64 addressSpaceInUse()
{
    for (const QByteArray &line : readFile(u"/proc/self/status"_s).split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return 0;
}
#  endif

// What a start-up run in a child process reported.
struct BoundedRun {
    int status = -1; // the child's exit status, or -1 when it did not exit normally
    bool main = false;
    QString dukePath;
    qint64 grownKiB = 0; // how much its peak resident memory grew during the start-up
};

// Runs the start-up step in a child process whose address space may grow by `headroom` bytes
// at most, so that reading more than that into memory ends in an allocation failure (an abort)
// rather than a slow machine.
BoundedRun startUpInBoundedMemory(qint64 headroom)
{
    BoundedRun run;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return run;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        // A failed allocation must end the child at once: not in the test framework's message
        // and crash handlers, which would wait for locks held by threads that were not forked,
        // nor by writing a core dump.
        qInstallMessageHandler(nullptr);
        for (const int fatal : {SIGABRT, SIGSEGV, SIGBUS, SIGILL, SIGFPE})
            ::signal(fatal, SIG_DFL);
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
#  ifndef QUORVEL_ADDRESS_SANITIZER
        const rlim_t most = rlim_t(addressSpaceInUse() + headroom);
        const rlimit limit{most, most};
        if (::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(3);
#  else
        Q_UNUSED(headroom);
#  endif
        rusage before, after;
        ::getrusage(RUSAGE_SELF, &before);
        quorvel::Module1 values;
        ListingMapList maps;
        bool main = false;
        try {
            main = quorvel::runStartup(values, maps) == quorvel::FirstWindow::Main;
        } catch (...) {
            ::_exit(5); // out of memory: never back into the test framework from here
        }
        ::getrusage(RUSAGE_SELF, &after);
        const QByteArray message = QByteArray::number(main ? 1 : 0) + ' '
                                   + QByteArray::number(qint64(after.ru_maxrss - before.ru_maxrss))
                                   + ' ' + values.DukePath.toUtf8();
        const bool sent = ::write(report[1], message.constData(), size_t(message.size()))
                          == ssize_t(message.size());
        ::_exit(sent ? 0 : 4);
    }
    ::close(report[1]);
    if (child < 0) {
        ::close(report[0]);
        return run;
    }
    QByteArray message;
    char buffer[4096];
    for (;;) {
        // Only a guard against a child that hangs, far beyond what a start-up takes.
        pollfd ready{report[0], POLLIN, 0};
        if (::poll(&ready, 1, 60 * 1000) == 0) {
            ::kill(child, SIGKILL);
            break;
        }
        const ssize_t got = ::read(report[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        message.append(buffer, got);
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    const qsizetype first = message.indexOf(' ');
    const qsizetype second = message.indexOf(' ', first + 1);
    if (first < 0 || second < 0)
        return run;
    run.main = message.left(first) == "1";
    run.grownKiB = message.mid(first + 1, second - first - 1).toLongLong();
    run.dukePath = QString::fromUtf8(message.mid(second + 1));
    return run;
}

// Writes `head`, then `gap` zero bytes that take no room on disk, then `tail`.
bool writeSparseFile(const QString &path, const QByteArray &head, qint64 gap,
                     const QByteArray &tail)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, head.constData(), size_t(head.size())) == ssize_t(head.size())
                    && ::pwrite(fd, tail.constData(), size_t(tail.size()), off_t(head.size() + gap))
                           == ssize_t(tail.size());
    return ::close(fd) == 0 && ok;
}

#endif

} // namespace

class TestHostileFiles : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void startsSafely_data();
    void startsSafely();
#ifndef Q_OS_WIN
    void longLinesInBoundedMemory_data();
    void longLinesInBoundedMemory();
#endif
};

void TestHostileFiles::startsSafely_data()
{
    // How quorvel.ini is made: "file" holds `content`; the others are described by their tags.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("main");
    QTest::addColumn<QString>("dukePath");

    const QByteArray folder = "\r\n/games/duke\r\n\r\n";
    const QString duke = u"/games/duke"_s;
    const QByteArray huge(10 * 1024 * 1024, 'x');
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b) {
        if (b != '\r')
            everyByte += char(b);
    }

    QTest::newRow("nul bytes in the folder") << u"file"_s << bytes("[Dukepath]\r\n/ga\0mes\r\n\r\n")
                                             << true << QString::fromLatin1("/ga\0mes", 7);
    QTest::newRow("nul bytes as the first line")
        << u"file"_s << bytes("\0\0\0") + folder << true << duke;
    QTest::newRow("nul bytes only") << u"file"_s << bytes("\0\0\0\0") << false << QString();
    // A first line longer than a megabyte is not read to its end: the file is not used.
    QTest::newRow("10 MiB first line") << u"file"_s << huge + folder << false << QString();
    QTest::newRow("10 MiB first line, never ended") << u"file"_s << huge << false << QString();
    QTest::newRow("three CRs are three empty lines")
        << u"file"_s << QByteArray("\r\r\r") << true << QString();
    QTest::newRow("two CRs are one line short")
        << u"file"_s << QByteArray("\r\r") << false << QString();
    const QByteArray garbage = everyByte + "\r\n\xff\xfe\xc3\x28\x80\r\n" + everyByte;
#ifdef Q_OS_WIN
    // Every byte is a character in code page 1252, the one of Western European Windows.
    if (GetACP() == 1252)
        QTest::newRow("binary garbage")
            << u"file"_s << garbage << true << u"\u00ff\u00fe\u00c3(\u20ac"_s;
#else
    // Bytes that are no text in the system's encoding are kept, each as the lone surrogate
    // U+DC00 + byte, so that the folder is saved and opened by the same bytes.
    QTest::newRow("binary garbage")
        << u"file"_s << garbage << true << QString::fromUtf16(u"\xdcff\xdcfe\xdcc3(\xdc80");
#endif
    QTest::newRow("folder of only spaces")
        << u"file"_s << QByteArray("[Dukepath]\r\n   \r\n\r\n") << true << u"   "_s;
    QTest::newRow("a folder") << u"folder"_s << QByteArray() << false << QString();
#ifndef Q_OS_WIN
    // Windows makes shortcut files of these, and has no fifos.
    QTest::newRow("link loop") << u"loop"_s << QByteArray() << false << QString();
    QTest::newRow("dangling link") << u"dangling"_s << QByteArray() << false << QString();
    QTest::newRow("link to a folder") << u"link to folder"_s << QByteArray() << false << QString();
    QTest::newRow("link to an endless device")
        << u"link to device"_s << QByteArray() << false << QString();
    QTest::newRow("link to a good file is followed")
        << u"link to file"_s << QByteArray("[Dukepath]\r\n/games/duke\r\n\r\n") << true << duke;
    QTest::newRow("fifo nobody writes to") << u"fifo"_s << QByteArray() << false << QString();
    // Even with a whole file waiting in it, a pipe is not read.
    QTest::newRow("fifo holding a good file")
        << u"fifo with writer"_s << QByteArray("[Dukepath]\r\n/games/duke\r\n\r\n") << false
        << QString();
#endif
}

void TestHostileFiles::startsSafely()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(bool, main);
    QFETCH(QString, dukePath);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(dir.filePath(u"dukemaps"_s)));
    const QString ini = dir.filePath(u"quorvel.ini"_s);
    const QByteArray iniName = QFile::encodeName(ini);
#ifndef Q_OS_WIN
    int writer = -1;
    const auto closeWriter = qScopeGuard([&writer] {
        if (writer >= 0)
            ::close(writer);
    });
#endif
    if (kind == u"file") {
        QVERIFY(writeFile(ini, content));
    } else if (kind == u"folder") {
        QVERIFY(QDir().mkdir(ini));
#ifndef Q_OS_WIN
    } else if (kind == u"loop") {
        QVERIFY(QFile::link(dir.filePath(u"other.ini"_s), ini));
        QVERIFY(QFile::link(ini, dir.filePath(u"other.ini"_s)));
    } else if (kind == u"dangling") {
        QVERIFY(QFile::link(dir.filePath(u"gone.ini"_s), ini));
    } else if (kind == u"link to folder") {
        QVERIFY(QFile::link(dir.filePath(u"dukemaps"_s), ini));
    } else if (kind == u"link to device") {
        QVERIFY(QFile::link(u"/dev/zero"_s, ini));
    } else if (kind == u"link to file") {
        QVERIFY(writeFile(dir.filePath(u"elsewhere/real.ini"_s), content));
        QVERIFY(QFile::link(dir.filePath(u"elsewhere/real.ini"_s), ini));
    } else {
        QCOMPARE(::mkfifo(iniName.constData(), 0600), 0);
        if (kind == u"fifo with writer") {
            // Read and write, so that opening does not wait for a reader.
            writer = ::open(iniName.constData(), O_RDWR | O_NONBLOCK);
            QVERIFY(writer >= 0);
            QCOMPARE(::write(writer, content.constData(), size_t(content.size())),
                     ssize_t(content.size()));
        }
#endif
    }
    QVERIFY(QDir::setCurrent(dir.path()));

    StartupThread startup;
    if (kind.startsWith(u"fifo"))
        startup.fifo = iniName;
    const auto &run = startup.run;
    QTRY_VERIFY_WITH_TIMEOUT(run->done, 10000);

    QCOMPARE(run->first == quorvel::FirstWindow::Main, main);
    QCOMPARE(run->values.StartDir, QDir::toNativeSeparators(dir.path()));
    QCOMPARE(run->values.DukePath, dukePath);
    QCOMPARE(run->values.RunPath, dukePath);
    QCOMPARE(run->values.GameExe, u"duke3d.exe"_s);
}

#ifndef Q_OS_WIN

void TestHostileFiles::longLinesInBoundedMemory_data()
{
    // quorvel.ini is `head`, `gap` zero bytes (a hole in the file), `tail`.
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("gap");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<bool>("main");
    QTest::addColumn<QString>("dukePath");

    constexpr qint64 GiB = 1024 * 1024 * 1024;
    // The longest path Linux accepts: PATH_MAX, 4096 bytes with the final NUL.
    const QByteArray longest = '/' + QByteArray(4094, 'd');
    QTest::newRow("line 2 as long as the longest path")
        << QByteArray("[Dukepath]\r\n" + longest) << qint64(0) << QByteArray("\r\n\r\n") << true
        << QString::fromLatin1(longest);
    QTest::newRow("line 2 one byte longer")
        << QByteArray("[Dukepath]\r\n" + longest + 'd') << qint64(0) << QByteArray("\r\n\r\n")
        << false << QString();
    QTest::newRow("1 GiB line 2") << QByteArray("[Dukepath]\r\n") << GiB << QByteArray("\r\n\r\n")
                                  << false << QString();
    // Not read to its end, nor kept.
    QTest::newRow("1 GiB line 1") << QByteArray() << GiB << QByteArray("\r\n/games/duke\r\n\r\n")
                                  << false << QString();
    QTest::newRow("1 GiB line 3") << QByteArray("[Dukepath]\r\n/games/duke\r\n") << GiB
                                  << QByteArray() << false << u"/games/duke"_s;
}

void TestHostileFiles::longLinesInBoundedMemory()
{
    QFETCH(QByteArray, head);
    QFETCH(qint64, gap);
    QFETCH(QByteArray, tail);
    QFETCH(bool, main);
    QFETCH(QString, dukePath);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(dir.filePath(u"dukemaps"_s)));
    QVERIFY(writeSparseFile(dir.filePath(u"quorvel.ini"_s), head, gap, tail));
    QVERIFY(QDir::setCurrent(dir.path()));

    // Far less than the line: holding it once, let alone as text, cannot fit.
    constexpr qint64 Headroom = 256 * 1024 * 1024;
#  ifdef QUORVEL_ADDRESS_SANITIZER
    qInfo(
        "built with AddressSanitizer: the address space is not limited, only its growth measured");
#  endif
    const BoundedRun run = startUpInBoundedMemory(Headroom);
    QCOMPARE(run.status, 0);
    QCOMPARE(run.main, main);
    QCOMPARE(run.dukePath, dukePath);
    // A few MiB at most, whatever the length of the line.
    QVERIFY2(run.grownKiB < 8 * 1024, qPrintable(u"grew by %1 KiB"_s.arg(run.grownKiB)));
}

#endif

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
