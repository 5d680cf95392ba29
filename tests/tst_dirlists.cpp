// The directory and drive lists: what the player sees in them and what opening a line does.
#include "controls/dirlistbox.h"
#include "controls/drivelistbox.h"
#include "runtime/paths.h"
#include "runtime/volumes.h"

#include "asplayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include <cerrno>

#ifdef Q_OS_WIN
#  include "fakegame.h"
#  include "substdrive.h"

#  include <QCoreApplication>
#  include <QRegularExpression>

#  include <optional>
#endif

using quorvel::controls::DirListBox;
using quorvel::controls::DriveListBox;
using quorvel::controls::FolderLineModel;
using quorvel::runtime::nativePath;
using namespace Qt::StringLiterals;

namespace {

// mkpath makes missing parents and is content with a folder that already exists, so a name may
// span levels ("Maps/e1") or step out of the base ("../locked"). It stops at the first failure. An
// empty list of names returns true without making even the base.
bool makeFolders(const QString &base, const QStringList &names)
{
    for (const QString &name : names) {
        if (!QDir().mkpath(base + u'/' + name))
            return false;
    }
    return true;
}

// Reads the model rather than the viewport, so lines scrolled out of view are included. The result
// is a copy of the texts, which lets a test hold the list from before an action against the one
// after it.
QStringList lineTexts(const DirListBox &box)
{
    QStringList texts;
    for (int row = 0; row < box.model()->rowCount(); ++row)
        texts.append(box.model()->index(row, 0).data().toString());
    return texts;
}

// Without a current line the index is invalid and its data empty, so the result is "" and a
// comparison with a name fails in the ordinary way.
QString currentText(const DirListBox &box)
{
    return box.currentIndex().data().toString();
}

// ".." names the line just above the current folder's, that is its parent.
QModelIndex lineNamed(const DirListBox &box, const QString &text)
{
    // The parent is found from the current line, so ask for ".." while the opened folder's own
    // line is still current; after the selection has moved, the same call gives another line.
    if (text == u"..")
        return box.model()->index(box.currentIndex().row() - 1, 0);
    // The first match from the top counts, and the parents stand above the subfolders. A name that
    // is in no line gives -1 and so an invalid index, which callers can test with isValid().
    const int row = int(lineTexts(box).indexOf(text));
    return row < 0 ? QModelIndex() : box.model()->index(row, 0);
}

// As a mouse gives it: the first click selects the line, the second press opens it.
void doubleClick(const DirListBox &box, const QModelIndex &index)
{
    // visualRect() is in the viewport's coordinates, which is why the clicks go to the viewport
    // and not to the box. The line has to be laid out and in view, so tests show the box and wait
    // for it first.
    const QPoint at = box.visualRect(index).center();
    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, at);
}

// Takes the tooltip shown away at once (QToolTip::hideText() lets it linger a moment).
void hideTooltip()
{
    // The tooltip's widget class is private to Qt, so it is found among the top-level widgets by
    // its class name.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel"))
            widget->hide();
}

// What the line `index` shows as its tooltip when the pointer rests on it; "" for none.
QString tooltipOf(QAbstractItemView &view, const QModelIndex &index)
{
    // A tooltip left from an earlier line would still count as visible below and be taken for this
    // line's. sendEvent() delivers at once, so by the time it returns the view has either shown
    // its tooltip or not.
    hideTooltip();
    const QPoint at = view.visualRect(index).center();
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

// The subfolders the fixtures below share; sorted ignoring case they read addons, Maps, music,
// Zeta, which a plain sort would not give.
const QStringList subfolders = {QStringLiteral("Maps"), QStringLiteral("addons"),
                                QStringLiteral("Zeta"), QStringLiteral("music")};

} // namespace

// Qt Test runs the private slots as test functions. One with a "_data" partner runs once for each
// row the partner adds and reads its columns by name with QFETCH, so a column's name and type have
// to be changed on both sides together.
class TestDirLists : public QObject {
    Q_OBJECT
private slots:
    void showsPathAndSubfolders();
    void changedOncePerFolder_data();
    void changedOncePerFolder();
    void refusesWhatItCannotList_data();
    void refusesWhatItCannotList();
    void openingLineMovesThere_data();
    void openingLineMovesThere();
    void openingDeletedFolderFails_data();
    void openingDeletedFolderFails();
    void movingDoesNotOpen_data();
    void movingDoesNotOpen();
    void openedFolderIsInView_data();
    void openedFolderIsInView();
    void cutNameShowsWholeAsTooltip();

    void listsRealVolumesOnly();
    void volumeFilter_data();
    void volumeFilter();
    void rootHolding_data();
    void rootHolding();
    void selectsVolumeOfFolderQuietly();
    void goesBackAfterUnreadableDrive();
    void currentFolderOn_data();
    void currentFolderOn();
#ifdef Q_OS_WIN
    void listsDriveLetters();
    void eachDriveKeepsItsFolder();
#endif
};

