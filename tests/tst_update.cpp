// "Update" without its window: the file it writes and RunPath, for each way it can end.
#include "core/update.h"

#include "fakegame.h"
#include "testcase.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using quorvel::UpdateOutcome;

Q_DECLARE_METATYPE(UpdateOutcome)

class TestUpdate : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void update_data();
    void update();
};

void TestUpdate::update_data()
{
    QTest::addColumn<QString>("selected");  // the file list's selection
    QTest::addColumn<QString>("startDir");  // under the test's folder; "gone": one that is not
    QTest::addColumn<QString>("dukePath");  // the folder chosen in the directory list
    QTest::addColumn<QByteArray>("before"); // quorvel.ini before; "" none
    QTest::addColumn<UpdateOutcome>("outcome");
    QTest::addColumn<QByteArray>("after"); // quorvel.ini after; "" none
    const QByteArray old = "[Dukepath]\r\n/old/duke\r\n\r\n";
    const QByteArray saved = "[Dukepath]\r\n/games/duke\r\n\r\n";
    const QString game = u"/games/duke"_s;
    QTest::newRow("saved") << u"duke3d.exe"_s << u"start"_s << game << QByteArray()
                           << UpdateOutcome::Saved << saved;
    QTest::newRow("over the old file")
        << u"duke3d.exe"_s << u"start"_s << game << old << UpdateOutcome::Saved << saved;
    QTest::newRow("nothing selected")
        << QString() << u"start"_s << game << old << UpdateOutcome::NoFileSelected << old;
    QTest::newRow("the start folder gone") << u"duke3d.exe"_s << u"gone"_s << game << QByteArray()
                                           << UpdateOutcome::NotSaved << QByteArray();
    QTest::newRow("a line break in the folder")
        << u"duke3d.exe"_s << u"start"_s << u"/games/du\nke"_s << old << UpdateOutcome::NotSaved
        << old;
    // 250 characters: more than Windows starts a program from, nothing elsewhere.
    const QString deep = u"/games/"_s + QString(243, u'd');
#ifdef Q_OS_WIN
    QTest::newRow("a folder longer than Windows takes")
        << u"duke3d.exe"_s << u"start"_s << u"C:"_s + deep << old << UpdateOutcome::FolderTooLong
        << old;
#else
    QTest::newRow("a folder longer than Windows takes")
        << u"duke3d.exe"_s << u"start"_s << deep << old << UpdateOutcome::Saved
        << "[Dukepath]\r\n" + deep.toUtf8() + "\r\n\r\n";
#endif
}

void TestUpdate::update()
{
    QFETCH(QString, selected);
    QFETCH(QString, startDir);
    QFETCH(QString, dukePath);
    QFETCH(QByteArray, before);
    QFETCH(UpdateOutcome, outcome);
    QFETCH(QByteArray, after);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkdir(u"start"_s));
    const QString ini = folder.filePath(startDir + u"/quorvel.ini"_s);
    if (!before.isEmpty())
        QVERIFY(writeFile(ini, before));
    quorvel::Module1 values{QDir::toNativeSeparators(folder.filePath(startDir)), dukePath,
                            u"duke3d.exe"_s, u"/run/path"_s};
    const quorvel::UpdateResult result = quorvel::updateGameFolder(values, selected);
    QCOMPARE(result.outcome, outcome);
    // RunPath follows only a folder that was saved; DukePath stays what was chosen.
    QCOMPARE(values.RunPath, outcome == UpdateOutcome::Saved ? dukePath : u"/run/path"_s);
    QCOMPARE(values.DukePath, dukePath);
    QCOMPARE(QFile::exists(ini), !after.isEmpty());
    if (!after.isEmpty())
        QCOMPARE(readFile(ini), after);
    // What went wrong names the file and the system's reason.
    QCOMPARE(result.file.isEmpty(), outcome != UpdateOutcome::NotSaved);
    if (outcome == UpdateOutcome::NotSaved) {
        QCOMPARE(QDir::fromNativeSeparators(result.file), ini);
        QVERIFY(!result.reason.isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestUpdate)
#include "tst_update.moc"
