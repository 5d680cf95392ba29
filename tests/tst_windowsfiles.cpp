// quorvel.ini on Windows: written in the system's ANSI code page, a folder that code page cannot
// hold refused rather than saved with '?' in it, a read-only file left as it was, and a game
// folder too long for Windows to start the game from refused at "Update". And quorvel.exe as
// Explorer sees it: its version resource and its manifest.
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "core/configfile.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "fakegame.h"
#include "windowfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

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

// quorvel.exe, built beside the tests.
QString program()
{
    return native(QCoreApplication::applicationDirPath() + u'/' + QStringLiteral(QUORVEL_PROGRAM));
}

// The string `name` of the program's version resource, in its first language; empty when there
// is none.
QString versionString(const QByteArray &info, const QString &name)
{
    struct Translation {
        WORD language;
        WORD codePage;
    };
    Translation *translations = nullptr;
    UINT size = 0;
    if (!VerQueryValueW(info.constData(), L"\\VarFileInfo\\Translation",
                        reinterpret_cast<void **>(&translations), &size)
        || size < sizeof(Translation))
        return QString();
    const QString key = u"\\StringFileInfo\\%1%2\\%3"_s
                            .arg(uint(translations[0].language), 4, 16, QLatin1Char('0'))
                            .arg(uint(translations[0].codePage), 4, 16, QLatin1Char('0'))
                            .arg(name);
    wchar_t *value = nullptr;
    if (!VerQueryValueW(info.constData(), reinterpret_cast<const wchar_t *>(key.utf16()),
                        reinterpret_cast<void **>(&value), &size)
        || size == 0)
        return QString();
    return QString::fromWCharArray(value, int(size) - 1);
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
    void programHasVersionResource_data();
    void programHasVersionResource();
    void programHasManifest();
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
    QVERIFY(selectLine(control<quorvel::controls::FileListBox>(windows.form2(), u"File1"_s),
                       u"duke3d.exe"_s));
    QVERIFY(click(windows.form2(), u"Command1"_s));

    if (!saved) {
        QCOMPARE(messages.shown.size(), 1);
        QVERIFY2(messages.shown[0].text.contains(u"too long for Windows to start the game from"_s),
                 qPrintable(messages.shown[0].text));
        QVERIFY2(messages.shown[0].text.contains(u"has %1 characters"_s.arg(folder.size())),
                 qPrintable(messages.shown[0].text));
        QVERIFY2(messages.shown[0].text.contains(u"at most 248"_s),
                 qPrintable(messages.shown[0].text));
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
    QVERIFY(selectLine(maps, u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    const auto started = game.waitForStart();
    QVERIFY(started);
    QCOMPARE(started->workingDirectory, folder);
}

void TestWindowsFiles::programHasVersionResource_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("value");
    QTest::newRow("product") << u"ProductName"_s << u"Quorvel"_s;
    QTest::newRow("product version") << u"ProductVersion"_s << u"1.0"_s;
    QTest::newRow("file version") << u"FileVersion"_s << u"1.0"_s;
    QTest::newRow("description") << u"FileDescription"_s
                                 << u"Quorvel, a front end for Duke Nukem 3D"_s;
    QTest::newRow("copyright") << u"LegalCopyright"_s
                               << u"Copyright (c) 2026 Orsiveth Computer Systems"_s;
    QTest::newRow("file name") << u"OriginalFilename"_s << u"quorvel.exe"_s;
}

void TestWindowsFiles::programHasVersionResource()
{
    QFETCH(QString, name);
    QFETCH(QString, value);
    const QString file = program();
    const auto *path = reinterpret_cast<const wchar_t *>(file.utf16());
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
    QVERIFY2(size > 0, qPrintable(file));
    QByteArray info(qsizetype(size), '\0');
    QVERIFY(GetFileVersionInfoW(path, 0, size, info.data()));
    QCOMPARE(versionString(info, name), value);

    // And the numbers Explorer sorts by: 1.0.0.0 for both.
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    QVERIFY(VerQueryValueW(info.constData(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    QCOMPARE(fixed->dwSignature, DWORD(0xFEEF04BD));
    QCOMPARE(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 1)));
    QCOMPARE(fixed->dwFileVersionLS, DWORD(0));
    QCOMPARE(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 1)));
    QCOMPARE(fixed->dwFileType, DWORD(VFT_APP));
}

void TestWindowsFiles::programHasManifest()
{
    const HMODULE module = LoadLibraryExW(
        reinterpret_cast<const wchar_t *>(program().utf16()), nullptr,
        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(module, qPrintable(program()));
    const auto unload = qScopeGuard([module] { FreeLibrary(module); });
    // The one the loader reads for a program: RT_MANIFEST, id 1.
    const HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(1), RT_MANIFEST);
    QVERIFY(resource);
    const HGLOBAL loaded = LoadResource(module, resource);
    QVERIFY(loaded);
    const QByteArray manifest(static_cast<const char *>(LockResource(loaded)),
                              qsizetype(SizeofResource(module, resource)));

    QStringList supported;
    QString awareness;
    QStringList settings;
    QXmlStreamReader xml(manifest);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"supportedOS")
            supported.append(xml.attributes().value(QLatin1StringView("Id")).toString().toLower());
        else if (xml.name() == u"dpiAwareness")
            awareness = xml.readElementText();
        else if (xml.namespaceUri().contains(u"WindowsSettings"))
            settings.append(xml.name().toString());
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    // Windows 10 and 11 (one identifier for both).
    QCOMPARE(supported, QStringList{u"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"_s});
    // As Qt asks for it itself when the manifest does not.
    QCOMPARE(awareness, u"PerMonitorV2"_s);
    // quorvel.ini stays in the ANSI code page: no code page of the program's own.
    QVERIFY2(!settings.contains(u"activeCodePage"_s), qPrintable(settings.join(u", ")));
}

QTEST_MAIN(TestWindowsFiles)
#include "tst_windowsfiles.moc"
