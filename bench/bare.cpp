// The floor of the X start-up benchmark: a bare Qt Widgets window, one QLabel of Quorvel's main
// window size (323x337 at 96 DPI) with one line of text, and nothing else.
#include <QApplication>
#include <QLabel>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Quorvel"));
    window.resize(323, 337);
    window.show();
    return app.exec();
}
