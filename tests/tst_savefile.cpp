// "Update" saving over what is really there: only a regular file is replaced, a link to one stays
// a link, and the file keeps its owner, group, mode and hard links, also where the folder may
// not be written but the file may.
#include "core/configfile.h"
#include "runtime/lineinput.h"

#include "asplayer.h"
#include "fakegame.h"

#include <QDir>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sched.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray OldFile = "[Dukepath]\r\n/games/old duke\r\n\r\n";
const QString NewFolder = u"/games/new duke"_s;
const QByteArray NewFile = "[Dukepath]\r\n/games/new duke\r\n\r\n";
// Owner and group that no account on a test machine uses.
constexpr uid_t OtherUser = 4242;
constexpr gid_t OtherGroup = 4243;

QByteArray bytesOf(const QString &path)
{
    return QFile::encodeName(path);
}

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    dev_t rdev = 0;
};

std::optional<Identity> identityOf(const QString &path, bool followLink = true)
{
    struct stat st;
    const int got = followLink ? ::stat(bytesOf(path).constData(), &st)
                               : ::lstat(bytesOf(path).constData(), &st);
    if (got != 0)
        return std::nullopt;
    return Identity{st.st_dev, st.st_ino,   st.st_mode, st.st_uid,
                    st.st_gid, st.st_nlink, st.st_rdev};
}

// A listening Unix socket at `path`; the descriptor, or -1.
int makeSocket(const QString &path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = bytesOf(path);
    if (fd < 0 || size_t(name.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a player's own Quorvel does on "Update", to run as uid 65534: whether it saved.
std::function<QVariantMap()> saving(const QString &ini, const QString &folder)
{
    return [ini, folder] {
        return QVariantMap{{u"saved"_s, quorvel::configfile::write(ini, folder).ok}};
    };
}

// Makes the player's start folder in `dir`: theirs (uid 65534), of `mode`, inside ours, which
// they may pass through. Its path; empty when it could not be made.
QString playersFolder(const QTemporaryDir &dir, mode_t mode)
{
    const QString start = dir.filePath(QStringLiteral("start"));
    const QByteArray bytes = bytesOf(start);
    const bool made = ::chmod(bytesOf(dir.path()).constData(), 0711) == 0 && QDir().mkdir(start)
                      && ::chown(bytes.constData(), Nobody, NoGroup) == 0
                      && ::chmod(bytes.constData(), mode) == 0;
    return made ? start : QString();
}

// Runs a program of the acl or attr package; its error output when it failed.
// The two ways a save goes: replaced, or written in place where the file has a second hard link.
void addReplacedAndInPlaceRows()
{
    QTest::addColumn<bool>("linked");
    QTest::newRow("replaced") << false;
    QTest::newRow("written in place") << true;
}

std::optional<QString> run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished() || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        return reason.isEmpty() ? process.errorString() : reason;
    }
    return std::nullopt;
}

// Every extended attribute of the file (its ACL among them), name and value.
QMap<QByteArray, QByteArray> attributesOf(const QString &path)
{
    QMap<QByteArray, QByteArray> attributes;
    const QByteArray name = bytesOf(path);
    QByteArray list(65536, '\0');
    const ssize_t size = ::listxattr(name.constData(), list.data(), size_t(list.size()));
    if (size <= 0)
        return attributes;
    for (const QByteArray &attribute : list.left(size).split('\0')) {
        if (attribute.isEmpty())
            continue;
        QByteArray value(65536, '\0');
        const ssize_t got = ::getxattr(name.constData(), attribute.constData(), value.data(),
                                       size_t(value.size()));
        attributes.insert(attribute, got < 0 ? QByteArray("?") : value.left(got));
    }
    return attributes;
}

} // namespace

