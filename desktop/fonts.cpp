#include "desktop/fonts.h"

#include <system_error>

#if defined(__unix__)
#  include <fontconfig/fontconfig.h>
#endif

namespace quorvel::desktop {

FontConfigurationReader::FontConfigurationReader()
{
#if defined(__unix__)
    // FcInit loads the configuration files and the font caches once per process and is safe to
    // call from any thread; Qt's own call then returns at once.
    try {
        m_reader = std::thread([] { FcInit(); });
    } catch (const std::system_error &) {
        // No thread to spare: Qt reads the configuration itself, as it always would.
    }
#endif
}

FontConfigurationReader::~FontConfigurationReader()
{
    wait();
}

void FontConfigurationReader::wait()
{
    if (m_reader.joinable())
        m_reader.join();
}

} // namespace quorvel::desktop
