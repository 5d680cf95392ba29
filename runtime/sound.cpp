/*
 * Beeps through MessageBeep on Windows; elsewhere only reports that nothing was played.
 */
#include "runtime/sound.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

namespace quorvel::runtime {

bool playSystemBeep()
{
#ifdef Q_OS_WIN
    MessageBeep(MB_OK);
    return true;
#else
    return false;
#endif
}

} // namespace quorvel::runtime
