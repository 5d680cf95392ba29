// quorvel.ini on Windows: written in the system's ANSI code page, a folder that code page cannot
// hold refused rather than saved with '?' in it, and a read-only file left as it was.
#include "core/configfile.h"

#include "fakegame.h"

#include <QDir>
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

} // namespace

class TestWindowsFiles : public QObject {
    Q_OBJECT
private slots:
    void writesAnsiCodePage_data();
    void writesAnsiCodePage();
    void keepsReadOnlyFile();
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

QTEST_GUILESS_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
