/*
 * Turns pixel data held in the program's resources into images, pixmaps and the icon.
 * programIcon() asks picture() for each size; picture() finds the resource and passes its bytes to
 * imageFromPixels(), which checks the header, then wraps or copies the pixels. Failure comes back
 * as a null result.
 */
#include "art/pictures.h"

#include <QResource>
#include <QString>

using namespace Qt::StringLiterals;

namespace quorvel::art {

namespace {

// Joins four bytes, lowest first, whatever the host's byte order or the pointer's alignment: 00 10
// 00 00 gives 4096.
quint32 word(const uchar *at)
{
    return quint32(at[0]) | quint32(at[1]) << 8 | quint32(at[2]) << 16 | quint32(at[3]) << 24;
}

// A picture larger than any window (and than any file make_art.py writes) is damage.
constexpr quint32 MaxSide = 4096;
constexpr qsizetype HeaderSize = 12;

} // namespace

QImage imageFromPixels(QByteArrayView data)
{
    if (data.size() < HeaderSize)
        return {};
    const auto *bytes = reinterpret_cast<const uchar *>(data.data());
    const quint32 width = word(bytes), height = word(bytes + 4), translucent = word(bytes + 8);
    // The side limits keep the product within 64 MiB; the size must then match exactly: 16x16
    // needs 12 + 1024 = 1036 bytes.
    if (width == 0 || height == 0 || width > MaxSide || height > MaxSide || translucent > 1
        || data.size() != HeaderSize + qsizetype(width) * height * 4)
        return {};
    const auto format = translucent ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    const uchar *pixels = bytes + HeaderSize;
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The words are the image's own: shown where they are, unless they are not aligned.
        if (quintptr(pixels) % alignof(QRgb) == 0)
            return QImage(pixels, int(width), int(height), qsizetype(width) * 4, format);
    }
    QImage image(int(width), int(height), format);
    if (image.isNull())
        return {};
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (quint32 x = 0; x < width; ++x, pixels += 4)
            line[x] = word(pixels);
    }
    return image;
}

QPixmap picture(QStringView name)
{
    const QResource stored(u":/art/%1.pixels"_s.arg(name));
    // For a compressed resource, data() would give the compressed bytes, not the pixels.
    if (!stored.isValid() || stored.compressionAlgorithm() != QResource::NoCompression)
        return {};
    return QPixmap::fromImage(imageFromPixels(
        QByteArrayView(reinterpret_cast<const char *>(stored.data()), stored.size())));
}

QIcon programIcon()
{
    QIcon icon;
    for (const auto name : {u"quorvel-16", u"quorvel-32"}) {
        const QPixmap size = picture(name);
        // A missing size is skipped, so the icon may hold one size or none.
        if (!size.isNull())
            icon.addPixmap(size);
    }
    return icon;
}

} // namespace quorvel::art
