// Seams the window tests put in place of the real message boxes and process start.
#pragma once

#include "runtime/messages.h"
#include "runtime/process.h"

#include <QList>
#include <QString>
#include <QStringList>

struct ShownMessage {
    QString text;
    QString title;
    quorvel::runtime::MessageIcon icon;
};

class RecordingMessages final : public quorvel::runtime::MessageBoxes {
public:
    void show(QWidget *, const QString &text, const QString &title,
              quorvel::runtime::MessageIcon icon) override
    {
        shown.append({text, title, icon});
    }
    QList<ShownMessage> shown;
};

class RecordingStarter final : public quorvel::runtime::ProcessStarter {
public:
    bool startDetached(const QString &program, const QStringList &arguments,
                       const QString &workingDirectory) override
    {
        programs.append(program);
        lastArguments = arguments;
        lastDirectory = workingDirectory;
        return succeed;
    }
    bool succeed = true;
    QStringList programs;
    QStringList lastArguments;
    QString lastDirectory;
};
