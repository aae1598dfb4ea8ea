#pragma once
// The sortie executable's command line. Exit codes: 0 success, 1 a check or script failed,
// 2 bad usage.

#include <string>
#include <string_view>

namespace sortie {

int run_cli(int argc, char** argv);

// How `save show` prints saved text: in double quotes, with line breaks, tabs, quotes,
// backslashes, control characters and bytes that are not UTF-8 escaped, so that no saved string
// can forge a line or reach the terminal as a control sequence.
std::string printable_string(std::string_view s);

// A key as `save show` prints it: bare when it is plain printable text without spaces, else
// quoted and escaped as printable_string does.
std::string printable_key(std::string_view key);

}  // namespace sortie
