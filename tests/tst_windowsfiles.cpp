// quorvel.ini on Windows: written in the system's ANSI code page, a folder that code page cannot
// hold refused rather than saved with '?' in it, a read-only file left as it was, and a game
// folder too long for Windows to start the game from refused at "Update".
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "core/configfile.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "fakegame.h"
#include "windowfixture.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <qt_windows.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray OldFile = "[Dukepath]\r\nC:\\Games\\Old Duke\r\n\r\n";

bool setReadOnly(const QString &path, bool readOnly)
{
    const QString native = QDir::toNativeSeparators(path);
    const auto *name = reinterpret_cast<const wchar_t *>(native.utf16());
    const DWORD attributes = GetFileAttributesW(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    const DWORD wanted = readOnly ? attributes | FILE_ATTRIBUTE_READONLY
                                  : attributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(name, wanted);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

class TestWindowsFiles : public WindowTestCase {
    Q_OBJECT
private slots:
    void writesAnsiCodePage_data();
    void writesAnsiCodePage();
    void keepsReadOnlyFile();
    void updateRefusesFolderTooLongToStart_data();
    void updateRefusesFolderTooLongToStart();
};

void TestWindowsFiles::writesAnsiCodePage_data()
{
    // The folder's name, and its bytes in code page 1252 (empty when it has none there).
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << u"Duke Nukem 3D"_s << QByteArray("Duke Nukem 3D");
    QTest::newRow("umlaut") << u"Spiele\\Düke"_s
                            << QByteArray("Spiele\\D\xfc"
                                          "ke");
    QTest::newRow("euro sign and en dash") << u"Jeux – Éditions €"_s
                                           << QByteArray("Jeux \x96 \xc9"
                                                         "ditions \x80");
    // Characters 1252 lacks: no '?' in their place, and no look-alike either ("L" for "Ł").
    QTest::newRow("cyrillic") << u"Игры"_s << QByteArray();
    QTest::newRow("polish, best fit would make it Lodz") << u"Łódź"_s << QByteArray();
    QTest::newRow("chinese") << u"游戏"_s << QByteArray();
    QTest::newRow("one symbol among latin") << u"Duke ☢ 3D"_s << QByteArray();
}

void TestWindowsFiles::writesAnsiCodePage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    if (GetACP() != 1252)
        QSKIP(qPrintable(u"the table is for code page 1252; this system uses %1"_s.arg(GetACP())));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(QDir::toNativeSeparators(dir.path()));
    QVERIFY(writeFile(ini, OldFile));

    const QString folder = u"C:\\Games\\"_s + name;
    const auto result = quorvel::configfile::write(ini, folder);
    if (bytes.isEmpty()) {
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(u"1252"_s), qPrintable(result.error));
        QCOMPARE(readFile(ini), OldFile);
        QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s});
        return;
    }
    QVERIFY2(result.ok, qPrintable(result.error));
    QCOMPARE(readFile(ini), "[Dukepath]\r\nC:\\Games\\" + bytes + "\r\n\r\n");

    // And read back as it was.
    quorvel::runtime::LineInput input;
    QVERIFY(input.open(ini));
    QString dukePath;
    QVERIFY(quorvel::configfile::readLines(input, dukePath));
    QCOMPARE(dukePath, folder);
}

void TestWindowsFiles::keepsReadOnlyFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString ini = quorvel::configfile::pathIn(QDir::toNativeSeparators(dir.path()));
    QVERIFY(writeFile(ini, OldFile));
    QVERIFY(setReadOnly(ini, true));

    const auto refused = quorvel::configfile::write(ini, u"C:\\Games\\New Duke"_s);
    QVERIFY(!refused.ok);
    QVERIFY(!refused.error.isEmpty());
    QCOMPARE(readFile(ini), OldFile);
    QCOMPARE(entriesOf(dir.path()), QStringList{u"quorvel.ini"_s});

    // Writable again, the same save goes through: it was the attribute that stopped it.
    QVERIFY(setReadOnly(ini, false));
    const auto saved = quorvel::configfile::write(ini, u"C:\\Games\\New Duke"_s);
    QVERIFY2(saved.ok, qPrintable(saved.error));
    QCOMPARE(readFile(ini), QByteArray("[Dukepath]\r\nC:\\Games\\New Duke\r\n\r\n"));
}

void TestWindowsFiles::updateRefusesFolderTooLongToStart_data()
{
    // How long the game's path is, in characters: the folder, a backslash and "duke3d.exe".
    QTest::addColumn<int>("gamePath");
    QTest::addColumn<bool>("saved");
    QTest::newRow("259, the longest Windows starts") << 259 << true;
    QTest::newRow("260, MAX_PATH") << 260 << false;
    QTest::newRow("346") << 346 << false;
}

void TestWindowsFiles::updateRefusesFolderTooLongToStart()
{
    QFETCH(int, gamePath);
    QFETCH(bool, saved);
    QuorvelIn<GameRun> quorvel;
    QVERIFY(quorvel.valid);
    // Folders of at most 200 characters each, down to the length wanted.
    const qsizetype folderLength = gamePath - qsizetype(sizeof "\\duke3d.exe" - 1);
    QString folder = native(quorvel.path(u"long"_s));
    QVERIFY(folder.size() + 2 <= folderLength);
    while (folder.size() < folderLength) {
        const qsizetype rest = folderLength - folder.size() - 1;
        // Never a last folder of one letter: a name of its own makes the next step.
        const qsizetype part = rest > 200 ? std::min<qsizetype>(200, rest - 2) : rest;
        folder += u'\\' + QString(part, u'd');
    }
    QCOMPARE(folder.size(), folderLength);
    QVERIFY(QDir().mkpath(folder));
    FakeGame game(folder);
    QVERIFY(game.isInstalled());
    const QByteArray before = readFile(quorvel.ini);

    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    const QString runPath = windows.values().RunPath;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(control<quorvel::controls::DirListBox>(windows.form2(), u"Dir1"_s)->setPath(folder));
    QCOMPARE(windows.values().DukePath, folder);
    QVERIFY(control<quorvel::controls::FileListBox>(windows.form2(), u"File1"_s)
                ->selectFileName(u"duke3d.exe"_s));
    QVERIFY(click(windows.form2(), u"Command1"_s));

    if (!saved) {
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.contains(u"too long for Windows to start the game from"_s),
                 qPrintable(messages.shown[0].text));
        QVERIFY2(messages.shown[0].text.contains(folder), qPrintable(messages.shown[0].text));
        QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Warning);
        QCOMPARE(readFile(quorvel.ini), before);
        QCOMPARE(windows.values().RunPath, runPath);
        return;
    }
    // The longest path that is saved is one the game really starts from.
    QVERIFY2(messages.shown.isEmpty(), qPrintable(messages.shown.value(0).text));
    QCOMPARE(readFile(quorvel.ini), "[Dukepath]\r\n" + folder.toLatin1() + "\r\n\r\n");
    QVERIFY(click(windows.form2(), u"Command3"_s));
    auto *maps = control<quorvel::controls::FileListBox>(windows.form1(), u"File1"_s);
    QVERIFY(maps->selectFileName(u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    const auto started = game.waitForStart();
    QVERIFY(started);
    QCOMPARE(started->workingDirectory, folder);
}

QTEST_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