// Builds the expected lines on its own in three parallel lists: the root, the folders down to top,
// then the subfolders. For /tmp/x/top the texts start "/", "tmp", "x", "top" with levels 0, 1, 2,
// 3; currentRow is 3 and the subfolders get level 4.
void TestDirLists::showsPathAndSubfolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = QDir::cleanPath(dir.path()) + u"/top"_s;
    // The hidden folder has to be listed like the others. Maps/e1 lies one level too deep and must
    // not appear, nor must the plain file made below.
    QVERIFY(makeFolders(top, subfolders + QStringList{u".hidden"_s, u"Maps/e1"_s}));
    QVERIFY(makeFolders(dir.path(), {u"elsewhere"_s}));
    QFile file(top + u"/readme.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
#ifdef Q_OS_WIN
    // Windows makes shortcut files of these, which are files like any other.
    const QStringList folders = {u".hidden"_s, u"addons"_s, u"Maps"_s, u"music"_s, u"Zeta"_s};
#else
    // A link to a folder is listed under its own name, "linked", and sorted by it. The link to a
    // file and the one that leads nowhere are made to show that they are left out.
    QVERIFY(QFile::link(dir.path() + u"/elsewhere"_s, top + u"/linked"_s));
    QVERIFY(QFile::link(top + u"/readme.txt"_s, top + u"/readme-link"_s));
    QVERIFY(QFile::link(top + u"/nothing-here"_s, top + u"/broken"_s));
    const QStringList folders = {u".hidden"_s, u"addons"_s, u"linked"_s,
                                 u"Maps"_s,    u"music"_s,  u"Zeta"_s};
#endif

    DirListBox box;
    QString error;
    QVERIFY2(box.setPath(top, &error), qPrintable(error));

    QStringList parts = top.split(u'/', Qt::SkipEmptyParts);
#ifdef Q_OS_WIN
    // The drive is taken out of the parts, since it becomes the root line; left in, the loop below
    // would add it a second time. On other systems the split has already dropped the empty part
    // before the first slash.
    const QString root = parts.takeFirst() + u'/';
#else
    const QString root = QStringLiteral("/");
#endif
    QStringList texts = {nativePath(root)};
    QStringList paths = {nativePath(root)};
    QList<int> levels = {0};
    QString at = root;
    for (const QString &part : parts) {
        // Only the root ends in a separator, so one is added from the second part on: "/" becomes
        // "/tmp", then "/tmp/x". Adding it every time would give "//tmp", which no shown path
        // matches.
        at += (at.endsWith(u'/') ? QString() : u"/"_s) + part;
        texts.append(part);
        paths.append(nativePath(at));
        levels.append(int(levels.size()));
    }
    const int currentRow = int(texts.size()) - 1;
    for (const QString &name : folders) {
        texts.append(name);
        paths.append(nativePath(top + u'/' + name));
        levels.append(currentRow + 1);
    }

    QCOMPARE(lineTexts(box), texts);
    QStringList shownPaths, accessibleTexts;
    QList<int> shownLevels;
    // The accessible text is what a screen reader gets. It has to be the short name shown in the
    // line, while the whole path is kept apart under PathRole.
    for (int row = 0; row < box.model()->rowCount(); ++row) {
        const QModelIndex index = box.model()->index(row, 0);
        shownPaths.append(index.data(FolderLineModel::PathRole).toString());
        accessibleTexts.append(index.data(Qt::AccessibleTextRole).toString());
        shownLevels.append(index.data(FolderLineModel::LevelRole).toInt());
    }
    QCOMPARE(shownPaths, paths);
    QCOMPARE(accessibleTexts, texts);
    QCOMPARE(shownLevels, levels);
    QCOMPARE(box.currentIndex().row(), currentRow);
    // Current and selected are separate states in a Qt view: a line can hold the keyboard focus
    // without being highlighted, so both are checked.
    QVERIFY(box.selectionModel()->isSelected(box.currentIndex()));
    QCOMPARE(box.path(), nativePath(top));
}

// Four ways to write one folder, which all clean up to top/music. In "top/./Maps/../music" the "."
// drops out and "Maps/.." cancels itself; Maps does exist, so the path is good on disk as written
// too.
void TestDirLists::changedOncePerFolder_data()
{
    QTest::addColumn<QString>("spelling");
    QTest::newRow("plain") << u"top/music"_s;
    QTest::newRow("trailing separator") << u"top/music/"_s;
    QTest::newRow("dot segments") << u"top/./Maps/../music"_s;
    QTest::newRow("doubled separators") << u"top//music"_s;
}

