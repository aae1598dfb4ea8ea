#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sortie {

enum class StoreType { Int, Float, String };

struct StoreEntry {
    std::string key;
    StoreType type = StoreType::Int;
    int32_t i = 0;
    float f = 0;
    std::string s;

    bool operator==(const StoreEntry&) const = default;
};

// The player's saved data: typed values under case-sensitive keys.
//
// A key holds one value of one type; writing it again replaces both. Reading a key that is absent
// or holds another type gives the default. The store belongs to the game thread: it does no
// locking of its own.
class Store {
public:
    virtual ~Store() = default;

    virtual int32_t get_int(std::string_view key, int32_t def = 0) const = 0;
    virtual float get_float(std::string_view key, float def = 0.0f) const = 0;
    virtual std::string get_string(std::string_view key, std::string_view def = {}) const = 0;
    virtual bool has_key(std::string_view key) const = 0;
    virtual std::optional<StoreType> type_of(std::string_view key) const = 0;

    // A file store has committed the value to disk by the time these return.
    virtual void set_int(std::string_view key, int32_t v) = 0;
    virtual void set_float(std::string_view key, float v) = 0;
    virtual void set_string(std::string_view key, std::string_view v) = 0;

    // Sorted by key, byte by byte (so UTF-8 keys sort by code point).
    virtual std::vector<StoreEntry> entries() const = 0;

    // Save reset for the developer tools; on a file store it is one transaction.
    virtual void clear() = 0;

    // Folds the write-ahead log back into the file. Writes never do this themselves because it
    // costs milliseconds; the runtime calls it where a pause is invisible (scene loads, close).
    virtual void checkpoint() {}
};

// Receives one human-readable line per problem; every line names the file concerned.
using StoreReport = std::function<void(const std::string&)>;

std::unique_ptr<Store> make_memory_store();

// Opens the save at `path`, creating the file and its parent directories if needed.
//
// Never throws over a bad file. A file that is not a database, fails its integrity check or has
// another layout is renamed aside to the first unused "<path>.damaged-N" (with its -wal, -shm and
// -journal files) and a fresh save is started at `path`; nothing is overwritten or deleted. When
// no save can be kept at `path` at all, the problem is reported and an in-memory store is returned
// so the game goes on without persistence.
//
// `report` may be empty. The store keeps it to report failed writes and checkpoints later, so
// whatever it refers to must outlive the store.
std::unique_ptr<Store> open_file_store(const std::filesystem::path& path, StoreReport report);

}  // namespace sortie
