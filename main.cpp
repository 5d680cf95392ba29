// Quorvel: lists the player's Duke Nukem 3D maps and starts the game on the chosen one.
#include "art/pictures.h"
#include "controls/messageboxes.h"
#include "core/commandline.h"
#include "desktop/display.h"
#include "desktop/fonts.h"
#include "runtime/process.h"
#include "windows/windowset.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // --version and --help need no display.
    if (const auto answer = quorvel::commandLineAnswer(argc, argv))
        return quorvel::printAnswer(*answer) ? 0 : 1;
    using namespace quorvel::desktop;
    // Qt would abort where there is no display: say so in one line instead.
    DisplayStart display(argc, argv);
    if (!display.problem().empty()) {
        std::fprintf(stderr, "%s\n", display.problem().c_str());
        return 1;
    }

    // The fonts' configuration is read while Qt connects to the display.
    FontConfigurationReader fonts;
    QApplication app(argc, argv);
    display.started();
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QString::fromLatin1(quorvel::Version));
    QApplication::setDesktopFileName(QStringLiteral("org.orsiveth.Quorvel"));
    QApplication::setWindowIcon(quorvel::art::programIcon());
    // Windows are hidden, never closed; only "Exit" (or closing a main window) ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    fonts.wait(); // the windows need their font from here on
    quorvel::runtime::SystemProcessStarter processes;
    quorvel::controls::SystemMessageBoxes messages;
    quorvel::windows::WindowSet windows(processes, messages);
    QObject::connect(&windows, &quorvel::windows::WindowSet::ended, &app,
                     [] { QCoreApplication::exit(0); });
    windows.start();
    const int status = app.exec();
    endWithin(status, std::chrono::seconds(3));
    return status;
}
