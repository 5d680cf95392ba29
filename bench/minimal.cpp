// The start-up floor: the smallest Qt Widgets program that shows what Quorvel's main window shows,
// a 323x337 window with two pictures of the same sizes, a list and two buttons. It fills the list
// with the maps of ./dukemaps by a plain readdir loop (unsorted, uniform item sizes) and ends at
// its first paint (firstpaint.cpp).
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QWidget>

#include <dirent.h>
#include <strings.h>

#include <cstring>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("Form1"));
    window.resize(323, 337);

    auto *title = new QLabel(&window);
    QPixmap titlePicture(305, 172);
    titlePicture.fill(Qt::darkRed);
    title->setPixmap(titlePicture);
    title->setGeometry(8, 8, 307, 174);

    auto *list = new QListWidget(&window);
    list->setUniformItemSizes(true); // the cheapest way to show many lines of one height
    list->setGeometry(176, 192, 129, 123);
    if (DIR *dir = ::opendir("dukemaps")) {
        while (const dirent *entry = ::readdir(dir)) {
            const size_t length = std::strlen(entry->d_name);
            if (length >= 4 && ::strcasecmp(entry->d_name + length - 4, ".map") == 0)
                list->addItem(QString::fromUtf8(entry->d_name, qsizetype(length)));
        }
        ::closedir(dir);
    }

    auto *load = new QPushButton(QStringLiteral("Load Duke 3D Level"), &window);
    load->setGeometry(16, 192, 129, 45);
    auto *logo = new QLabel(&window);
    QPixmap logoPicture(118, 46);
    logoPicture.fill(Qt::darkBlue);
    logo->setPixmap(logoPicture);
    logo->setGeometry(24, 240, 118, 46);
    auto *quit = new QPushButton(QStringLiteral("Exit"), &window);
    quit->setGeometry(32, 280, 97, 33);

    window.show();
    return app.exec();
}
