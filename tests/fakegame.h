// A stand-in for the game: an executable script that writes down how it was started.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

struct GameStart {
    QString workingDirectory;
    QStringList arguments;
    // The same as the bytes the game got.
    QByteArray rawWorkingDirectory;
    QList<QByteArray> rawArguments;
};

class FakeGame {
public:
    // Installs an executable named `exeName` in `folder` that records its working directory and
    // arguments, NUL-separated, into a file beside it.
    explicit FakeGame(const QString &folder, const QString &exeName = QStringLiteral("duke3d.exe"));

    bool isInstalled() const { return m_installed; }
    QString executable() const;
    // Waits until the game has been started (or `timeoutMs` has passed) and reads its record.
    std::optional<GameStart> waitForStart(int timeoutMs = 10000) const;
    bool started() const;
    void forget() const;

private:
    QString m_folder;
    QString m_exeName;
    QString m_record;
    bool m_installed = false;
};

// Writes `content` to `path` (creating folders on the way); false on any failure. On Unix the
// path's name is encoded as Quorvel encodes names (runtime/names.h).
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);
