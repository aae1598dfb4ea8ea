#pragma once
// The diagnostic log: every line carries the frame it was written in, so a bug report's log can
// be lined up with a driver script.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace sortie {

class Log {
public:
    struct Line {
        std::uint64_t frame;
        std::string text;
    };

    Log();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Where lines go; any combination. Standard error is on by default.
    void to_stderr(bool on) { stderr_ = on; }
    // Appends to the file; returns false (and keeps the other sinks) when it cannot be opened.
    bool to_file(const std::filesystem::path& path);
    void keep_in_memory(bool on) { memory_ = on; }

    void set_frame(std::uint64_t frame) { frame_ = frame; }
    std::uint64_t frame() const { return frame_; }

    void write(std::string_view text);

    // The lines kept in memory (only while keep_in_memory is on).
    const std::vector<Line>& lines() const { return lines_; }
    bool contains(std::string_view text) const;
    void clear_memory() { lines_.clear(); }

private:
    bool stderr_ = true;
    bool memory_ = false;
    std::FILE* file_ = nullptr;
    std::uint64_t frame_ = 0;
    std::vector<Line> lines_;
};

}  // namespace sortie
