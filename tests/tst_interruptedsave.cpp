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

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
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

QTEST_GUILESS_MAIN(TestInterruptedSave)
#include "tst_interruptedsave.moc"
