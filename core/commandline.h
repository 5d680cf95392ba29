// The two questions Quorvel answers on its command line, before it needs any window: --version
// and --help. Every other argument is left to Qt and otherwise ignored.
#pragma once

#include "quorvel/version.h"

#include <cstdio>
#include <optional>
#include <string>

namespace quorvel {

// The text to print on standard output for the first of --version or --help among the
// arguments; nothing when neither is there.
std::optional<std::string> commandLineAnswer(int argc, const char *const *argv);

// Writes `answer` to `out` and makes sure it got there: false, with a line on standard error,
// when it could not be written (a full disk, a closed pipe), so that the program exits with 1.
bool printAnswer(const std::string &answer, std::FILE *out = stdout);

} // namespace quorvel
