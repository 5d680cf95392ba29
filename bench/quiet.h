// The offscreen platform warns each time a window is raised, which it cannot do; the benchmark
// programs keep that one line out of their output and pass every other message on.
#pragma once

#include <QString>
#include <QtGlobal>

inline void dropRaiseNotes()
{
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext &context, const QString &message) {
            if (message != u"This plugin does not support raise()")
                previous(type, context, message);
        });
}
