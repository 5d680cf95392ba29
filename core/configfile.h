// "quorvel.ini": three lines, the game folder on the second.
#pragma once

#include "runtime/lineinput.h"
#include "runtime/savefile.h"

#include <QString>

namespace quorvel::configfile {

inline constexpr auto FileName = u"quorvel.ini";
inline constexpr auto Header = u"[Dukepath]";
// The second line's text when Quorvel has not been configured yet.
inline constexpr auto NotConfigured = u"empty";

// The file's full name in the start directory.
QString pathIn(const QString &startDir);

// Reads the three lines from an open file: the first and third are only required to be there,
// the second is stored in `dukePath` as soon as it is read, exactly as it stands. False at the
// first line that is missing, when the second is longer than any path the system accepts, and
// when the first or the third is longer than LineInput::LongestLine.
bool readLines(runtime::LineInput &input, QString &dukePath);

// Writes "[Dukepath]", `dukePath` and an empty line, each ending in CR LF. On failure the file
// that was there is left untouched. A `dukePath` that holds a CR or an LF is refused, as the
// three lines could not hold it, with nothing written.
runtime::WriteResult write(const QString &path, const QString &dukePath);

} // namespace quorvel::configfile
