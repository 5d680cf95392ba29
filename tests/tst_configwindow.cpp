// The configuration window: finding the game with the lists, saving it, and what may go wrong.
#include "controls/dirlistbox.h"
#include "controls/drivelistbox.h"
#include "controls/filelistbox.h"
#include "runtime/volumes.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "asplayer.h"
#include "recording.h"
#include "windowfixture.h"

#ifdef Q_OS_WIN
#  include "substdrive.h"
#elif defined(Q_OS_LINUX)
#  include "lockedvolume.h"
#endif

#include <QClipboard>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::controls::DirListBox;
using quorvel::controls::FileListBox;
using quorvel::windows::WindowSet;

namespace {

// The lists and saved values hold paths with the platform's separators, while Qt's own calls use
// "/". On Windows "C:/a/b" becomes "C:\a\b"; elsewhere the path comes back unchanged, so the same
// comparison works everywhere.
QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

DirListBox *dirList(WindowSet &windows)
{
    return control<DirListBox>(windows.form2(), u"Dir1"_s);
}

// Form1 has a File1 of its own, which lists maps. This one belongs to Form2 and offers the game's
// executable.
FileListBox *exeList(WindowSet &windows)
{
    return control<FileListBox>(windows.form2(), u"File1"_s);
}

// Opens the subfolder `name` of the folder shown, with the keyboard.
bool openSubfolder(WindowSet &windows, const QString &name)
{
    // False means that the line could not be selected. True means only that Return was sent to it,
    // not that the folder opened: the test with the vanished folder gets true for a folder that is
    // already gone, so callers check path() or the messages themselves.
    DirListBox *dirs = dirList(windows);
    if (!selectLine(dirs, name))
        return false;
    QTest::keyClick(dirs, Qt::Key_Return);
    return true;
}

// Nothing is returned, because pressing the button may save, refuse or fail. Callers tell these
// apart by `messages.shown`, the file and RunPath. Form1's Command1 is another button, the one
// that launches the game.
void pressUpdate(WindowSet &windows)
{
    QTest::mouseClick(control<QPushButton>(windows.form2(), u"Command1"_s), Qt::LeftButton);
}

} // namespace

// Each test builds its own QuorvelIn, so none depends on what another left behind. With `false`
// there is no saved game folder and Form2 comes up first; without it Form1 comes first, and a
// click on its Image1 leads to Form2.
class TestConfigWindow : public WindowTestCase {
    Q_OBJECT
private slots:
    void firstRunEndToEnd();
    void textShowsWhatWasRead();
    void textTakesNoTypingButCopies();
    void updateSavesTheStartUpFolderUntilAnotherIsOpened();
    void browsingWithoutUpdateChangesNoLaunch();
    void folderWithoutTheGameRefuses();
    void failedSaveChangesNothing();
    void readOnlyFileIsNamedOnce();
    void vanishedFolderKeepsListsConsistent();
    void deletedFolderGivesWayToNearest_data();
    void deletedFolderGivesWayToNearest();
    void startsAtTheCurrentDirectory();
    void tabOrder();
    void pickedDriveOpensItsCurrentFolder();
    void unreadableDriveKeepsListsConsistent();
};

