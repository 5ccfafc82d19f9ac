// The two options that print instead of opening the window: --version and
// --help. Every other argument is ignored, as the program takes none.
#pragma once

#include <optional>
#include <ostream>

// When argv holds --version or --help (the first of them counts), writes its
// text to out and returns the exit status: 0, or 1 when the text could not be
// written. Otherwise returns nothing and writes nothing. The help is in
// Japanese when the messages' locale (LC_ALL, LC_MESSAGES, LANG) is Japanese.
std::optional<int> RunInfoOption(int argc, const char* const* argv, std::ostream& out);
