// The system's font configuration, read ahead. Qt reads it the first time a window needs a
// font, after it has connected to the window system; reading it on a thread of its own while
// Qt starts lets the two overlap, so the first window is drawn sooner on any machine with more
// than one core. Nothing else changes: Qt finds the configuration already read and uses it.
#pragma once

#include <thread>

namespace quorvel::desktop {

class FontConfigurationReader {
public:
    // Starts reading, where the system has a font configuration to read (on Windows, nothing).
    FontConfigurationReader();
    // Waits for the reading to end.
    ~FontConfigurationReader();

    FontConfigurationReader(const FontConfigurationReader &) = delete;
    FontConfigurationReader &operator=(const FontConfigurationReader &) = delete;

    // Waits for the reading to end: call it before anything that needs a font.
    void wait();

private:
    std::thread m_reader;
};

} // namespace quorvel::desktop
