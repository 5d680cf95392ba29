/*
 * Converts names between the file system's bytes and QString, and prepares them for display. On
 * Windows both directions go through the local 8-bit encoding. Elsewhere decodeName() walks the
 * bytes, sequenceAt() decides which of them form valid UTF-8, and each byte that does not is
 * stored as a lone low surrogate that encode() turns back into that byte. The display functions
 * lose information, so their result must not be used to open a file.
 */
#include "runtime/names.h"

namespace quorvel::runtime {

QString maskBidiControls(const QString &text)
{
    const auto isBidiControl = [](char16_t unit) {
        return unit == 0x061C || unit == 0x200E || unit == 0x200F
               || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
    };
    QString shown = text;
    for (QChar &c : shown) {
        // One unit replaces one unit, so length and positions stay the same.
        if (isBidiControl(c.unicode()))
            c = QChar(char16_t(0xFFFD));
    }
    return shown;
}

#ifdef Q_OS_WIN

QString decodeName(QByteArrayView bytes)
{
    return QString::fromLocal8Bit(bytes);
}

std::optional<QByteArray> encodeName(QStringView name)
{
    if (name.contains(u'\0'))
        return std::nullopt;
    return name.toLocal8Bit();
}

QByteArray encodeText(QStringView text)
{
    return text.toLocal8Bit();
}

QString displayName(const QString &name)
{
    return maskBidiControls(name);
}

#else

namespace {

constexpr char16_t EscapeBase = 0xDC00; // + the byte, for bytes 0x80 to 0xFF
constexpr char16_t Replacement = 0xFFFD;

bool isEscape(char16_t unit)
{
    // These units are also low surrogates, so callers must step over a proper pair before asking.
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there does not start one.
// Overlong forms, encoded surrogates and code points above U+10FFFF are not valid.
qsizetype sequenceAt(const unsigned char *p, qsizetype left, char32_t &code)
{
    // Reads a byte before looking at `left`, so `left` must be at least 1.
    const unsigned char lead = p[0];
    qsizetype length;
    char32_t min;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the name is not valid; its bytes are then escaped one by
    // one.
    if (left < length)
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // E0 80 AF gives 0x2F, below 0x800, and is refused as overlong. ED B3 A9 would give U+DCE9,
    // the escape of byte E9, and would be written back as one byte instead of three.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

void appendUtf8(QByteArray &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// Nothing only when `forName` and the text cannot be a name.
std::optional<QByteArray> encode(QStringView text, bool forName)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit == 0 && forName)
            return std::nullopt;
        if (unit < 0x80) {
            out += char(unit);
        } else if (isEscape(unit)) {
            // 0xDCE9 becomes the byte 0xE9 again.
            out += char(unit - EscapeBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size()
                   && QChar::isLowSurrogate(text[i + 1].unicode())) {
            appendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
            // Without this step the low half would be read again, as an escape or a lone
            // surrogate.
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            // What gets here is a high surrogate without its low half, or a unit from U+DC00 to
            // U+DC7F or above U+DCFF.
            if (forName)
                return std::nullopt;
            appendUtf8(out, Replacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

} // namespace

QString decodeName(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    QString text;
    // Enough for any input: no byte yields more than one unit, and four-byte sequences yield two.
    text.reserve(size);
    for (qsizetype at = 0; at < size;) {
        if (p[at] < 0x80) {
            text += QChar(char16_t(p[at++]));
            continue;
        }
        char32_t code = 0;
        const qsizetype length = sequenceAt(p + at, size - at, code);
        if (length == 0) {
            // Only one byte is consumed, since the next may be valid: in E9 2E 6D the first
            // becomes U+DCE9 and ".m" is read normally.
            text += QChar(char16_t(EscapeBase + p[at++]));
            continue;
        }
        if (QChar::requiresSurrogates(code)) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(char16_t(code));
        }
        at += length;
    }
    return text;
}

std::optional<QByteArray> encodeName(QStringView name)
{
    return encode(name, true);
}

QByteArray encodeText(QStringView text)
{
    return *encode(text, false);
}

QString displayName(const QString &name)
{
    QString shown = name;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const char16_t unit = shown.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < shown.size()
            && QChar::isLowSurrogate(shown.at(i + 1).unicode())) {
            ++i; // a pair's low half may lie in the range of the escapes
        } else if (isEscape(unit)) {
            shown[i] = QChar(Replacement);
        }
    }
    return maskBidiControls(shown);
}

#endif

} // namespace quorvel::runtime