void TestDirLists::changedOncePerFolder()
{
    QFETCH(QString, spelling);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path() + u"/top"_s;
    QVERIFY(makeFolders(top, subfolders));

    DirListBox box;
    QVERIFY(box.setPath(top));
    // The spy is made after the first setPath(), so the move to top is not counted and the one
    // signal below belongs to the move to music.
    QSignalSpy changed(&box, &DirListBox::changed);
    QVERIFY(box.setPath(dir.path() + u'/' + spelling));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(box.path(), nativePath(QDir::cleanPath(top + u"/music"_s)));
    QCOMPARE(currentText(box), u"music"_s);

    // The same folder again, however written, lists it afresh without telling the window.
    QVERIFY(box.setPath(dir.path() + u'/' + spelling));
    // path() gives the native spelling, with backslashes on Windows, and setPath() has to take
    // that back as the same folder. After three calls for music the count is still 1.
    QVERIFY(box.setPath(box.path()));
    QCOMPARE(changed.count(), 1);
}

void TestDirLists::refusesWhatItCannotList_data()
{
    QTest::addColumn<QString>("target"); // under the temporary folder, or "drive"
    // A reason of 0 means that the wording is not compared; the test then asks only that some
    // error text came back.
    QTest::addColumn<int>("reason");     // the system's error number
#ifdef Q_OS_WIN
    QTest::newRow("missing folder") << u"gone"_s << int(ERROR_PATH_NOT_FOUND);
    QTest::newRow("missing parent") << u"gone/maps"_s << int(ERROR_PATH_NOT_FOUND);
    QTest::newRow("a file") << u"top/readme.txt"_s << 0; // Windows and Wine differ in the reason
    // Like an empty card reader: the letter is there, nothing can be read from it.
    QTest::newRow("drive that cannot be read") << u"drive"_s << int(ERROR_PATH_NOT_FOUND);
#else
    QTest::newRow("missing folder") << u"gone"_s << ENOENT;
    QTest::newRow("missing parent") << u"gone/maps"_s << ENOENT;
    // The path exists but is no folder, so the reason differs from that of a missing one. The
    // broken link below is reported as missing, because following it leads to nothing.
    QTest::newRow("a file") << u"top/readme.txt"_s << ENOTDIR;
    QTest::newRow("broken link") << u"top/broken"_s << ENOENT;
    QTest::newRow("unreadable folder") << u"locked"_s << EACCES;
#endif
}

