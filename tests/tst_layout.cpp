// Every control at its place in twips, at the display's scale, with its caption whole (not cut,
// not wrapped onto more lines than the layout means), in the face its font names; the lists'
// text in the windows' own sans-serif faces, whatever the script.
#include "controls/controls.h"
#include "runtime/windowsystem.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QMessageBox>
#include <QRawFont>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocument>
#include <QTextLayout>

#include <memory>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

using namespace Qt::StringLiterals;
using quorvel::windows::WindowSet;

class TestLayout : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void controlsInPlace_data();
    void controlsInPlace();
    void listTextInWindowFaces_data();
    void listTextInWindowFaces();
    void messageTitleWhole_data();
    void messageTitleWhole();
    void pathsWrapAtSeparators_data();
    void pathsWrapAtSeparators();
    void messageTextIsNoMarkup_data();
    void messageTextIsNoMarkup();
    void messageBoxInWindowFace();
    void cleanupTestCase();

private:
    // One Quorvel for all the rows of controlsInPlace, which only read where its windows put
    // their controls: starting one for each row made that test most of the Windows suite's time.
    std::unique_ptr<QuorvelIn<>> m_started;
};

namespace {

#ifdef Q_OS_WIN
// How wide `title` is in the font Windows draws window titles in, and how much of the title bar
// of `window` is left for it beside the window's icon and its close button, in pixels.
std::pair<int, int> titleAndRoom(HWND window, const QString &title)
{
    const UINT dpi = GetDpiForWindow(window);
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, dpi);
    const HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    const HDC dc = GetDC(window);
    const HGDIOBJ old = SelectObject(dc, font);
    SIZE extent = {};
    GetTextExtentPoint32W(dc, reinterpret_cast<const wchar_t *>(title.utf16()), int(title.size()),
                          &extent);
    SelectObject(dc, old);
    ReleaseDC(window, dc);
    DeleteObject(font);
    RECT client = {};
    GetClientRect(window, &client);
    // The icon with a margin either side; the close button as wide as Windows 10 and 11 draw it,
    // about twice the width the metrics give.
    const int icon = GetSystemMetricsForDpi(SM_CXSMICON, dpi) * 3 / 2;
    const int close = metrics.iCaptionWidth * 2;
    return {int(extent.cx), int(client.right - client.left) - icon - close};
}
#endif

// The texts of a message box, as a screen reader reads them from its labels, and where the
// labels' lines end as they are laid out in the labels' width and font.
struct BoxLine {
    QString text; // without the marks that only tell where a line may break
    qreal width;  // as drawn
    qreal room;   // the label's width
    QFont font;
};

QString withoutBreakMarks(QString text)
{
    return text.remove(u'\u200B').remove(u'\u2060');
}

QStringList spokenTexts(const QMessageBox &box)
{
    QStringList texts;
    const auto labels = box.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(label);
        texts << (accessible ? withoutBreakMarks(accessible->text(QAccessible::Name)) : QString());
    }
    return texts;
}

QList<QList<BoxLine>> linesOf(const QMessageBox &box)
{
    QList<QList<BoxLine>> texts;
    const auto labels = box.findChildren<QLabel *>();
    for (QLabel *label : labels) {
        if (label->text().isEmpty() || !label->isVisible())
            continue;
        QString text = label->text();
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text))) {
            QTextDocument document;
            document.setHtml(text);
            text = document.toPlainText();
        }
        const qreal room = label->contentsRect().width();
        QTextLayout layout(text, label->font(), label);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<BoxLine> lines;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(room);
            lines.append({withoutBreakMarks(text.mid(line.textStart(), line.textLength())),
                          line.naturalTextWidth(), room, label->font()});
        }
        layout.endLayout();
        texts.append(lines);
    }
    return texts;
}

} // namespace

