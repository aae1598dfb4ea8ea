#pragma once
// Reading a whole project or script file, with the reason when it cannot be read: the edges of
// the game (scene data, scripts) report a bad file and go on, they never abort on one.

#include <filesystem>
#include <string>

namespace sortie {

// The whole of `file` (a file, a pipe or a device) into `text`; false with `error` ("does not
// exist", "is a directory, not a file", "cannot be read") otherwise.
bool read_text_file(const std::filesystem::path& file, std::string& text, std::string& error);

}  // namespace sortie