void TestDirLists::refusesWhatItCannotList()
{
    QFETCH(QString, target);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path() + u"/top"_s;
    // The subfolders are made first, so top exists when "../locked" steps out of it. The locked
    // folder ends up beside top, and top itself, where the box starts, stays readable.
    QVERIFY(makeFolders(top, subfolders + QStringList{u"../locked"_s}));
    QFile file(top + u"/readme.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
#ifdef Q_OS_WIN
    const SubstDrive drive(dir.path() + u"/no such folder"_s);
    QVERIFY(drive.isValid());
    const QString path = target == u"drive" ? drive.root() : dir.path() + u'/' + target;
#else
    QVERIFY(QFile::link(top + u"/nothing-here"_s, top + u"/broken"_s));
    // The player's folders: root could read the one locked even to its owner.
    QVERIFY(giveToPlayer(dir.path()));
    QVERIFY(QFile::setPermissions(dir.path() + u"/locked"_s, QFileDevice::Permissions()));
    // Gives the rights back before the temporary folder is removed: this guard is declared after
    // dir, so it is destroyed first. As a guard it also runs when a failed check returns early.
    const auto unlock = qScopeGuard([&] {
        QFile::setPermissions(dir.path() + u"/locked"_s, QFileDevice::ReadOwner
                                                             | QFileDevice::WriteOwner
                                                             | QFileDevice::ExeOwner);
    });
    const QString path = dir.path() + u'/' + target;
#endif

    // The lambda checks nothing itself but gathers what it saw into a map, and the checks follow
    // outside. An empty map means that even top could not be listed; the missing "opened" key
    // tells that apart from the refusal the test is about.
    QUORVEL_AS_PLAYER(player, [&] {
        DirListBox box;
        if (!box.setPath(top))
            return QVariantMap();
        box.setCurrentIndex(lineNamed(box, u"music"_s)); // the player has moved, not opened
        const QStringList before = lineTexts(box);
        QSignalSpy changed(&box, &DirListBox::changed);
        QString error;
        const bool opened = box.setPath(path, &error);
        return QVariantMap{{u"opened"_s, opened},          {u"error"_s, error},
                           {u"before"_s, before},          {u"after"_s, lineTexts(box)},
                           {u"path"_s, box.path()},        {u"current"_s, currentText(box)},
                           {u"changed"_s, changed.count()}};
    });
    QVERIFY2(player.contains(u"opened"_s), "the player could not list the folder above");
    QVERIFY(!player.value(u"opened"_s).toBool());
    const QString error = player.value(u"error"_s).toString();
    QVERIFY(!error.isEmpty());
    if (reason != 0)
        QCOMPARE(error, qt_error_string(reason));
    // A refusal has to leave the box as it was: the same lines, the same path, no signal, and the
    // current line still on music, where it was moved without opening, rather than back on top's
    // own line.
    QCOMPARE(player.value(u"after"_s).toStringList(), player.value(u"before"_s).toStringList());
    QCOMPARE(player.value(u"path"_s).toString(), nativePath(top));
    QCOMPARE(player.value(u"current"_s).toString(), u"music"_s);
    QCOMPARE(player.value(u"changed"_s).toInt(), 0);
}

// Qt has two key codes here: Key_Return is the main key and Key_Enter the one on the keypad. Both
// have to open a line.
void TestDirLists::openingLineMovesThere_data()
{
    QTest::addColumn<int>("key"); // 0 for a double-click
    QTest::addColumn<QString>("line");
    QTest::newRow("Enter on a subfolder") << int(Qt::Key_Enter) << u"music"_s;
    QTest::newRow("Return on a subfolder") << int(Qt::Key_Return) << u"Maps"_s;
    QTest::newRow("Return on the parent") << int(Qt::Key_Return) << u".."_s;
    QTest::newRow("double-click on a subfolder") << 0 << u"addons"_s;
    QTest::newRow("double-click on the parent") << 0 << u".."_s;
}

void TestDirLists::openingLineMovesThere()
{
    QFETCH(int, key);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = QDir::cleanPath(dir.path()) + u"/top"_s;
    QVERIFY(makeFolders(top, subfolders + QStringList{u"Maps/e1"_s}));
    // top lies directly in the temporary folder, so opening ".." must lead to that folder.
    // dir.path() is cleaned in both cases, so that the expected path is spelled in one way.
    const QString expected = line == u".." ? QDir::cleanPath(dir.path()) : top + u'/' + line;

    DirListBox box;
    box.resize(320, 600);
    QVERIFY(box.setPath(top));
    box.show();
    // Lines have positions to click on only once the window is laid out, and the double-click rows
    // depend on them.
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy changed(&box, &DirListBox::changed);
    QSignalSpy failed(&box, &DirListBox::openFailed);

    const QModelIndex index = lineNamed(box, line);
    QVERIFY(index.isValid());
    if (key != 0) {
        // Makes the line current first, since a key acts on the current line. A double-click needs
        // no such step, as its own first click selects.
        box.setCurrentIndex(index);
        QTest::keyClick(&box, Qt::Key(key));
    } else {
        doubleClick(box, index);
    }

    // Runs the event loop until the signal has come, so the test holds whether the box opens the
    // folder within the key or click event or in a later one.
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(box.path(), nativePath(expected));
    QCOMPARE(currentText(box), QDir(expected).dirName());
    // A name alone could also belong to another line, for instance a parent called the same; the
    // whole path shows that the right line is current.
    QCOMPARE(box.currentIndex().data(FolderLineModel::PathRole).toString(), nativePath(expected));
    QCOMPARE(failed.count(), 0);
}

void TestDirLists::openedFolderIsInView_data()
{
    QTest::addColumn<int>("subfolders");
    QTest::newRow("more subfolders than fit") << 12;
    QTest::newRow("two subfolders") << 2;
    QTest::newRow("none") << 0;
}

void TestDirLists::openedFolderIsInView()
{
    // A folder some steps down, opened from its parent with the keyboard, in a list as high as
    // the configuration window's: its line and as many of its subfolders as fit are in view.
    QFETCH(int, subfolders);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString parent = QDir::cleanPath(dir.path()) + u"/games/duke/mods"_s;
    QStringList names;
    // Here "subfolders" is the number from the data row and hides the list of names at the top of
    // the file. Padding to two digits, "episode 01" to "episode 12", makes the order by name the
    // order by number.
    for (int i = 0; i < subfolders; ++i)
        names << u"episode %1"_s.arg(i + 1, 2, 10, QChar(u'0'));
    // addons has to be made by this call: in the "none" row names is empty, and the next call then
    // makes nothing.
    QVERIFY(makeFolders(parent, {u"addons"_s, u"other"_s}));
    QVERIFY(makeFolders(parent + u"/addons"_s, names));

    DirListBox box;
    box.resize(129, 81);
    QVERIFY(box.setPath(parent));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setCurrentIndex(lineNamed(box, u"addons"_s));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(currentText(box), u"addons"_s);

    const QRect view = box.viewport()->rect();
    const int current = box.currentIndex().row();
    const int lineHeight = box.visualRect(box.currentIndex()).height();
    // Integer division drops a line that shows only in part. A viewport 77 high with lines of 16
    // gives 4, so the current line and up to 3 subfolders have to be in view: current + 3 for 12
    // subfolders, + 2 for 2, + 0 for none.
    const int fit = view.height() / lineHeight; // lines shown whole
    QVERIFY(fit >= 2);
    const int last = current + qMin(subfolders, fit - 1);
    for (int row = current; row <= last; ++row) {
        // visualRect() is relative to the viewport, so a line scrolled off above has a negative
        // top. QRect::bottom() is the last row of pixels inside the rectangle, hence "<=" and not
        // "<".
        const QRect line = box.visualRect(box.model()->index(row, 0));
        QVERIFY2(line.top() >= view.top() && line.bottom() <= view.bottom(),
                 qPrintable(lineTexts(box).at(row)));
    }
    // Where the subfolders are few, the parents fill the rest of the list.
    if (subfolders < fit - 1) {
        // With room for 4 lines, the rows with 2 subfolders and with none come here. Their last
        // subfolder is the end of the list, and the line at the top edge has to be one of the
        // parents above the current line.
        QCOMPARE(last, box.model()->rowCount() - 1);
        QVERIFY(box.indexAt(QPoint(1, 1)).row() < current);
    }
}

void TestDirLists::cutNameShowsWholeAsTooltip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = QDir::cleanPath(dir.path()) + u"/top"_s;
    const QString longName = u"a folder with a name far too long for the list"_s;
    QVERIFY(makeFolders(top, {longName, u"e1"_s}));
    DirListBox box;
    box.resize(129, 300);
    QVERIFY(box.setPath(top));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    QCOMPARE(tooltipOf(box, lineNamed(box, longName)), longName);
    // The long name's tooltip was up a moment ago. tooltipOf() hides it first, so an empty answer
    // here means that the short name asked for none.
    QCOMPARE(tooltipOf(box, lineNamed(box, u"e1"_s)), QString());
    // Wide enough for the whole name, the line needs no tooltip.
    box.resize(900, 300);
    QCOMPARE(tooltipOf(box, lineNamed(box, longName)), QString());
}

