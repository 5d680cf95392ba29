#include "art/pictures.h"

#include <QString>

namespace quorvel::art {

namespace {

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

namespace {

// The pixels in the program (pixels.S), each from its first byte to just past its last.
#define QUORVEL_PICTURE(name)                                                                      \
  extern "C" const char quorvel_##name##_pixels[];                                                 \
  extern "C" const char quorvel_##name##_pixels_end[];
QUORVEL_PICTURE(title)
QUORVEL_PICTURE(logo)
QUORVEL_PICTURE(icon16)
QUORVEL_PICTURE(icon32)
QUORVEL_PICTURE(about)
QUORVEL_PICTURE(texture)
#undef QUORVEL_PICTURE

struct Stored {
    QStringView name;
    const char *begin;
    const char *end;
};

const Stored pictures[] = {
    {u"title", quorvel_title_pixels, quorvel_title_pixels_end},
    {u"logo", quorvel_logo_pixels, quorvel_logo_pixels_end},
    {u"quorvel-16", quorvel_icon16_pixels, quorvel_icon16_pixels_end},
    {u"quorvel-32", quorvel_icon32_pixels, quorvel_icon32_pixels_end},
    {u"about", quorvel_about_pixels, quorvel_about_pixels_end},
    {u"texture", quorvel_texture_pixels, quorvel_texture_pixels_end},
};

} // namespace

QPixmap picture(QStringView name)
{
    for (const Stored &stored : pictures) {
        if (stored.name == name)
            return QPixmap::fromImage(
                imageFromPixels(QByteArrayView(stored.begin, stored.end - stored.begin)));
    }
    return {};
}

QIcon programIcon()
{
    QIcon icon;
    for (const auto name : {u"quorvel-16", u"quorvel-32"}) {
        const QPixmap size = picture(name);
        if (!size.isNull())
            icon.addPixmap(size);
    }
    return icon;
}

} // namespace quorvel::art
