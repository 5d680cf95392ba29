// The system's message boxes and its beep.
#pragma once

#include "controls/messages.h"

namespace quorvel::controls {

class SystemMessageBoxes final : public MessageBoxes {
public:
    using MessageBoxes::show;
    void show(QWidget *parent, const QString &text, const QString &title, runtime::MessageIcon icon,
              const QString &detail) override;
};

// The system's default sound.
void beep();

} // namespace quorvel::controls
