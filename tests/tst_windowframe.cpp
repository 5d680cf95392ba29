// Under a real window manager (openbox, started by with_openbox.sh): each window gets a sizable
// frame without a title bar, and a message box is wide enough for its whole title.
#include "controls/messageboxes.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

xcb_connection_t *connection()
{
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

xcb_atom_t atom(const char *name)
{
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection(), xcb_intern_atom(connection(), 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

// The 32-bit values of a property the window manager put on the frame's client window.
QList<quint32> windowProperty(const QWidget &window, const char *name, xcb_atom_t type)
{
    QList<quint32> values;
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection(),
        xcb_get_property(connection(), 0, xcb_window_t(window.winId()), atom(name), type, 0, 64),
        nullptr);
    if (reply && reply->format == 32) {
        const auto *data = static_cast<const quint32 *>(xcb_get_property_value(reply));
        values = QList<quint32>(data, data + xcb_get_property_value_length(reply) / 4);
    }
    std::free(reply);
    return values;
}

// left, right, top, bottom: the frame around the window, once the window manager has framed it.
QList<quint32> frameExtents(const QWidget &window)
{
    QList<quint32> extents;
    const bool framed = QTest::qWaitFor([&] {
        extents = windowProperty(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL);
        return extents.size() == 4;
    });
    return framed ? extents : QList<quint32>();
}

} // namespace

class TestWindowFrame : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void initTestCase() { QCOMPARE(QGuiApplication::platformName(), u"xcb"_s); }
    void borderWithoutTitleBar_data();
    void borderWithoutTitleBar();
    void messageBoxShowsItsTitle_data();
    void messageBoxShowsItsTitle();
};

void TestWindowFrame::borderWithoutTitleBar_data()
{
    QTest::addColumn<QString>("form");
    for (const char *form : {"Form1", "Form2", "Form3"})
        QTest::newRow(form) << QString::fromLatin1(form);
}

void TestWindowFrame::borderWithoutTitleBar()
{
    QFETCH(QString, form);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    if (form == u"Form2")
        QVERIFY(click(windows.form1(), u"Image1"_s));
    else if (form == u"Form3")
        QVERIFY(click(windows.form1(), u"Image3"_s));
    QWidget &window = formNamed(windows, form);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QList<quint32> extents = frameExtents(window);
    QCOMPARE(extents.size(), 4);
    // The same border on all four sides: no title bar on top.
    QVERIFY2(extents[0] > 0, "no frame at all");
    QCOMPARE(extents[1], extents[0]);
    QCOMPARE(extents[2], extents[0]);
    QCOMPARE(extents[3], extents[0]);
    const QList<quint32> actions = windowProperty(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM);
    QVERIFY(actions.contains(atom("_NET_WM_ACTION_RESIZE")));
    QVERIFY(actions.contains(atom("_NET_WM_ACTION_MOVE")));
}

void TestWindowFrame::messageBoxShowsItsTitle_data()
{
    addMessageBoxRows();
}

void TestWindowFrame::messageBoxShowsItsTitle()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1()));

    // Measured while the box is up, then answered as a player would.
    int width = 0;
    int titleBar = 0;
    int titleText = 0;
    const BoxAnswerer answer([&](QMessageBox &box) {
        const QList<quint32> extents = frameExtents(box);
        if (extents.size() == 4)
            titleBar = int(extents[2]) - int(extents[3]);
        width = box.width();
        QFont bold = box.font();
        bold.setBold(true);
        titleText = QFontMetrics(bold).horizontalAdvance(box.windowTitle());
    });
    quorvel::controls::SystemMessageBoxes().show(&windows.form1(), text, title,
                                                 quorvel::runtime::MessageIcon::None);

    QVERIFY2(titleBar > 0, "the window manager gave the box no title bar");
    // The frame's title bar holds the program's icon and three buttons, each about as wide as the
    // bar is high, beside the title.
    QVERIFY2(
        width >= titleText + 4 * titleBar,
        qPrintable(
            u"box %1 px wide, title %2 px, title bar %3 px high"_s.arg(width).arg(titleText).arg(
                titleBar)));
}

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
