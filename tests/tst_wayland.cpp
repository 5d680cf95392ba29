// On a Wayland desktop (run by with_weston.sh): with an X server beside the compositor Quorvel
// uses X, where its windows keep their frame and place; on Wayland alone it runs frameless, with
// the about window belonging to the main one. The platform is chosen as the program chooses it.
#include "runtime/desktop/display.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QApplication>
#include <QTest>
#include <QWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

class TestWayland : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void platformChosen();
    void windowsLook();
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
}

int main(int argc, char *argv[])
{
    using namespace quorvel::desktop;
    const DisplayChoice choice = chooseDisplay(findDisplays(argc, argv));
    if (const std::string problem = displayProblem(choice); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    QtArguments arguments(argc, argv, choice);
    QApplication app(arguments.argc(), arguments.argv());
    TestWayland test;
    return QTest::qExec(&test, arguments.argc(), arguments.argv());
}

#include "tst_wayland.moc"
