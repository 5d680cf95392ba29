// The file list: what its keys, clicks, wheel and typing do to the focus mark, the selection and
// the scroll position, what it copies, what it tells a screen reader, and what it keeps when it
// lists its folder again.
#include "controls/filelistbox.h"

#include "testcase.h"
#include "windowfixture.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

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

QPoint lineCentre(const FileListBox &list, int row)
{
    return list.visualRect(list.model()->index(row, 0)).center();
}

// What a step of a row does to a list: keys by name ("Down", "Ctrl+Space"), typing ("text:ze"),
// a click on a line ("click:3", "ctrlclick:3", "rightclick:3"), a click under the lines
// ("clickbelow") or on the frame ("clickframe"), a double-click on a line or under them
// ("dclick:2", "dclickbelow"), a drag from one line to another ("drag:1:5"), the
// wheel ("wheel:-120") or a pause longer than the keyboard's interval ("pause").
bool act(FileListBox &list, const QString &step)
{
    const QStringList parts = step.split(u':');
    const QString what = parts.first();
    QWidget *mouse = list.viewport();
    if (what == u"text") {
        QTest::keyClicks(&list, parts.at(1));
    } else if (what == u"click" || what == u"ctrlclick" || what == u"rightclick") {
        QTest::mouseClick(mouse, what == u"rightclick" ? Qt::RightButton : Qt::LeftButton,
                          what == u"ctrlclick" ? Qt::ControlModifier : Qt::NoModifier,
                          lineCentre(list, parts.at(1).toInt()));
    } else if (what == u"clickframe") {
        // On the frame's left edge beside a line, and on its top edge: the list's own widget.
        const QPoint beside = mouse->mapTo(&list, lineCentre(list, 2));
        QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(0, beside.y()));
        QTest::mouseClick(&list, Qt::LeftButton, {}, QPoint(20, 0));
    } else if (what == u"clickbelow") {
        QTest::mouseClick(mouse, Qt::LeftButton, {}, QPoint(20, mouse->height() - 4));
    } else if (what == u"dclick" || what == u"dclickbelow") {
        // As a mouse gives it: a click, then the second press, a double-click.
        const QPoint at = what == u"dclick" ? lineCentre(list, parts.at(1).toInt())
                                            : QPoint(20, mouse->height() - 4);
        QTest::mouseClick(mouse, Qt::LeftButton, {}, at);
        QTest::mouseDClick(mouse, Qt::LeftButton, {}, at);
    } else if (what == u"drag") {
        const QPoint from = lineCentre(list, parts.at(1).toInt());
        const QPoint to = lineCentre(list, parts.at(2).toInt());
        QTest::mousePress(mouse, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, mouse->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(mouse, &move);
        QTest::mouseRelease(mouse, Qt::LeftButton, {}, to);
    } else if (what == u"wheel") {
        const QPoint at = lineCentre(list, 0);
        QWheelEvent wheel(at, mouse->mapToGlobal(at), {}, QPoint(0, parts.at(1).toInt()),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(mouse, &wheel);
    } else if (what == u"pause") {
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
    } else {
        const QKeySequence key = QKeySequence::fromString(step);
        if (key.isEmpty())
            return false;
        QTest::keySequence(&list, key);
    }
    return true;
}

// What the line `row` shows as its tooltip when the pointer rests on it; "" for none.
QString tooltipOf(FileListBox &list, int row)
{
    // QToolTip::hideText() lets the last one linger a moment: this takes it away at once.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel"))
            widget->hide();
    const QPoint at = lineCentre(list, row);
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QCoreApplication::sendEvent(list.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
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

// The lines of a list in view, for the rows' expected outcomes: "shown" is the number of lines
// that fit whole, "page" what Page Up and Page Down move (those lines less one, so the line left
// is still in view), "end" the last line and "wheel" the lines a notch of the wheel scrolls.
// An outcome is a sum of such terms, each with a whole factor: "2page-shown+1", "end", "-1".
struct Lines {
    int shown;
    int end;

    int page() const { return qMax(1, shown - 1); }
    int value(const QString &expression) const
    {
        int sum = 0;
        qsizetype at = 0;
        while (at < expression.size()) {
            int sign = 1;
            if (expression.at(at) == u'+' || expression.at(at) == u'-')
                sign = expression.at(at++) == u'-' ? -1 : 1;
            qsizetype digits = at;
            while (digits < expression.size() && expression.at(digits).isDigit())
                ++digits;
            qsizetype name = digits;
            while (name < expression.size() && expression.at(name).isLetter())
                ++name;
            const int factor = digits > at ? expression.sliced(at, digits - at).toInt() : 1;
            const QStringView term = QStringView(expression).sliced(digits, name - digits);
            int unit = 1;
            if (term == u"shown")
                unit = shown;
            else if (term == u"page")
                unit = page();
            else if (term == u"end")
                unit = end;
            else if (term == u"wheel")
                unit = QApplication::wheelScrollLines();
            else if (!term.isEmpty())
                qFatal("unknown term %s", qPrintable(term.toString()));
            sum += sign * factor * unit;
            at = name;
        }
        return sum;
    }
};

} // namespace

class TestFileList : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void initTestCase();
    void keysClicksAndTyping_data();
    void keysClicksAndTyping();
    void placeholderInTheEmptyList();
    void cutNameShowsWholeAsTooltip();
    void dragPastTheEndScrolls_data();
    void dragPastTheEndScrolls();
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

void TestFileList::keysClicksAndTyping_data()
{
    QTest::addColumn<bool>("few");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<int>("height");
    // After the steps: the line with the focus mark, the one selected, the first one shown (in
    // the terms of Lines), and what the clipboard holds ("" for what the test put there).
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("copied");

    // The many lines, sorted without regard to case: the long name, m0000.map to m0299.map,
    // zebra.map (301) and Zeta.map (302, "end"). The few: e1l1.map to e1l3.map.
    struct Row {
        const char *name;
        bool few = false;
        QStringList steps;
        QString current, selected, top;
        QString copied = {};
        bool focused = true;
        int height = MapListSize.height();
    };
    const Row rows[] = {
        {"the first line marked, not selected", false, {}, u"0"_s, u"-1"_s, u"0"_s},
        {"the first arrow selects the marked line", false, {u"Down"_s}, u"0"_s, u"0"_s, u"0"_s},
        {"arrows move and select",
         false,
         {u"Down"_s, u"Down"_s, u"Down"_s, u"Up"_s},
         u"1"_s,
         u"1"_s,
         u"0"_s},
        {"up at the top stays", false, {u"Down"_s, u"Up"_s, u"Up"_s}, u"0"_s, u"0"_s, u"0"_s},
        {"a page down, twice",
         false,
         {u"Down"_s, u"PgDown"_s, u"PgDown"_s},
         u"2page"_s,
         u"2page"_s,
         u"2page-shown+1"_s},
        {"the end, then a page up",
         false,
         {u"End"_s, u"PgUp"_s},
         u"end-page"_s,
         u"end-page"_s,
         u"end-shown+1"_s},
        {"home after the end", false, {u"End"_s, u"Home"_s}, u"0"_s, u"0"_s, u"0"_s},
        {"left and right do nothing",
         false,
         {u"Down"_s, u"Down"_s, u"Left"_s, u"Right"_s},
         u"1"_s,
         u"1"_s,
         u"0"_s},
        {"ctrl+space takes the selection off",
         false,
         {u"Down"_s, u"Ctrl+Space"_s},
         u"0"_s,
         u"-1"_s,
         u"0"_s},
        {"space selects the marked line",
         false,
         {u"Down"_s, u"Ctrl+Space"_s, u"Space"_s},
         u"0"_s,
         u"0"_s,
         u"0"_s},
        {"ctrl+c copies the marked line",
         false,
         {u"Down"_s, u"Down"_s, u"Ctrl+C"_s},
         u"1"_s,
         u"1"_s,
         u"0"_s,
         u"m0000.map"_s},
        {"typing finds a line", false, {u"text:ze"_s}, u"301"_s, u"301"_s, u"302-shown"_s},
        {"typing ignores case", false, {u"text:ZE"_s}, u"301"_s, u"301"_s, u"302-shown"_s},
        // A letter typed again looks for it twice over from the line after the mark: no line here
        // starts with "mm", so the mark stays where the first "m" took it.
        {"the same letter again", false, {u"text:mmm"_s}, u"1"_s, u"1"_s, u"0"_s},
        // m0200.map, then after the pause "m01" is looked for from the line after it, round the
        // end to m0100.map.
        {"typing after a pause starts afresh",
         false,
         {u"text:m02"_s, u"pause"_s, u"text:m01"_s},
         u"101"_s,
         u"101"_s,
         u"101"_s},
        {"typing what no line starts with",
         false,
         {u"Down"_s, u"text:q"_s},
         u"0"_s,
         u"0"_s,
         u"0"_s},
        {"the long name is found, spaces and all",
         false,
         {u"Down"_s, u"End"_s, u"text:a map"_s},
         u"0"_s,
         u"0"_s,
         u"0"_s},
        {"a click selects its line", false, {u"click:3"_s}, u"3"_s, u"3"_s, u"0"_s},
        {"ctrl-click on the selected line",
         false,
         {u"click:3"_s, u"ctrlclick:3"_s},
         u"3"_s,
         u"-1"_s,
         u"0"_s},
        {"the wheel scrolls",
         false,
         {u"wheel:-120"_s, u"wheel:-120"_s},
         u"0"_s,
         u"-1"_s,
         u"2wheel"_s},
        {"a click after scrolling",
         false,
         {u"wheel:-120"_s, u"click:5"_s},
         u"5"_s,
         u"5"_s,
         u"wheel"_s},
        {"a drag takes the selection along", false, {u"drag:1:5"_s}, u"5"_s, u"5"_s, u"0"_s},
        {"a click below the last line takes the selection off",
         true,
         {u"click:1"_s, u"clickbelow"_s},
         u"1"_s,
         u"-1"_s,
         u"0"_s},
        {"a right click selects too", false, {u"rightclick:4"_s}, u"4"_s, u"4"_s, u"0"_s},
        {"a click on the frame changes nothing",
         false,
         {u"click:1"_s, u"clickframe"_s},
         u"1"_s,
         u"1"_s,
         u"0"_s},
        {"a short list", true, {u"End"_s}, u"end"_s, u"end"_s, u"0"_s},
        {"the selection without the focus",
         false,
         {u"Down"_s, u"Down"_s},
         u"1"_s,
         u"1"_s,
         u"0"_s,
         {},
         false},
    };
    for (const Row &row : rows)
        QTest::newRow(row.name) << row.few << row.steps << row.focused << row.height << row.current
                                << row.selected << row.top << row.copied;
    // Pages in lists of other heights, lines cut at the bottom or not.
    for (const int height : {71, 100, 112, 140}) {
        const QByteArray name = "pages in a list " + QByteArray::number(height) + " high";
        QTest::newRow(name.constData())
            << false
            << QStringList{u"PgDown"_s, u"PgDown"_s, u"PgDown"_s, u"PgUp"_s, u"End"_s, u"PgUp"_s}
            << true << height << u"end-page"_s << u"end-page"_s << u"end-shown+1"_s << QString();
    }
}

void TestFileList::keysClicksAndTyping()
{
    QFETCH(bool, few);
    QFETCH(QStringList, steps);
    QFETCH(bool, focused);
    QFETCH(int, height);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(QString, top);
    QFETCH(QString, copied);

    FileListBox list;
    list.setPattern(u"*.map"_s);
    QVERIFY(list.setPath(few ? m_few : m_many));
    list.resize(MapListSize.width(), height);
    QWidget elsewhere; // takes the focus when the list must not have it
    QVERIFY(focusIn(list));
    QGuiApplication::clipboard()->setText(u"nothing copied"_s);
    for (const QString &step : steps)
        QVERIFY2(act(list, step), qPrintable(step));
    if (!focused)
        QVERIFY(focusIn(elsewhere));

    const int lineHeight = list.visualRect(list.model()->index(0, 0)).height();
    QVERIFY(lineHeight > 0);
    const Lines lines{list.viewport()->height() / lineHeight, list.count() - 1};
    QCOMPARE(list.currentRow(), lines.value(current));
    QCOMPARE(list.selectedRow(), lines.value(selected));
    QCOMPARE(list.topRow(), lines.value(top));
    QCOMPARE(list.fileName(),
             list.selectedRow() < 0 ? QString() : list.fileNames().at(list.selectedRow()));
    // The scroll bar is there when the lines do not all fit.
    QCOMPARE(list.verticalScrollBar()->isVisibleTo(&list), !few);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied.isEmpty() ? u"nothing copied"_s : copied);
    QCOMPARE(list.hasFocus(), focused);
}

void TestFileList::placeholderInTheEmptyList()
{
    // A list's sunken frame; in the empty list, the placeholder in the placeholder colour.
    FileListBox list;
    list.resize(MapListSize);
    QCOMPARE(list.frameShape(), QFrame::StyledPanel);
    QCOMPARE(list.frameShadow(), QFrame::Sunken);
    const QColor base = list.palette().color(QPalette::Base);
    const auto placeholderPixels = [&] {
        const QImage picture = list.viewport()->grab().toImage();
        int pixels = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                pixels += picture.pixelColor(x, y) != base;
        return pixels;
    };
    QCOMPARE(placeholderPixels(), 0);
    list.setPlaceholderText(u"There are no maps in here."_s);
    QCOMPARE(list.accessibleDescription(), u"There are no maps in here."_s);
    QVERIFY(placeholderPixels() > 20);
    // Once there are lines, they take its place.
    list.setPattern(u"*.map"_s);
    QVERIFY(list.setPath(m_few));
    QCOMPARE(list.accessibleDescription(), u"There are no maps in here."_s);
    const int withLines = placeholderPixels();
    list.setPlaceholderText({});
    QCOMPARE(placeholderPixels(), withLines);
}

void TestFileList::cutNameShowsWholeAsTooltip()
{
    FileListBox list;
    list.setPattern(u"*.map"_s);
    QVERIFY(list.setPath(m_many));
    list.resize(MapListSize);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    const QString longName = u"a map with a name far too long to show.map"_s;
    QCOMPARE(list.lineText(0), longName);
    QCOMPARE(tooltipOf(list, 0), longName);
    QCOMPARE(tooltipOf(list, 1), QString());
    // Wide enough for the whole name, the line needs no tooltip.
    list.resize(600, MapListSize.height());
    QCOMPARE(tooltipOf(list, 0), QString());
}

void TestFileList::dragPastTheEndScrolls_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("past the bottom") << true;
    QTest::newRow("past the top") << false;
}

