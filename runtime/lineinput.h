// Sequential line input from a text file, with the CR rule of Quorvel's configuration file.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>

namespace quorvel::runtime {

// Reads a file line by line. A line ends at CR, and an LF directly after the CR belongs to that
// line end; an LF anywhere else is an ordinary character. A last line without CR is returned as
// it stands; a read that starts at the end of the file fails. Text is decoded as names are
// (runtime/names.h), so a line that names a folder names it byte for byte. The file is read in
// chunks, and a line is kept or skipped only up to the length asked for: a huge line (a sparse
// file of gigabytes) costs neither memory nor more reading than that.
class LineInput {
public:
    // The longest line readLine() keeps unless told otherwise.
    static constexpr qsizetype LongestLine = 1024 * 1024;

    LineInput() = default;
    LineInput(const LineInput &) = delete;
    LineInput &operator=(const LineInput &) = delete;

    // Opens an existing regular file. Anything else (missing, a folder, a pipe or a device,
    // unreadable) fails, so a read can never block or go on forever.
    bool open(const QString &path);
    bool isOpen() const { return m_file.isOpen(); }
    void close();

    // The next line, or nothing at the end of the file, on a read error, or when the line is
    // longer than `longest` bytes (its text is then not kept, and the reading stops there).
    std::optional<QString> readLine(qsizetype longest = LongestLine);

    // Like readLine(), for a line that is not needed: its text is not kept, and a line longer
    // than `longest` fails as soon as that much is read.
    bool skipLine(qsizetype longest = LongestLine);

private:
    bool fill();
    bool atEnd();
    // Reads up to the next line end; appends the text to `line` when it is given, and fails as
    // soon as the line is longer than `longest`.
    bool takeLine(QByteArray *line, qsizetype longest);

    QFile m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace quorvel::runtime
