// The pictures the windows show and the program icon, read from the pixels compiled into the
// program (make_art.py writes them beside each PNG), so that nothing decodes an image format
// and Qt never looks for its image format plugins.
#pragma once

#include <QByteArrayView>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStringView>

namespace quorvel::art {

// `data` in the form of a .pixels file, as an image; a null image when it is damaged. The image
// uses `data`'s own bytes where it can, so `data` must outlast it (the program's resources do).
QImage imageFromPixels(QByteArrayView data);

// The picture art/<name>.pixels ("title", "logo", "about", "texture", "quorvel-16",
// "quorvel-32") as the program holds it; null when it holds no such picture.
QPixmap picture(QStringView name);

// The program icon, 16 and 32 pixels.
QIcon programIcon();

} // namespace quorvel::art
