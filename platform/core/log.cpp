/*
 * Sends each line, stamped with the current frame, to whichever of standard error, a file and
 * memory are switched on.
 */
#include "platform/core/log.h"

namespace sortie {

Log::Log() = default;

Log::~Log() {
    if (file_) std::fclose(file_);
}

bool Log::to_file(const std::filesystem::path& path) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) return false;
    // Closed only once the new file is open, so a failed call keeps the old one.
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void Log::write(std::string_view text) {
    if (stderr_) {
        // The view need not be null-terminated, so its length bounds the print.
        std::fprintf(stderr, "[frame %llu] %.*s\n", static_cast<unsigned long long>(frame_),
                     static_cast<int>(text.size()), text.data());
    }
    if (file_) {
        std::fprintf(file_, "[frame %llu] %.*s\n", static_cast<unsigned long long>(frame_),
                     static_cast<int>(text.size()), text.data());
        // Flushed per line so a crash loses none already written.
        std::fflush(file_);
    }
    if (memory_) lines_.push_back(Line{frame_, std::string(text)});
}

bool Log::contains(std::string_view text) const {
    for (const Line& l : lines_)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace sortie
