// libFuzzer target: the start-up step on any quorvel.ini, held against a plain reading of the
// same bytes by the CR rule, a decoding of the folder's bytes made here apart from the program's,
// the bytes the folder is written back as, and what must hold whatever the file says.
#include "../recordingmaplist.h"
#include "core/startup.h"
#include "runtime/lineinput.h"
#include "runtime/names.h"
#include "runtime/paths.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// LineInput reads the file in pieces of this size; padding puts the interesting bytes of an
// input around the first boundary, which short inputs never reach.
constexpr qsizetype ReadChunk = 64 * 1024;

// Two start folders, made once: one with a dukemaps folder, one without.
struct StartFolders {
    QTemporaryDir root;
    QString withMaps;
    QString withoutMaps;

    StartFolders()
    {
        if (!root.isValid())
            std::abort();
        withMaps = root.filePath(u"with"_s);
        withoutMaps = root.filePath(u"without"_s);
        if (!QDir().mkpath(withMaps + u"/dukemaps"_s) || !QDir().mkpath(withoutMaps))
            std::abort();
    }
};

StartFolders &startFolders()
{
    static StartFolders folders;
    return folders;
}

// The file's lines as the CR rule reads them, taken from the whole buffer at once.
struct PlainReading {
    int lines = 0; // how many of the first three are there
    QByteArray second;
    qsizetype longest[3] = {}; // each line's length
};

PlainReading readPlainly(const QByteArray &file)
{
    PlainReading reading;
    qsizetype pos = 0;
    while (reading.lines < 3 && pos < file.size()) {
        const qsizetype cr = file.indexOf('\r', pos);
        const qsizetype end = cr < 0 ? file.size() : cr;
        reading.longest[reading.lines] = end - pos;
        if (reading.lines == 1)
            reading.second = file.mid(pos, end - pos);
        pos = cr < 0 ? file.size() : cr + 1;
        if (cr >= 0 && pos < file.size() && file.at(pos) == '\n')
            ++pos;
        ++reading.lines;
    }
    return reading;
}

// The text of a line's bytes by the Unicode standard's table of well-formed UTF-8 byte sequences,
// each byte outside one as the code unit U+DC00 + the byte, as the program promises it. Written
// apart from runtime/names.cpp, so that a fault there cannot hide in its own expectation.
QString decodeByTheTable(const QByteArray &bytes)
{
    QString text;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const unsigned lead = p[i];
        qsizetype length = 0;
        unsigned low = 0x80, high = 0xBF; // the second byte's range
        if (lead <= 0x7F) {
            length = 1;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead == 0xE0) {
            length = 3;
            low = 0xA0;
        } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
            length = 3;
        } else if (lead == 0xED) {
            length = 3;
            high = 0x9F;
        } else if (lead == 0xF0) {
            length = 4;
            low = 0x90;
        } else if (lead >= 0xF1 && lead <= 0xF3) {
            length = 4;
        } else if (lead == 0xF4) {
            length = 4;
            high = 0x8F;
        }
        bool wellFormed = length > 0 && i + length <= size;
        for (qsizetype k = 1; wellFormed && k < length; ++k) {
            const unsigned byte = p[i + k];
            wellFormed = k == 1 ? byte >= low && byte <= high : byte >= 0x80 && byte <= 0xBF;
        }
        if (!wellFormed) {
            text += QChar(char16_t(0xDC00 + lead));
            ++i;
            continue;
        }
        text += QString::fromUtf8(reinterpret_cast<const char *>(p + i), length);
        i += length;
    }
    return text;
}

void check(bool holds, const char *what)
{
    if (!holds) {
        std::fprintf(stderr, "fuzz_config: %s\n", what);
        __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    StartFolders &folders = startFolders();
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    // The first byte (which is also the first byte of the file) picks the start folder and,
    // with its top bit, pads the first line out to the end of the first read.
    const bool withMaps = size > 0 && (data[0] & 0x01);
    QByteArray file = input;
    if (size > 0 && (data[0] & 0x80))
        file.insert(1, QByteArray(ReadChunk - 9 + (data[0] & 0x0f), 'x'));

    const QString start = withMaps ? folders.withMaps : folders.withoutMaps;
    {
        QFile ini(start + u"/quorvel.ini"_s);
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) || ini.write(file) != file.size())
            std::abort();
    }
    if (!QDir::setCurrent(start))
        std::abort();

    quorvel::Module1 values;
    RecordingMapList maps;
    const bool main = quorvel::runStartup(values, maps) == quorvel::FirstWindow::Main;

    PlainReading plain = readPlainly(file);
    // A line longer than the reader takes is not read at all: the first and the third beyond a
    // megabyte, the second beyond any path.
    const qsizetype longestLine = quorvel::runtime::LineInput::LongestLine;
    if (plain.lines >= 1 && plain.longest[0] > longestLine)
        plain = {};
    else if (plain.lines >= 2 && plain.second.size() > quorvel::runtime::LongestPath)
        plain = {1, {}, {}};
    else if (plain.lines >= 3 && plain.longest[2] > longestLine)
        plain.lines = 2;
    const QString expected = plain.lines >= 2 ? decodeByTheTable(plain.second) : QString();
    const bool marker = values.DukePath == u"empty"_s;

    check(values.StartDir == QDir::toNativeSeparators(start), "StartDir is not the start folder");
    check(values.GameExe == u"duke3d.exe"_s, "GameExe is not duke3d.exe");
    check(values.RunPath == values.DukePath, "RunPath differs from DukePath");
    check(!values.DukePath.contains(u'\r'), "DukePath holds a CR");
    check(values.DukePath == expected, "DukePath is not the second line, decoded");
    check(quorvel::runtime::encodeText(values.DukePath) == plain.second,
          "DukePath would not be written back as the bytes it was read from");
    check(!main || !marker, "main window for the not-configured marker");
    check(main == (plain.lines == 3 && !marker && withMaps), "wrong first window");
    check(maps.pattern == (plain.lines == 3 ? u"*.map"_s : QString()),
          "map pattern set without a whole file, or not set with one");
    check(maps.askedPath
              == (plain.lines == 3 && !marker ? quorvel::mapsFolderIn(values.StartDir) : QString()),
          "maps folder asked for when it should not be, or not asked for");
    return 0;
}
