// The file list: it draws and answers the keyboard and the mouse as a QListView set up the same
// way does (the control the windows used to be built from, and what players know), and shows its
// lines to a screen reader.
#include "controls/filelistbox.h"

#include "testcase.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using quorvel::controls::FileListBox;
using namespace Qt::StringLiterals;

namespace {

// The main window's map list is 129 x 123 pixels at 96 DPI, the configuration window's file list
// 129 x 71.
const QSize MapListSize(129, 123);

bool makeFiles(const QString &folder, const QStringList &names)
{
    for (const QString &name : names) {
        QFile file(folder + u'/' + name);
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

// The list view the windows had, with its one rule of its own: tabbing in marks the first line
// without selecting it, and the first arrow then selects that line instead of moving past it.
class OldFileList : public QListView {
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        const bool arrow = event->key() == Qt::Key_Down || event->key() == Qt::Key_Up;
        if (arrow && event->modifiers() == Qt::NoModifier && currentIndex().isValid()
            && selectionModel()->selectedIndexes().isEmpty()) {
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
            event->accept();
            return;
        }
        QListView::keyPressEvent(event);
    }
};

// The same lines in that list view, set up as the windows had it.
struct ReferenceList {
    explicit ReferenceList(const QStringList &lines, QSize size)
    {
        view.setModel(&model);
        view.setUniformItemSizes(true);
        view.setSelectionMode(QAbstractItemView::SingleSelection);
        view.setEditTriggers(QAbstractItemView::NoEditTriggers);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setTextElideMode(Qt::ElideRight);
        model.setStringList(lines);
        view.resize(size);
    }
    int current() const { return view.currentIndex().row(); }
    int selected() const
    {
        const QModelIndexList rows = view.selectionModel()->selectedIndexes();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    int top() const { return view.verticalScrollBar()->value(); }
    QPoint lineCentre(int row) const
    {
        return view.viewport()->mapTo(&view, view.visualRect(model.index(row)).center());
    }

    QStringListModel model;
    OldFileList view;
};

// One list under test: where its keys and its clicks go, where a line's centre is (in the list's
// own coordinates, which are the same for both) and how such a point reaches the clicked widget.
struct Target {
    QWidget &keys;
    QWidget &mouse;
    std::function<QPoint(int)> lineCentre;

    QPoint toMouse(QPoint at) const { return mouse.mapFrom(&keys, at); }
};

// What a step of a row does to a list: keys by name ("Down", "Ctrl+Space"), typing ("text:ze"),
// a click on a line ("click:3", "ctrlclick:3", "rightclick:3"), a click under the lines
// ("clickbelow") or on the frame ("clickframe"), a drag from one line to another ("drag:1:5"), the
// wheel ("wheel:-120") or a pause longer than the keyboard's interval ("pause").
bool act(const Target &target, const QString &step)
{
    const QStringList parts = step.split(u':');
    const QString what = parts.first();
    QWidget &mouse = target.mouse;
    if (what == u"text") {
        QTest::keyClicks(&target.keys, parts.at(1));
    } else if (what == u"click" || what == u"ctrlclick" || what == u"rightclick") {
        QTest::mouseClick(&mouse, what == u"rightclick" ? Qt::RightButton : Qt::LeftButton,
                          what == u"ctrlclick" ? Qt::ControlModifier : Qt::NoModifier,
                          target.toMouse(target.lineCentre(parts.at(1).toInt())));
    } else if (what == u"clickframe") {
        // On the frame's left edge beside a line, and on its top edge: the list's own widget.
        QTest::mouseClick(&target.keys, Qt::LeftButton, {}, QPoint(0, target.lineCentre(2).y()));
        QTest::mouseClick(&target.keys, Qt::LeftButton, {}, QPoint(20, 0));
    } else if (what == u"clickbelow") {
        QTest::mouseClick(&mouse, Qt::LeftButton, {},
                          target.toMouse(QPoint(20, target.keys.height() - 6)));
    } else if (what == u"drag") {
        const QPoint from = target.toMouse(target.lineCentre(parts.at(1).toInt()));
        const QPoint to = target.toMouse(target.lineCentre(parts.at(2).toInt()));
        QTest::mousePress(&mouse, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, mouse.mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&mouse, &move);
        QTest::mouseRelease(&mouse, Qt::LeftButton, {}, to);
    } else if (what == u"wheel") {
        const QPoint at = target.toMouse(target.lineCentre(0));
        QWheelEvent wheel(at, mouse.mapToGlobal(at), {}, QPoint(0, parts.at(1).toInt()),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&mouse, &wheel);
    } else if (what == u"pause") {
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
    } else {
        const QKeySequence key = QKeySequence::fromString(step);
        if (key.isEmpty())
            return false;
        QTest::keySequence(&target.keys, key);
    }
    return true;
}

bool focusIn(QWidget &widget)
{
    widget.window()->show();
    widget.window()->activateWindow();
    if (!QTest::qWaitForWindowActive(widget.window()))
        return false;
    widget.setFocus(Qt::TabFocusReason);
    return widget.hasFocus();
}

} // namespace

class TestFileList : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void likeAListView_data();
    void likeAListView();
    void relistingKeepsTheChoiceInView();
    void screenReaderSeesTheLines();

private:
    QTemporaryDir m_folders;
    QString m_many, m_few;
    QStringList m_manyLines, m_fewLines;
};

void TestFileList::initTestCase()
{
    QVERIFY(m_folders.isValid());
    m_many = m_folders.filePath(u"many"_s);
    m_few = m_folders.filePath(u"few"_s);
    QVERIFY(QDir().mkpath(m_many) && QDir().mkpath(m_few));
    for (int i = 0; i < 300; ++i)
        m_manyLines << u"m%1.map"_s.arg(i, 4, 10, QChar(u'0'));
    m_manyLines << u"Zeta.map"_s << u"zebra.map"_s
                << u"a map with a name far too long to show.map"_s;
    QVERIFY(makeFiles(m_many, m_manyLines));
    m_fewLines = {u"e1l1.map"_s, u"e1l2.map"_s, u"e1l3.map"_s};
    QVERIFY(makeFiles(m_few, m_fewLines));
}

void TestFileList::likeAListView_data()
{
    QTest::addColumn<bool>("few");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("height");

    const auto row = [](const char *name, bool few, QStringList steps, bool focused = true,
                        int height = MapListSize.height()) {
        QTest::newRow(name) << few << steps << focused << height;
    };
    row("the first line marked, not selected", false, {});
    row("the first arrow selects the marked line", false, {u"Down"_s});
    row("arrows move and select", false, {u"Down"_s, u"Down"_s, u"Down"_s, u"Up"_s});
    row("up at the top stays", false, {u"Down"_s, u"Up"_s, u"Up"_s});
    row("a page down, twice", false, {u"Down"_s, u"PgDown"_s, u"PgDown"_s});
    row("the end, then a page up", false, {u"End"_s, u"PgUp"_s});
    row("home after the end", false, {u"End"_s, u"Home"_s});
    row("left and right do nothing", false, {u"Down"_s, u"Down"_s, u"Left"_s, u"Right"_s});
    row("ctrl+space takes the selection off", false, {u"Down"_s, u"Ctrl+Space"_s});
    row("space selects the marked line", false, {u"Down"_s, u"Ctrl+Space"_s, u"Space"_s});
    row("ctrl+c copies the marked line", false, {u"Down"_s, u"Down"_s, u"Ctrl+C"_s});
    row("typing finds a line", false, {u"text:ze"_s});
    row("typing ignores case", false, {u"text:ZE"_s});
    row("the same letter goes on from line to line", false, {u"text:mmm"_s});
    row("typing after a pause starts afresh", false, {u"text:m02"_s, u"pause"_s, u"text:m01"_s});
    row("typing what no line starts with", false, {u"Down"_s, u"text:q"_s});
    row("the long name is cut short, selected", false, {u"text:a map"_s});
    row("a click selects its line", false, {u"click:3"_s});
    row("ctrl-click on the selected line", false, {u"click:3"_s, u"ctrlclick:3"_s});
    row("the wheel scrolls", false, {u"wheel:-120"_s, u"wheel:-120"_s});
    row("a click after scrolling", false, {u"wheel:-120"_s, u"click:5"_s});
    row("a drag takes the selection along", false, {u"drag:1:5"_s});
    row("a click below the last line takes the selection off", true,
        {u"click:1"_s, u"clickbelow"_s});
    row("a right click selects too", false, {u"rightclick:4"_s});
    row("a click on the frame changes nothing", false, {u"click:1"_s, u"clickframe"_s});
    row("a short list has no scroll bar", true, {u"End"_s});
    row("the selection without the focus", false, {u"Down"_s, u"Down"_s}, false);
    // Pages in lists of other heights, lines cut at the bottom or not.
    for (const int height : {71, 100, 112, 140}) {
        const QByteArray name = "pages in a list " + QByteArray::number(height) + " high";
        row(name.constData(), false,
            {u"PgDown"_s, u"PgDown"_s, u"PgDown"_s, u"PgUp"_s, u"End"_s, u"PgUp"_s}, true, height);
    }
}

void TestFileList::likeAListView()
{
    QFETCH(bool, few);
    QFETCH(QStringList, steps);
    QFETCH(bool, focused);
    QFETCH(int, height);
    const QSize size(MapListSize.width(), height);

    FileListBox list;
    list.setPattern(u"*.map"_s);
    QVERIFY(list.setPath(few ? m_few : m_many));
    list.resize(size);
    ReferenceList reference(listed(&list), size);
    QWidget elsewhere; // takes the focus when the list must not have it

    const Target targets[] = {
        {list, list, [&](int row) { return list.lineRect(row).center(); }},
        {reference.view, *reference.view.viewport(),
         [&](int row) { return reference.lineCentre(row); }},
    };
    QImage pictures[2];
    QString copied[2];
    for (int i = 0; i < 2; ++i) {
        QWidget &widget = targets[i].keys;
        QVERIFY(focusIn(widget));
        QGuiApplication::clipboard()->setText(u"nothing copied"_s);
        for (const QString &step : steps)
            QVERIFY2(act(targets[i], step), qPrintable(step));
        copied[i] = QGuiApplication::clipboard()->text();
        if (!focused)
            QVERIFY(focusIn(elsewhere));
        pictures[i] = widget.grab().toImage();
        widget.window()->hide();
    }

    QCOMPARE(list.currentRow(), reference.current());
    QCOMPARE(list.selectedRow(), reference.selected());
    QCOMPARE(list.topRow(), reference.top());
    QCOMPARE(list.fileName(),
             reference.selected() < 0 ? QString() : listed(&list).at(list.selectedRow()));
    QCOMPARE(list.scrollBar()->isVisibleTo(&list),
             reference.view.verticalScrollBar()->isVisibleTo(&reference.view));
    QCOMPARE(copied[0], copied[1]);
    QCOMPARE(pictures[0].convertToFormat(QImage::Format_RGB32),
             pictures[1].convertToFormat(QImage::Format_RGB32));
}

void TestFileList::relistingKeepsTheChoiceInView()
{
    FileListBox list;
    list.setPattern(u"*.map"_s);
    list.resize(MapListSize);
    QVERIFY(list.setPath(m_many));
    QVERIFY(list.selectFileName(u"m0200.map"_s));
    QVERIFY(!list.lineRect(list.selectedRow()).isEmpty()); // scrolled into view
    const int top = list.topRow();
    QVERIFY(top > 0);

    // The same folder again, with a line more above the choice.
    QVERIFY(makeFiles(m_many, {u"a.map"_s}));
    QVERIFY(list.setPath(m_many));
    QCOMPARE(list.fileName(), u"m0200.map"_s);
    QVERIFY(!list.lineRect(list.selectedRow()).isEmpty());
    QVERIFY(QFile::remove(m_many + u"/a.map"_s));

    // Another folder: nothing chosen, and the view back within the shorter list.
    QVERIFY(list.setPath(m_few));
    QCOMPARE(list.fileName(), QString());
    QCOMPARE(list.currentRow(), -1);
    QCOMPARE(list.topRow(), 0);
    // A folder that cannot be listed empties the list.
    QVERIFY(!list.setPath(m_folders.filePath(u"gone"_s)));
    QCOMPARE(list.count(), 0);
}

void TestFileList::screenReaderSeesTheLines()
{
    FileListBox list;
    list.setAccessibleName(u"Maps"_s);
    list.setPattern(u"*.map"_s);
    list.resize(MapListSize);
    QVERIFY(list.setPath(m_few));
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::List);
    QCOMPARE(iface->text(QAccessible::Name), u"Maps"_s);
    QCOMPARE(iface->childCount(), 3);
    for (int row = 0; row < 3; ++row) {
        QAccessibleInterface *line = iface->child(row);
        QVERIFY(line);
        QCOMPARE(line->role(), QAccessible::ListItem);
        QCOMPARE(line->text(QAccessible::Name), m_fewLines.at(row));
        QCOMPARE(line->parent(), iface);
        QCOMPARE(iface->indexOfChild(line), row);
        QVERIFY(!line->state().selected);
        QVERIFY(!line->state().invisible);
    }
    const QPoint second = list.mapToGlobal(list.lineRect(1).center());
    QCOMPARE(iface->childAt(second.x(), second.y()), iface->child(1));

    // The keyboard's moves are the lines' states.
    QVERIFY(focusIn(list));
    QVERIFY(iface->child(0)->state().focused); // marked by the focus, not selected
    QVERIFY(!iface->child(0)->state().selected);
    QTest::keyClick(&list, Qt::Key_Down); // selects the marked first line
    QTest::keyClick(&list, Qt::Key_Down);
    QVERIFY(iface->child(1)->state().selected);
    QVERIFY(iface->child(1)->state().focused);
    QVERIFY(!iface->child(0)->state().selected);
    QVERIFY(!iface->child(0)->state().focused);

    // Listed afresh, the lines are the new ones; those scrolled out of sight say so.
    QVERIFY(list.setPath(m_many));
    QCOMPARE(iface->childCount(), int(m_manyLines.size()));
    QCOMPARE(iface->child(0)->text(QAccessible::Name), listed(&list).at(0));
    QVERIFY(!iface->child(0)->state().selected);
    QCOMPARE(iface->child(2)->text(QAccessible::Name), listed(&list).at(2));
    QVERIFY(iface->child(200)->state().offscreen);
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
