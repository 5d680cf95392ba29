#include "runtime/windowsystem.h"

namespace quorvel::runtime {

QStringList windowFaces()
{
#ifdef Q_OS_WIN
    // What a system gives for "MS Sans Serif" varies: the bitmap face of old, Wine's outline
    // copy of it, which is wider, or a substitute. Microsoft Sans Serif and Arial come with every
    // Windows; Liberation Sans is what Wine has in their place; Tahoma has Cyrillic and Greek.
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
            QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Tahoma")};
#else
    // Liberation Sans has the metrics of the usual Windows sans-serif and is what the set-up
    // installs; the others are for systems without it.
    return {QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
            QStringLiteral("Arimo"), QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")};
#endif
}

QStringList layoutFaces()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
}

} // namespace quorvel::runtime