void TestDirLists::openingDeletedFolderFails_data()
{
    QTest::addColumn<bool>("byMouse");
    QTest::newRow("Enter") << false;
    QTest::newRow("double-click") << true;
}

void TestDirLists::openingDeletedFolderFails()
{
    QFETCH(bool, byMouse);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path() + u"/top"_s;
    // music gets a folder inside it, so it is not empty when it is deleted; that is why the
    // removal below has to be recursive.
    QVERIFY(makeFolders(top, subfolders + QStringList{u"music/tracks"_s}));

    DirListBox box;
    box.resize(320, 600);
    QVERIFY(box.setPath(top));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Taken before the deletion. After the failed opening the list must still equal it, the line
    // of the folder that is gone included: a failure does not list anything afresh.
    const QStringList before = lineTexts(box);
    const int folderRow = box.currentIndex().row();
    QSignalSpy changed(&box, &DirListBox::changed);
    QSignalSpy failed(&box, &DirListBox::openFailed);

    // Another program removes the folder while the list still shows it.
    QVERIFY(QDir(top + u"/music"_s).removeRecursively());
    const QModelIndex index = lineNamed(box, u"music"_s);
    QVERIFY(index.isValid());
    if (byMouse) {
        doubleClick(box, index);
    } else {
        box.setCurrentIndex(index);
        QTest::keyClick(&box, Qt::Key_Enter);
    }

    QTRY_COMPARE(failed.count(), 1);
    // The signal carries the path in its native spelling and then the reason as text. The exact
    // reason is compared only outside Windows; there it just must not be empty.
    QCOMPARE(failed.at(0).at(0).toString(), nativePath(top + u"/music"_s));
    QVERIFY(!failed.at(0).at(1).toString().isEmpty());
#ifndef Q_OS_WIN
    QCOMPARE(failed.at(0).at(1).toString(), qt_error_string(ENOENT));
#endif
    QCOMPARE(lineTexts(box), before);
    // The selection goes back to the line of the folder that is open, although it had moved to
    // music. This differs from a refused setPath(), which leaves the line the player had moved to;
    // see refusesWhatItCannotList().
    QCOMPARE(box.currentIndex().row(), folderRow);
    QVERIFY(box.selectionModel()->isSelected(box.currentIndex()));
    QCOMPARE(box.path(), nativePath(top));
    QCOMPARE(changed.count(), 0);
}

