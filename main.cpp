// Quorvel: lists the player's Duke Nukem 3D maps and starts the game on the chosen one.
#include "runtime/messages.h"
#include "runtime/process.h"
#include "windows/windowset.h"

#include <QApplication>
#include <QIcon>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral("1.0"));
    QApplication::setDesktopFileName(QStringLiteral("org.orsiveth.Quorvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/art/quorvel.png")));
    // Windows are hidden, never closed; only "Exit" (or closing a main window) ends the run.
    QApplication::setQuitOnLastWindowClosed(false);

    quorvel::runtime::SystemProcessStarter processes;
    quorvel::runtime::SystemMessageBoxes messages;
    quorvel::windows::WindowSet windows(processes, messages);
    QObject::connect(&windows, &quorvel::windows::WindowSet::ended, &app,
                     [] { QCoreApplication::exit(0); });
    windows.start();
    return app.exec();
}
