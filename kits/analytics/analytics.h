#pragma once
// The analytics stand-in: named custom events without parameters, the only kind the game sends.
//
// Every event is kept in memory (tests and the driver's `expect event NAME` read it) and, once
// an output file is set, appended to it as one JSON line and flushed at once, so a crash loses
// no event already sent:
//
//   {"t":12.5,"event":"Mode2Level01"}
//
// "t" is the runtime's real clock in seconds (time since the game started, paused clock or
// not) -- the same run gives the same file, and it is the time the player lived through.
// The front end that owns a data directory sets the file (`analytics.jsonl` beside the save);
// without one the events stay in memory. A file that cannot be opened or written is logged once
// and the game goes on: analytics never stops play.

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"

namespace sortie {

struct AnalyticsEvent {
    double t = 0;
    std::string name;
};

class Analytics : public Module {
public:
    explicit Analytics(Runtime& rt) : Module(rt) {}
    ~Analytics() override;
    Analytics(const Analytics&) = delete;
    Analytics& operator=(const Analytics&) = delete;

    // Sends one event. Any text is a name (it is written as JSON data, escaped by the library).
    void custom_event(std::string_view name);

    const std::vector<AnalyticsEvent>& events() const { return events_; }
    // How many times an event of this name was sent.
    int count(std::string_view name) const;

    // Appends every later event to `path` (parent folders are made). Returns false, and logs,
    // when it cannot be opened; events then stay in memory only.
    bool set_output(const std::filesystem::path& path);
    const std::filesystem::path& output() const { return path_; }

private:
    void write_line(const AnalyticsEvent& e);
    void close();

    std::vector<AnalyticsEvent> events_;
    std::filesystem::path path_;
    std::FILE* file_ = nullptr;
    bool write_failed_ = false;
};

// The game's analytics, or nullptr when the game was built without it.
Analytics* analytics(Runtime& rt);

}  // namespace sortie
