#pragma once

#include <ostream>
#include <string>

namespace sortie {

// Prints every problem of the scene directory (file: object: field: message); 0 when there is
// none, 1 otherwise.
int scenes_check(const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace sortie
