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

    // Folds the write-ahead log back into the file and retries writes the disk refused. Writes
    // never fold the log themselves because it costs milliseconds; a long log is folded on a
    // thread of the store's own, and the runtime calls this where a pause is invisible (scene
    // loads, close). It also readies room for the next few keys written for the first time, so
    // that such a write in play costs no heap allocation.
    virtual void checkpoint() {}
};

// Receives one human-readable line per problem; every line names the file concerned.
using StoreReport = std::function<void(const std::string&)>;

std::unique_ptr<Store> make_memory_store();

// Opens the save at `path`, creating the file and its parent directories if needed.
//
// Never throws over a bad file. A file that is not a database, fails its integrity check or has
// another layout is renamed aside to the first unused "<path>.damaged-N" (with its -wal, -shm and
// -journal files) and a fresh save is started at `path`; nothing is overwritten or deleted. A
// write-ahead log that was written on top of another copy of the file (a backup put back after a
// crash) is kept aside with a copy of the file the same way, and the file is opened without it.
//
// A save that can be read but not written (read-only file or folder, full disk, another program
// holding it) is shown as it is, and the session's writes are kept in memory. A write the disk
// refuses later stays pending, and is written with the next write or checkpoint that succeeds.
// When no save can be read at `path` at all, the problem is reported and an empty in-memory store
// is returned so the game goes on without persistence.
//
// `report` may be empty. The store keeps it to report failed writes and checkpoints later, so
// whatever it refers to must outlive the store. It is only called on the thread that uses the
// store.
std::unique_ptr<Store> open_file_store(const std::filesystem::path& path, StoreReport report);

// The save at a path as a look at it finds it, for tools that inspect a save.
struct SaveSnapshot {
    enum class State { Missing, Read, Damaged, Unreadable };
    State state = State::Missing;
    std::vector<StoreEntry> entries;  // sorted by key, byte by byte
    std::vector<std::string> notes;   // one line each, naming the file
};

// Reads the save at `path` without creating, renaming or writing any file in its folder, and
// without the repairs open_file_store would make.
SaveSnapshot read_save(const std::filesystem::path& path);

}  // namespace sortie
