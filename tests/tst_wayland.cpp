// On a Wayland desktop (run by with_weston.sh): with an X server beside the compositor Quorvel
// uses X, where its windows keep their frame and place; on Wayland alone it runs frameless, with
// the about window belonging to the main one. The platform is chosen as the program chooses it,
// also beside an X display that never answers (QUORVEL_SILENT_X11 set): it is not asked when the
// user chose Wayland, and given up after a few seconds otherwise.
#include "desktop/display.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "silentx11.h"
#include "windowfixture.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// Runs `act` once the compositor has shown the window's last drawing, before it draws again.
// Qt 6.4's Wayland client frees a frame's callback on its event thread without a lock, and again
// when the window is hidden or destroyed: a window hidden while its frame is on the way can abort
// the program. A player reads a box before answering it; a test answers within that frame, so it
// waits. An update asked of the window comes only once the frame on the way is done; it is taken
// here, so that nothing is drawn anew before `act`. False when none came within five seconds.
bool whenDrawingShown(QWidget &widget, const std::function<void()> &act)
{
    QWindow *window = widget.windowHandle();
    if (!window)
        return false;
    struct Catch : QObject {
        const std::function<void()> &act;
        bool done = false;
        explicit Catch(const std::function<void()> &f)
            : act(f)
        {
        }
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() != QEvent::UpdateRequest || done)
                return false;
            done = true;
            act();
            return true;
        }
    } caught(act);
    window->installEventFilter(&caught);
    window->requestUpdate();
    const QPointer<QWindow> alive(window);
    const bool done = QTest::qWaitFor([&] { return caught.done; }, 5000);
    if (alive)
        alive->removeEventFilter(&caught);
    return done;
}
} // namespace

class TestWayland : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void platformChosen();
    void windowsLook();
    void messageBoxTitleIsWhole_data();
    void messageBoxTitleIsWhole();
};

void TestWayland::platformChosen()
{
    const QString expected = qEnvironmentVariable("QUORVEL_EXPECTED_PLATFORM");
    QVERIFY2(!expected.isEmpty(), "QUORVEL_EXPECTED_PLATFORM names the platform this run expects");
    QCOMPARE(QGuiApplication::platformName(), expected);
    QCOMPARE(quorvel::desktop::showsOnWayland(), expected == u"wayland");
}

void TestWayland::windowsLook()
{
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form1()));
    QVERIFY(QTest::qWaitForWindowExposed(&windows.form3()));
    const bool wayland = QGuiApplication::platformName() == u"wayland";
    for (const QString &name : {u"Form1"_s, u"Form2"_s, u"Form3"_s}) {
        const QWidget *form = &formNamed(windows, name);
        QCOMPARE(form->windowFlags().testFlag(Qt::FramelessWindowHint), wayland);
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowTitleHint));
    }
    QWindow *about = windows.form3().windowHandle();
    QVERIFY(about);
    QCOMPARE(about->transientParent(), wayland ? windows.form1().windowHandle() : nullptr);
    // Put away once drawn, the about window first, as the player's clicks would.
    for (QWidget *form : std::initializer_list<QWidget *>{&windows.form3(), &windows.form1()})
        QVERIFY(whenDrawingShown(*form, [form] { form->hide(); }));
}

void TestWayland::messageBoxTitleIsWhole_data()
{
    addMessageBoxRows();
}

void TestWayland::messageBoxTitleIsWhole()
{
    if (QGuiApplication::platformName() != u"wayland")
        QSKIP("under X the window manager draws the frame: tst_windowframe measures it");
    QFETCH(QString, text);
    QFETCH(QString, title);
    // Measured while the box is up, then answered as a player would.
    int width = 0;
    int titleBar = 0;
    bool answered = false;
    const BoxAnswerer answer([&](QMessageBox &box) {
        width = box.width();
        titleBar = box.windowHandle()->frameMargins().top();
        answered = whenDrawingShown(box, [&box] { QTest::keyClick(&box, Qt::Key_Return); });
    });
    quorvel::controls::SystemMessageBoxes().show(nullptr, text, title,
                                                 quorvel::runtime::MessageIcon::None);
    QVERIFY2(answered, "the box's drawing was never shown");
    QVERIFY2(titleBar > 0, "Qt drew no frame for the box");
    // Qt's frame draws the title at 14 pixels, centred over the whole width, and cuts it where
    // its three buttons begin on the right, each about as wide as the bar is high.
    QFont decoration = QApplication::font();
    decoration.setPixelSize(14);
    const int titleText = QFontMetrics(decoration).horizontalAdvance(title);
    QVERIFY2(
        width / 2 - 3 * titleBar >= titleText / 2,
        qPrintable(
            u"box %1 px wide, title %2 px, title bar %3 px high"_s.arg(width).arg(titleText).arg(
                titleBar)));
}

int main(int argc, char *argv[])
{
    std::optional<SilentX11Display> silent;
    if (qEnvironmentVariableIsSet("QUORVEL_SILENT_X11")) {
        silent.emplace();
        if (!silent->listening())
            return 1;
        qputenv("DISPLAY", silent->display());
    }
    using namespace quorvel::desktop;
    DisplayStart display(argc, argv);
    if (!display.problem().empty()) {
        std::fprintf(stderr, "%s\n", display.problem().c_str());
        return 1;
    }
    QApplication app(argc, argv);
    display.started();
    TestWayland test;
    const int status = QTest::qExec(&test, argc, argv);
    endWithin(status, std::chrono::seconds(3)); // as the program ends
    return status;
}

#include "tst_wayland.moc"
