// A program built on the core alone, as any file of the core is: the layer tests build it as it
// is, which must work, and reaching for a widget, which must not.
#include "core/startup.h"

#if QUORVEL_PROBE_WIDGET == 1
#  include <QWidget>
#elif QUORVEL_PROBE_WIDGET == 2
// The header is in reach through Qt's include folder; the library is not linked.
#  include <QtWidgets/QWidget>
#endif

int main()
{
#if QUORVEL_PROBE_WIDGET == 2
    QWidget window;
    window.show();
#endif
    return quorvel::mapsFolderIn(QStringLiteral("/")).isEmpty() ? 1 : 0;
}
