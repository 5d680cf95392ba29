// The pictures the windows show and the program icon, shown from the pixels in the program's
// resources, which the build writes from the PNGs: nothing decodes an image format, and Qt never
// looks for its image format plugins.
#pragma once

#include <QByteArrayView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringView>

namespace quorvel::art {

// `data` in the form of a .pixels file (pixels.py), as an image; a null image when it is damaged.
// The image uses `data`'s own bytes where it can, so `data` must outlast it (resources do).
QImage imageFromPixels(QByteArrayView data);

// The picture made from art/<name>.png ("title", "logo", "about", "texture", "quorvel-16",
// "quorvel-32"); null when the program holds no such picture.
QPixmap picture(QStringView name);

// The program icon, 16 and 32 pixels.
QIcon programIcon();

} // namespace quorvel::art
