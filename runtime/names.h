// Names as the file system keeps them. On Windows they are text; elsewhere they are bytes, which
// old map archives unpack in Latin-1 and other encodings that are not UTF-8. Every name that
// goes to the system or comes from it passes through here, so that such a name is listed, opened,
// saved and read back byte for byte.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvel::runtime {

// The text for the bytes of a name, or of a line of quorvel.ini. UTF-8 is decoded; on Unix each
// byte that is not part of valid UTF-8 becomes one of the code units U+DC80 to U+DCFF (a lone
// surrogate, which decoded UTF-8 never holds), so that encodeName() gives the same bytes back.
// Windows: the system's 8-bit code page.
QString decodeName(QByteArrayView bytes);

// The bytes of `name` for the system: the inverse of decodeName(). Nothing when no file can have
// that name: it holds a NUL, or on Unix a lone surrogate that no byte was decoded to.
std::optional<QByteArray> encodeName(QStringView name);

// The bytes of a line of text for quorvel.ini: like encodeName(), but a NUL is written as it is
// and what cannot be encoded becomes U+FFFD.
QByteArray encodeText(QStringView text);

// `text` with each bidirectional control character (U+061C, U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) in place of U+FFFD. In a name they would reorder what is drawn: "rtl",
// RIGHT-TO-LEFT OVERRIDE, "gnp.map" draws as "rtlpam.png". U+FFFD, which also marks the bytes
// a name holds that cannot be shown, is one visible mark that reorders nothing, so that the name
// reads in the order of its bytes and cannot pass for another.
QString maskBidiControls(const QString &text);

// `name` as the player sees it: each byte that decodeName() could not decode shows as U+FFFD,
// and so does each bidirectional control character (maskBidiControls()).
QString displayName(const QString &name);

} // namespace quorvel::runtime
