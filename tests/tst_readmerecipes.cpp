// The README's scripts for duke3d.exe on Linux, run as the README gives them: each is taken from
// README.md, saved in a game folder as duke3d.exe and started by the map launch, with a stand-in
// for the source port it calls found along PATH.
#include "core/maplaunch.h"

#include "fakegame.h"
#include "testcase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QString scriptMark = u"# duke3d.exe for "_s;

// The shell scripts of README.md's ```sh blocks that are meant to be saved as duke3d.exe: those
// whose second line begins with scriptMark, by the name that follows it (up to the colon).
QMap<QString, QString> readmeScripts()
{
    QMap<QString, QString> scripts;
    const QString readme = QString::fromUtf8(readFile(QStringLiteral(QUORVEL_README)));
    static const QRegularExpression block(u"^```sh\\n(.*?)^```$"_s,
                                          QRegularExpression::MultilineOption
                                              | QRegularExpression::DotMatchesEverythingOption);
    for (auto it = block.globalMatch(readme); it.hasNext();) {
        const QString script = it.next().captured(1);
        const QStringList lines = script.split(u'\n');
        if (lines.size() < 2 || lines[0] != u"#!/bin/sh" || !lines[1].startsWith(scriptMark))
            continue;
        const QString name = lines[1].mid(scriptMark.size()).section(u':', 0, 0);
        scripts.insert(name, script);
    }
    return scripts;
}

// Sets an environment variable for the test and puts back what was there before.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_previous(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_previous)
            qputenv(m_name, *m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *m_name;
    std::optional<QByteArray> m_previous;
};

} // namespace

class TestReadmeRecipes : public QuorvelTestCase {
    Q_OBJECT
private slots:
    void startsThePort_data();
    void startsThePort();
    void everyScriptIsRun();
};

// In the expected arguments, {game} stands for the game folder, {map} for the map's full path,
// {maps} for its folder, {name} for its name and {dos} for the DOS game's folder.
void TestReadmeRecipes::startsThePort_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QStringList>("arguments");
    using L = QStringList;
    QTest::newRow("EDuke32") << u"EDuke32"_s << u"eduke32"_s
                             << L{u"-j"_s, u"{game}"_s, u"-map"_s, u"{map}"_s};
    QTest::newRow("Raze") << u"Raze"_s << u"raze"_s
                          << L{u"-file"_s, u"{map}"_s, u"-map"_s, u"{name}"_s};
    QTest::newRow("Flatpak") << u"Flatpak"_s << u"flatpak"_s
                             << L{u"run"_s,
                                  u"--filesystem={game}:ro"_s,
                                  u"--filesystem={maps}:ro"_s,
                                  u"org.zdoom.Raze"_s,
                                  u"-file"_s,
                                  u"{map}"_s,
                                  u"-map"_s,
                                  u"{name}"_s};
    QTest::newRow("DOSBox") << u"DOSBox"_s << u"dosbox"_s
                            << L{u"-c"_s, u"mount c \"{dos}\""_s,           u"-c"_s, u"c:"_s,
                                 u"-c"_s, u"DUKE3D.EXE -map QUORVEL.MAP"_s, u"-c"_s, u"exit"_s};
}

void TestReadmeRecipes::startsThePort()
{
    QFETCH(QString, script);
    QFETCH(QString, port);
    QFETCH(QStringList, arguments);
    const QString text = readmeScripts().value(script);
    QVERIFY2(!text.isEmpty(), qPrintable(u"README.md has no script for "_s + script));

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString top = QFileInfo(dir.path()).canonicalFilePath();
    const QString game = top + u"/Duke Nukem 3D"_s;
    const QString maps = top + u"/my maps"_s;
    const QString name = u"it's e1l1 (v2).map"_s;
    const QString home = top + u"/home"_s;
    const QString dos = home + u"/dos/duke3d"_s;
    const QString bin = top + u"/bin"_s;
    QVERIFY(QDir().mkpath(game) && QDir().mkpath(dos) && QDir().mkpath(bin));
    QVERIFY(writeFile(maps + u'/' + name, "the map"));

    const QString wrapper = game + u"/duke3d.exe"_s;
    QVERIFY(writeFile(wrapper, text.toUtf8()));
    QVERIFY(QFile::setPermissions(wrapper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Another spelling beside the script, which must not be the one started.
    FakeGame other(game, u"DUKE3D.EXE"_s);
    QVERIFY(other.isInstalled());
    FakeGame fake(bin, port);
    QVERIFY(fake.isInstalled());

    const ScopedEnv path("PATH", QFile::encodeName(bin) + ':' + qgetenv("PATH"));
    const ScopedEnv homeDir("HOME", QFile::encodeName(home));
    quorvel::Module1 values;
    values.GameExe = u"duke3d.exe"_s;
    values.RunPath = game;
    quorvel::runtime::SystemProcessStarter starter;
    QCOMPARE(quorvel::launchMap(values, maps, name, starter), quorvel::LaunchOutcome::Started);

    const auto start = fake.waitForStart();
    QVERIFY2(start, qPrintable(port + u" was not started"_s));
    QCOMPARE(start->workingDirectory, game);
    for (QString &argument : arguments) {
        argument.replace(u"{game}"_s, game)
            .replace(u"{map}"_s, maps + u'/' + name)
            .replace(u"{maps}"_s, maps)
            .replace(u"{name}"_s, name)
            .replace(u"{dos}"_s, dos);
    }
    QCOMPARE(start->arguments, arguments);
    QVERIFY(!other.started());
    if (port == u"dosbox") {
        // The copy of the map is taken away again once DOSBox has ended.
        QTRY_VERIFY(!QFileInfo::exists(dos + u"/QUORVEL.MAP"_s));
    }
}

void TestReadmeRecipes::everyScriptIsRun()
{
    // A script added to the README is not known to work until it has a row above.
    QCOMPARE(readmeScripts().keys(),
             (QStringList{u"DOSBox"_s, u"EDuke32"_s, u"Flatpak"_s, u"Raze"_s}));
}

QTEST_GUILESS_MAIN(TestReadmeRecipes)
#include "tst_readmerecipes.moc"