// The starting point is top's own line. Down reaches the first subfolder in the sorted order,
// addons; Up reaches the parent; End reaches the last line, Zeta.
void TestDirLists::movingDoesNotOpen_data()
{
    QTest::addColumn<int>("key"); // 0 for a single click on the line
    QTest::addColumn<QString>("line");
    QTest::newRow("Down") << int(Qt::Key_Down) << u"addons"_s;
    QTest::newRow("Up") << int(Qt::Key_Up) << u".."_s;
    QTest::newRow("End") << int(Qt::Key_End) << u"Zeta"_s;
    QTest::newRow("single click") << 0 << u"music"_s;
}

void TestDirLists::movingDoesNotOpen()
{
    QFETCH(int, key);
    QFETCH(QString, line);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = dir.path() + u"/top"_s;
    QVERIFY(makeFolders(top, subfolders));

    DirListBox box;
    box.resize(320, 600);
    QVERIFY(box.setPath(top));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const QStringList before = lineTexts(box);
    // Looked up before the key is sent, as ".." depends on the current line. For /tmp/x/top the
    // expected text becomes "x", the name the line really shows.
    const QString expected = lineNamed(box, line).data().toString();
    QVERIFY(!expected.isEmpty());
    QSignalSpy changed(&box, &DirListBox::changed);

    if (key != 0) {
        QTest::keyClick(&box, Qt::Key(key));
    } else {
        const QModelIndex index = lineNamed(box, line);
        QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, box.visualRect(index).center());
    }

    // Waits for the move first. Only then do the unchanged lines and path, and the silent signal,
    // show that moving opened nothing.
    QTRY_COMPARE(currentText(box), expected);
    QCOMPARE(lineTexts(box), before);
    QCOMPARE(box.path(), nativePath(top));
    QCOMPARE(changed.count(), 0);
}

void TestDirLists::listsRealVolumesOnly()
{
#ifdef Q_OS_WIN
    QSKIP("drive letters have no system folders to leave out");
#endif
    DriveListBox box;
    const QStringList roots = box.drives();
    QVERIFY2(roots.contains(u"/"_s), qPrintable(roots.join(u", ")));
    // A set drops duplicates, so equal sizes mean that no root is listed twice.
    QCOMPARE(QSet<QString>(roots.cbegin(), roots.cend()).size(), roots.size());
    for (int row = 0; row < box.count(); ++row) {
        const QString root = roots.at(row);
        // The separator is part of the comparison so that whole names count: "/proc" and
        // "/proc/sys" are refused, "/process" would not be.
        for (const QString &place : {u"/proc"_s, u"/sys"_s, u"/dev"_s})
            QVERIFY2(root != place && !root.startsWith(place + u'/'), qPrintable(root));
        // Row and root go together by position: line n of the box stands for drives().at(n). The
        // text starts with the root and may go on after it.
        QVERIFY2(box.itemText(row).startsWith(root), qPrintable(box.itemText(row)));
    }
}

// Neither the place nor the type decides alone. tmpfs is shown at /tmp and hidden at /mnt/scratch,
// overlay is shown as "/" and hidden under /var/lib/docker, and /mnt/nas is shown as nfs4 and
// hidden as autofs.
void TestDirLists::volumeFilter_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<bool>("shown");
    QTest::newRow("root in a container") << u"/"_s << QByteArray("overlay") << true;
    QTest::newRow("home partition") << u"/home"_s << QByteArray("ext4") << true;
    QTest::newRow("stick under /media") << u"/media/player/DUKE"_s << QByteArray("vfat") << true;
    QTest::newRow("stick under /run/media")
        << u"/run/media/player/DUKE"_s << QByteArray("exfat") << true;
    QTest::newRow("network share") << u"/mnt/nas"_s << QByteArray("nfs4") << true;
    QTest::newRow("name starting like /proc") << u"/process"_s << QByteArray("ext4") << true;
    QTest::newRow("tmp on tmpfs") << u"/tmp"_s << QByteArray("tmpfs") << true;
    QTest::newRow("proc") << u"/proc"_s << QByteArray("proc") << false;
    QTest::newRow("binfmt under proc")
        << u"/proc/sys/fs/binfmt_misc"_s << QByteArray("binfmt_misc") << false;
    QTest::newRow("cgroups") << u"/sys/fs/cgroup"_s << QByteArray("cgroup2") << false;
    QTest::newRow("shared memory") << u"/dev/shm"_s << QByteArray("tmpfs") << false;
    QTest::newRow("user runtime folder") << u"/run/user/1000"_s << QByteArray("tmpfs") << false;
    // ext4 is shown at /home, so here it is the place under /run that hides the volume. /run/media
    // is the exception, as the row for a stick there shows.
    QTest::newRow("device under /run") << u"/run/lock"_s << QByteArray("ext4") << false;
    QTest::newRow("other tmpfs") << u"/mnt/scratch"_s << QByteArray("tmpfs") << false;
    QTest::newRow("snap package") << u"/snap/core22/1033"_s << QByteArray("squashfs") << false;
    QTest::newRow("container layer")
        << u"/var/lib/docker/overlay2/1a/merged"_s << QByteArray("overlay") << false;
    QTest::newRow("automount not yet used") << u"/mnt/nas"_s << QByteArray("autofs") << false;
}

