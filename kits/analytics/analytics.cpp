#include "kits/analytics/analytics.h"

#include <nlohmann/json.hpp>

namespace sortie {

Analytics::~Analytics() {
    close();
}

void Analytics::close() {
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

Analytics* analytics(Runtime& rt) {
    return rt.module<Analytics>();
}

void Analytics::custom_event(std::string_view name) {
    AnalyticsEvent& e = events_.emplace_back();
    e.t = runtime().time().unscaled_time;
    e.name = std::string(name);
    write_line(e);
}

int Analytics::count(std::string_view name) const {
    int n = 0;
    for (const AnalyticsEvent& e : events_)
        if (e.name == name) ++n;
    return n;
}

bool Analytics::set_output(const std::filesystem::path& path) {
    close();
    path_ = path;
    write_failed_ = false;
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        runtime().log().write("Analytics: cannot open " + path.string() +
                              "; events stay in memory");
        return false;
    }
    return true;
}

// One event a line, written whole and flushed before the game goes on: a crash right after
// loses nothing that was sent. The name is data, so the JSON library writes it.
void Analytics::write_line(const AnalyticsEvent& e) {
    if (!file_ || write_failed_) return;
    nlohmann::json j;
    j["t"] = e.t;
    j["event"] = e.name;
    const std::string line =
        j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
        write_failed_ = true;
        runtime().log().write("Analytics: cannot write " + path_.string() +
                              "; later events stay in memory");
    }
}

}  // namespace sortie
