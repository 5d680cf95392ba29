// Messages to the user: the system beep, then a modal box with one OK button.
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

class SystemMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget *parent, const QString &text, const QString &title,
              MessageIcon icon) override;
};

// The system's default sound.
void beep();

} // namespace quorvel::runtime
