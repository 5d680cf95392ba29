// Every text of the windows and of a message box is at least 4.5 : 1 against what is behind it,
// the contrast the Web Content Accessibility Guidelines ask of body text, in the platform's own
// palette, measured from the pixels the real window system shows. The selected line of each list,
// drawn by the real window system in the style Quorvel takes there, is readable. In the Windows
// style (on Windows, and under Wine) its text is at least 4.5 : 1 against its background, the
// contrast the Web Content Accessibility Guidelines ask of body text. Elsewhere the selection
// colours are the desktop's; there the line's contrast is that of the desktop's own pair of
// selection colours (the palette's highlighted text on its highlight), less what the softened edges
// of small glyphs lose. And a list that takes the focus with nothing selected marks its first line
// for the keyboard without showing it as selected.
#include "controls/dirlistbox.h"
#include "controls/filelistbox.h"
#include "windows/form1.h"
#include "windows/form2.h"

#include "windowfixture.h"

#include <QHash>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;
using quorvel::windows::WindowSet;

namespace {

// A colour's relative luminance, from its sRGB channels.
double luminance(QColor colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
           + 0.0722 * linear(colour.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// What a line of a list is drawn in: the colour most of its pixels have, and the one of its
// text, the pixel that stands out most from that background. The line's outermost pixels, where
// a focus frame or a style's border may be, are left out; so is, in a list with icons, the left
// half of the line, where the icon and the indentation are.
struct LineColours {
    QColor background;
    QColor text;
};

LineColours coloursOf(const QImage &line, bool withIcon)
{
    QRect inside = QRect(QPoint(0, 0), line.size()).adjusted(2, 2, -2, -2);
    if (withIcon)
        inside.setLeft(inside.center().x());
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[line.pixel(x, y) | 0xff000000];
    QRgb most = 0;
    for (auto at = counts.cbegin(); at != counts.cend(); ++at)
        if (at.value() > counts.value(most))
            most = at.key();
    LineColours colours{QColor::fromRgb(most), QColor::fromRgb(most)};
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QColor pixel = QColor::fromRgb(line.pixel(x, y));
            if (contrast(pixel, colours.background) > contrast(colours.text, colours.background))
                colours.text = pixel;
        }
    return colours;
}

} // namespace

class TestListContrast : public WindowTestCase {
    Q_OBJECT
private slots:
    void selectedLineIsReadable_data();
    void selectedLineIsReadable();
    void focusMarkIsNoSelection_data();
    void focusMarkIsNoSelection();
    void everyTextIsReadable_data();
    void everyTextIsReadable();
    void messageTextIsReadable();
};

void TestListContrast::selectedLineIsReadable_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("focused");
    for (const bool focused : {true, false}) {
        const char *how = focused ? "with the focus" : "without the focus";
        QTest::addRow("map list, %s", how)
            << u"Form1"_s << u"File1"_s << u"a map with a long name.map"_s << focused;
        QTest::addRow("file list, %s", how)
            << u"Form2"_s << u"File1"_s << u"duke3d.exe"_s << focused;
        QTest::addRow("folder list, %s", how)
            << u"Form2"_s << u"Dir1"_s << u"a folder with a long name"_s << focused;
    }
}