class TestSaveFile : public QObject {
    Q_OBJECT
private slots:
    void replacesOnlyRegularFiles_data();
    void replacesOnlyRegularFiles();
    void followsLinksToRegularFiles_data();
    void followsLinksToRegularFiles();
    void keepsIdentity_data();
    void keepsIdentity();
    void writesWhereTheUserMay_data();
    void writesWhereTheUserMay();
    void writesInPlaceWholly_data();
    void writesInPlaceWholly();
    void givesModes_data();
    void givesModes();
    void twoSavesAtOnce_data();
    void twoSavesAtOnce();
    void heldUpByAnotherLock_data();
    void heldUpByAnotherLock();
    void leavesStrayNamedFiles_data();
    void leavesStrayNamedFiles();
    void savesABindMountedFile_data();
    void savesABindMountedFile();
    void followsAsManyLinksAsReading_data();
    void followsAsManyLinksAsReading();
    void keepsAclAndAttributes_data();
    void keepsAclAndAttributes();
    void savedOnceRenamed();
    void linkToALongName_data();
    void linkToALongName();
};

void TestSaveFile::replacesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("throughLink"); // quorvel.ini is a link to it
    for (const QString &kind : {u"fifo"_s, u"socket"_s, u"device"_s, u"folder"_s}) {
        QTest::addRow("%s", qPrintable(kind)) << kind << false;
        QTest::addRow("link to a %s", qPrintable(kind)) << kind << true;
    }
}

void TestSaveFile::replacesOnlyRegularFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, throughLink);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString thing = throughLink ? dir.filePath(u"thing"_s) : ini;
    int socket = -1;
    const auto closeSocket = qScopeGuard([&socket] {
        if (socket >= 0)
            ::close(socket);
    });
    if (kind == u"fifo") {
        QCOMPARE(::mkfifo(bytesOf(thing).constData(), 0600), 0);
    } else if (kind == u"socket") {
        socket = makeSocket(thing);
        QVERIFY(socket >= 0);
    } else if (kind == u"device") {
        // A null device of the test's own: never the system's.
        if (::mknod(bytesOf(thing).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            QSKIP(qPrintable(
                u"cannot make a device node here (needs root, outside a user namespace): "_s
                + QString::fromLocal8Bit(std::strerror(errno))));
    } else {
        QVERIFY(QDir().mkdir(thing));
    }
    if (throughLink)
        QVERIFY(QFile::link(u"thing"_s, ini));
    const auto linkBefore = identityOf(ini, false);
    const auto before = identityOf(thing, false);
    QVERIFY(linkBefore && before);
    const QStringList entries = entriesOf(dir.path());

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY(!result.ok);
    QVERIFY2(!result.error.isEmpty(), "no reason given");

    const auto linkAfter = identityOf(ini, false);
    const auto after = identityOf(thing, false);
    QVERIFY(linkAfter && after);
    QCOMPARE(linkAfter->inode, linkBefore->inode);
    QCOMPARE(after->inode, before->inode);
    QCOMPARE(after->mode, before->mode);
    QCOMPARE(after->rdev, before->rdev);
    if (throughLink)
        QCOMPARE(QFile::symLinkTarget(ini), thing);
    if (kind == u"folder")
        QCOMPARE(entriesOf(thing), QStringList());
    QCOMPARE(entriesOf(dir.path()), entries); // nothing made beside it
}

void TestSaveFile::followsLinksToRegularFiles_data()
{
    QTest::addColumn<QString>("link");   // where quorvel.ini leads, as the link says it
    QTest::addColumn<QString>("target"); // the file saved, under the test's folder
    QTest::newRow("link beside it") << u"real.ini"_s << u"real.ini"_s;
    QTest::newRow("link into another folder") << u"keep/real.ini"_s << u"keep/real.ini"_s;
    QTest::newRow("link to a link") << u"hop.ini"_s << u"keep/real.ini"_s;
    QTest::newRow("link to a file yet to be made") << u"keep/new.ini"_s << u"keep/new.ini"_s;
}

void TestSaveFile::followsLinksToRegularFiles()
{
    QFETCH(QString, link);
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir().mkdir(dir.filePath(u"keep"_s)));
    QVERIFY(writeFile(dir.filePath(u"real.ini"_s), OldFile));
    QVERIFY(writeFile(dir.filePath(u"keep/real.ini"_s), OldFile));
    QVERIFY(QFile::link(u"keep/real.ini"_s, dir.filePath(u"hop.ini"_s)));
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(QFile::link(link, ini));
    const QStringList entries = entriesOf(dir.path());

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(QFileInfo(ini).isSymLink());
    QCOMPARE(QFile::symLinkTarget(ini), dir.filePath(link));
    QCOMPARE(readFile(dir.filePath(target)), NewFile);
    QCOMPARE(entriesOf(dir.path()), entries);
    const QStringList keep = entriesOf(dir.filePath(u"keep"_s));
    QCOMPARE(keep.size(), target == u"keep/new.ini" ? 2 : 1);
}

