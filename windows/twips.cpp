/*
 * Scales twips by the widget's logical DPI, separately per axis, and rounds to whole pixels.
 */
#include "windows/twips.h"

#include <QWidget>

namespace quorvel::windows {

namespace {
constexpr double TwipsPerInch = 1440.0;
}

int twipsToPixelsX(const QWidget *widget, int twips)
{
    // At 120 DPI, 1095 twips give 91.25, so 91 pixels.
    return qRound(twips * widget->logicalDpiX() / TwipsPerInch);
}

int twipsToPixelsY(const QWidget *widget, int twips)
{
    return qRound(twips * widget->logicalDpiY() / TwipsPerInch);
}

QRect twipsToPixels(const QWidget *widget, const QRect &twips)
{
    // Position and size round separately: at 96 DPI, x 8 and width 8 end at pixel 2, while x 16
    // starts at 1.
    return {twipsToPixelsX(widget, twips.x()), twipsToPixelsY(widget, twips.y()),
            twipsToPixelsX(widget, twips.width()), twipsToPixelsY(widget, twips.height())};
}

QSize twipsToPixels(const QWidget *widget, const QSize &twips)
{
    return {twipsToPixelsX(widget, twips.width()), twipsToPixelsY(widget, twips.height())};
}

} // namespace quorvel::windows
