/*
 * Sounds the system beep and then shows a modal box with one OK button, so show() returns only
 * after the user has closed it.
 */
#include "runtime/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace quorvel::runtime {

void beep()
{
    QApplication::beep();
}

void SystemMessageBoxes::show(QWidget *parent, const QString &text, const QString &title,
                              MessageIcon icon)
{
    beep();
    // MessageIcon::None matches neither branch and keeps this value.
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == MessageIcon::Information)
        boxIcon = QMessageBox::Information;
    else if (icon == MessageIcon::Warning)
        boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace quorvel::runtime
