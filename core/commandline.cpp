/*
 * Builds the answer to a command-line question as a string and, as a separate step, writes it to a
 * stream, so a caller learns from nullopt that there is nothing to print.
 */
#include "core/commandline.h"

#include <cerrno>
#include <cstring>

namespace quorvel {

std::optional<std::string> commandLineAnswer(int argc, const char *const *argv)
{
    // argv[0] is the program's name, so the search starts at 1.
    for (int i = 1; i < argc; ++i) {
        // The whole argument must match, case included: "--Version" or "--version=1" is passed
        // over.
        if (std::strcmp(argv[i], "--version") == 0)
            return std::string("Quorvel ") + Version + '\n';
        if (std::strcmp(argv[i], "--help") == 0)
            return "Usage: quorvel [--help | --version]\n"
                   "\n"
                   "Lists the Duke Nukem 3D maps (*.map) in the folder dukemaps of the current\n"
                   "folder, and starts the game on the chosen one: duke3d.exe -map MAP, in the\n"
                   "game folder kept in quorvel.ini in the current folder. Without quorvel.ini,\n"
                   "the configuration window opens first, to choose that folder.\n"
                   "\n"
                   "Keys in the main window:\n"
                   "  F1   the about window (as a click on the maker's logo)\n"
                   "  F2   the configuration window (as a click on the title picture)\n"
                   "Esc closes the about window.\n"
                   "\n"
                   "  --help     show this text and exit\n"
                   "  --version  show the version and exit\n";
    }
    return std::nullopt;
}

bool printAnswer(const std::string &answer, std::FILE *out)
{
    // The text is buffered: only the flush tells whether it could be written.
    const bool written = std::fputs(answer.c_str(), out) >= 0;
    const bool flushed = std::fflush(out) == 0;
    // The stream's error flag stays set once raised, so a write that failed before this call also
    // counts as a failure here.
    if (written && flushed && !std::ferror(out))
        return true;
    // Copied at once, since the fprintf below may change errno.
    const int error = errno;
    std::fprintf(stderr, "quorvel: cannot write the answer: %s\n", std::strerror(error));
    return false;
}

} // namespace quorvel