void TestListContrast::selectedLineIsReadable()
{
    QFETCH(QString, form);
    QFETCH(QString, list);
    QFETCH(QString, line);
    QFETCH(bool, focused);

    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    QVERIFY(writeFile(QDir(quorvel.maps).filePath(u"a map with a long name.map"_s), "x"));
    QVERIFY(QDir().mkpath(quorvel.path(u"a folder with a long name"_s)));
    // The configuration window starts in the start folder, so the game is put there too.
    QVERIFY(writeFile(quorvel.path(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    if (form == u"Form2")
        QVERIFY(act(windows, u"Form1.Image1"_s));
    QWidget &window = formNamed(windows, form);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *view = control<QAbstractItemView>(window, list);
    QVERIFY(view);
    QVERIFY(selectLine(view, line));
    view->scrollTo(view->currentIndex());
    if (focused) {
        view->setFocus(Qt::TabFocusReason);
        QVERIFY(view->hasFocus());
    } else {
        view->clearFocus();
        QVERIFY(!view->hasFocus());
    }

    const QModelIndex index = view->currentIndex();
    QCOMPARE(index.data().toString(), line);
    // A folder's line may run on to the right, past the list's edge; its height is in view.
    const QRect rect = view->visualRect(index) & view->viewport()->rect();
    QCOMPARE(rect.height(), view->visualRect(index).height());
    const QImage picture = view->viewport()->grab(rect).toImage();
    const LineColours colours = coloursOf(picture.scaled(rect.size()),
                                          index.data(Qt::DecorationRole).isValid());
    const double ratio = contrast(colours.text, colours.background);
    qInfo("%s in the %s style: text %s on %s, %.2f : 1 (the palette's pair: %s on %s)",
          QTest::currentDataTag(), qPrintable(view->style()->name()),
          qPrintable(colours.text.name()), qPrintable(colours.background.name()), ratio,
          qPrintable(QApplication::palette().color(QPalette::HighlightedText).name()),
          qPrintable(QApplication::palette().color(QPalette::Highlight).name()));
    const QString style = view->style()->name();
#ifdef Q_OS_WIN
    QCOMPARE(style, u"windowsvista"_s);
#endif
    const QPalette desktop = QApplication::palette();
    const double desktops = contrast(desktop.color(QPalette::HighlightedText),
                                     desktop.color(QPalette::Highlight));
    const double wanted = style.startsWith(u"windows") ? 4.5 : 0.8 * desktops;
    QVERIFY2(ratio >= wanted,
             qPrintable(u"%1 on %2 is %3 : 1"_s.arg(colours.text.name(), colours.background.name())
                            .arg(ratio, 0, 'f', 2)));
    // The line is marked as selected: its background is not the list's own.
    QVERIFY(colours.background != view->palette().color(QPalette::Base));
}

void TestListContrast::focusMarkIsNoSelection_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("map list") << u"Form1"_s;
    QTest::newRow("file list") << u"Form2"_s;
}

void TestListContrast::focusMarkIsNoSelection()
{
    QFETCH(QString, form);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.valid);
    QVERIFY(writeFile(quorvel.path(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    if (form == u"Form2")
        QVERIFY(act(windows, u"Form1.Image1"_s));
    QWidget &window = formNamed(windows, form);
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *list = control<quorvel::controls::FileListBox>(window, u"File1"_s);
    QVERIFY(list);
    // Tabbed into (the map list has the focus from the start): the first line has the focus
    // mark, and nothing is selected.
    list->setFocus(Qt::TabFocusReason);
    QVERIFY(list->hasFocus());
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(list->selectedRow(), -1);
    QCOMPARE(list->fileName(), QString());
    // Past the end of the line's name, where a selection would fill the line and a focus frame
    // leaves the list's own background (or all but a faint tint of it).
    const QRect line = list->visualRect(list->model()->index(0, 0));
    const QPoint probe(list->viewport()->width() - 5, line.center().y());
    const auto colourAt = [&] { return list->viewport()->grab().toImage().pixelColor(probe); };
    const QColor marked = colourAt();
    list->selectionModel()->select(list->currentIndex(), QItemSelectionModel::Select);
    const QColor selected = colourAt();
    list->clearSelection();
    const QColor base = list->palette().color(QPalette::Base);
    qInfo("marked %s, selected %s, the list %s", qPrintable(marked.name()),
          qPrintable(selected.name()), qPrintable(base.name()));
    QVERIFY(selected != base);
    QVERIFY2(contrast(marked, base) < contrast(marked, selected), qPrintable(marked.name()));

    if (form == u"Form2") {
        // The game is marked, not selected: "Update" asks for it.
        QVERIFY(click(window, u"Command1"_s));
        QCOMPARE(messages.shown.size(), 1);
        QCOMPARE(messages.shown[0].text, u"Please select Duke3d.exe file"_s);
    }
}

void TestListContrast::everyTextIsReadable_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    for (const char *name : {"Label1", "Command1", "Command2", "File1"})
        QTest::addRow("Form1.%s", name) << u"Form1"_s << QString::fromLatin1(name);
    for (const char *name :
         {"Label3", "Label1", "Text1", "Drive1", "Dir1", "File1", "Command1", "Command3"})
        QTest::addRow("Form2.%s", name) << u"Form2"_s << QString::fromLatin1(name);
    for (const char *name : {"Label3", "Label1", "Label2", "Label4"})
        QTest::addRow("Form3.%s", name) << u"Form3"_s << QString::fromLatin1(name);
}

void TestListContrast::everyTextIsReadable()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    // No maps: the map list shows only the notice that says so.
    QuorvelIn<> quorvel(true, false);
    QVERIFY(quorvel.valid);
    QVERIFY(QDir().mkpath(quorvel.maps));
    QVERIFY(writeFile(quorvel.path(u"duke3d.exe"_s), "x"));
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    if (form == u"Form2")
        QVERIFY(act(windows, u"Form1.Image1"_s));
    else if (form == u"Form3")
        QVERIFY(act(windows, u"Form1.Image3"_s));
    QWidget &window = formNamed(windows, form);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    if (form == u"Form3" && name == u"Label4")
        QVERIFY(act(windows, u"Form3.Timer1"_s)); // the web address, after the notice
    auto *widget = control<QWidget>(window, name);
    QVERIFY(widget && widget->isVisible());
    if (form == u"Form1" && name == u"File1")
        QVERIFY(!widget->accessibleDescription().isEmpty()); // the notice is up

    // What the window shows there, whatever lies behind the control.
    const QImage picture = window.grab(widget->geometry()).toImage();
    const LineColours colours = coloursOf(picture.scaled(widget->size()), false);
    const double ratio = contrast(colours.text, colours.background);
    qInfo("%s: text %s on %s, %.2f : 1", QTest::currentDataTag(), qPrintable(colours.text.name()),
          qPrintable(colours.background.name()), ratio);
    QVERIFY2(ratio >= 4.5,
             qPrintable(u"%1 on %2 is %3 : 1"_s.arg(colours.text.name(), colours.background.name())
                            .arg(ratio, 0, 'f', 2)));
}

void TestListContrast::messageTextIsReadable()
{
    QList<double> ratios;
    const BoxAnswerer answer([&](QMessageBox &box) {
        const auto labels = box.findChildren<QLabel *>();
        for (const QLabel *label : labels) {
            if (label->text().isEmpty() || !label->isVisible())
                continue;
            const QImage picture = box.grab(label->geometry()).toImage();
            const LineColours colours = coloursOf(picture.scaled(label->size()), false);
            ratios << contrast(colours.text, colours.background);
            qInfo("text %s on %s, %.2f : 1", qPrintable(colours.text.name()),
                  qPrintable(colours.background.name()), ratios.last());
        }
    });
    quorvel::controls::SystemMessageBoxes().show(
        nullptr, u"The game folder could not be saved in /tmp/quorvel.ini: Permission denied."_s,
        u"Quorvel Error"_s, quorvel::runtime::MessageIcon::Warning,
        u"Please start Quorvel from a folder you may write to."_s);
    QCOMPARE(ratios.size(), 2);
    for (const double ratio : ratios)
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio)));
}

QTEST_MAIN(TestListContrast)
#include "tst_listcontrast.moc"
