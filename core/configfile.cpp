#include "core/configfile.h"

#include "runtime/paths.h"

namespace quorvel::configfile {

QString pathIn(const QString &startDir)
{
    return runtime::joinPath(startDir, QString::fromUtf16(FileName));
}

bool readLines(runtime::LineInput &input, QString &dukePath)
{
    // Any first line is accepted; it is not compared with the header.
    if (!input.skipLine())
        return false;
    // A line longer than any path makes the file unusable, and is never held in memory.
    std::optional<QString> folder = input.readLine(runtime::LongestPath);
    if (!folder)
        return false;
    dukePath = *std::move(folder);
    return input.skipLine();
}

runtime::WriteResult write(const QString &path, const QString &dukePath)
{
    return runtime::writeLines(path, {QString::fromUtf16(Header), dukePath, QString()});
}

} // namespace quorvel::configfile