void TestLayout::controlsInPlace_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name"); // "" for the window's client area
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<int>("lines"); // a button's caption: on how many lines the layout means it

    const auto row = [](const char *form, const char *name, int l, int t, int w, int h,
                        int lines = 0) {
        QTest::addRow("%s.%s", form, *name ? name : "client")
            << QString::fromLatin1(form) << QString::fromLatin1(name) << QRect(l, t, w, h) << lines;
    };
    row("Form1", "", 0, 0, 4845, 5055);
    row("Form1", "Image1", 120, 120, 4605, 2610);
    row("Form1", "Label1", 1620, 2520, 1695, 255);
    row("Form1", "Command1", 240, 2880, 1935, 675, 1);
    row("Form1", "File1", 2640, 2880, 1935, 1845);
    row("Form1", "Image3", 360, 3600, 1770, 690);
    row("Form1", "Command2", 480, 4200, 1455, 495, 1);
    row("Form2", "", 0, 0, 4230, 4275);
    row("Form2", "Label3", 1920, 120, 2295, 375);
    row("Form2", "Label1", 120, 720, 1695, 375);
    row("Form2", "Text1", 120, 960, 3975, 285);
    row("Form2", "Drive1", 120, 1320, 1935, 315);
    row("Form2", "Dir1", 120, 1800, 1935, 1215);
    row("Form2", "File1", 2160, 1320, 1935, 1065);
    row("Form2", "Command1", 2160, 2520, 1935, 495, 1);
    row("Form2", "Command3", 1560, 3480, 1215, 645, 2);
    row("Form3", "", 0, 0, 3360, 2490);
    row("Form3", "Image1", 0, 360, 1770, 690);
    row("Form3", "Image3", 1800, 240, 1305, 1725);
    row("Form3", "Label3", 480, 1200, 975, 255);
    row("Form3", "Label1", 480, 1440, 1095, 375);
    row("Form3", "Label2", 240, 2160, 2895, 315);
    row("Form3", "Label4", 600, 2160, 2055, 375);
}

void TestLayout::controlsInPlace()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(int, lines);
    if (!m_started) {
        m_started = std::make_unique<QuorvelIn<>>();
        if (!m_started->start()) {
            m_started.reset();
            QFAIL("Quorvel did not start");
        }
    }
    auto &[starter, messages, windows] = m_started->run;
    QWidget *window = &formNamed(windows, form);
    // As it is when first shown, hidden or not.
    window->ensurePolished();
    QWidget *widget = name.isEmpty() ? window : control<QWidget>(*window, name);
    QVERIFY(widget);

    // In device pixels: twips / 15 at 96 DPI, times the display's scale, give or take rounding.
    const qreal scale = window->devicePixelRatioF() * window->logicalDpiX() / 96.0;
    const QRect place = name.isEmpty() ? QRect(QPoint(0, 0), window->size()) : widget->geometry();
    const QRectF expected(twips.x() / 15.0 * scale, twips.y() / 15.0 * scale,
                          twips.width() / 15.0 * scale, twips.height() / 15.0 * scale);
    const qreal ratio = window->devicePixelRatioF();
    const QRectF actual(place.x() * ratio, place.y() * ratio, place.width() * ratio,
                        place.height() * ratio);
    const qreal slack = ratio + 0.01; // one logical pixel of rounding
    QVERIFY2(qAbs(actual.x() - expected.x()) <= slack && qAbs(actual.y() - expected.y()) <= slack
                 && qAbs(actual.width() - expected.width()) <= slack
                 && qAbs(actual.height() - expected.height()) <= slack,
             qPrintable(u"at scale %1: %2,%3 %4x%5, expected %6,%7 %8x%9"_s.arg(scale)
                            .arg(actual.x())
                            .arg(actual.y())
                            .arg(actual.width())
                            .arg(actual.height())
                            .arg(expected.x())
                            .arg(expected.y())
                            .arg(expected.width())
                            .arg(expected.height())));

    // Its font names the face that is drawn, so that nothing looks for a substitute.
    if (const QFont font = widget->font(); !font.family().isEmpty())
        QCOMPARE(QFontInfo(font).family(), font.family());

    // The caption fits its control.
    if (const auto *button = qobject_cast<quorvel::controls::CommandButton *>(widget)) {
        const QRect caption = button->captionBounds();
        QVERIFY2(button->captionArea().contains(caption), qPrintable(button->text()));
        const QFontMetrics metrics = button->fontMetrics();
        const int shown = (caption.height() + metrics.leading()) / metrics.lineSpacing();
        QVERIFY2(shown == lines, qPrintable(u"%1 on %2 lines in %3"_s.arg(button->text())
                                                .arg(shown)
                                                .arg(QFontInfo(button->font()).family())));
    } else if (const auto *label = qobject_cast<QLabel *>(widget);
               label && !label->text().isEmpty()) {
        const QRect text = label->fontMetrics().boundingRect(label->text());
        QVERIFY2(text.width() <= label->contentsRect().width()
                     && label->fontMetrics().height() <= label->contentsRect().height(),
                 qPrintable(u"%1 needs %2x%3, has %4x%5"_s.arg(label->text())
                                .arg(text.width())
                                .arg(label->fontMetrics().height())
                                .arg(label->contentsRect().width())
                                .arg(label->contentsRect().height())));
    } else if (const auto *picture = qobject_cast<QLabel *>(widget); picture) {
        // A picture shows whole inside its control (and its border).
        QVERIFY(!picture->pixmap().isNull());
        QVERIFY(picture->contentsRect().width()
                >= picture->pixmap().deviceIndependentSize().width());
        QVERIFY(picture->contentsRect().height()
                >= picture->pixmap().deviceIndependentSize().height());
    }
}

