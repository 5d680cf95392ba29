// Names that are not UTF-8, as old map archives unpack them (Latin-1 above all), are listed with
// a replacement mark and reach the game, the folder list, quorvel.ini and the next start byte for
// byte; a NUL in the folder read from quorvel.ini is a folder that cannot exist.
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "runtime/listing.h"
#include "runtime/names.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "windowfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextLayout>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using quorvel::controls::DirListBox;
using quorvel::controls::FileListBox;
using quorvel::runtime::decodeName;

namespace {

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

bool writeBytes(const QByteArray &path, const QByteArray &content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && ok;
}

// Removes the tree at `path` by the bytes of its names, which QTemporaryDir cannot do.
void removeTree(const QByteArray &path)
{
    ::nftw(
        path.constData(),
        [](const char *name, const struct stat *, int, FTW *) {
            ::remove(name);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

QByteArray bytesIn(const QByteArray &path)
{
    return readFile(decodeName(path));
}

// The folder with every link resolved, as the game's `pwd -P` prints it.
QByteArray realFolder(const QByteArray &path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

FileListBox *mapList(quorvel::windows::WindowSet &windows)
{
    return control<FileListBox>(windows.form1(), u"File1"_s);
}

// Opens the line of the directory list that shows `text`, with the keyboard.
bool openFolderLine(quorvel::windows::WindowSet &windows, const QString &text)
{
    auto *dirs = control<DirListBox>(windows.form2(), u"Dir1"_s);
    if (!selectLine(dirs, text))
        return false;
    QTest::keyClick(dirs, Qt::Key_Return);
    return true;
}

// Chooses the map shown as `shownMap`, presses "Load Duke 3D Level" and checks that the game
// started in the folder `game` with the map `map`, both byte for byte.
void launchesWithTheBytes(GameRun &run, FakeGame &fake, const QString &shownMap,
                          const QByteArray &game, const QByteArray &map)
{
    auto &[starter, messages, windows] = run;
    QVERIFY(selectLine(mapList(windows), shownMap));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    QCOMPARE(messages.shown.size(), 0);
    const auto started = fake.waitForStart();
    QVERIFY(started);
    QCOMPARE(started->rawWorkingDirectory, game);
    QCOMPARE(started->rawArguments, (QList<QByteArray>{"-map", map}));
}

} // namespace

class TestNames : public WindowTestCase {
    Q_OBJECT
private slots:
    void throughLaunchSaveAndNextStart_data();
    void throughLaunchSaveAndNextStart();
    void nulInTheFolderIsNoFolder();
    void refusesLineBreaks_data();
    void refusesLineBreaks();
    void roundTripsEveryByte_data();
    void roundTripsEveryByte();
};

void TestNames::throughLaunchSaveAndNextStart_data()
{
    QTest::addColumn<QByteArray>("startName");
    QTest::addColumn<QByteArray>("gameName");
    QTest::addColumn<QByteArray>("mapName");
    QTest::addColumn<QString>("shownStart"); // as the lists and the text box show them
    QTest::addColumn<QString>("shownGame");
    QTest::addColumn<QString>("shownMap");

    QTest::newRow("latin-1") << QByteArray("d\xe9part") << QByteArray("jeux \xe9t\xe9")
                             << QByteArray("lat\xe9.map") << u"d\ufffdpart"_s
                             << u"jeux \ufffdt\ufffd"_s << u"lat\ufffd.map"_s;
    QTest::newRow("windows-1252 quotes")
        << QByteArray("\x93start\x94") << QByteArray("Duke \x96 3D") << QByteArray("\x84q\x93.map")
        << u"\ufffdstart\ufffd"_s << u"Duke \ufffd 3D"_s << u"\ufffdq\ufffd.map"_s;
    // A multi-byte character cut short, and bytes that never start one.
    QTest::newRow("broken utf-8") << QByteArray("a\xc3") << QByteArray("g\xe2\x82 \xff")
                                  << QByteArray("m\xf0\x9f\x98.map") << u"a\ufffd"_s
                                  << u"g\ufffd\ufffd \ufffd"_s << u"m\ufffd\ufffd\ufffd.map"_s;
    // What already worked keeps working.
    QTest::newRow("utf-8") << QByteArray("d\xc3\xa9part") << QByteArray("jeux \xc3\xa9t\xc3\xa9")
                           << QByteArray("lat\xc3\xa9.map") << u"départ"_s << u"jeux été"_s
                           << u"laté.map"_s;
}

void TestNames::throughLaunchSaveAndNextStart()
{
    QFETCH(QByteArray, startName);
    QFETCH(QByteArray, gameName);
    QFETCH(QByteArray, mapName);
    QFETCH(QString, shownStart);
    QFETCH(QString, shownGame);
    QFETCH(QString, shownMap);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray start = realFolder(QFile::encodeName(dir.path())) + '/' + startName;
    const QByteArray game = start + '/' + gameName;
    const QByteArray map = start + "/dukemaps/" + mapName;
    QVERIFY(makeFolder(start));
    const auto removeStart = qScopeGuard([&start] { removeTree(start); });
    QVERIFY(makeFolder(game));
    QVERIFY(makeFolder(start + "/dukemaps"));
    QVERIFY(writeBytes(map, "x"));
    QVERIFY(writeBytes(start + "/dukemaps/plain.map", "x"));
    QVERIFY(writeBytes(start + "/quorvel.ini", "[Dukepath]\r\n" + game + "\r\n\r\n"));
    FakeGame fake(decodeName(game));
    QVERIFY(fake.isInstalled());
    QCOMPARE(::chdir(start.constData()), 0);

    {
        // Start-up reads the folder, the map list shows the map, the game gets both.
        GameRun run;
        auto &[starter, messages, windows] = run;
        windows.start();
        QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
        QVERIFY(listed(mapList(windows)).contains(shownMap));
        launchesWithTheBytes(run, fake, shownMap, game, map);
        if (QTest::currentTestFailed())
            return;
        fake.forget();

        // The folder list, now at the game folder, goes up to the start folder and down again,
        // by the names it shows; "Update" saves the folder it opened.
        QVERIFY(click(windows.form1(), u"Image1"_s));
        auto *dirs = control<DirListBox>(windows.form2(), u"Dir1"_s);
        QCOMPARE(dirs->path(), decodeName(game));
        QVERIFY(openFolderLine(windows, shownStart));
        QCOMPARE(dirs->path(), decodeName(start));
        QVERIFY(openFolderLine(windows, shownGame));
        QCOMPARE(windows.values().DukePath, decodeName(game));
        auto *exe = control<FileListBox>(windows.form2(), u"File1"_s);
        QVERIFY(selectLine(exe, u"duke3d.exe"_s));
        QVERIFY(writeBytes(start + "/quorvel.ini", "[Dukepath]\r\n/elsewhere\r\n\r\n"));
        QTest::mouseClick(control<QPushButton>(windows.form2(), u"Command1"_s), Qt::LeftButton);
        QCOMPARE(messages.shown.size(), 0);
        QCOMPARE(bytesIn(start + "/quorvel.ini"), "[Dukepath]\r\n" + game + "\r\n\r\n");
        QCOMPARE(control<QLineEdit>(windows.form2(), u"Text1"_s)->text(),
                 QString::fromUtf8(realFolder(QFile::encodeName(dir.path()))) + u'/' + shownStart
                     + u'/' + shownGame);
    }

    // The next start reads it back and starts the game in it.
    QCOMPARE(::chdir(start.constData()), 0);
    GameRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
    QCOMPARE(windows.values().DukePath, decodeName(game));
    launchesWithTheBytes(run, fake, shownMap, game, map);
}

void TestNames::nulInTheFolderIsNoFolder()
{
    // "ga" holds a game; the file names "ga", a NUL, and more, which is no folder at all.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray start = realFolder(QFile::encodeName(dir.path()));
    QVERIFY(makeFolder(start + "/ga"));
    QVERIFY(makeFolder(start + "/dukemaps"));
    QVERIFY(writeBytes(start + "/dukemaps/e1l1.map", "x"));
    QVERIFY(writeBytes(start + "/quorvel.ini",
                       "[Dukepath]\r\n" + start + "/ga" + QByteArray(1, '\0') + "mes\r\n\r\n"));
    FakeGame fake(decodeName(start + "/ga"));
    QVERIFY(fake.isInstalled());
    QCOMPARE(::chdir(start.constData()), 0);

    GameRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    QCOMPARE(windows.values().DukePath, decodeName(start) + u"/ga\0mes"_s);
    QVERIFY(selectLine(mapList(windows), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, u"Check Quorvel Configuration"_s);
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
    QCOMPARE(quorvel::runtime::encodeName(QDir::currentPath()), std::optional(start));
    QVERIFY(!fake.started());
}

void TestNames::refusesLineBreaks_data()
{
    QTest::addColumn<QByteArray>("gameName");
    QTest::newRow("carriage return") << QByteArray("game\rx");
    QTest::newRow("line feed") << QByteArray("game\nx");
    QTest::newRow("both, at the end") << QByteArray("game\r\n");
}

void TestNames::refusesLineBreaks()
{
    // "game" and "game\rx" each hold a game. Saving the second as it is would give the next start
    // ".../game" as the second line, and "Load" would start the other game: it is refused.
    QFETCH(QByteArray, gameName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray start = realFolder(QFile::encodeName(dir.path()));
    const QByteArray file = "[Dukepath]\r\n" + start + "/game\r\n\r\n";
    QVERIFY(makeFolder(start + "/game"));
    QVERIFY(makeFolder(start + '/' + gameName));
    QVERIFY(makeFolder(start + "/dukemaps"));
    QVERIFY(writeBytes(start + "/quorvel.ini", file));
    FakeGame plain(decodeName(start + "/game"));
    FakeGame broken(decodeName(start + '/' + gameName));
    QVERIFY(plain.isInstalled() && broken.isInstalled());
    QCOMPARE(::chdir(start.constData()), 0);

    GameRun run;
    auto &[starter, messages, windows] = run;
    windows.start();
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(openFolderLine(windows, decodeName(gameName)));
    QCOMPARE(windows.values().DukePath, decodeName(start + '/' + gameName));
    QVERIFY(selectLine(control<FileListBox>(windows.form2(), u"File1"_s), u"duke3d.exe"_s));
    auto *text = control<QLineEdit>(windows.form2(), u"Text1"_s);
    const QString shownBefore = text->text();
    QVERIFY(click(windows.form2(), u"Command1"_s));

    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.startsWith(u"The game folder could not be saved in "_s)
                 && messages.shown[0].text.contains(u"line break"_s),
             qPrintable(messages.shown[0].text));
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Warning);
    QCOMPARE(bytesIn(start + "/quorvel.ini"), file);
    QCOMPARE(entriesOf(decodeName(start)),
             (QStringList{u"dukemaps"_s, u"game"_s, decodeName(gameName), u"quorvel.ini"_s}));
    QCOMPARE(windows.values().RunPath, decodeName(start + "/game"));
    QCOMPARE(text->text(), shownBefore);
}

void TestNames::roundTripsEveryByte_data()
{
    QTest::addColumn<QByteArray>("name"); // a file's name as the file system keeps it
    QTest::addColumn<QString>("shown");   // the text the lists draw for it

    // Each byte that is not part of a well-formed UTF-8 sequence (the Unicode standard's table
    // of well-formed byte sequences) shows as one U+FFFD, whatever its neighbours are.
    const QString bad = u"\uFFFD"_s;
    QTest::newRow("ascii") << QByteArray("e1l1.map") << u"e1l1.map"_s;
    QTest::newRow("two bytes") << QByteArray("\xC3\xA9.map") << u"\u00E9.map"_s;
    QTest::newRow("three bytes") << QByteArray("\xE2\x82\xAC.map") << u"\u20AC.map"_s;
    QTest::newRow("four bytes") << QByteArray("\xF0\x9F\x98\x80.map") << u"\U0001F600.map"_s;
    QTest::newRow("last before the surrogates") << QByteArray("\xED\x9F\xBF") << u"\uD7FF"_s;
    QTest::newRow("first after the surrogates") << QByteArray("\xEE\x80\x80") << u"\uE000"_s;
    QTest::newRow("highest code point") << QByteArray("\xF4\x8F\xBF\xBF") << u"\U0010FFFF"_s;
    QTest::newRow("U+FFFF") << QByteArray("\xEF\xBF\xBF") << u"\uFFFF"_s;

    QTest::newRow("overlong slash, two bytes") << QByteArray("a\xC0\xAF"
                                                             "b.map")
                                               << u"a"_s + bad.repeated(2) + u"b.map"_s;
    QTest::newRow("overlong slash, three bytes") << QByteArray("a\xE0\x80\xAF"
                                                               "b.map")
                                                 << u"a"_s + bad.repeated(3) + u"b.map"_s;
    QTest::newRow("overlong slash, four bytes") << QByteArray("a\xF0\x80\x80\xAF"
                                                              "b.map")
                                                << u"a"_s + bad.repeated(4) + u"b.map"_s;
    QTest::newRow("overlong NUL") << QByteArray("a\xC0\x80"
                                                "b")
                                  << u"a"_s + bad.repeated(2) + u"b"_s;
    QTest::newRow("overlong U+07FF") << QByteArray("\xE0\x9F\xBF") << bad.repeated(3);
    QTest::newRow("overlong U+FFFF") << QByteArray("\xF0\x8F\xBF\xBF") << bad.repeated(4);
    QTest::newRow("high surrogate") << QByteArray("\xED\xA0\x80") << bad.repeated(3);
    QTest::newRow("low surrogate") << QByteArray("\xED\xBF\xBF") << bad.repeated(3);
    // U+DC80 and U+DCFF are the code units that stand for undecodable bytes themselves.
    QTest::newRow("surrogate of an escaped byte") << QByteArray("\xED\xB2\x80"
                                                                "x\xED\xB3\xBF")
                                                  << bad.repeated(3) + u"x"_s + bad.repeated(3);
    QTest::newRow("surrogate pair, each encoded")
        << QByteArray("\xED\xA0\xBD\xED\xB8\x80") << bad.repeated(6);
    QTest::newRow("above U+10FFFF") << QByteArray("\xF4\x90\x80\x80") << bad.repeated(4);
    QTest::newRow("lead byte F5") << QByteArray("\xF5\x80\x80\x80") << bad.repeated(4);
    QTest::newRow("five-byte form") << QByteArray("\xF8\x88\x80\x80\x80") << bad.repeated(5);
    QTest::newRow("six-byte form") << QByteArray("\xFC\x84\x80\x80\x80\x80") << bad.repeated(6);
    QTest::newRow("truncated two bytes at the end") << QByteArray("a\xC3") << u"a"_s + bad;
    QTest::newRow("truncated three bytes") << QByteArray("\xE2\x82x") << bad.repeated(2) + u"x"_s;
    QTest::newRow("truncated four bytes")
        << QByteArray("\xF0\x9F\x98.map") << bad.repeated(3) + u".map"_s;
    QTest::newRow("truncated, then a whole one")
        << QByteArray("\xE2\x82\xE2\x82\xAC") << bad.repeated(2) + u"\u20AC"_s;
    // Bidirectional controls are shown as the mark too, so that they reorder nothing.
    QTest::newRow("right-to-left override")
        << QByteArray("rtl\xE2\x80\xAEgnp.map") << u"rtl"_s + bad + u"gnp.map"_s;
    QTest::newRow("every bidirectional control")
        << QByteArray("a\xD8\x9C"
                      "b\xE2\x80\x8E"
                      "c\xE2\x80\x8F"
                      "d\xE2\x80\xAA"
                      "e\xE2\x80\xAB"
                      "f\xE2\x80\xAC"
                      "g\xE2\x80\xAD"
                      "h\xE2\x80\xAE"
                      "i\xE2\x81\xA6"
                      "j\xE2\x81\xA7"
                      "k\xE2\x81\xA8"
                      "l\xE2\x81\xA9"
                      "m")
        << u"a"_s + bad + u"b"_s + bad + u"c"_s + bad + u"d"_s + bad + u"e"_s + bad + u"f"_s + bad
               + u"g"_s + bad + u"h"_s + bad + u"i"_s + bad + u"j"_s + bad + u"k"_s + bad + u"l"_s
               + bad + u"m"_s;
    QTest::newRow("latin-1 word") << QByteArray("caf\xE9 cr\xE8me")
                                  << u"caf"_s + bad + u" cr"_s + bad + u"me"_s;
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        QTest::addRow("byte %02X alone", byte)
            << QByteArray("x") + char(byte) + 'x' << u"x"_s + bad + u"x"_s;
    }
}

void TestNames::roundTripsEveryByte()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    // The name as the lists get it: listed from a real folder.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeBytes(QFile::encodeName(dir.path()) + '/' + name, "x"));
    const auto listing = quorvel::runtime::listFiles(dir.path(), quorvel::runtime::Wildcard());
    QVERIFY2(listing.ok, qPrintable(listing.error));
    QCOMPARE(listing.names.size(), 1);
    const QString listed = listing.names.first();
    QCOMPARE(quorvel::runtime::encodeName(listed), std::optional(name));
    QCOMPARE(quorvel::runtime::encodeText(listed), name);
    const QString drawn = quorvel::runtime::displayName(listed);
    QCOMPARE(drawn, shown);
    // Drawn, it reads from left to right in the order of its bytes: each place in the text lies
    // right of the one before.
    QTextLayout layout(drawn, QApplication::font());
    layout.beginLayout();
    QTextLine line = layout.createLine();
    QVERIFY(line.isValid());
    line.setLineWidth(1e6);
    layout.endLayout();
    for (int i = 0; i < drawn.size(); ++i) {
        QVERIFY2(line.cursorToX(i + 1) >= line.cursorToX(i),
                 qPrintable(u"place %1 of \"%2\" is drawn left of the one before"_s.arg(i + 1).arg(
                     drawn)));
    }
}

QTEST_MAIN(TestNames)
#include "tst_names.moc"
