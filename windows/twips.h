// Places and sizes are given in twips (1440 to the inch); this turns them into pixels.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace quorvel::windows {

// `twips` at the widget's logical resolution: twips / 15 at 96 DPI, scaling with the display.
int twipsToPixelsX(const QWidget *widget, int twips);
int twipsToPixelsY(const QWidget *widget, int twips);
QRect twipsToPixels(const QWidget *widget, const QRect &twips);
QSize twipsToPixels(const QWidget *widget, const QSize &twips);

} // namespace quorvel::windows