void TestSaveFile::keepsIdentity_data()
{
    QTest::addColumn<bool>("linked"); // a second hard link to the file
    QTest::addColumn<uint>("mode");
    QTest::newRow("another user's setgid file") << false << uint(02664);
    QTest::newRow("another user's setgid file with a second link") << true << uint(02664);
    QTest::newRow("another user's read-only file") << false << uint(0444);
}

void TestSaveFile::keepsIdentity()
{
    QFETCH(bool, linked);
    QFETCH(uint, mode);
    if (::geteuid() != 0)
        QSKIP("needs root to give a file to another user and group");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString other = dir.filePath(u"other.ini"_s);
    QVERIFY(writeFile(ini, OldFile));
    QCOMPARE(::chown(bytesOf(ini).constData(), OtherUser, OtherGroup), 0);
    QCOMPARE(::chmod(bytesOf(ini).constData(), mode_t(mode)), 0);
    if (linked)
        QCOMPARE(::link(bytesOf(ini).constData(), bytesOf(other).constData()), 0);
    const auto before = identityOf(ini);
    QVERIFY(before);
    QCOMPARE(before->mode & 07777, mode_t(mode));
    const QStringList entries = entriesOf(dir.path());

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(ini), NewFile);
    const auto after = identityOf(ini);
    QVERIFY(after);
    QCOMPARE(after->owner, OtherUser);
    QCOMPARE(after->group, OtherGroup);
    QCOMPARE(after->mode & 07777, mode_t(mode));
    QCOMPARE(after->links, before->links);
    if (linked) {
        QCOMPARE(after->inode, before->inode);
        QCOMPARE(readFile(other), NewFile);
    }
    QCOMPARE(entriesOf(dir.path()), entries);
}

void TestSaveFile::writesWhereTheUserMay_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<uint>("fileMode");
    QTest::addColumn<bool>("saved");
    QTest::newRow("writable file in a read-only folder") << false << true << uint(0644) << true;
    QTest::newRow("read-only file in a read-only folder") << false << true << uint(0444) << false;
    QTest::newRow("no file in a read-only folder") << false << false << uint(0) << false;
    // The usual case, as the same user: replaced whole.
    QTest::newRow("writable file in a writable folder") << true << true << uint(0644) << true;
}

void TestSaveFile::writesWhereTheUserMay()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileExists);
    QFETCH(uint, fileMode);
    QFETCH(bool, saved);
    if (::geteuid() != 0)
        QSKIP("needs root to act as a user without rights of their own (uid 65534)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString start = playersFolder(dir, folderWritable ? 0755 : 0555);
    QVERIFY(!start.isEmpty());
    const QString ini = quorvel::configfile::pathIn(start);
    if (fileExists) {
        QVERIFY(writeFile(ini, OldFile));
        QCOMPARE(::chown(bytesOf(ini).constData(), Nobody, NoGroup), 0);
        QCOMPARE(::chmod(bytesOf(ini).constData(), mode_t(fileMode)), 0);
    }
    const auto before = identityOf(ini);
    const QStringList entries = entriesOf(start);

    QUORVEL_AS_PLAYER(player, saving(ini, NewFolder));
    QCOMPARE(player.value(u"saved"_s).toBool(), saved);
    QCOMPARE(readFile(ini), saved ? NewFile : fileExists ? OldFile : QByteArray());
    QCOMPARE(entriesOf(start), fileExists || saved ? QStringList{u"quorvel.ini"_s} : entries);
    if (fileExists) {
        const auto after = identityOf(ini);
        QVERIFY(after);
        QCOMPARE(after->owner, Nobody);
        QCOMPARE(after->mode, before->mode);
        if (!folderWritable)
            QCOMPARE(after->inode, before->inode); // written in place
    }
}

