// The system's font configuration, read on a thread of its own while Qt connects to the window
// system, which it would otherwise do only after that, for the first window's font: the two
// overlap, and Qt finds the configuration read.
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