void TestConfigWindow::firstRunEndToEnd()
{
    QuorvelIn<GameRun> quorvel(false);
    QVERIFY(quorvel.valid);
    FakeGame game(quorvel.game);
    QVERIFY(game.isInstalled());
    QVERIFY(quorvel.start());
    // The names are bound by reference to the parts of `quorvel.run`, so messages and values that
    // change later in the test are seen through them.
    auto &[starter, messages, windows] = quorvel.run;
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
    auto *text = control<QLineEdit>(windows.form2(), u"Text1"_s);
    QCOMPARE(text->text(), QString());
    QCOMPARE(dirList(windows)->path(), native(quorvel.dir.path()));

    QVERIFY(openSubfolder(windows, u"Duke 3D"_s));
    QCOMPARE(dirList(windows)->path(), native(quorvel.game));
    // Opening a folder moves DukePath at once. RunPath, the folder that launches use, follows only
    // when the save succeeds, as checked below.
    QCOMPARE(windows.values().DukePath, native(quorvel.game));
    QCOMPARE(exeList(windows)->fileNames(), QStringList{u"duke3d.exe"_s});
    exeList(windows)->setFocus();
    // Focus alone is not relied on to choose a file; the Down key selects the only line, so that
    // the button finds a selection.
    QTest::keyClick(exeList(windows), Qt::Key_Down);
    pressUpdate(windows);

    QVERIFY(messages.shown.isEmpty());
    // The exact bytes matter: a header line, the path in UTF-8 and an empty line, with CR LF line
    // ends on every platform.
    QCOMPARE(readFile(quorvel.ini), "[Dukepath]\r\n" + native(quorvel.game).toUtf8() + "\r\n\r\n");
    QCOMPARE(text->text(), native(quorvel.game));
    QCOMPARE(windows.values().RunPath, native(quorvel.game));

    QTest::mouseClick(control<QPushButton>(windows.form2(), u"Command3"_s), Qt::LeftButton);
    QVERIFY(listingsSettled());
    QCOMPARE(visibleForms(windows), QStringList{u"Form1"_s});
    auto *maps = control<FileListBox>(windows.form1(), u"File1"_s);
    // The ending is matched whatever its case, and each name keeps the spelling it has on disk.
    QCOMPARE(maps->fileNames(), (QStringList{u"Big.MAP"_s, u"e1l1.map"_s, u"zz.Map"_s}));
    QVERIFY(selectLine(maps, u"zz.Map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    const auto started = game.waitForStart();
    QVERIFY(started);
    QCOMPARE(started->workingDirectory, native(quorvel.game));
    // The map is passed with its whole path, since the game runs in its own folder and not in the
    // one that holds the maps.
    QCOMPARE(started->arguments,
             (QStringList{u"-map"_s, native(QDir(quorvel.maps).filePath(u"zz.Map"_s))}));
}

void TestConfigWindow::textShowsWhatWasRead()
{
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    // The word "empty" in place of a path counts as no saved folder, so Form2 still comes up
    // first, yet the text shows the word as it was read.
    QVERIFY(writeFile(quorvel.ini, "[Dukepath]\r\nempty\r\n\r\n"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
    QCOMPARE(control<QLineEdit>(windows.form2(), u"Text1"_s)->text(), u"empty"_s);
}

void TestConfigWindow::textTakesNoTypingButCopies()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    auto *text = control<QLineEdit>(windows.form2(), u"Text1"_s);
    const QString shown = text->text();
    // With an empty text the comparisons below would hold even if nothing worked, so there must be
    // something to delete and to copy.
    QVERIFY(!shown.isEmpty());

    // The player clicks into it and types a path, then deletes with the keys.
    QVERIFY(click(windows.form2(), u"Text1"_s));
    QTest::keyClicks(text, u"C:\\Games"_s);
    QTest::keyClick(text, Qt::Key_Backspace);
    QTest::keyClick(text, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(text->text(), shown);

    // Selected with the keys and copied, it is on the clipboard.
    QApplication::clipboard()->clear();
    // End puts the cursor behind the last character, and Shift+Home then selects back to the
    // first, so the whole text is covered wherever the click had left the cursor.
    QTest::keyClick(text, Qt::Key_End);
    QTest::keyClick(text, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(text->selectedText(), shown);
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown);

    // Its look: the pale yellow behind the text, beside a short one with nothing selected.
    text->deselect();
    // The field refuses the player's keys but still takes text from code. Two characters leave its
    // right side free, so the pixel below shows the background and no glyph.
    text->setText(u"C:"_s);
    const QImage look = text->grab().toImage();
    // The point lies 6 pixels in from the right edge, past the frame, and halfway down: in a
    // picture of 200 by 20 it is (194, 10).
    QCOMPARE(look.pixelColor(look.width() - 6, look.height() / 2), QColor(0xFF, 0xFF, 0xC0));
}

void TestConfigWindow::updateSavesTheStartUpFolderUntilAnotherIsOpened()
{
    // The executable sits in the folder shown at creation; the file still names the folder read
    // at start-up, since no folder has been opened.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    // The name is in capitals to show that the file list finds the executable whatever its case,
    // also on file systems that tell the cases apart.
    QVERIFY(writeFile(quorvel.path(u"DUKE3D.EXE"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QCOMPARE(exeList(windows)->fileNames(), QStringList{u"DUKE3D.EXE"_s});
    QVERIFY(selectLine(exeList(windows), u"DUKE3D.EXE"_s));
    pressUpdate(windows);
    QVERIFY(messages.shown.isEmpty());
    QCOMPARE(readFile(quorvel.ini), "[Dukepath]\r\n" + quorvel.game.toUtf8() + "\r\n\r\n");
}

void TestConfigWindow::browsingWithoutUpdateChangesNoLaunch()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    QVERIFY(QDir().mkpath(quorvel.path(u"other"_s)));
    // Read before the start, so that a write at any later moment, during start-up or while
    // browsing, would show in the comparison.
    const QByteArray saved = readFile(quorvel.ini);
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(openSubfolder(windows, u"other"_s));
    // DukePath follows the folder list, which makes it differ from RunPath; leaving through
    // Command3 must not carry it over.
    QCOMPARE(windows.values().DukePath, native(quorvel.path(u"other"_s)));
    QVERIFY(click(windows.form2(), u"Command3"_s));

    // A folder read at start-up is expected just as `quorvel.game` spells it. Only values that
    // came from the folder list are compared through native().
    QCOMPARE(windows.values().RunPath, quorvel.game);
    QCOMPARE(readFile(quorvel.ini), saved);
    QVERIFY(writeFile(QDir(quorvel.game).filePath(u"duke3d.exe"_s), "x"));
    QVERIFY(selectLine(control<FileListBox>(windows.form1(), u"File1"_s), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    // The launch goes by RunPath, so it must not land in "other", where the folder list was left.
    QCOMPARE(starter.lastDirectory, native(quorvel.game));
}

void TestConfigWindow::folderWithoutTheGameRefuses()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    const QByteArray saved = readFile(quorvel.ini);
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(openSubfolder(windows, u"dukemaps"_s));
    // The folder has maps but no executable, and the list shows nothing rather than other kinds of
    // files. With no line to select, the button must refuse.
    QCOMPARE(exeList(windows)->fileNames(), QStringList{});
    pressUpdate(windows);

    QCOMPARE(messages.shown.size(), 1);
    QCOMPARE(messages.shown[0].text, u"Please select Duke3d.exe file"_s);
    QCOMPARE(messages.shown[0].title, u"No file selected."_s);
    // The refusal is a plain request without an icon; a save that fails carries the warning icon
    // instead.
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::None);
    QCOMPARE(readFile(quorvel.ini), saved);
    QCOMPARE(windows.values().RunPath, quorvel.game);
}

void TestConfigWindow::failedSaveChangesNothing()
{
    // A folder where the file should be: the save fails even for root.
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    // This works only because `false` left the name free: mkdir() fails where a file already
    // exists.
    QVERIFY(QDir().mkdir(quorvel.ini));
    QVERIFY(writeFile(QDir(quorvel.game).filePath(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(openSubfolder(windows, u"Duke 3D"_s));
    QVERIFY(selectLine(exeList(windows), u"duke3d.exe"_s));
    pressUpdate(windows);

    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.contains(native(quorvel.ini)),
             qPrintable(messages.shown[0].text));
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Warning);
    // Under it, what to do: start Quorvel where it may write, such as the game's folder (on
    // Windows through a shortcut's "Start in").
    const QString advice = messages.shown[0].detail;
    QVERIFY2(advice.startsWith(u"Please start Quorvel from a folder you may write to, such as the "
                               "game's folder"_s),
             qPrintable(advice));
#ifdef Q_OS_WIN
    QVERIFY2(advice.contains(u"\"Start in\""_s), qPrintable(advice));
#endif
    // The text and RunPath change only after a successful save. Both were empty before and must
    // still be, or the window would show a folder that the next start does not know.
    QCOMPARE(control<QLineEdit>(windows.form2(), u"Text1"_s)->text(), QString());
    QCOMPARE(windows.values().RunPath, QString());
    // The save must not clear away what stands in its place, so the folder is still a folder.
    QVERIFY(QFileInfo(quorvel.ini).isDir());
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s}); // and Quorvel goes on
}

void TestConfigWindow::readOnlyFileIsNamedOnce()
{
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    // "empty" brings up Form2 at once, so the steps below need no click on Form1, and the bytes
    // serve later to prove that the file was left alone.
    const QByteArray old = "[Dukepath]\r\nempty\r\n\r\n";
    QVERIFY(writeFile(quorvel.ini, old));
    QVERIFY(writeFile(QDir(quorvel.game).filePath(u"duke3d.exe"_s), "x"));
    // The player's read-only file; elsewhere than on Windows a new file would take its place, so
    // the folder is read-only too.
#ifndef Q_OS_WIN
    QVERIFY(giveToPlayer(quorvel.dir.path()));
#endif
    const auto readOnly = QFile::ReadOwner | QFile::ReadGroup;
    // Taken before the folder is restricted, so that the guard below can put back the very same
    // mode.
    const auto folderMode = QFile(quorvel.dir.path()).permissions();
    QVERIFY(QFile::setPermissions(quorvel.ini, readOnly));
#ifndef Q_OS_WIN
    // The right to execute must stay: without it nothing inside the folder could be reached, and
    // the test would fail before it came to the save.
    QVERIFY(QFile::setPermissions(quorvel.dir.path(), readOnly | QFile::ExeOwner));
#endif
    // A failing QVERIFY returns from the function at once, so the modes are restored by a guard
    // and not by lines at the end. Being declared after `quorvel`, it runs before `quorvel` is
    // destroyed, while the folder can still be restored for its removal.
    const auto writable = qScopeGuard([&] {
        QFile::setPermissions(quorvel.dir.path(), folderMode);
        QFile::setPermissions(quorvel.ini, QFile::ReadOwner | QFile::WriteOwner);
    });
    // The steps report through a map, and the checks are made on it afterwards. "writable" means
    // that the file's mode does not bind this user, an empty map that the button was never
    // reached, and "messages" holds the texts shown after it was pressed.
    QUORVEL_AS_PLAYER(player, [&] {
        // Where the mode has no effect, as for root, the save would succeed and say nothing about
        // read-only files, so this is settled before anything else.
        if (QFileInfo(quorvel.ini).isWritable())
            return QVariantMap{{u"writable"_s, true}};
        if (!quorvel.start())
            return QVariantMap();
        auto &[starter, messages, windows] = quorvel.run;
        if (!openSubfolder(windows, u"Duke 3D"_s) || !selectLine(exeList(windows), u"duke3d.exe"_s))
            return QVariantMap();
        pressUpdate(windows);
        QStringList texts;
        for (const ShownMessage &message : messages.shown)
            texts.append(message.text);
        return QVariantMap{{u"messages"_s, texts}};
    });
    // Checked first, because a map with "writable" lacks "messages" too and would otherwise be
    // reported with the wrong reason.
    QVERIFY2(!player.value(u"writable"_s).toBool(), "the player may write a read-only file");
    QVERIFY2(player.contains(u"messages"_s), "the player found no duke3d.exe to choose");

    const QStringList texts = player.value(u"messages"_s).toStringList();
    QCOMPARE(texts.size(), 1);
    const QString text = texts[0];
    // One sentence that names the file once and ends in one full stop.
    QVERIFY2(text.startsWith(u"The game folder could not be saved in "_s), qPrintable(text));
    QCOMPARE(text.count(native(quorvel.ini)), 1);
    QVERIFY2(text.endsWith(u'.') && !text.endsWith(u".."_s), qPrintable(text));
    // Without its last character the text may hold no full stop followed by a space. "A. B."
    // becomes "A. B" and is caught as two sentences, while the dot inside a file name has no space
    // after it and passes.
    QVERIFY2(!text.chopped(1).contains(u". "_s), qPrintable(text));
    QCOMPARE(readFile(quorvel.ini), old);
}

void TestConfigWindow::vanishedFolderKeepsListsConsistent()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    const QString doomed = quorvel.path(u"doomed"_s);
    // Made before the start, so that the folder list reads it in and has a line for it.
    QVERIFY(QDir().mkpath(doomed));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    // These are the values from before the failed step; afterwards the window must match them
    // exactly.
    const QString dukePath = windows.values().DukePath;
    const QStringList lines = listed(dirList(windows));
    QVERIFY(lines.contains(u"doomed"_s));
    // The folder goes while its line stays in the list, so openSubfolder() still finds the line
    // and the failure comes only when the folder is opened.
    QVERIFY(QDir(doomed).removeRecursively());
    QVERIFY(openSubfolder(windows, u"doomed"_s));

    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.contains(native(doomed)), qPrintable(messages.shown[0].text));
    // The system's reason, which on Windows ends in a full stop of its own, gets no second one.
    QVERIFY2(!messages.shown[0].text.endsWith(u".."_s), qPrintable(messages.shown[0].text));
    QCOMPARE(dirList(windows)->path(), native(quorvel.dir.path()));
    // A failed opening does not read the list anew: the line "doomed" is still among the others.
    QCOMPARE(listed(dirList(windows)), lines);
    QCOMPARE(windows.values().DukePath, dukePath);
    auto *drives = control<quorvel::controls::DriveListBox>(windows.form2(), u"Drive1"_s);
    // The drive is worked out from the folder shown instead of being written down, since it
    // depends on the machine. What counts is that both lists agree.
    QCOMPARE(drives->drive(),
             quorvel::runtime::rootHolding(dirList(windows)->path(), drives->drives()));
}

void TestConfigWindow::deletedFolderGivesWayToNearest_data()
{
    // When the folder Quorvel was started in, "deep/er" in the start folder, is deleted.
    QTest::addColumn<QString>("when");
    QTest::newRow("before the window is made") << u"before"_s;
    QTest::newRow("while the window shows it") << u"shown"_s;
    QTest::newRow("while the window is hidden") << u"hidden"_s;
}

void TestConfigWindow::deletedFolderGivesWayToNearest()
{
#ifdef Q_OS_WIN
    QSKIP("Windows does not let a program's current directory be deleted");
#endif
    QFETCH(QString, when);
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.valid);
    // Two levels are removed together, so the direct parent is gone as well. The search upwards
    // has to pass "deep" and end in the start folder.
    const QString deep = quorvel.path(u"deep/er"_s);
    QVERIFY(QDir().mkpath(deep));
    // This has to come before start(), because the window opens at the directory that is current
    // when it is made.
    QVERIFY(QDir::setCurrent(deep));
    const auto removeDeep = [&quorvel] {
        return QDir(quorvel.path(u"deep"_s)).removeRecursively();
    };
    auto &[starter, messages, windows] = quorvel.run;
    if (when == u"before")
        QVERIFY(removeDeep());
    QVERIFY(quorvel.start()); // no quorvel.ini there: the configuration window comes first
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
    auto *dirs = dirList(windows);
    if (when == u"shown") {
        // Makes sure that the list really stood in the folder before it is deleted; otherwise the
        // row would test the same as "before".
        QCOMPARE(dirs->path(), native(deep));
        QVERIFY(removeDeep());
    } else if (when == u"hidden") {
        // Command3 hides Form2 and Image1 brings it back. The deletion falls in between, so the
        // window has to notice it on being shown again.
        QTest::mouseClick(control<QPushButton>(windows.form2(), u"Command3"_s), Qt::LeftButton);
        QVERIFY(removeDeep());
        QVERIFY(click(windows.form1(), u"Image1"_s));
    }

    const QString nearest = native(quorvel.dir.path());
    // In the row "shown" no call tells the window about the deletion, so this compares again and
    // again, running the event loop, until the list has moved or the time is up.
    QTRY_COMPARE(dirs->path(), nearest);
    QVERIFY(listed(dirs).contains(u"Duke 3D"_s));
    QCOMPARE(exeList(windows)->path(), nearest);
    QVERIFY(messages.shown.isEmpty());
    auto *drives = control<quorvel::controls::DriveListBox>(windows.form2(), u"Drive1"_s);
    QCOMPARE(drives->drive(), quorvel::runtime::rootHolding(dirs->path(), drives->drives()));
    // Moving there is a change of folder like any other, except when the window is first made.
    QCOMPARE(windows.values().DukePath, when == u"before" ? QString() : nearest);
    // The lists must also be usable after the move, not just show the right path.
    QVERIFY(openSubfolder(windows, u"Duke 3D"_s));
    QCOMPARE(dirs->path(), native(quorvel.game));
}

void TestConfigWindow::startsAtTheCurrentDirectory()
{
    // After a launch the current directory is the game folder: a window created then starts there.
    QuorvelIn<GameRun> quorvel;
    QVERIFY(quorvel.valid);
    FakeGame game(quorvel.game);
    QVERIFY(game.isInstalled());
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(selectLine(control<FileListBox>(windows.form1(), u"File1"_s), u"e1l1.map"_s));
    QVERIFY(click(windows.form1(), u"Command1"_s));
    QVERIFY(game.waitForStart());
    // Form2 is opened here for the first time, after the launch, so it meets the changed current
    // directory.
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QCOMPARE(dirList(windows)->path(), native(quorvel.game));
    QCOMPARE(exeList(windows)->fileNames(), QStringList{u"duke3d.exe"_s});
    // Creating the window is not a change of folder.
    QCOMPARE(windows.values().DukePath, quorvel.game);
}

void TestConfigWindow::tabOrder()
{
    QuorvelIn<> quorvel(false);
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    auto &form = windows.form2();
    // Until the window is active no widget of it has the focus, and focusWidget() could return
    // null.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QCOMPARE(QApplication::focusWidget(), control<QWidget>(form, u"Drive1"_s));
    // Drive1 has the focus at the beginning and stands last here, so six presses go once round the
    // whole ring. A stop too many or too few breaks the order.
    const QStringList expected{u"Dir1"_s,  u"Command1"_s, u"File1"_s,
                               u"Text1"_s, u"Command3"_s, u"Drive1"_s};
    for (const QString &name : expected) {
        // The key goes to whichever widget has the focus now, so each step starts where the last
        // one really ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }
}

void TestConfigWindow::pickedDriveOpensItsCurrentFolder()
{
    // Quorvel started in the start folder; the player has gone down into the game folder.
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(openSubfolder(windows, u"Duke 3D"_s));
    QCOMPARE(dirList(windows)->path(), native(quorvel.game));
    auto *drives = control<quorvel::controls::DriveListBox>(windows.form2(), u"Drive1"_s);
    const QString drive = drives->drive();
    // If the start folder were itself the drive's root, the two possible targets would be the same
    // and the test could not tell them apart.
    QVERIFY(native(quorvel.dir.path()) != drive);

    // Picking the drive that holds the current directory goes there, not to the drive's root.
    windows.form2().Drive1_Change();
    // Browsing has not changed the process's current directory. Started in "/tmp/x" with the list
    // in "/tmp/x/Duke 3D", picking the drive "/" leads back to "/tmp/x".
    QCOMPARE(dirList(windows)->path(), native(quorvel.dir.path()));
    QCOMPARE(exeList(windows)->path(), native(quorvel.dir.path()));
    QCOMPARE(drives->drive(), drive);
    QCOMPARE(windows.values().DukePath, native(quorvel.dir.path()));
    QVERIFY(messages.shown.isEmpty());
}

void TestConfigWindow::unreadableDriveKeepsListsConsistent()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
#ifdef Q_OS_WIN
    // Like an empty card reader: the letter is there, nothing can be read from it.
    const SubstDrive empty(quorvel.path(u"no such folder"_s));
    QVERIFY(empty.isValid());
#elif defined(Q_OS_LINUX)
    // Like a disk whose root admits nobody: mounted, and nothing can be read from it.
    const LockedVolume empty(quorvel.path(u"locked volume"_s));
    // Such a volume cannot be had on every machine, so the test is skipped with the reason instead
    // of failing.
    if (!empty.isValid())
        QSKIP(qPrintable(empty.whyNot()));
#else
    QSKIP("no volume that cannot be read to be had here");
#endif
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image1"_s));
    // The state before the pick; everything below is compared with it.
    const QString dukePath = windows.values().DukePath;
    const QStringList lines = listed(dirList(windows));
    const QStringList files = exeList(windows)->fileNames();
    auto *drives = control<quorvel::controls::DriveListBox>(windows.form2(), u"Drive1"_s);
    const QString before = drives->drive();

    // The player picks it.
    const int row = int(drives->drives().indexOf(empty.root()));
    QVERIFY2(row >= 0, qPrintable(drives->drives().join(u", ")));
    drives->setCurrentIndex(row);
    // Setting the index from code does not send activated(), which is kept for choices by the
    // user, so the test sends it itself.
    emit drives->activated(row);

    QCOMPARE(messages.shown.size(), 1);
    QVERIFY2(messages.shown[0].text.contains(empty.root()), qPrintable(messages.shown[0].text));
    QVERIFY2(!messages.shown[0].text.endsWith(u".."_s), qPrintable(messages.shown[0].text));
    QCOMPARE(messages.shown[0].title, u"Quorvel Error"_s);
    QCOMPARE(messages.shown[0].icon, quorvel::runtime::MessageIcon::Warning);
    // Both lists are where they were, and agree.
    QCOMPARE(drives->drive(), before);
    QCOMPARE(dirList(windows)->path(), native(quorvel.dir.path()));
    QCOMPARE(listed(dirList(windows)), lines);
    QCOMPARE(exeList(windows)->fileNames(), files);
    QCOMPARE(windows.values().DukePath, dukePath);
    QCOMPARE(visibleForms(windows), QStringList{u"Form2"_s});
}

// The macro supplies main() with the application object that widgets need. The moc file is
// included below it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestConfigWindow)
#include "tst_configwindow.moc"