void TestSaveFile::writesInPlaceWholly_data()
{
    QTest::addColumn<QString>("oldFolder");
    QTest::addColumn<QString>("newFolder");
    QTest::newRow("shorter folder")
        << u"/games/a much longer old folder name"_s << u"/games/duke"_s;
    QTest::newRow("longer folder") << u"/games/duke"_s << u"/games/a much longer new folder name"_s;
    QTest::newRow("same length") << u"/games/old duke"_s << u"/games/new duke"_s;
    QTest::newRow("empty folder") << u"/games/duke"_s << QString();
}

void TestSaveFile::writesInPlaceWholly()
{
    QFETCH(QString, oldFolder);
    QFETCH(QString, newFolder);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString other = dir.filePath(u"other.ini"_s);
    QVERIFY(quorvel::configfile::write(ini, oldFolder).ok);
    // A second hard link: the file is written in place, so that both names keep seeing it.
    QCOMPARE(::link(bytesOf(ini).constData(), bytesOf(other).constData()), 0);
    const auto before = identityOf(ini);
    QVERIFY(before);

    const auto result = quorvel::configfile::write(ini, newFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    const QByteArray expected = "[Dukepath]\r\n" + newFolder.toUtf8() + "\r\n\r\n";
    QCOMPARE(readFile(ini), expected);
    QCOMPARE(readFile(other), expected);
    const auto after = identityOf(ini);
    QVERIFY(after);
    QCOMPARE(after->inode, before->inode);
    QCOMPARE(entriesOf(dir.path()), (QStringList{u"other.ini"_s, u"quorvel.ini"_s}));
}

void TestSaveFile::givesModes_data()
{
    QTest::addColumn<uint>("umask");
    QTest::addColumn<uint>("oldMode"); // 0: no file yet
    QTest::addColumn<uint>("mode");
    // A new file is readable to whoever the user's umask lets read it, as the files of every
    // other program: the other players of a shared game folder.
    QTest::newRow("new file, umask 022") << uint(022) << uint(0) << uint(0644);
    QTest::newRow("new file, umask 077") << uint(077) << uint(0) << uint(0600);
    QTest::newRow("new file, umask 002") << uint(002) << uint(0) << uint(0664);
    // A file that is there keeps its own mode, whatever the umask.
    QTest::newRow("shared file, umask 077") << uint(077) << uint(0664) << uint(0664);
    QTest::newRow("private file, umask 022") << uint(022) << uint(0600) << uint(0600);
    QTest::newRow("read-only for the others, umask 002") << uint(002) << uint(0640) << uint(0640);
}

void TestSaveFile::givesModes()
{
    QFETCH(uint, umask);
    QFETCH(uint, oldMode);
    QFETCH(uint, mode);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    if (oldMode) {
        QVERIFY(writeFile(ini, OldFile));
        QCOMPARE(::chmod(bytesOf(ini).constData(), mode_t(oldMode)), 0);
    }
    const mode_t was = ::umask(mode_t(umask));
    const auto putBack = qScopeGuard([was] { ::umask(was); });

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(ini), NewFile);
    const auto after = identityOf(ini);
    QVERIFY(after);
    QCOMPARE(after->mode & 07777, mode_t(mode));
    QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s});
}

void TestSaveFile::twoSavesAtOnce_data()
{
    QTest::addColumn<bool>("linked"); // a second hard link, so that both write in place
    // Both save as uid 65534 a file of another user that they may write: in place, as they can
    // give a new file neither its owner nor its group.
    QTest::addColumn<bool>("asNobody");
    QTest::newRow("replaced") << false << false;
    QTest::newRow("written in place") << true << false;
    QTest::newRow("another user's file, as nobody") << false << true;
}