void TestFileList::dragPastTheEndScrolls()
{
    // The button goes down on a line and the pointer leaves the list past its bottom (or top)
    // edge and stays there: the line just past the edge is selected at once, and the list goes
    // on scrolling, the selection with it, as long as the button is held, to the end of the list.
    QFETCH(bool, down);
    FileListBox list;
    list.setPattern(u"*.map"_s);
    QVERIFY(list.setPath(m_many));
    list.resize(MapListSize);
    QVERIFY(focusIn(list));
    // A hundred lines or so from the end it goes to.
    QVERIFY(selectLine(&list, down ? u"m0200.map"_s : u"m0100.map"_s));
    QWidget *lines = list.viewport();
    // The line just past the edge: after the last one in view whole, or before the first.
    const auto pastTheEdge = [&] {
        int row = list.topRow();
        if (!down)
            return row - 1;
        while (lines->rect().contains(list.visualRect(list.model()->index(row, 0))))
            ++row;
        return row;
    };
    const int top = list.topRow();
    const int pressed = top + 2;
    QTest::mousePress(lines, Qt::LeftButton, {}, lineCentre(list, pressed));
    QCOMPARE(list.selectedRow(), pressed);

    const int next = pastTheEdge();
    const QPoint outside(lineCentre(list, 0).x(), down ? lines->height() : -1);
    QCursor::setPos(lines->mapToGlobal(outside));
    QMouseEvent move(QEvent::MouseMove, outside, lines->mapToGlobal(outside), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(lines, &move);
    QCOMPARE(list.selectedRow(), next);

    // No more events from the mouse: the list scrolls on by itself while the button is held,
    // and the selection follows, in view, never past the line at the pointer.
    const auto atPointer = [&] { return list.indexAt(outside).row(); };
    const auto followed = [&] {
        const int row = list.selectedRow();
        const bool shown = lines->rect().intersects(list.visualRect(list.model()->index(row, 0)));
        return shown && (down ? row <= atPointer() : row >= atPointer());
    };
    QTRY_VERIFY(qAbs(list.topRow() - top) > 10);
    QVERIFY2(
        followed(),
        qPrintable(u"%1 selected, %2 at the pointer"_s.arg(list.selectedRow()).arg(atPointer())));
    const int end = down ? list.verticalScrollBar()->maximum() : 0;
    QTRY_COMPARE_WITH_TIMEOUT(list.topRow(), end, 20000);
    QTest::mouseRelease(lines, Qt::LeftButton, {}, outside);
    QCOMPARE(list.selectedRow(), down ? list.count() - 1 : 0);
    QCOMPARE(list.fileName(), list.fileNames().at(list.selectedRow()));
}

void TestFileList::relistingKeepsTheChoiceInView()
{
    FileListBox list;
    list.setPattern(u"*.map"_s);
    list.resize(MapListSize);
    QVERIFY(list.setPath(m_many));
    QVERIFY(selectLine(&list, u"m0200.map"_s));
    const auto inView = [&list] {
        return list.viewport()->rect().contains(
            list.visualRect(list.model()->index(list.selectedRow(), 0)));
    };
    QVERIFY(inView()); // scrolled into view
    QVERIFY(list.topRow() > 0);

    // The same folder again, with a line more above the choice.
    QVERIFY(makeFiles(m_many, {u"a.map"_s}));
    QVERIFY(list.setPath(m_many));
    QCOMPARE(list.fileName(), u"m0200.map"_s);
    QCOMPARE(list.currentRow(), list.selectedRow());
    QVERIFY(inView());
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
    QVERIFY(focusIn(list));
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
    const QPoint second = list.viewport()->mapToGlobal(lineCentre(list, 1));
    QCOMPARE(iface->childAt(second.x(), second.y()), iface->child(1));

    // The keyboard's moves are the lines' states.
    QVERIFY(iface->child(0)->state().focused); // marked by the focus, not selected
    QVERIFY(!iface->child(0)->state().selected);
    QTest::keyClick(&list, Qt::Key_Down); // selects the marked first line
    QTest::keyClick(&list, Qt::Key_Down);
    QVERIFY(iface->child(1)->state().selected);
    QVERIFY(iface->child(1)->state().focused);
    QVERIFY(!iface->child(0)->state().selected);
    QVERIFY(!iface->child(0)->state().focused);

    // Listed afresh, the lines are the new ones; those scrolled out of sight say so. A list
    // tells a listening screen reader that its lines are new, and the reader asks again; with
    // none listening (Qt's offscreen platform has no bridge to one), the test asks afresh itself.
    QVERIFY(list.setPath(m_many));
    if (!QAccessible::isActive()) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
        iface = QAccessible::queryAccessibleInterface(&list);
    }
    QCOMPARE(iface->childCount(), int(m_manyLines.size()));
    QCOMPARE(iface->child(0)->text(QAccessible::Name), listed(&list).at(0));
    QVERIFY(!iface->child(0)->state().selected);
    QCOMPARE(iface->child(2)->text(QAccessible::Name), listed(&list).at(2));
    QVERIFY(iface->child(200)->state().invisible);
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"
