// The order the lists show names in, and which names a pattern takes.
#include "runtime/listing.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#ifdef Q_OS_WIN
#  include <qt_windows.h>
#endif

using namespace Qt::StringLiterals;
using quorvel::runtime::Wildcard;

// A slot whose name ends in _data fills the table for the slot of the same name without it. Each
// row is a separate run of that test, so a failure is reported under the row's tag and the later
// rows still run.
class TestListing : public QObject {
    Q_OBJECT
private slots:
    void sortsLikeCaseInsensitiveCompare_data();
    void sortsLikeCaseInsensitiveCompare();
    void matchesPatterns_data();
    void matchesPatterns();
    void leavesOutHiddenFiles_data();
    void leavesOutHiddenFiles();
};

void TestListing::sortsLikeCaseInsensitiveCompare_data()
{
    QTest::addColumn<QStringList>("names");
    // Folding goes to lower case, so _ (U+005F) comes before a (U+0061). The result here is
    // _x.map, A.map, a.MAP, a.map, B.MAP, b.map, with capitals first among ties because their code
    // units are smaller.
    QTest::newRow("ascii, ties in a fixed order")
        << QStringList{u"b.map"_s, u"A.map"_s, u"a.map"_s, u"B.MAP"_s, u"a.MAP"_s, u"_x.map"_s};
    QTest::newRow("prefixes") << QStringList{u"ab"_s, u"a"_s, u"abc"_s, u"A"_s, u""_s, u"AB"_s};
    QTest::newRow("past the packed prefix")
        << QStringList{u"verylongname-b.map"_s, u"VERYLONGNAME-A.map"_s, u"verylongname-a.MAP"_s,
                       u"verylongname.map"_s, u"verylongnamf.map"_s};
    // U+212A folds to k, so that name ties with kelvin.map; the exact comparison then puts
    // kelvin.map first, as U+006B is less than U+212A.
    QTest::newRow("non-ascii folding") << QStringList{
        u"Ärger.map"_s,  u"ärger.map"_s,   u"zebra.map"_s,   u"\u212Aelvin.map"_s, u"kelvin.map"_s,
        u"ſtraße.map"_s, u"STRASSE.map"_s, u"Σίσυφος.map"_s, u"σίσυφος.map"_s,     u"ıi.map"_s,
        u"İI.map"_s,     u"Å.map"_s,       u"\u212B.map"_s};
    // ÿ folds to U+00FF, which with 1 added no longer fits 8 bits: the widest first unit of all.
    QTest::newRow("y with diaeresis and above") << QStringList{
        u"ÿb"_s, u"b"_s, u"ÿa"_s, u"ÿ"_s, u"Ÿa"_s, u"ÿ.map"_s, u"Ÿ.MAP"_s, u"þ.map"_s, u"Þ.map"_s};
    // Digits are compared one by one and not as numbers: 10.map comes before 9.map, and b10.map
    // before B2.map.
    QTest::newRow("above U+00FF, mixed case, digits")
        << QStringList{u"Ā"_s,     u"āb"_s, u"B2.map"_s, u"b10.map"_s, u"Āa"_s, u"10.map"_s,
                       u"9.map"_s, u"Ă"_s,  u"ÿ9"_s,     u"Ÿ10"_s,     u"z"_s,  u"Z0"_s};
    // U+10400 and U+10428 are a case pair, two code units each, so folding has to join the units
    // before it can see that the two names tie.
    QTest::newRow("surrogate pairs")
        << QStringList{u"\U00010428.map"_s,  u"\U00010400.map"_s, u"\U0001F600.map"_s,
                       u"a\U0001F600.map"_s, u"A.map"_s,          u"\uFFFF.map"_s};
    // Many names that share their first letters, in every case, and (in the second) some that
    // are not Latin-1 either.
    for (const bool wide : {false, true}) {
        QStringList many;
        // The loop below picks single code units, and U+1F600 is two of them, so the wide names
        // can also hold lone halves of a pair, which must sort as QString sorts them.
        const QString letters = wide ? u"aAbB\u212AkſsSΣσ\U0001F600_"_s : u"aAbBkKsS_"_s;
        for (unsigned i = 0; i < 3000; ++i) {
            QString name;
            // Unsigned arithmetic wraps, so the same names come out in each run. i = 0 gives n =
            // 0, length 1 and the name "a"; i = 1 gives n = 2654435761, which leaves 3 when
            // divided by 13, so length 4.
            for (unsigned n = i * 2654435761u, length = 1 + n % 13; length > 0; --length) {
                name += letters.at(qsizetype((n >> 7) % unsigned(letters.size())));
                n = n * 1103515245u + 12345u;
            }
            many << name;
        }
        QTest::newRow(wide ? "many names, not Latin-1" : "many names") << many;
    }
}