void TestSaveFile::twoSavesAtOnce()
{
    // Two Quorvels in one start folder, "Update" pressed in both at the same moment, one on a
    // much longer folder: whichever comes last, the file is one of the two saves, whole.
    QFETCH(bool, linked);
    QFETCH(bool, asNobody);
    if (asNobody && ::geteuid() != 0)
        QSKIP("needs root to give a file to another user and act as uid 65534");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString other = dir.filePath(u"other.ini"_s);
    const QString shortFolder = u"/games/duke"_s;
    const QString longFolder = u"/games/"_s + QString(3000, u'w');
    const QByteArray shortFile = "[Dukepath]\r\n" + shortFolder.toUtf8() + "\r\n\r\n";
    const QByteArray longFile = "[Dukepath]\r\n" + longFolder.toUtf8() + "\r\n\r\n";
    QVERIFY(writeFile(ini, longFile));
    if (linked)
        QCOMPARE(::link(bytesOf(ini).constData(), bytesOf(other).constData()), 0);
    if (asNobody) {
        QCOMPARE(::chown(bytesOf(ini).constData(), OtherUser, OtherGroup), 0);
        QCOMPARE(::chmod(bytesOf(ini).constData(), 0666), 0);
        QCOMPARE(::chmod(bytesOf(dir.path()).constData(), 0711), 0);
    }
    const auto before = identityOf(ini);
    QVERIFY(before);

    const QStringList names = linked ? QStringList{u"other.ini"_s, u"quorvel.ini"_s}
                                     : QStringList{u"quorvel.ini"_s};
    for (int round = 0; round < 150; ++round) {
        // Both wait on one pipe and start when it is closed.
        int gate[2];
        QCOMPARE(::pipe2(gate, O_CLOEXEC), 0);
        pid_t savers[2];
        for (int i = 0; i < 2; ++i) {
            savers[i] = ::fork();
            if (savers[i] == 0) {
                ::close(gate[1]);
                if (asNobody && !becomeNobody())
                    ::_exit(3);
                char byte;
                while (::read(gate[0], &byte, 1) < 0 && errno == EINTR) {
                }
                const QString &folder = (i + round) % 2 ? longFolder : shortFolder;
                ::_exit(quorvel::configfile::write(ini, folder).ok ? 0 : 1);
            }
            QVERIFY(savers[i] > 0);
        }
        ::close(gate[0]);
        ::close(gate[1]);
        int statuses[2] = {};
        for (int i = 0; i < 2; ++i) {
            while (::waitpid(savers[i], &statuses[i], 0) < 0 && errno == EINTR) {
            }
        }
        for (const int status : statuses) {
            if (WIFEXITED(status) && WEXITSTATUS(status) == 3)
                QSKIP("this system lets no child become uid 65534");
            QVERIFY2(WIFEXITED(status) && WEXITSTATUS(status) == 0,
                     qPrintable(u"a save failed in round %1"_s.arg(round)));
        }
        const QByteArray now = readFile(ini);
        QVERIFY2(now == shortFile || now == longFile,
                 qPrintable(u"round %1 left %2 bytes that are neither save: %3"_s.arg(round)
                                .arg(now.size())
                                .arg(QString::fromLatin1(now.left(40).toPercentEncoding()))));
        if (linked)
            QCOMPARE(readFile(other), now);
        QCOMPARE(entriesOf(dir.path()), names);
        if (linked || asNobody)
            QCOMPARE(identityOf(ini)->inode, before->inode);
    }
}

void TestSaveFile::heldUpByAnotherLock_data()
{
    addReplacedAndInPlaceRows();
}

