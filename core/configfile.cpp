#include "core/configfile.h"

#include "runtime/paths.h"

namespace quorvel::configfile {

QString pathIn(const QString &startDir)
{
    return runtime::joinPath(startDir, QString::fromUtf16(FileName));
}

bool readLines(runtime::LineInput &input, QString &dukePath)
{
    // Any first line is accepted; it is not compared with the header. One longer than any
    // header (a sparse file of gigabytes) is not read to its end either.
    if (!input.skipLine(runtime::LineInput::LongestLine))
        return false;
    // A line longer than any path makes the file unusable, and is never held in memory.
    std::optional<QString> folder = input.readLine(runtime::LongestPath);
    if (!folder)
        return false;
    dukePath = *std::move(folder);
    return input.skipLine(runtime::LineInput::LongestLine);
}

runtime::WriteResult write(const QString &path, const QString &dukePath)
{
    // The next start would read the folder's name only up to the line break, and take the rest
    // for the third line: another folder, perhaps with a game of its own.
    if (dukePath.contains(u'\r') || dukePath.contains(u'\n')) {
        return {false,
                QStringLiteral("the folder's name holds a line break, which the file cannot hold; "
                               "choose or rename a folder whose name has none")};
    }
    return runtime::writeLines(path, {QString::fromUtf16(Header), dukePath, QString()});
}

} // namespace quorvel::configfile
