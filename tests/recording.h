// Seams the window tests put in place of the real message boxes and process start.
#pragma once

#include "controls/messages.h"
#include "runtime/process.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

struct ShownMessage {
    QString text;
    QString title;
    quorvel::runtime::MessageIcon icon;
    QString detail; // the paragraph beside the text, empty when there is none
};

class RecordingMessages final : public quorvel::controls::MessageBoxes {
public:
    using MessageBoxes::show;
    void show(QWidget *, const QString &text, const QString &title,
              quorvel::runtime::MessageIcon icon, const QString &detail) override
    {
        shown.append({text, title, icon, detail});
    }
    QList<ShownMessage> shown;
};

class RecordingStarter final : public quorvel::runtime::ProcessStarter {
public:
    quorvel::runtime::StartResult startDetached(const QString &program,
                                                const QStringList &arguments,
                                                const QString &workingDirectory) override
    {
        programs.append(program);
        lastArguments = arguments;
        lastDirectory = workingDirectory;
        return {succeed, succeed ? QString() : failure};
    }
    bool succeed = true;
    QString failure = QStringLiteral("The recording starter was told to fail.");
    QStringList programs;
    QStringList lastArguments;
    QString lastDirectory;
};

// The real process start, with the games it tells of as ended right after they started kept in
// `told`.
struct EarlyEndsTold {
    EarlyEndsTold()
    {
        starter.whenEndedEarly(&context,
                               [this](const quorvel::runtime::EarlyEnd &end) { told << end; });
    }
    QObject context; // what they are told to, as the main window would be
    quorvel::runtime::SystemProcessStarter starter;
    QList<quorvel::runtime::EarlyEnd> told;
};