void TestSaveFile::heldUpByAnotherLock()
{
    // Whoever holds quorvel.ini locked (another Quorvel stalled in its save, or any program that
    // may read it) makes the save wait a few seconds, then fail saying so: it never writes
    // without the lock.
    QFETCH(bool, linked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(writeFile(ini, OldFile));
    if (linked)
        QCOMPARE(
            ::link(bytesOf(ini).constData(), bytesOf(dir.filePath(u"other.ini"_s)).constData()), 0);
    const auto before = identityOf(ini);
    const QStringList entries = entriesOf(dir.path());
    const int other = ::open(bytesOf(ini).constData(), O_RDONLY | O_CLOEXEC);
    QVERIFY(other >= 0);
    const auto closeOther = qScopeGuard([other] { ::close(other); });
    QCOMPARE(::flock(other, LOCK_EX), 0);

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(u"another program holds quorvel.ini"_s),
             qPrintable(result.error));
    QCOMPARE(readFile(ini), OldFile);
    QCOMPARE(identityOf(ini)->inode, before->inode);
    QCOMPARE(entriesOf(dir.path()), entries);

    // Once it lets go, the save goes through.
    QCOMPARE(::flock(other, LOCK_UN), 0);
    const auto retry = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(retry.ok, qPrintable(retry.error));
    QCOMPARE(readFile(ini), NewFile);
}

void TestSaveFile::leavesStrayNamedFiles_data()
{
    addReplacedAndInPlaceRows();
}

void TestSaveFile::leavesStrayNamedFiles()
{
    // A player's own files named as a save's new file might be named while it is put in place
    // (QSaveFile's "quorvel.ini." and six letters; ".quorvel." and the name's hash) are theirs:
    // a save deletes no file but its own.
    QFETCH(bool, linked);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(writeFile(ini, OldFile));
    if (linked)
        QCOMPARE(
            ::link(bytesOf(ini).constData(), bytesOf(dir.filePath(u"other.ini"_s)).constData()), 0);
    quint32 hash = 2166136261u; // FNV-1a of "quorvel.ini"
    for (const char c : QByteArrayView("quorvel.ini")) {
        hash ^= quint8(c);
        hash *= 16777619u;
    }
    const QStringList players{u".quorvel."_s + QString::number(hash, 16).rightJustified(8, u'0')
                                  + u".keepme"_s,
                              u"quorvel.ini.keepme"_s};
    for (const QString &name : players)
        QVERIFY(writeFile(dir.filePath(name), "the player's own\n"));
    const QStringList entries = entriesOf(dir.path());

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(ini), NewFile);
    QCOMPARE(entriesOf(dir.path()), entries);
    for (const QString &name : players)
        QCOMPARE(readFile(dir.filePath(name)), QByteArray("the player's own\n"));
}

void TestSaveFile::savesABindMountedFile_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("bound") << false;
    QTest::newRow("bound read-only") << true;
}

