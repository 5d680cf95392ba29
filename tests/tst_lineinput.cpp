// Reading lines by the CR rule, and writing and reading back the configuration file.
#include "core/configfile.h"
#include "runtime/lineinput.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// "ö" in the system's 8-bit encoding: UTF-8 on Linux, code page 1252 on a Western Windows, as
// under Wine in tools/windows.sh.
#ifdef Q_OS_WIN
const QByteArray oUmlaut = "\xf6";
#else
const QByteArray oUmlaut = "\xc3\xb6";
#endif

// Opening write-only empties an existing file, and the file is closed on return, so a reader
// opening `path` next sees all the bytes. A short write counts as failure. Parent folders are not
// created.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty one; the callers compare
// with non-empty bytes, so either case fails their check.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestLineInput : public QObject {
    Q_OBJECT
private slots:
    void readsLinesByTheCrRule_data();
    void readsLinesByTheCrRule();
    void refusesWhatIsNotAFile();
    void writesExactBytes_data();
    void writesExactBytes();
    void failedSaveKeepsOldFile_data();
    void failedSaveKeepsOldFile();
};

// The rows fix the rule: CR ends a line, an LF right after it belongs to that line end, and any
// other LF is text. So "a\n\r\nb" gives "a\n", then "b". A line end that closes the file starts no
// further line.
void TestLineInput::readsLinesByTheCrRule_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");

    const QByteArray big(70000, 'x'); // longer than one read chunk
    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n\r\n") << QStringList{u"a"_s, u"b"_s, QString()};
    QTest::newRow("cr alone") << QByteArray("a\rb\r") << QStringList{u"a"_s, u"b"_s};
    QTest::newRow("lf alone is an ordinary character")
        << QByteArray("a\nb\nc\n") << QStringList{u"a\nb\nc\n"_s};
    QTest::newRow("lf before cr stays in the line")
        << QByteArray("a\n\r\nb") << QStringList{u"a\n"_s, u"b"_s};
    QTest::newRow("no final line end") << QByteArray("a\r\nlast") << QStringList{u"a"_s, u"last"_s};
    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("cr only") << QByteArray("\r\r\r")
                             << QStringList{QString(), QString(), QString()};
    // The 65535 letters and the CR fill 65536 bytes, so the LF is the first byte after them. A
    // reader that forgot the CR when taking its next chunk would return "\nnext".
    QTest::newRow("crlf across a chunk boundary")
        << QByteArray(big.left(65535) + "\r\nnext\r\n")
        << QStringList{QString::fromLatin1(big.left(65535)), u"next"_s};
    QTest::newRow("line longer than a chunk")
        << QByteArray(big + "\r\n") << QStringList{QString::fromLatin1(big)};
    QTest::newRow("non-ascii") << "[Dukepath]\r\n/home/j" + oUmlaut + "rg/Duke 3D\r\n\r\n"
                               << QStringList{u"[Dukepath]"_s, u"/home/jörg/Duke 3D"_s, QString()};
    // The lengths are given because a QByteArray made from a bare literal would stop at the NUL:
    // five bytes go in, and three characters are expected back.
    QTest::newRow("nul bytes") << QByteArray("a\0b\r\n", 5)
                               << QStringList{QString::fromLatin1("a\0b", 3)};
}

void TestLineInput::readsLinesByTheCrRule()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"lines.txt"_s);
    QVERIFY(writeBytes(path, bytes));

    QStringList read;
    {
        quorvel::runtime::LineInput input;
        QVERIFY(input.open(path));
        // An empty line must still count as a line here, or "\r\r\r" would stop the loop at once
        // instead of giving three empty strings.
        while (const auto line = input.readLine())
            read.append(*line);
        // Once at the end, every further read fails too.
        QVERIFY(!input.readLine());
        QVERIFY(!input.skipLine());
    }
    QCOMPARE(read, lines);
}

void TestLineInput::refusesWhatIsNotAFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    quorvel::runtime::LineInput input;
    QVERIFY(!input.open(dir.filePath(u"missing.ini"_s)));
    // A folder exists, so a check for existence alone would let it through.
    QVERIFY(!input.open(dir.path()));
    QVERIFY(!input.isOpen());
