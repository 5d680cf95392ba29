// The system's message boxes and its beep.
#pragma once

#include "runtime/messages.h"

namespace quorvel::runtime {

class SystemMessageBoxes final : public MessageBoxes {
public:
    void show(QWidget *parent, const QString &text, const QString &title,
              MessageIcon icon) override;
};

// The system's default sound.
void beep();

} // namespace quorvel::runtime
