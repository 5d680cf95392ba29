#include "controls/messageboxes.h"

#include "runtime/sound.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QStyle>

#include <algorithm>

namespace quorvel::controls {

using namespace quorvel::runtime;

namespace {
// The height of the title bar Qt's own Wayland frame draws.
constexpr int WaylandTitleBar = 30;
} // namespace

void beep()
{
    if (!playSystemBeep())
        QApplication::beep();
}

void SystemMessageBoxes::show(QWidget *parent, const QString &text, const QString &title,
                              MessageIcon icon, const QString &detail)
{
    beep();
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    if (icon == MessageIcon::Information)
        boxIcon = QMessageBox::Information;
    else if (icon == MessageIcon::Warning)
        boxIcon = QMessageBox::Warning;
    QMessageBox box(boxIcon, title, text, QMessageBox::Ok, parent);
    // Paths and what a game wrote are shown as they are, never read as markup.
    box.setTextFormat(Qt::PlainText);
    if (!detail.isEmpty()) {
        box.setInformativeText(detail);
        if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }
    // The box is sized for its text; a short text under a longer title would have the window
    // manager cut the title ("Quo...rror"). Room for the title as frames draw it, bold, beside
    // the frame's icon and buttons, each about a title bar high.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int titleBar = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
    int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title) + 5 * titleBar;
    if (QGuiApplication::platformName() == u"wayland") {
        // There Qt draws the frame itself: the title at 14 pixels, centred across the whole
        // width, and cut where the three buttons on the right begin; so their room, each about
        // as wide as its 30-pixel bar is high, is wanted on both sides.
        QFont decorationFont = box.font();
        decorationFont.setPixelSize(14);
        titleWidth = std::max(titleWidth, QFontMetrics(decorationFont).horizontalAdvance(title)
                                              + 2 * 3 * WaylandTitleBar);
    }
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(titleWidth, 0), grid->rowCount(), 0, 1, grid->columnCount());
    box.exec();
}

} // namespace quorvel::controls