void TestListing::sortsLikeCaseInsensitiveCompare()
{
    QFETCH(QStringList, names);
    // What the lists promise: the order of QString's own case-insensitive comparison, and among
    // names equal ignoring case, the order of the exact comparison.
    QStringList expected = names;
    // Names that tie in both comparisons are identical, so it does not matter that std::sort is
    // not stable.
    std::sort(expected.begin(), expected.end(), [](const QString &a, const QString &b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    QStringList sorted = names;
    quorvel::runtime::sortNames(sorted);
    QCOMPARE(sorted, expected);
    // The same names from the other end: a sort that left differing tied names in the order they
    // came in could pass once, but not both times.
    std::reverse(names.begin(), names.end());
    quorvel::runtime::sortNames(names);
    QCOMPARE(names, expected);
}

void TestListing::matchesPatterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    const auto row = [](const char *tag, const QString &p, const QString &n, bool m) {
        QTest::newRow(tag) << p << n << m;
    };
    row("suffix", u"*.map"_s, u"e1l1.map"_s, true);
    row("suffix in capitals", u"*.map"_s, u"E1L1.MAP"_s, true);
    row("suffix alone", u"*.map"_s, u".map"_s, true);
    row("other extension", u"*.map"_s, u"e1l1.mapx"_s, false);
    row("backup", u"*.map"_s, u"e1l1.map.bak"_s, false);
    row("no dot", u"*.map"_s, u"map"_s, false);
    row("exact ignoring case", u"duke3d.exe"_s, u"DUKE3D.EXE"_s, true);
    row("exact, longer", u"duke3d.exe"_s, u"duke3d.exe.old"_s, false);
    row("exact, shorter", u"duke3d.exe"_s, u"uke3d.exe"_s, false);
    row("question mark", u"e?l1.map"_s, u"E4L1.map"_s, true);
    row("question mark needs one", u"e?l1.map"_s, u"el1.map"_s, false);
    row("star in the middle", u"e*l1.map"_s, u"episode4l1.MAP"_s, true);
    // The stars take x, xx and xxb: the last one has to run over the second b to reach the c.
    row("stars backtrack", u"*a*b*c"_s, u"xaxxbxxbc"_s, true);
    row("stars fail", u"*a*b*c"_s, u"xaxxbxxb"_s, false);
    // A semicolon parts the patterns, the space after it does not count, and a match with one of
    // them is enough.
    row("several patterns", u"*.grp; *.map"_s, u"x.MAP"_s, true);
    row("several, none", u"*.grp;*.map"_s, u"x.con"_s, false);
    row("everything", u"*"_s, u"anything"_s, true);
    row("non-ascii", u"*.kärte"_s, u"Welt.KÄRTE"_s, true);
    // Letters that are not ASCII but fold to it.
    row("kelvin sign", u"*.kar"_s, u"x.\u212AAR"_s, true);
    row("long s", u"*.s"_s, u"x.\u017F"_s, true);
    row("kelvin sign in the pattern", u"*.\u212Aar"_s, u"x.kAR"_s, true);
    // The suffix has four characters and the name two, so a comparison from the end has to look at
    // the lengths first.
    row("suffix longer than the name", u"*.map"_s, u"ap"_s, false);
}

void TestListing::matchesPatterns()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QCOMPARE(Wildcard(pattern).matches(name), matches);
}

void TestListing::leavesOutHiddenFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("listed");
    using L = QStringList;
    QTest::newRow("maps beside their archive copies")
        << u"*.map"_s << L{u"E1L1.MAP"_s, u"._E1L1.MAP"_s, u"zz.map"_s, u"._zz.map"_s}
        << L{u"E1L1.MAP"_s, u"zz.map"_s};
    // The name .map matches the pattern, as the row "suffix alone" shows, and is still left out
    // for its leading dot.
    QTest::newRow("dot files") << u"*.map"_s
                               << L{u".hidden.map"_s, u".map"_s, u"..map"_s, u"a.map"_s}
                               << L{u"a.map"_s};
    QTest::newRow("every name") << u"*"_s << L{u".config"_s, u"._duke3d.exe"_s, u"duke3d.exe"_s}
                                << L{u"duke3d.exe"_s};
    QTest::newRow("only hidden ones") << u"*.map"_s << L{u"._a.map"_s, u".b.map"_s} << L{};
#ifdef Q_OS_WIN
    // "!NAME" is marked hidden, "$NAME" system.
    QTest::newRow("marked hidden or system")
        << u"*.map"_s << L{u"!a.map"_s, u"$b.map"_s, u"c.map"_s} << L{u"c.map"_s};
#else
    // What is hidden is the name in the list, not the file it leads to.
    QTest::newRow("links") << u"*.map"_s
                           << L{u"@.real.map"_s, u"shown.map@.real.map"_s,
                                u".hidden.map@shown.map"_s}
                           << L{u"shown.map"_s};
#endif
}

void TestListing::leavesOutHiddenFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);
    QFETCH(QStringList, listed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "NAME@TARGET" is a link to TARGET, "@NAME" a file made only to be linked to.
    for (const QString &file : files) {
        const qsizetype at = file.indexOf(u'@');
        // "shown.map@.real.map" has its @ at 9, which gives the name shown.map and the target
        // .real.map. "@.real.map" has it at 0 and becomes the plain file .real.map.
        const QString name = at < 0 ? file : at == 0 ? file.mid(1) : file.left(at);
        const QString path = dir.filePath(name);
        if (at > 0) {
            // The target has no folder in it, so the link leads to a file beside itself in the
            // temporary folder.
            QVERIFY(QFile::link(file.mid(at + 1), path));
        } else {
            // The file is closed at the end of this block, ahead of the rename further down, which
            // Windows may refuse while it is open.
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
        }
#ifdef Q_OS_WIN
        if (file.startsWith(u'!') || file.startsWith(u'$')) {
            const QString marked = dir.filePath(file.mid(1));
            QVERIFY(QFile::rename(path, marked));
            const auto *native = reinterpret_cast<const wchar_t *>(
                QDir::toNativeSeparators(marked).utf16());
            QVERIFY(SetFileAttributesW(native, file.startsWith(u'!') ? FILE_ATTRIBUTE_HIDDEN
                                                                     : FILE_ATTRIBUTE_SYSTEM));
        }
#endif
    }
    const auto listing = quorvel::runtime::listFiles(dir.path(), Wildcard(pattern));
    // Checked before the names, so that a folder that cannot be read shows its error and not just
    // a difference between two lists.
    QVERIFY2(listing.ok, qPrintable(listing.error));
    QCOMPARE(listing.names, listed);
}

QTEST_GUILESS_MAIN(TestListing)
#include "tst_listing.moc"
