#pragma once
// The sortie executable's command line. Exit codes: 0 success, 1 a check or script failed,
// 2 bad usage.

namespace sortie {

int run_cli(int argc, char** argv);

}  // namespace sortie
