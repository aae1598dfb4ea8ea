#include "platform/core/text_file.h"

#include <fstream>
#include <system_error>

namespace sortie {

bool read_text_file(const std::filesystem::path& file, std::string& text, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (status.type() == fs::file_type::not_found) {
        error = "does not exist";
        return false;
    }
    if (ec) {
        error = "cannot be read: " + ec.message();
        return false;
    }
    if (fs::is_directory(status)) {
        error = "is a directory, not a file";
        return false;
    }
    // Pipes and devices are read like files: a script may come from `<(...)` or /dev/stdin.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    // Stream reads turn a failing read into the bad flag; the stream buffer's own iterators would
    // throw instead.
    text.clear();
    char buffer[1 << 14];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = "cannot be read";
        return false;
    }
    return true;
}

}  // namespace sortie