void TestDirLists::volumeFilter()
{
    QFETCH(QString, root);
    QFETCH(QByteArray, type);
    QFETCH(bool, shown);
    // Root and type are handed in as plain values, so the rows can name volumes that this machine
    // does not have.
    QCOMPARE(quorvel::runtime::isShownVolume(root, type), shown);
}

void TestDirLists::rootHolding_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("roots");
    QTest::addColumn<QString>("expected");
    // "/" and "/media" stand before "/media/usb", so taking the first root that fits would give
    // the wrong answer; the longest one has to win.
    const QStringList roots = {u"/"_s, u"/media"_s, u"/media/usb"_s, u"/home"_s};
    QTest::newRow("deepest mount wins") << u"/media/usb/maps/e1"_s << roots << u"/media/usb"_s;
    // "/media/usb2" starts with the letters of "/media/usb" but is another folder, so "/media"
    // holds it. In the same way "/homework" is not in "/home" and falls to "/".
    QTest::newRow("whole names only") << u"/media/usb2/maps"_s << roots << u"/media"_s;
    QTest::newRow("the mount itself") << u"/media/usb"_s << roots << u"/media/usb"_s;
    QTest::newRow("trailing separator") << u"/home/"_s << roots << u"/home"_s;
    QTest::newRow("only the root") << u"/homework"_s << roots << u"/"_s;
    QTest::newRow("held by none") << u"/srv/games"_s << QStringList{u"/media"_s} << QString();
#ifdef Q_OS_WIN
    // The letter is matched ignoring case, and the answer is the root as the list spells it: "c:"
    // in the path, "C:\" in the result.
    QTest::newRow("drive letter") << u"c:\\Games\\Duke"_s << QStringList{u"C:\\"_s, u"D:\\"_s}
                                  << u"C:\\"_s;
#endif
}

void TestDirLists::rootHolding()
{
    QFETCH(QString, path);
    QFETCH(QStringList, roots);
    QFETCH(QString, expected);
    QCOMPARE(quorvel::runtime::rootHolding(path, roots), expected);
}

void TestDirLists::selectsVolumeOfFolderQuietly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.path() + u"/maps"_s;
    QVERIFY(makeFolders(dir.path(), {u"maps"_s}));
    const QString expected = nativePath(QStorageInfo(folder).rootPath());

    DriveListBox box;
    // Start from another volume when there is one, so that staying put cannot pass.
    for (int row = 0; row < box.count(); ++row) {
        if (box.drives().at(row) != expected)
            box.setCurrentIndex(row);
    }
    // The spies come after the loop, so its own changes of line are not counted. Neither the box's
    // signal nor the one it inherits from QComboBox may fire, even where selectDriveOf() has to
    // change the line.
    QSignalSpy picked(&box, &DriveListBox::driveChanged);
    QSignalSpy indexChanged(&box, &QComboBox::currentIndexChanged);
    box.selectDriveOf(folder);
    QCOMPARE(box.drive(), expected);
    QCOMPARE(picked.count(), 0);
    QCOMPARE(indexChanged.count(), 0);
}

void TestDirLists::goesBackAfterUnreadableDrive()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    DriveListBox box;
    box.selectDriveOf(dir.path());
    // One volume leaves no neighbour to step to. With two or more, the key goes down, or up from
    // the last line, so it always has somewhere to go.
    if (box.count() < 2)
        QSKIP("only one volume is mounted here, so there is no other one to pick");
    const QString before = box.drive();
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QSignalSpy picked(&box, &DriveListBox::driveChanged);

    // The player steps to a neighbouring volume with the keyboard...
    QTest::keyClick(&box, box.currentIndex() + 1 < box.count() ? Qt::Key_Down : Qt::Key_Up);
    QTRY_COMPARE(picked.count(), 1);
    QVERIFY(box.drive() != before);

    // ...which cannot be read, so the window puts the list back on the folder's volume.
    box.selectDriveOf(dir.path());
    QCOMPARE(box.drive(), before);
    // Still the one signal from the player's own step. Putting the list back must not look like a
    // second pick to whoever listens.
    QCOMPARE(picked.count(), 1);
}

