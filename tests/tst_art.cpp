// The pictures and the icon the windows show: pixels in the program's resources, shown where they
// lie, the same as the PNGs the build makes them from, never decoded through an image format
// plugin.
#include "art/pictures.h"
#include "windows/form1.h"
#include "windows/form2.h"
#include "windows/form3.h"

#include "recording.h"
#include "windowfixture.h"

#include <QFile>
#include <QImageReader>
#include <QResource>
#include <QTest>

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {

// A .pixels file: the header, then `pixels` words of 0xff000000 (opaque black).
QByteArray pixelsFile(quint32 width, quint32 height, quint32 translucent, qsizetype pixels)
{
    QByteArray data;
    for (const quint32 word : {width, height, translucent})
        for (int shift = 0; shift < 32; shift += 8)
            data.append(char(word >> shift & 0xff));
    for (qsizetype i = 0; i < pixels; ++i)
        data.append("\0\0\0\xff", 4);
    return data;
}

} // namespace

class TestArt : public QuorvelTestCase {
    Q_OBJECT
private slots:
    // First, before anything else in this process could have asked for an image format.
    void startLoadsNoImagePlugin();
    void picturesAreThePngs_data();
    void picturesAreThePngs();
    void damagedPixels_data();
    void damagedPixels();
    void windowIcons_data();
    void windowIcons();
    void programIconSizes();
};

// The main window and the about window. (The configuration window's folder list shows the
// style's own folder pictures, which Qt reads as PNG files.)
void TestArt::startLoadsNoImagePlugin()
{
#ifdef Q_OS_LINUX
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    QVERIFY(click(windows.form1(), u"Image3"_s));
    QApplication::processEvents();
    QFile maps(u"/proc/self/maps"_s);
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/imageformats/"), "an image format plugin was loaded");
    QVERIFY2(!mapped.contains("/iconengines/"), "an icon engine plugin was loaded");
#else
    QSKIP("reads the loaded libraries from /proc/self/maps, which only Linux has");
#endif
}

void TestArt::picturesAreThePngs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("translucent");
    QTest::newRow("title") << u"title"_s << QSize(305, 172) << false;
    QTest::newRow("logo") << u"logo"_s << QSize(118, 46) << false;
    QTest::newRow("about") << u"about"_s << QSize(87, 115) << false;
    // Of the texture, the corner the configuration window shows.
    QTest::newRow("texture") << u"texture"_s << QSize(282, 285) << false;
    QTest::newRow("icon 16") << u"quorvel-16"_s << QSize(16, 16) << true;
    QTest::newRow("icon 32") << u"quorvel-32"_s << QSize(32, 32) << true;
}

void TestArt::picturesAreThePngs()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(bool, translucent);
    const QPixmap picture = quorvel::art::picture(name);
    QCOMPARE(picture.size(), size);
    QCOMPARE(picture.hasAlphaChannel(), translucent);

    // The PNG of the same name, read by the PNG reader alone.
    QImageReader reader(QStringLiteral(QUORVEL_ART_DIR "/%1.png").arg(name), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage png = reader.read();
    QVERIFY2(!png.isNull(), qPrintable(reader.errorString()));
    const QImage shown = picture.toImage();
    QCOMPARE(shown, png.copy(QRect(QPoint(), size)).convertToFormat(shown.format()));
    // Shown from the resource's own bytes, past the 12 bytes of the header: nothing decoded or
    // copied them.
    const QResource stored(u":/art/%1.pixels"_s.arg(name));
    QCOMPARE(stored.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(shown.constBits(), stored.data() + 12);
}

void TestArt::damagedPixels_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("header cut short") << pixelsFile(2, 2, 0, 4).left(11);
    QTest::newRow("one pixel missing") << pixelsFile(2, 2, 0, 3);
    QTest::newRow("one pixel too many") << pixelsFile(2, 2, 0, 5);
    QTest::newRow("no width") << pixelsFile(0, 2, 0, 0);
    QTest::newRow("no height") << pixelsFile(2, 0, 0, 0);
    QTest::newRow("unknown kind") << pixelsFile(2, 2, 2, 4);
    QTest::newRow("larger than any window") << pixelsFile(5000, 1, 0, 5000);
    // 65536 * 65536 * 4 wraps to 0 in 32 bits: no pixels at all must not pass for that.
    QTest::newRow("size that wraps") << pixelsFile(65536, 65536, 0, 0);
    QTest::newRow("text") << QByteArray("\x89PNG\r\n\x1a\n not pixels at all");
}