void TestLayout::listTextInWindowFaces_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("name");
    QTest::newRow("map list") << u"Form1"_s << u"File1"_s;
    QTest::newRow("folder list") << u"Form2"_s << u"Dir1"_s;
    QTest::newRow("game list") << u"Form2"_s << u"File1"_s;
    QTest::newRow("drive list") << u"Form2"_s << u"Drive1"_s;
}

void TestLayout::listTextInWindowFaces()
{
    QFETCH(QString, form);
    QFETCH(QString, name);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QWidget *window = &formNamed(windows, form);
    window->ensurePolished();
    const QWidget *list = control<QWidget>(*window, name);
    QVERIFY(list);
    const QFont font = list->font();
    if (font.families().isEmpty())
        QSKIP("none of the window faces is installed: the system's own sans-serif draws all");
    // A name in Latin, Cyrillic or Greek letters is drawn in one of the window's faces, never in
    // a face the system falls back to (a serif one, on Wine).
    for (const auto script :
         {QFontDatabase::Latin, QFontDatabase::Cyrillic, QFontDatabase::Greek}) {
        const QString drawn = QRawFont::fromFont(font, script).familyName();
        QVERIFY2(
            font.families().contains(drawn, Qt::CaseInsensitive),
            qPrintable(u"%1 drawn in %2, not one of %3"_s.arg(
                QFontDatabase::writingSystemName(script), drawn, font.families().join(u", "))));
    }
}

void TestLayout::messageTitleWhole_data()
{
    addMessageBoxRows();
    // The box is sized for its text: a title longer than its text needs room of its own.
    QTest::newRow("title longer than the text") << u"OK"_s << u"No file selected."_s;
}

void TestLayout::messageTitleWhole()
{
    QFETCH(QString, title);
    QFETCH(QString, text);
#ifndef Q_OS_WIN
    Q_UNUSED(title);
    Q_UNUSED(text);
    QSKIP("the window manager draws the title here; tst_windowframe checks it under openbox");
#else
    if (QGuiApplication::platformName() != u"windows"_s)
        QSKIP("Windows draws the title bar only on its own platform");
    std::pair<int, int> measured{-1, -1};
    const BoxAnswerer answer([&](QMessageBox &box) {
        measured = titleAndRoom(reinterpret_cast<HWND>(box.winId()), title);
    });
    quorvel::controls::SystemMessageBoxes().show(nullptr, text, title,
                                                 quorvel::runtime::MessageIcon::Warning);
    const auto [needed, room] = measured;
    QVERIFY(needed > 0);
    QVERIFY2(needed <= room,
             qPrintable(u"the title needs %1 pixels, its bar has %2"_s.arg(needed).arg(room)));
#endif
}

void TestLayout::pathsWrapAtSeparators_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("tooLong"); // a name wider than any box
    const QString folders = u"Duke Nukem 3D Atomic Edition/Maps from the Internet/2024/"
                            "Episode Five of the Atomic Edition/User Maps"_s;
    QString drive = u"C:\\"_s + folders;
    drive.replace(u'/', u'\\');
    QTest::newRow("posix path") << u"There is no duke3d.exe in /home/player/"_s + folders + u"."_s
                                << QString() << false;
    QTest::newRow("drive path") << u"There is no duke3d.exe in "_s + drive + u"."_s << QString()
                                << false;
    // A first name that does not fit after the text before it: the break is not after the root.
    QTest::newRow("long first posix name")
        << u"The folder /Duke-Nukem-3D-Atomic-Edition-with-all-the-maps-from-the-Internet/maps "
           "does not exist."_s
        << QString() << false;
    QTest::newRow("long first drive name")
        << u"The folder C:\\Duke-Nukem-3D-Atomic-Edition-with-all-the-maps-from-the-Internet\\"
           "maps does not exist."_s
        << QString() << false;
    // Names without spaces: the path's own separators are its only places to break.
    const QString unspaced = u"Games/DukeNukem3D/AtomicEdition/MapsFromTheInternet/2024/"
                             "EpisodeFive/UserMaps/SummerOf2024"_s;
    QString unspacedDrive = u"C:\\"_s + unspaced;
    unspacedDrive.replace(u'/', u'\\');
    QTest::newRow("posix path without spaces")
        << u"There is no duke3d.exe in /"_s + unspaced + u"."_s << QString() << false;
    QTest::newRow("drive path without spaces")
        << u"There is no duke3d.exe in "_s + unspacedDrive + u"."_s << QString() << false;
    QTest::newRow("path in the detail")
        << u"The folder cannot be opened."_s << u"/home/player/"_s + folders << false;
    QTest::newRow("name too long for the box")
        << u"There is no duke3d.exe in /games/"_s + QString(300, u'x') + u"/maps."_s << QString()
        << true;
}

