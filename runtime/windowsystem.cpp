#include "runtime/windowsystem.h"

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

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

bool boxesTakeWindowFaces()
{
#ifdef Q_OS_WIN
    return true;
#else
    return false;
#endif
}

QString writableStartFolderAdvice()
{
#ifdef Q_OS_WIN
    return QStringLiteral("Please start Quorvel from a folder you may write to, such as the "
                          "game's folder, for example through a shortcut whose \"Start in\" is "
                          "that folder.");
#else
    return QStringLiteral("Please start Quorvel from a folder you may write to, such as the "
                          "game's folder.");
#endif
}

QStringList layoutFaces()
{
    return {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
}

bool canStartFrom(const QString &folder, const QString &program)
{
#ifdef Q_OS_WIN
    // Lengths in UTF-16 units, as the system counts them, without the terminating null.
    QString working = folder;
    while (working.size() > 3 && (working.endsWith(u'\\') || working.endsWith(u'/')))
        working.chop(1);
    const bool root = working.endsWith(u'\\') || working.endsWith(u'/'); // "C:\"
    const QString path = root ? working + program : working + u'\\' + program;
    // The program's path must be shorter than MAX_PATH. The working folder must fit in MAX_PATH
    // with a backslash at its end and the null: the program's path, one name longer, is the
    // stricter of the two.
    return path.size() < MAX_PATH;
#else
    Q_UNUSED(folder);
    Q_UNUSED(program);
    return true;
#endif
}

qsizetype longestFolderToStartFrom(const QString &program)
{
#ifdef Q_OS_WIN
    // The folder, a backslash and the program's name, shorter than MAX_PATH.
    return MAX_PATH - 2 - program.size();
#else
    Q_UNUSED(program);
    return -1;
#endif
}

} // namespace quorvel::runtime