void TestArt::damagedPixels()
{
    QFETCH(QByteArray, data);
    QVERIFY(quorvel::art::imageFromPixels(data).isNull());
    QVERIFY(!quorvel::art::imageFromPixels(pixelsFile(2, 2, 0, 4)).isNull()); // the sound one
}

void TestArt::windowIcons_data()
{
    QTest::addColumn<QString>("form");
    QTest::newRow("main") << u"Form1"_s;
    QTest::newRow("configuration") << u"Form2"_s;
    QTest::newRow("about") << u"Form3"_s;
}

void TestArt::windowIcons()
{
    QFETCH(QString, form);
    QuorvelIn<> quorvel;
    QVERIFY(quorvel.start());
    auto &[starter, messages, windows] = quorvel.run;
    const QIcon icon = formNamed(windows, form).windowIcon();
    QVERIFY(!icon.isNull());
    const QList<QSize> sizes = icon.availableSizes();
    for (const int side : {16, 32}) {
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(u"no %1 px icon"_s.arg(side)));
        const QImage drawn = icon.pixmap(QSize(side, side)).toImage();
        QCOMPARE(drawn.size(), QSize(side, side));
        QCOMPARE(drawn, quorvel::art::picture(u"quorvel-%1"_s.arg(side)).toImage());
    }
}

// The icon Windows shows for quorvel.exe (Explorer, shortcuts, the taskbar): an image for each
// size Windows asks for at 100% to 200%, each the Linux icon of that size pixel for pixel, the
// 256 pixel one stored as the PNG Windows expects at that size.
void TestArt::programIconSizes()
{
    QFile file(QStringLiteral(QUORVEL_ART_DIR "/quorvel.ico"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    const auto word = [&ico](qsizetype at) {
        return quint32(quint8(ico[at])) | quint32(quint8(ico[at + 1])) << 8;
    };
    const auto dword = [&](qsizetype at) { return word(at) | word(at + 2) << 16; };
    QVERIFY(ico.size() >= 6);
    QCOMPARE(word(0), 0u);
    QCOMPARE(word(2), 1u); // an icon
    const quint32 count = word(4);
    QVERIFY(ico.size() >= 6 + 16 * qsizetype(count));
    QList<int> sides;
    for (quint32 entry = 0; entry < count; ++entry) {
        const qsizetype at = 6 + 16 * entry;
        const int side = quint8(ico[at]) == 0 ? 256 : quint8(ico[at]);
        const QByteArray image = ico.mid(dword(at + 12), dword(at + 8));
        QCOMPARE(image.size(), qsizetype(dword(at + 8)));
        sides << side;
        const QImage png(QStringLiteral(QUORVEL_ART_DIR "/quorvel-%1.png").arg(side), "png");
        QVERIFY2(!png.isNull(), qPrintable(u"no quorvel-%1.png"_s.arg(side)));
        QImage shown;
        if (side == 256) {
            QVERIFY2(image.startsWith("\x89PNG\r\n\x1a\n"), "the 256 pixel image is no PNG");
            shown = QImage::fromData(image, "png");
        } else {
            // A BITMAPINFOHEADER for 32 bits a pixel, then the rows bottom up in BGRA.
            QByteArray header = image.left(40);
            QCOMPARE(quint8(header[14]), quint8(32));
            shown = QImage(side, side, QImage::Format_ARGB32);
            const qsizetype pixels = 40;
            QVERIFY(image.size() >= pixels + 4 * side * side);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) {
                    const qsizetype p = pixels + 4 * ((side - 1 - y) * side + x);
                    shown.setPixel(x, y,
                                   qRgba(quint8(image[p + 2]), quint8(image[p + 1]),
                                         quint8(image[p]), quint8(image[p + 3])));
                }
        }
        QCOMPARE(shown.convertToFormat(QImage::Format_ARGB32),
                 png.convertToFormat(QImage::Format_ARGB32));
    }
    std::sort(sides.begin(), sides.end());
    QCOMPARE(sides, (QList<int>{16, 24, 32, 48, 256}));
}

QTEST_MAIN(TestArt)
#include "tst_art.moc"
