// The system's own beep, where the system has a sound of its own for it.
#pragma once

namespace quorvel::runtime {

// Plays the sound the player has chosen for "Default Beep" on Windows, whichever window system Qt
// runs on, and returns true. Elsewhere the window system beeps: returns false and plays nothing.
bool playSystemBeep();

} // namespace quorvel::runtime