void TestDirLists::currentFolderOn_data()
{
    QTest::addColumn<QString>("current"); // empty when this machine has no such folder
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("expected");
    QString onRoot;
    // Takes the first of these folders that exists and lies on the root volume. "/" itself is no
    // candidate, as the answer "the current folder" could then not be told from "the top of the
    // volume". If none fits, onRoot stays empty and both rows are skipped.
    for (const QString &candidate : {u"/usr"_s, u"/etc"_s, u"/var"_s, QDir::homePath()}) {
        if (QDir(candidate).exists() && QStorageInfo(candidate).rootPath() == u"/") {
            onRoot = candidate;
            break;
        }
    }
    QTest::newRow("current directory on the volume") << onRoot << u"/"_s << onRoot;
    // A stick that is not the current directory's volume opens at its top.
    QTest::newRow("current directory elsewhere")
        << onRoot << u"/media/quorvel-stick"_s << u"/media/quorvel-stick"_s;
}

void TestDirLists::currentFolderOn()
{
#ifdef Q_OS_WIN
    QSKIP("these folders are the Linux ones");
#endif
    QFETCH(QString, current);
    QFETCH(QString, root);
    QFETCH(QString, expected);
    if (current.isEmpty())
        QSKIP("no folder of this machine lies on the root volume besides the root itself");
    const QString previous = QDir::currentPath();
    // The current directory belongs to the whole process, so it is put back even when a check
    // below returns early; later tests would otherwise start in another folder.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
    QVERIFY(QDir::setCurrent(current));
    QCOMPARE(quorvel::runtime::currentFolderOn(root), nativePath(expected));
}

#ifdef Q_OS_WIN

void TestDirLists::listsDriveLetters()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const SubstDrive readable(dir.path());
    const SubstDrive unreadable(dir.path() + u"/no such folder"_s);
    QVERIFY(readable.isValid() && unreadable.isValid());

    DriveListBox box;
    const QStringList roots = box.drives();
    QVERIFY2(roots.contains(readable.root()), qPrintable(roots.join(u", ")));
    QVERIFY2(roots.contains(unreadable.root()), qPrintable(roots.join(u", ")));
    // "c:", with the volume's label where it has one; in the order of the letters.
    const QRegularExpression shape(u"^[a-z]:( \\[.+\\])?$"_s);
    for (int row = 0; row < box.count(); ++row) {
        const QString text = box.itemText(row);
        QVERIFY2(shape.match(text).hasMatch(), qPrintable(text));
        // The root's first two characters are its letter and colon: "C:\" must be listed as a text
        // that starts with "c:".
        QVERIFY2(text.startsWith(roots.at(row).left(2).toLower()), qPrintable(text));
    }
    QStringList sorted = roots;
    sorted.sort();
    QCOMPARE(roots, sorted);
    // A drive that cannot be read has no label to show, and is listed all the same.
    QCOMPARE(box.itemText(int(roots.indexOf(unreadable.root()))), unreadable.listed());
}

void TestDirLists::eachDriveKeepsItsFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Has to stay below dir. Locals are destroyed in reverse order, so this one goes before dir
    // removes its folder, and Windows does not remove a folder that is a process's current
    // directory.
    const KeepCurrentDirectory keep;
    QVERIFY(makeFolders(dir.path(), {u"maps"_s}));
    // Two drives to go through: the test program's and the temporary folder's, or, where they
    // are the same one, a second letter for the temporary folder.
    const QString first = nativePath(QCoreApplication::applicationDirPath());
    QString second = nativePath(dir.path() + u"/maps"_s);
    std::optional<SubstDrive> letter;
    // The first two characters are the letter and the colon, compared ignoring case because "c:"
    // and "C:" are one drive. If they match, second is moved to a letter of its own; the optional
    // keeps that drive until the function ends.
    if (first.left(2).compare(second.left(2), Qt::CaseInsensitive) == 0) {
        letter.emplace(dir.path());
        QVERIFY(letter->isValid());
        second = letter->root() + u"maps"_s;
    }
    // No step below changes to this drive, so it has no folder of its own to come back to and must
    // answer with its root.
    const SubstDrive never(dir.path());
    QVERIFY(never.isValid());

    // The order matters: after the second call the first drive is the one left behind and the
    // second the current one, and the checks below need one of each. left(3) turns a path into its
    // drive's root, such as "C:\".
    QVERIFY(quorvel::runtime::changeDirectory(first));
    QVERIFY(quorvel::runtime::changeDirectory(second));
    // The drive left behind keeps the folder it was in; the current one is where we are.
    QCOMPARE(quorvel::runtime::currentFolderOn(first.left(3)), first);
    QCOMPARE(quorvel::runtime::currentFolderOn(second.left(3)), second);
    QCOMPARE(quorvel::runtime::currentFolderOn(never.root()), never.root());
}

#endif

// Makes a QApplication before the tests run, which the list boxes need as widgets. The moc file is
// included after it because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_MAIN(TestDirLists)
#include "tst_dirlists.moc"
