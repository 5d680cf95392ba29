// Messages to the user: the system beep, then a modal box with one OK button. The real boxes
// are in messageboxes.h; tests and benchmarks put their own in their place.
#pragma once

#include <QString>

class QWidget;

namespace quorvel::runtime {

enum class MessageIcon { None, Information, Warning };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Beeps, then shows `text` under `title` with `icon` and waits until the user closes it.
    // `detail`, when there is one, stands beside the text in a paragraph of its own: why, and
    // the path concerned, so that the text itself stays exactly as it is.
    virtual void show(QWidget *parent, const QString &text, const QString &title, MessageIcon icon,
                      const QString &detail) = 0;
    void show(QWidget *parent, const QString &text, const QString &title, MessageIcon icon)
    {
        show(parent, text, title, icon, QString());
    }
};

// A reason the system gave ("Path not found."), as it goes inside a sentence of ours, after a
// colon: without the full stop and line break that Windows ends its own texts with.
inline QString reasonInSentence(QString reason)
{
    reason = reason.trimmed();
    if (reason.endsWith(u'.') && !reason.endsWith(u"..."))
        reason.chop(1);
    return reason;
}

} // namespace quorvel::runtime
