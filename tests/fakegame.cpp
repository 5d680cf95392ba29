#include "fakegame.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

FakeGame::FakeGame(const QString &folder, const QString &exeName)
    : m_folder(folder)
    , m_exeName(exeName)
    , m_record(QDir(folder).filePath(QStringLiteral(".fakegame-record")))
{
    // The record is written to a temporary name and renamed, so a reader never sees half of it.
    const QByteArray record = QFile::encodeName(m_record);
    const QByteArray script = "#!/bin/sh\n"
                              "printf '%s\\0' \"$(pwd -P)\" \"$@\" > '" + record + ".part' && "
                              "mv '" + record + ".part' '" + record + "'\n";
    m_installed = writeFile(executable(), script)
                  && QFile::setPermissions(executable(), QFile::ReadOwner | QFile::WriteOwner
                                                             | QFile::ExeOwner | QFile::ReadGroup
                                                             | QFile::ExeGroup);
}

QString FakeGame::executable() const
{
    return QDir(m_folder).filePath(m_exeName);
}

bool FakeGame::started() const
{
    return QFileInfo::exists(m_record);
}

void FakeGame::forget() const
{
    QFile::remove(m_record);
}

std::optional<GameStart> FakeGame::waitForStart(int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!started()) {
        if (deadline.hasExpired())
            return std::nullopt;
        QTest::qWait(10);
    }
    QList<QByteArray> fields = readFile(m_record).split('\0');
    if (fields.isEmpty() || !fields.last().isEmpty())
        return std::nullopt;
    fields.removeLast(); // after the final NUL
    GameStart start;
    start.workingDirectory = QFile::decodeName(fields.takeFirst());
    for (const QByteArray &field : fields)
        start.arguments.append(QFile::decodeName(field));
    return start;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
