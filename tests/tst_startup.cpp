// The start-up step: which window comes first and what the shared values hold.
#include "core/startup.h"

#include "fakegame.h"
#include "recordingmaplist.h"
#include "testcase.h"

#include "runtime/lineinput.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#ifndef Q_OS_WIN
#  include <fcntl.h>
#  include <unistd.h>
#endif

using namespace Qt::StringLiterals;

// Runs the start-up step in a fresh temporary folder and checks which window it picks and what it
// leaves in the shared values. Each row of the first test describes a quorvel.ini and whether a
// dukemaps folder exists; the test builds both, makes that folder the current one, and only then
// calls runStartup. The recording map list stands in for the real one, so the pattern and path
// handed to it can be compared. Outside Windows a second test feeds a huge sparse file and
// measures how much of it was read.
class TestStartup : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void decidesFirstWindow_data();
    void decidesFirstWindow();
#ifndef Q_OS_WIN
    void sparseFileReadOnlyInPart_data();
    void sparseFileReadOnlyInPart();
#endif
};

namespace {

#ifndef Q_OS_WIN
// The bytes this process has read from files so far, as the system counts them.
qint64 bytesRead()
{
    // Where this file cannot be opened the result is -1, which the caller checks before it
    // subtracts.
    QFile io(u"/proc/self/io"_s);
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        // The label is 7 characters long, so mid(7) leaves just the number. This counter also
        // includes reads answered from the system's cache, so a repeated run measures the same.
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    }
    return -1;
}
#endif

} // namespace

void TestStartup::decidesFirstWindow_data()
{
    QTest::addColumn<QByteArray>("file"); // "-" for no file at all
    QTest::addColumn<bool>("mapsFolder");
    QTest::addColumn<bool>("main");
    QTest::addColumn<QString>("dukePath");
    QTest::addColumn<bool>("patternSet");
    QTest::addColumn<bool>("pathAsked");

    using F = QByteArray;
    QTest::newRow("no file") << F("-") << true << false << QString() << false << false;
    QTest::newRow("configured") << F("[Dukepath]\r\n/games/duke\r\n\r\n") << true << true
                                << u"/games/duke"_s << true << true;
    QTest::newRow("marker") << F("[Dukepath]\r\nempty\r\n\r\n") << true << false << u"empty"_s
                            << true << false;
    QTest::newRow("marker in capitals is a folder")
        << F("[Dukepath]\r\nEmpty\r\n\r\n") << true << true << u"Empty"_s << true << true;
    QTest::newRow("marker with a trailing space is a folder")
        << F("[Dukepath]\r\nempty \r\n\r\n") << true << true << u"empty "_s << true << true;
    // The path is taken from the second line, but with no third line to read the step stops there:
    // DukePath is set while the map list gets neither pattern nor path.
    QTest::newRow("two lines only") << F("[Dukepath]\r\n/games/duke\r\n") << true << false
                                    << u"/games/duke"_s << false << false;
    // The map list is asked for the path before the missing folder decides the window, so
    // pathAsked is true although main is false.
    QTest::newRow("no maps folder") << F("[Dukepath]\r\n/games/duke\r\n\r\n") << false << false
                                    << u"/games/duke"_s << true << true;
    QTest::newRow("any first line")
        << F("whatever\r\n/games/duke\r\n\r\n") << true << true << u"/games/duke"_s << true << true;
    QTest::newRow("third line without line end")
        << F("[Dukepath]\r\n/g\r\nrest") << true << true << u"/g"_s << true << true;
    // Only CR LF ends a line here. The whole file counts as the first line, the second is missing,
    // and DukePath stays empty.
    QTest::newRow("lf line ends make one line")
        << F("[Dukepath]\n/games/duke\n\n") << true << false << QString() << false << false;
    QTest::newRow("empty second line")
        << F("[Dukepath]\r\n\r\n\r\n") << true << true << QString() << true << true;
    QTest::newRow("empty file") << F("") << true << false << QString() << false << false;
    // The next rows sit on either side of this limit: a line of exactly this length is accepted,
    // one byte more fails like a missing line.
    const qsizetype longest = quorvel::runtime::LineInput::LongestLine;
    QTest::newRow("first line as long as any")
        << F(QByteArray(longest, 'h') + "\r\n/games/duke\r\n\r\n") << true << true
        << u"/games/duke"_s << true << true;
    QTest::newRow("first line too long")
        << F(QByteArray(longest + 1, 'h') + "\r\n/games/duke\r\n\r\n") << true << false << QString()
        << false << false;
    QTest::newRow("third line too long")
        << F("[Dukepath]\r\n/games/duke\r\n" + QByteArray(longest + 1, 't')) << true << false
        << u"/games/duke"_s << false << false;
    QTest::newRow("file is a folder") << F("/") << true << false << QString() << false << false;
}

