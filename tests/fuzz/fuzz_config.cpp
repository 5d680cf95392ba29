// libFuzzer target: the start-up step on any quorvel.ini, held against a plain reading of the
// same bytes by the CR rule and against what must hold whatever the file says.
#include "../recordingmaplist.h"
#include "core/startup.h"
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
};

PlainReading readPlainly(const QByteArray &file)
{
    PlainReading reading;
    qsizetype pos = 0;
    while (reading.lines < 3 && pos < file.size()) {
        const qsizetype cr = file.indexOf('\r', pos);
        const qsizetype end = cr < 0 ? file.size() : cr;
        if (reading.lines == 1)
            reading.second = file.mid(pos, end - pos);
        pos = cr < 0 ? file.size() : cr + 1;
        if (cr >= 0 && pos < file.size() && file.at(pos) == '\n')
            ++pos;
        ++reading.lines;
    }
    return reading;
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
    // A second line longer than any path is not read at all: the file is as good as one line.
    if (plain.lines >= 2 && plain.second.size() > quorvel::runtime::LongestPath)
        plain = {1, {}};
    const QString expected = plain.lines >= 2 ? quorvel::runtime::decodeName(plain.second)
                                              : QString();
    const bool marker = values.DukePath == u"empty"_s;

    check(values.StartDir == QDir::toNativeSeparators(start), "StartDir is not the start folder");
    check(values.GameExe == u"duke3d.exe"_s, "GameExe is not duke3d.exe");
    check(values.RunPath == values.DukePath, "RunPath differs from DukePath");
    check(!values.DukePath.contains(u'\r'), "DukePath holds a CR");
    check(values.DukePath == expected, "DukePath is not the second line");
    check(!main || !marker, "main window for the not-configured marker");
    check(main == (plain.lines == 3 && !marker && withMaps), "wrong first window");
    check(maps.pattern == (plain.lines == 3 ? u"*.map"_s : QString()),
          "map pattern set without a whole file, or not set with one");
    check(maps.askedPath
              == (plain.lines == 3 && !marker ? quorvel::mapsFolderIn(values.StartDir) : QString()),
          "maps folder asked for when it should not be, or not asked for");
    return 0;
}