#ifdef Q_OS_UNIX
    // A pipe would block the open itself until someone writes to it.
    const QString fifo = dir.filePath(u"fifo"_s);
    QCOMPARE(::system(qPrintable(u"mkfifo '"_s + fifo + u"'"_s)), 0);
    QVERIFY(!input.open(fifo));
    // This device opens at once but supplies zero bytes without end, so a search for a CR in it
    // would not finish.
    QVERIFY(!input.open(u"/dev/zero"_s));
#endif
}

void TestLineInput::writesExactBytes_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << u"/games/duke3d"_s
                           << QByteArray("[Dukepath]\r\n/games/duke3d\r\n\r\n");
    QTest::newRow("spaces") << u"/home/p/Duke Nukem 3D"_s
                            << QByteArray("[Dukepath]\r\n/home/p/Duke Nukem 3D\r\n\r\n");
    QTest::newRow("non-ascii") << u"/home/jörg/Spiele"_s
                               << "[Dukepath]\r\n/home/j" + oUmlaut + "rg/Spiele\r\n\r\n";
    // The folder's line is written even when it is empty, which keeps the file at three lines.
    QTest::newRow("empty folder") << QString() << QByteArray("[Dukepath]\r\n\r\n\r\n");
    QTest::newRow("marker") << u"empty"_s << QByteArray("[Dukepath]\r\nempty\r\n\r\n");
    QTest::newRow("trailing space kept")
        << u"/games "_s << QByteArray("[Dukepath]\r\n/games \r\n\r\n");
}

// The bytes are checked before the file is read back, so a mistake that writer and reader share
// cannot cancel itself out.
void TestLineInput::writesExactBytes()
{
    QFETCH(QString, folder);
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = quorvel::configfile::pathIn(dir.path());
    // These 51 bytes outlast the longest row's 37, so writing over them without cutting the file
    // would leave a tail.
    QVERIFY(writeBytes(path, "an older, longer file that must be replaced whole\r\n"));

    const auto result = quorvel::configfile::write(path, folder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readBytes(path), bytes);

    // Read back: the second line is exactly the folder.
    quorvel::runtime::LineInput input;
    QVERIFY(input.open(path));
    // A starting value no row uses: with an empty string, the "empty folder" row would pass even
    // if nothing were assigned.
    QString read = u"untouched"_s;
    QVERIFY(quorvel::configfile::readLines(input, read));
    QCOMPARE(read, folder);
}

void TestLineInput::failedSaveKeepsOldFile_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("target is a folder") << u"folder"_s;
    QTest::newRow("folder does not exist") << u"missing"_s;
    QTest::newRow("a file stands where the folder should be") << u"file"_s;
}

void TestLineInput::failedSaveKeepsOldFile()
{
    QFETCH(QString, setup);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString target;
    QString keep; // something that must survive the failed save unchanged
    QByteArray keepBytes = "[Dukepath]\r\n/old\r\n\r\n";
    if (setup == u"folder") {
        target = dir.filePath(u"quorvel.ini"_s);
        QVERIFY(QDir().mkdir(target));
        // The file inside keeps the target folder from being empty, and shows whether the save
        // disturbed its contents.
        keep = dir.filePath(u"quorvel.ini/inside"_s);
    } else if (setup == u"missing") {
        // "nowhere" is not created, so the save has to report the missing folder rather than make
        // it.
        target = dir.filePath(u"nowhere/quorvel.ini"_s);
        keep = dir.filePath(u"quorvel.ini"_s);
    } else {
        keep = dir.filePath(u"start"_s);
        target = dir.filePath(u"start/quorvel.ini"_s);
    }
    QVERIFY(writeBytes(keep, keepBytes));

    const auto result = quorvel::configfile::write(target, u"/new"_s);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readBytes(keep), keepBytes);
    // Each setup leaves one entry at the top: the folder or file "quorvel.ini", or the file
    // "start". Hidden entries are counted so that a dot-named temporary file shows too.
    QCOMPARE(
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
        1); // no temporary file left behind
}

// No GUI application is started, so these tests need no display.
QTEST_GUILESS_MAIN(TestLineInput)
#include "tst_lineinput.moc"