void TestStartup::decidesFirstWindow()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, mapsFolder);
    QFETCH(bool, main);
    QFETCH(QString, dukePath);
    QFETCH(bool, patternSet);
    QFETCH(bool, pathAsked);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString start = QDir::toNativeSeparators(dir.path());
    // "/" and "-" are markers, not contents: the first puts a folder where the file should be, the
    // second leaves nothing there.
    if (file == "/")
        QVERIFY(QDir().mkdir(dir.filePath(u"quorvel.ini"_s)));
    else if (file != "-")
        QVERIFY(writeFile(dir.filePath(u"quorvel.ini"_s), file));
    if (mapsFolder)
        QVERIFY(QDir().mkdir(dir.filePath(u"dukemaps"_s)));
    // runStartup is given no folder, so this must come before it; StartDir is then expected to
    // equal this path.
    QVERIFY(QDir::setCurrent(dir.path()));

    quorvel::Module1 values;
    RecordingMapList maps;
    const auto first = quorvel::runStartup(values, maps);

    QCOMPARE(first == quorvel::FirstWindow::Main, main);
    QCOMPARE(values.StartDir, start);
    QCOMPARE(values.DukePath, dukePath);
    QCOMPARE(values.RunPath, dukePath);
    QCOMPARE(values.GameExe, u"duke3d.exe"_s);
    // QCOMPARE treats a null and an empty string as equal, so QString() here means that nothing
    // was set.
    QCOMPARE(maps.pattern, patternSet ? u"*.map"_s : QString());
    QCOMPARE(maps.askedPath, pathAsked ? start + QDir::separator() + u"dukemaps"_s : QString());
}

#ifndef Q_OS_WIN
void TestStartup::sparseFileReadOnlyInPart_data()
{
    QTest::addColumn<QByteArray>("head"); // the file's first bytes; the rest is a hole of 20 GB
    // A hole reads as zero bytes with no line end, so with an empty head the first line never
    // finishes.
    QTest::newRow("all of it one first line") << QByteArray();
    QTest::newRow("the third line") << QByteArray("[Dukepath]\r\n/games/duke\r\n");
}

void TestStartup::sparseFileReadOnlyInPart()
{
    // truncate -s 20G quorvel.ini: the start goes to the configuration window having read no
    // more than a line may hold, not 20 GB.
    QFETCH(QByteArray, head);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = dir.filePath(u"quorvel.ini"_s);
    QVERIFY(writeFile(ini, head));
    // Starting from qint64 keeps the product in 64 bits: 21474836480 does not fit a 32-bit int.
    const qint64 size = qint64(20) * 1024 * 1024 * 1024;
    // Opened without O_TRUNC, so the head survives and ftruncate adds the hole after it.
    const int fd = ::open(QFile::encodeName(ini).constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(fd >= 0);
    const bool grown = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    if (!grown)
        QSKIP("the file system here cannot hold a sparse file of 20 GB");
    QVERIFY(QDir().mkdir(dir.filePath(u"dukemaps"_s)));
    QVERIFY(QDir::setCurrent(dir.path()));
    const qint64 before = bytesRead();
    QVERIFY(before >= 0);

    quorvel::Module1 values;
    RecordingMapList maps;
    QCOMPARE(quorvel::runStartup(values, maps), quorvel::FirstWindow::Configuration);
    // The difference includes the few bytes of reading the counter itself, which the limit of two
    // longest lines leaves room for.
    const qint64 read = bytesRead() - before;
    QVERIFY2(read <= 2 * quorvel::runtime::LineInput::LongestLine,
             qPrintable(u"read %1 bytes"_s.arg(read)));
    QCOMPARE(values.DukePath, head.isEmpty() ? QString() : u"/games/duke"_s);
}
#endif

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