void TestSaveFile::savesABindMountedFile()
{
    // quorvel.ini bound onto from another file (mount --bind, as a container or a shared game
    // folder has it): it cannot be renamed over, so it is written in place; on a read-only bind
    // the save says why. Done in a child with a mount namespace of its own, so that nothing of
    // it is seen outside.
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    const QString source = dir.filePath(u"source.ini"_s);
    QVERIFY(writeFile(ini, OldFile));
    QVERIFY(writeFile(source, OldFile));
    int report[2];
    QCOMPARE(::pipe2(report, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(report[0]);
        QByteArray said;
        int status = 0;
        if (::unshare(CLONE_NEWNS) != 0
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount(bytesOf(source).constData(), bytesOf(ini).constData(), nullptr, MS_BIND,
                       nullptr)
                   != 0
            || (readOnly
                && ::mount(nullptr, bytesOf(ini).constData(), nullptr,
                           MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr)
                       != 0)) {
            said = std::strerror(errno);
            status = 2;
        } else {
            try {
                const auto result = quorvel::configfile::write(ini, NewFolder);
                said = result.error.toUtf8();
                status = result.ok ? 0 : 1;
            } catch (...) {
                status = 4;
            }
        }
        [[maybe_unused]] const ssize_t n = ::write(report[1], said.constData(),
                                                   size_t(said.size()));
        ::_exit(status);
    }
    QVERIFY(child > 0);
    ::close(report[1]);
    QByteArray said;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            said.append(buffer, n);
        else if (errno != EINTR)
            break;
    }
    ::close(report[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    QVERIFY(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        QSKIP(qPrintable(u"cannot bind a file in a mount namespace of the test's own here (needs "
                         u"root and mount rights): "_s
                         + QString::fromUtf8(said)));
    QCOMPARE(WEXITSTATUS(status), readOnly ? 1 : 0);
    QCOMPARE(readFile(ini), OldFile); // the bound-over file, untouched
    if (readOnly) {
        QCOMPARE(QString::fromUtf8(said), u"Read-only file system"_s);
        QCOMPARE(readFile(source), OldFile);
    } else {
        QCOMPARE(readFile(source), NewFile);
    }
    QCOMPARE(entriesOf(dir.path()), (QStringList{u"quorvel.ini"_s, u"source.ini"_s}));
}

void TestSaveFile::followsAsManyLinksAsReading_data()
{
    QTest::addColumn<int>("links"); // in a chain from quorvel.ini to the file
    QTest::addColumn<bool>("followed");
    QTest::newRow("39 links") << 39 << true;
    QTest::newRow("40 links") << 40 << true;
    QTest::newRow("41 links") << 41 << false;
}

void TestSaveFile::followsAsManyLinksAsReading()
{
    // What the start reads the save writes: a chain of links that opens for reading is saved
    // through, and one that does not is refused by both.
    QFETCH(int, links);
    QFETCH(bool, followed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(writeFile(dir.filePath(u"real.ini"_s), OldFile));
    for (int i = 1; i < links; ++i) {
        const QString to = i == 1 ? u"real.ini"_s : u"link%1"_s.arg(i - 1);
        QVERIFY(QFile::link(to, dir.filePath(u"link%1"_s.arg(i))));
    }
    QVERIFY(QFile::link(links == 1 ? u"real.ini"_s : u"link%1"_s.arg(links - 1), ini));

    quorvel::runtime::LineInput input;
    QCOMPARE(input.open(ini), followed);
    const auto result = quorvel::configfile::write(ini, NewFolder);
    QCOMPARE(result.ok, followed);
    if (!followed)
        QCOMPARE(result.error, QString::fromLocal8Bit(std::strerror(ELOOP)));
    QCOMPARE(readFile(dir.filePath(u"real.ini"_s)), followed ? NewFile : OldFile);
    QVERIFY(QFileInfo(ini).isSymLink());
}

void TestSaveFile::keepsAclAndAttributes_data()
{
    QTest::addColumn<uint>("mode");
    QTest::addColumn<bool>("acl");           // the file has an ACL
    QTest::addColumn<bool>("folderDefault"); // the folder gives new files an ACL of its own
    QTest::newRow("group may read") << uint(0640) << true << false;
    QTest::newRow("group may read, folder with a default ACL") << uint(0640) << true << true;
    QTest::newRow("others may read") << uint(0644) << true << false;
    QTest::newRow("no ACL, folder with a default ACL") << uint(0640) << false << true;
}

void TestSaveFile::keepsAclAndAttributes()
{
    // setfacl -m u:nobody:rw quorvel.ini; setfattr -n user.note -v keep-me quorvel.ini: both
    // stay, the group's bits stay, and nobody may still write the file.
    QFETCH(uint, mode);
    QFETCH(bool, acl);
    QFETCH(bool, folderDefault);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(writeFile(ini, OldFile));
    QCOMPARE(::chmod(bytesOf(ini).constData(), mode_t(mode)), 0);
    const auto noAcl = acl ? run(u"setfacl"_s, {u"-m"_s, u"u:nobody:rw"_s, ini}) : std::nullopt;
    if (noAcl)
        QSKIP(qPrintable(u"cannot give the file an ACL here (setfacl of the acl package): "_s
                         + *noAcl));
    if (const auto failed = run(u"setfattr"_s,
                                {u"-n"_s, u"user.note"_s, u"-v"_s, u"keep-me"_s, ini}))
        QSKIP(
            qPrintable(u"cannot give the file an attribute here (setfattr of the attr package): "_s
                       + *failed));
    if (folderDefault)
        QVERIFY(!run(u"setfacl"_s, {u"-d"_s, u"-m"_s, u"u:nobody:r,g::rwx,o::rwx"_s, dir.path()}));
    const auto before = identityOf(ini);
    const auto attributes = attributesOf(ini);
    QVERIFY(before);
    QCOMPARE(attributes.contains("system.posix_acl_access"), acl);
    QCOMPARE(attributes.value("user.note"), QByteArray("keep-me"));

    const auto result = quorvel::configfile::write(ini, NewFolder);
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(ini), NewFile);
    const auto after = identityOf(ini);
    QVERIFY(after);
    QCOMPARE(after->mode, before->mode);
    QCOMPARE(attributesOf(ini), attributes);
    QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s});

    // The user the ACL names may still save; nobody is given no other right to it.
    if (::geteuid() != 0 || !acl)
        return;
    QCOMPARE(::chmod(bytesOf(dir.path()).constData(), 0711), 0);
    QUORVEL_AS_PLAYER(player, saving(ini, u"/games/nobody's duke"_s));
    QVERIFY(player.value(u"saved"_s).toBool());
    QCOMPARE(readFile(ini), QByteArray("[Dukepath]\r\n/games/nobody's duke\r\n\r\n"));
    QCOMPARE(attributesOf(ini), attributes);
}

void TestSaveFile::savedOnceRenamed()
{
    // A folder the player may write in and pass through but not read (mode 0333): the new file
    // is renamed into place, then the folder cannot be opened to sync it. That save is made.
    if (::geteuid() != 0)
        QSKIP("needs root to act as a user without rights of their own (uid 65534)");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString start = playersFolder(dir, 0333);
    QVERIFY(!start.isEmpty());
    const QString ini = quorvel::configfile::pathIn(start);
    QVERIFY(writeFile(ini, OldFile));
    QCOMPARE(::chown(bytesOf(ini).constData(), Nobody, NoGroup), 0);
    const auto before = identityOf(ini);
    QVERIFY(before);

    QUORVEL_AS_PLAYER(player, saving(ini, NewFolder));
    QVERIFY(player.value(u"saved"_s).toBool());
    QCOMPARE(readFile(ini), NewFile);
    const auto after = identityOf(ini);
    QVERIFY(after);
    QVERIFY(after->inode != before->inode); // replaced, not written in place
    QCOMPARE(after->owner, Nobody);
    QCOMPARE(entriesOf(start), QStringList{u"quorvel.ini"_s});
}

void TestSaveFile::linkToALongName_data()
{
    QTest::addColumn<int>("length"); // of the name the link leads to, in bytes
    for (const int length : {200, 247, 248, 250, 255})
        QTest::addRow("%d bytes", length) << length;
}

void TestSaveFile::linkToALongName()
{
    QFETCH(int, length);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString name = QString(length - 4, u'n') + u".ini"_s;
    const QString real = dir.filePath(name);
    QVERIFY(writeFile(real, OldFile));
    const QString ini = quorvel::configfile::pathIn(dir.path());
    QVERIFY(QFile::link(name, ini));
    // Each save picks its new file's name by chance: several, so that no pick is lucky.
    for (int save = 0; save < 20; ++save) {
        const QString folder = NewFolder + QString::number(save);
        const auto result = quorvel::configfile::write(ini, folder);
        QVERIFY2(result.ok, qPrintable(u"save %1: %2"_s.arg(save).arg(result.error)));
        QCOMPARE(readFile(real), "[Dukepath]\r\n" + folder.toUtf8() + "\r\n\r\n");
    }
    QCOMPARE(QFile::symLinkTarget(ini), real);
    QCOMPARE(entriesOf(dir.path()), (QStringList{name, u"quorvel.ini"_s}));
}

QTEST_GUILESS_MAIN(TestSaveFile)
#include "tst_savefile.moc"
