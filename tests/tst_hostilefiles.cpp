// Start-up with a quorvel.ini that is strange, broken or not a file at all: it must neither hang
// nor go wrong, and must say exactly which window comes first and what was read.
#include "core/startup.h"

#include "fakegame.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

class ListingMapList final : public quorvel::MapList {
public:
    void setPattern(const QString &) override {}
    bool setPath(const QString &folder) override
    {
        m_path = folder;
        return QDir(folder).exists();
    }
    QString path() const override { return m_path; }
    QString fileName() const override { return {}; }

private:
    QString m_path;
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
        if (!run->done && !fifo.isEmpty()) {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        if (QTest::qWaitFor([this] { return run->done.load(); }, 5000))
            thread.join();
        else
            thread.detach();
    }
};

} // namespace

class TestHostileFiles : public QObject {
    Q_OBJECT
private slots:
    void init() { m_previous = QDir::currentPath(); }
    void cleanup() { QDir::setCurrent(m_previous); }
    void startsSafely_data();
    void startsSafely();

private:
    QString m_previous;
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
    QTest::newRow("nul bytes as the first line") << u"file"_s << bytes("\0\0\0") + folder << true
                                                 << duke;
    QTest::newRow("nul bytes only") << u"file"_s << bytes("\0\0\0\0") << false << QString();
    QTest::newRow("10 MiB first line") << u"file"_s << huge + folder << true << duke;
    QTest::newRow("10 MiB first line, never ended") << u"file"_s << huge << false << QString();
    QTest::newRow("three CRs are three empty lines") << u"file"_s << QByteArray("\r\r\r") << true
                                                     << QString();
    QTest::newRow("two CRs are one line short") << u"file"_s << QByteArray("\r\r") << false
                                                << QString();
    // Bytes that are no text in the system's encoding are kept, each as the lone surrogate
    // U+DC00 + byte, so that the folder is saved and opened by the same bytes.
    QTest::newRow("binary garbage")
        << u"file"_s << everyByte + "\r\n\xff\xfe\xc3\x28\x80\r\n" + everyByte << true
        << QString::fromUtf16(u"\xdcff\xdcfe\xdcc3(\xdc80");
    QTest::newRow("folder of only spaces") << u"file"_s << QByteArray("[Dukepath]\r\n   \r\n\r\n")
                                           << true << u"   "_s;
    QTest::newRow("link loop") << u"loop"_s << QByteArray() << false << QString();
    QTest::newRow("dangling link") << u"dangling"_s << QByteArray() << false << QString();
    QTest::newRow("link to a folder") << u"link to folder"_s << QByteArray() << false << QString();
    QTest::newRow("link to an endless device") << u"link to device"_s << QByteArray() << false
                                               << QString();
    QTest::newRow("link to a good file is followed")
        << u"link to file"_s << QByteArray("[Dukepath]\r\n/games/duke\r\n\r\n") << true << duke;
    QTest::newRow("fifo nobody writes to") << u"fifo"_s << QByteArray() << false << QString();
    // Even with a whole file waiting in it, a pipe is not read.
    QTest::newRow("fifo holding a good file")
        << u"fifo with writer"_s << QByteArray("[Dukepath]\r\n/games/duke\r\n\r\n") << false
        << QString();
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
    int writer = -1;
    const auto closeWriter = qScopeGuard([&writer] {
        if (writer >= 0)
            ::close(writer);
    });
    if (kind == u"file") {
        QVERIFY(writeFile(ini, content));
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

QTEST_GUILESS_MAIN(TestHostileFiles)
#include "tst_hostilefiles.moc"
