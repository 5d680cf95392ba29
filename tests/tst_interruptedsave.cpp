// Saving quorvel.ini where the save cannot finish (a full disk, a read-only one) must leave the
// file that was there whole, and no half-written temporary file beside it.
#include "core/configfile.h"

#include "fakegame.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray OldFile = "[Dukepath]\r\n/games/old duke\r\n\r\n";

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden
                                      | QDir::System,
                                  QDir::Name);
}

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

} // namespace

class TestInterruptedSave : public QObject {
    Q_OBJECT
private slots:
    void keepsOldFile_data();
    void keepsOldFile();
};

void TestInterruptedSave::keepsOldFile_data()
{
    QTest::addColumn<QString>("disk");
    QTest::addColumn<qint64>("left"); // bytes left free on a full disk
    QTest::newRow("full disk") << u"full"_s << qint64(0);
    // Room for the temporary file to start, not to be finished.
    QTest::newRow("nearly full disk") << u"full"_s << qint64(12 * 1024);
    QTest::newRow("read-only disk") << u"read-only"_s << qint64(0);
}

void TestInterruptedSave::keepsOldFile()
{
    QFETCH(QString, disk);
    QFETCH(qint64, left);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(u"disk"_s);
    QVERIFY(QDir().mkdir(mountPoint));
    const QByteArray mountName = QFile::encodeName(mountPoint);
    if (::mount("tmpfs", mountName.constData(), "tmpfs", 0, "size=64k,mode=0700") != 0) {
        QSKIP(qPrintable(u"cannot mount a small tmpfs here (needs root and mount rights): "_s
                         + QString::fromLocal8Bit(std::strerror(errno))));
    }
    const auto unmount = qScopeGuard([&mountName] { ::umount2(mountName.constData(), MNT_DETACH); });

    const QString ini = quorvel::configfile::pathIn(mountPoint);
    QVERIFY(writeFile(ini, OldFile));
    const QString filler = QDir(mountPoint).filePath(u"filler"_s);
    QStringList before{u"quorvel.ini"_s};
    if (disk == u"full") {
        QVERIFY(fillUpLeaving(filler, left));
        before = QStringList{u"filler"_s, u"quorvel.ini"_s};
    } else {
        QCOMPARE(::mount(nullptr, mountName.constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                         "size=64k,mode=0700"),
                 0);
    }

    // Longer than the whole disk, so it cannot fit whatever the file system does.
    const QString longFolder = u"/games/"_s + QString(100 * 1024, u'd');
    const auto result = quorvel::configfile::write(ini, longFolder);
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QCOMPARE(readFile(ini), OldFile);
    QCOMPARE(entriesOf(mountPoint), before);

    // Once the disk takes writes again a save goes through: it was the disk that stopped it.
    if (disk == u"full") {
        QVERIFY(QFile::remove(filler));
    } else {
        QCOMPARE(::mount(nullptr, mountName.constData(), nullptr, MS_REMOUNT,
                         "size=64k,mode=0700"),
                 0);
    }
    const QString shortFolder = u"/games/new duke"_s;
    const auto retry = quorvel::configfile::write(ini, shortFolder);
    QVERIFY2(retry.ok, qPrintable(retry.error));
    QCOMPARE(readFile(ini), QByteArray("[Dukepath]\r\n/games/new duke\r\n\r\n"));
    QCOMPARE(entriesOf(mountPoint), QStringList{u"quorvel.ini"_s});
}

QTEST_GUILESS_MAIN(TestInterruptedSave)
#include "tst_interruptedsave.moc"
