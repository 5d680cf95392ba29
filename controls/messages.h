// Messages to the user: the system beep, then a modal box with one OK button. The real boxes
// are in messageboxes.h; tests and benchmarks put their own in their place.
#pragma once

#include "runtime/messages.h"

#include <QString>

class QWidget;

namespace quorvel::controls {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Beeps, then shows `text` under `title` with `icon` and waits until the user closes it.
    // `detail`, when there is one, stands beside the text in a paragraph of its own: why, and
    // the path concerned, so that the text itself stays exactly as it is.
    virtual void show(QWidget *parent, const QString &text, const QString &title,
                      runtime::MessageIcon icon, const QString &detail) = 0;
    void show(QWidget *parent, const QString &text, const QString &title, runtime::MessageIcon icon)
    {
        show(parent, text, title, icon, QString());
    }
};

} // namespace quorvel::controls
