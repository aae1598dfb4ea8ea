#pragma once
// The sortie executable's command line. Exit codes: 0 success, 1 a check or script failed,
// 2 bad usage.

#include <string>
#include <string_view>

#include "app/window.h"

namespace sortie {

// `make_window` opens the window of `play` and `autoplay --watch`; without one (a build without
// a window) those two say so and exit 1.
int run_cli(int argc, char** argv, const WindowMaker& make_window = {});

// How `save show` prints saved text: in double quotes, with line breaks, tabs, quotes,
// backslashes, control characters and bytes that are not UTF-8 escaped, so that no saved string
// can forge a line or reach the terminal as a control sequence.
std::string printable_string(std::string_view s);

// A key as `save show` prints it: bare when it is plain printable text without spaces, else
// quoted and escaped as printable_string does.
std::string printable_key(std::string_view key);

}  // namespace sortie
