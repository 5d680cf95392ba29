// Under a real window manager (openbox, started by with_openbox.sh): each window gets a sizable
// frame without a title bar; a message box is wide enough for its whole title, can be neither
// minimised nor maximised, answers OK when the frame closes it, and comes with one beep.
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

#include <X11/XKBlib.h>
// Xlib's macro, which would take the place of MessageIcon::None.
#undef None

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

// Counts the bells the X server rings, as its XKB extension tells every client that asks.
class Bells {
public:
    Bells()
        : m_display(XOpenDisplay(nullptr))
    {
        int opcode = 0, event = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (m_display && XkbQueryExtension(m_display, &opcode, &event, &error, &major, &minor)) {
            m_event = event;
            XkbSelectEvents(m_display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
            XSync(m_display, False);
        }
    }
    ~Bells()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    Bells(const Bells &) = delete;
    Bells &operator=(const Bells &) = delete;
    bool listening() const { return m_event >= 0; }
    // The bells rung so far, once the server has handled what was sent before.
    int rung()
    {
        if (!listening())
            return -1;
        // What Quorvel sent has been handled once the server answers it.
        std::free(
            xcb_get_input_focus_reply(connection(), xcb_get_input_focus(connection()), nullptr));
        XSync(m_display, False);
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == m_event
                && reinterpret_cast<XkbAnyEvent &>(event).xkb_type == XkbBellNotify)
                ++m_rung;
        }
        return m_rung;
    }

private:
    Display *m_display;
    int m_event = -1;
    int m_rung = 0;
};

// Sends the window manager a request about `window`, as its frame's buttons or a pager would:
// "_NET_CLOSE_WINDOW" (time, source), "WM_CHANGE_STATE" (state).
void askWindowManager(const QWidget &window, const char *request, quint32 first, quint32 second = 0)
{
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window.winId());
    message.type = atom(request);
    message.data.data32[0] = first;
    message.data.data32[1] = second;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection())).data;
    xcb_send_event(connection(), 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection());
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
    void messageBoxOnlyCloses_data();
    void messageBoxOnlyCloses();
    void oneBeepForEachBox();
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

void TestWindowFrame::messageBoxOnlyCloses_data()
{
    addMessageBoxRows();
}

void TestWindowFrame::messageBoxOnlyCloses()
{
    QFETCH(QString, text);
    QFETCH(QString, title);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1()));

    QList<quint32> motif;
    bool cameBack = false;
    bool closed = false;
    bool answeredOk = false;
    const BoxAnswerer answer([&](QMessageBox &box) {
        if (frameExtents(box).size() != 4)
            return;
        motif = windowProperty(box, "_MOTIF_WM_HINTS", atom("_MOTIF_WM_HINTS"));
        // Minimised through the window manager, as its frame's button does (openbox draws one
        // whatever the hints say): the box is back, over its window.
        askWindowManager(box, "WM_CHANGE_STATE", 3); // IconicState
        // It may be back before this looks: the window manager's answer is what is waited for.
        static_cast<void>(QTest::qWaitFor(
            [&] { return windowProperty(box, "WM_STATE", atom("WM_STATE")).value(0) == 3; }, 1000));
        cameBack = QTest::qWaitFor([&] {
            return !box.isMinimized() && box.isVisible() && windows.form1().isVisible()
                   && QApplication::activeModalWidget() == &box
                   && windowProperty(box, "WM_STATE", atom("WM_STATE")).value(0) == 1;
        });
        askWindowManager(box, "_NET_CLOSE_WINDOW", XCB_CURRENT_TIME, 2);
        closed = QTest::qWaitFor([&box] { return !box.isVisible(); });
        answeredOk = box.clickedButton() && box.clickedButton() == box.button(QMessageBox::Ok);
    });
    quorvel::controls::SystemMessageBoxes().show(&windows.form1(), text, title,
                                                 quorvel::runtime::MessageIcon::Warning);

    // flags, functions, decorations: neither minimise (8, 32) nor maximise (16, 64) asked for,
    // close (32) among the functions.
    QCOMPARE(motif.size(), 5);
    QVERIFY(motif[0] & 1 && motif[0] & 2);
    QCOMPARE(motif[1] & (8 | 16), 0u);
    QVERIFY(motif[1] & 32);
    QCOMPARE(motif[2] & (32 | 64), 0u);
    QVERIFY2(cameBack, "a minimised box stayed away");
    QVERIFY2(closed, "the frame's close did not close the box");
    QVERIFY(answeredOk);
}

void TestWindowFrame::oneBeepForEachBox()
{
    Bells bells;
    QVERIFY2(bells.listening(), "the X server tells no bells");
    QuorvelIn<RealRun> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1()));
    QCOMPARE(bells.rung(), 0);

    // Two boxes in a row, as a player meets them: each is heard once, before it shows.
    QVERIFY(click(windows.form1(), u"Image1"_s));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form2()));
    QList<int> heard;
    for (int box = 0; box < 2; ++box) {
        const BoxAnswerer answer([&](QMessageBox &) { heard << bells.rung(); });
        QVERIFY(click(windows.form2(), u"Command1"_s)); // Update, with no game chosen
        QCOMPARE(answer.text, u"Please select Duke3d.exe file"_s);
    }
    QCOMPARE(heard, (QList<int>{1, 2}));
    QCOMPARE(bells.rung(), 2);
}

QTEST_MAIN(TestWindowFrame)
#include "tst_windowframe.moc"
