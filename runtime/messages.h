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
    virtual void show(QWidget *parent, const QString &text, const QString &title,
                      MessageIcon icon) = 0;
};

} // namespace quorvel::runtime