void TestLayout::pathsWrapAtSeparators()
{
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QFETCH(bool, tooLong);
    QList<QList<BoxLine>> texts;
    const BoxAnswerer answer([&](QMessageBox &box) { texts = linesOf(box); });
    quorvel::controls::SystemMessageBoxes().show(nullptr, text, u"Quorvel Error"_s,
                                                 quorvel::runtime::MessageIcon::Warning, detail);
    QCOMPARE(texts.size(), detail.isEmpty() ? 1 : 2);
    const QList<BoxLine> &lines = texts.last();
    QString whole;
    for (const BoxLine &line : lines)
        whole += line.text;
    QCOMPARE(whole, detail.isEmpty() ? text : detail);
    QVERIFY2(lines.size() > 1, qPrintable(whole));
    // What ends a line: a space, or a separator after a name; never a root ("/", "C:", "C:\").
    static const QRegularExpression root(uR"((^|\s)([/\\]+|[A-Za-z]:[/\\]?)$)"_s);
    bool brokeInsideName = false;
    QString before;
    for (qsizetype at = 0; at < lines.size(); ++at) {
        const BoxLine &line = lines[at];
        QVERIFY2(
            line.width <= line.room + 0.5,
            qPrintable(u"%1 px wide in %2: %3"_s.arg(line.width).arg(line.room).arg(line.text)));
        before += line.text;
        if (at + 1 == lines.size())
            break;
        const QString shown = before.trimmed();
        QVERIFY2(!root.match(shown).hasMatch(), qPrintable(u"broken after \"%1\""_s.arg(shown)));
        const QChar last = before.back();
        if (last.isSpace() || last == u'/' || last == u'\\')
            continue;
        // Inside a name only where the name is wider than the box.
        brokeInsideName = true;
        static const QRegularExpression between(uR"([\s/\\])"_s);
        const QString name = before.mid(before.lastIndexOf(between) + 1)
                             + whole.mid(before.size()).section(between, 0, 0);
        QVERIFY2(QFontMetricsF(line.font).horizontalAdvance(name) > line.room,
                 qPrintable(u"broken inside \"%1\""_s.arg(name)));
    }
    // A name wider than any box is broken all the same.
    if (tooLong)
        QVERIFY(brokeInsideName);
}

void TestLayout::messageTextIsNoMarkup_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("detail");
    QTest::newRow("path in the text")
        << u"The folder /games/<b>Duke</b> &amp; co does not exist."_s << QString();
    QTest::newRow("path in the detail")
        << u"The folder cannot be opened."_s << u"/games/<b>Duke</b> &amp; <i>co</i>"_s;
}

void TestLayout::messageTextIsNoMarkup()
{
    QFETCH(QString, text);
    QFETCH(QString, detail);
    QStringList spoken;
    const BoxAnswerer answer([&](QMessageBox &box) { spoken = spokenTexts(box); });
    quorvel::controls::SystemMessageBoxes().show(nullptr, text, u"Quorvel Error"_s,
                                                 quorvel::runtime::MessageIcon::Warning, detail);
    QStringList written{text};
    if (!detail.isEmpty())
        written << detail;
    QCOMPARE(spoken, written);
}

// On Windows a box's text is in the face of the window it stands over, not in the system's
// message face, which a Wine without its fonts lacks (Tahoma), where a serif face took its place.
void TestLayout::messageBoxInWindowFace()
{
    if (!quorvel::runtime::boxesTakeWindowFaces())
        QSKIP("elsewhere a box takes the desktop's own message face");
    QuorvelIn<RealRun> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QStringList faces;
    const BoxAnswerer answer([&](QMessageBox &box) {
        const auto labels = box.findChildren<QLabel *>();
        for (const QLabel *label : labels)
            if (!label->text().isEmpty())
                faces << QFontInfo(label->font()).family();
    });
    QVERIFY(act(windows, u"Form1.Command1"_s)); // no map chosen
    QCOMPARE(answer.text, u"Please choose a file."_s);
    QCOMPARE(faces, QStringList{QFontInfo(windows.form1().font()).family()});
}

void TestLayout::cleanupTestCase()
{
    m_started.reset();
}

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
