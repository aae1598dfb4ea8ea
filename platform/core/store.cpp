#include "platform/core/store.h"

#include <sqlite3.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <variant>

namespace sortie {
namespace {

namespace fs = std::filesystem;

// Alternatives are in StoreType order, so index() is the type.
using Value = std::variant<int32_t, float, std::string>;

StoreType type_of_value(const Value& v) {
    return static_cast<StoreType>(v.index());
}

StoreEntry entry_of(const std::string& key, const Value& v) {
    StoreEntry e;
    e.key = key;
    e.type = type_of_value(v);
    if (const auto* i = std::get_if<int32_t>(&v)) e.i = *i;
    if (const auto* f = std::get_if<float>(&v)) e.f = *f;
    if (const auto* s = std::get_if<std::string>(&v)) e.s = *s;
    return e;
}

// Marks a file as a save of this game, so that a foreign database is never taken for one.
constexpr int64_t kApplicationId = 0x53525449;  // "SRTI"
// Version 2 added the generation table; version 1 saves are upgraded in place.
constexpr int64_t kFormatVersion = 2;
constexpr int64_t kFirstFormatVersion = 1;

// Long enough to ride out another connection's commit or checkpoint, short enough that a frame
// stalled by a lock that stays taken is a hitch rather than a freeze.
constexpr int kBusyTimeoutMs = 25;
// Past this many pages in the log a thread of the store folds it back into the file. Game keys
// share a handful of pages, so folding them costs far less than the log's length suggests.
constexpr int kFoldLogPages = 256;
// The fold beside the game can never finish while the game writes without a pause: the log only
// restarts when a write finds every page of it folded. Past this length the game thread folds
// the last few pages itself, which the thread's fold leaves small.
constexpr int kCatchUpLogPages = 1024;
// Once the log has been folded and restarts, its file is cut back to this size.
constexpr int64_t kLogSizeLimit = 4 * 1024 * 1024;

// WITHOUT ROWID keeps each row in one b-tree, so a write touches as few pages as possible.
constexpr const char* kCreateKv =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
// Which generation of the file this is, and the one before. A log always starts by writing a new
// generation, so a log shows which file it was written on top of (see log_belongs).
constexpr const char* kCreateGeneration =
    "CREATE TABLE generation (id INTEGER PRIMARY KEY, current TEXT NOT NULL, "
    "previous TEXT NOT NULL);";
constexpr const char* kUpsertSql =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kClearSql = "DELETE FROM kv";
constexpr const char* kLoadSql = "SELECT key, type, value FROM kv";
constexpr const char* kGenerationSql =
    "INSERT INTO generation (id, current, previous) VALUES (1, ?1, ?2) "
    "ON CONFLICT (id) DO UPDATE SET current = excluded.current, previous = excluded.previous";
constexpr const char* kReadGenerationSql = "SELECT current, previous FROM generation WHERE id = 1";

// New keys between two checkpoints that are written without an allocation, and the key length
// their nodes have room for; the game's keys are short, and it writes a few new ones a mission.
constexpr std::size_t kSpareNodes = 16;
constexpr std::size_t kSpareKeyRoom = 48;

class CachedStore : public Store {
public:
    using Values = std::map<std::string, Value, std::less<>>;

    CachedStore() {
        spare_.reserve(kSpareNodes);
        make_room();
    }

    int32_t get_int(std::string_view key, int32_t def) const override {
        const Value* v = find(key);
        const auto* i = v ? std::get_if<int32_t>(v) : nullptr;
        return i ? *i : def;
    }

    float get_float(std::string_view key, float def) const override {
        const Value* v = find(key);
        const auto* f = v ? std::get_if<float>(v) : nullptr;
        return f ? *f : def;
    }

    std::string get_string(std::string_view key, std::string_view def) const override {
        const Value* v = find(key);
        const auto* s = v ? std::get_if<std::string>(v) : nullptr;
        return s ? *s : std::string(def);
    }

    bool has_key(std::string_view key) const override { return find(key) != nullptr; }

    std::optional<StoreType> type_of(std::string_view key) const override {
        const Value* v = find(key);
        if (!v) return std::nullopt;
        return type_of_value(*v);
    }

    void set_int(std::string_view key, int32_t v) override { put(key, Value(v)); }
    void set_float(std::string_view key, float v) override { put(key, Value(v)); }
    void set_string(std::string_view key, std::string_view v) override {
        put(key, Value(std::in_place_type<std::string>, v));
    }

    std::vector<StoreEntry> entries() const override {
        std::vector<StoreEntry> out;
        out.reserve(values_.size());
        for (const auto& [key, v] : values_)
            out.push_back(entry_of(key, v));
        return out;
    }

    void clear() override {
        values_.clear();
        on_clear();
    }

    void load(std::string key, Value v) { values_.insert_or_assign(std::move(key), std::move(v)); }

    void checkpoint() override { make_room(); }

    // Readies the nodes that the next keys written for the first time take (a mission's first
    // unlock, a new weapon's key), each with room for a key of any length the game uses.
    void make_room() {
        while (spare_.size() < kSpareNodes) {
            Values one;
            Values::node_type node = one.extract(one.emplace().first);
            node.key().reserve(kSpareKeyRoom);
            spare_.push_back(std::move(node));
        }
    }

protected:
    // Hooks for persistence; they run after the cache already holds the new state, so the game
    // keeps seeing its own writes even when the disk refuses them.
    virtual void on_put(std::string_view, const Value&) {}
    virtual void on_clear() {}

private:
    const Value* find(std::string_view key) const {
        auto it = values_.find(key);
        return it == values_.end() ? nullptr : &it->second;
    }

    void put(std::string_view key, Value v) {
        auto it = values_.lower_bound(key);
        if (it == values_.end() || it->first != key) {
            it = values_.insert(it, spare_node(key, std::move(v)));
        } else {
            it->second = std::move(v);
        }
        on_put(key, it->second);
    }

    // A node for a key written for the first time: one made ahead when there is one, so that the
    // write costs no allocation in the frame that makes it.
    Values::node_type spare_node(std::string_view key, Value v) {
        Values::node_type node;
        if (!spare_.empty()) {
            node = std::move(spare_.back());
            spare_.pop_back();
        } else {
            Values one;
            node = one.extract(one.emplace().first);
        }
        node.key().assign(key.data(), key.size());
        node.mapped() = std::move(v);
        return node;
    }

    // std::less<> lets string_view keys look up without building a std::string per read.
    Values values_;
    std::vector<Values::node_type> spare_;
};

struct DbCloser {
    // close_v2 so that a statement finalized late cannot keep the handle from closing.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// An empty string_view may carry a null pointer, which SQLite would bind as NULL, not as "".
const char* text_ptr(std::string_view s) {
    return s.empty() ? "" : s.data();
}

std::string utf8_of(const fs::path& p) {
    const std::u8string u8 = p.u8string();
    return {u8.begin(), u8.end()};
}

// Report lines must stay one line even when a key holds a line break.
std::string in_quotes(std::string_view s) {
    std::string out = "'";
    for (const char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            out += '?';
        } else {
            out += c;
        }
    }
    out += "'";
    return out;
}

// SQLite's integrity report is multi-line; a report line is not.
std::string one_line(std::string s) {
    for (auto& c : s) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    return s;
}

bool is_busy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

fs::path log_of(const fs::path& p) {
    return with_suffix(p, "-wal");
}

// Sizes of files that may be missing: a missing file is as empty as a zero-length one.
uintmax_t size_or_zero(const fs::path& p) {
    std::error_code ec;
    const uintmax_t n = fs::file_size(p, ec);
    return ec ? 0 : n;
}

// A fresh random name for a generation of the file.
std::string new_generation() {
    unsigned char bytes[8];
    sqlite3_randomness(sizeof bytes, bytes);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char b : bytes) {
        out += kHex[b >> 4];
        out += kHex[b & 0xf];
    }
    return out;
}

// A URI for `path` with `query`, so that any byte of the path reaches the file system as it is.
std::string file_uri(const fs::path& path, const char* query) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "file:";
    for (const unsigned char c : utf8_of(fs::absolute(path))) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        }
    }
    return out + "?" + query;
}

// What to do with the file when it could not be opened as a save.
enum class Outcome {
    Ready,
    Damaged,     // the file itself is bad: move it aside and start afresh
    ForeignLog,  // the log beside the file was written on top of another copy of it
    Unusable,    // the file may be fine but cannot be written now (locked, read-only, full, ...)
};

// Only these mean the bytes are bad; anything else (I/O errors, locks, memory) says nothing about
// the file, and moving a good save aside over a passing lock would lose the player's progress.
bool is_damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
}

// Opens a connection that changes nothing until told otherwise: no checkpoint when it closes, so
// a leftover log is never folded into a file that is not yet known to be ours.
DbPtr connect(const std::string& target, int flags, int& rc, std::string& error) {
    sqlite3* raw = nullptr;
    rc = sqlite3_open_v2(target.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (rc != SQLITE_OK) {
        error = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
        return nullptr;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A save file is outside data: refuse schema tricks hidden in it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

class Opener {
public:
    explicit Opener(sqlite3* db) : db_(db) {}

    // Runs `sql` and hands every row to `row`. On failure records the error and returns false.
    template <typename RowFn>
    bool rows(const char* sql, RowFn&& row) {
        sqlite3_stmt* raw = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
        StmtPtr st(raw);
        if (rc != SQLITE_OK) return fail(rc);
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
            row(st.get());
        }
        if (rc != SQLITE_DONE) return fail(rc);
        return true;
    }

    bool exec(const std::string& sql) {
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) return true;
        fail(rc);
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    bool prepare(const char* sql, StmtPtr& out) {
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        out.reset(raw);
        return rc == SQLITE_OK || fail(rc);
    }

    bool int_pragma(const char* sql, int64_t& out) {
        out = 0;
        return rows(sql, [&](sqlite3_stmt* st) { out = sqlite3_column_int64(st, 0); });
    }

    Outcome failed_outcome() const { return is_damage(rc_) ? Outcome::Damaged : Outcome::Unusable; }
    const std::string& error() const { return error_; }

private:
    bool fail(int rc) {
        rc_ = rc;
        error_ = sqlite3_errmsg(db_);
        return false;
    }

    sqlite3* db_;
    int rc_ = SQLITE_OK;
    std::string error_;
};

std::string column_text(sqlite3_stmt* st, int i) {
    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
    return {t ? t : "", static_cast<size_t>(sqlite3_column_bytes(st, i))};
}

// Reads one stored row into a value, or explains why it cannot be one.
std::optional<Value> decode_row(sqlite3_stmt* st, std::string& why) {
    const int64_t type = sqlite3_column_int64(st, 1);
    const int storage = sqlite3_column_type(st, 2);
    switch (type) {
        case static_cast<int64_t>(StoreType::Int): {
            const int64_t v = sqlite3_column_int64(st, 2);
            if (storage != SQLITE_INTEGER || v < std::numeric_limits<int32_t>::min() ||
                v > std::numeric_limits<int32_t>::max()) {
                why = "its int value is not a 32-bit integer";
                return std::nullopt;
            }
            return Value(static_cast<int32_t>(v));
        }
        case static_cast<int64_t>(StoreType::Float):
            if (storage == SQLITE_NULL) return Value(std::numeric_limits<float>::quiet_NaN());
            if (storage != SQLITE_FLOAT && storage != SQLITE_INTEGER) {
                why = "its float value is not a number";
                return std::nullopt;
            }
            return Value(static_cast<float>(sqlite3_column_double(st, 2)));
        case static_cast<int64_t>(StoreType::String): {
            if (storage != SQLITE_TEXT) {
                why = "its string value is not text";
                return std::nullopt;
            }
            return Value(column_text(st, 2));
        }
        default:
            why = "it has the unknown type " + std::to_string(type);
            return std::nullopt;
    }
}

struct Generation {
    std::string current;
    std::string previous;
};

// Everything a look at a save found, before anything was written to it.
struct Inspection {
    Outcome outcome = Outcome::Unusable;
    std::string reason;
    bool fresh = false;
    int64_t version = 0;
    Generation generation;
    std::vector<std::pair<std::string, Value>> rows;
    std::vector<std::string> notes;
};

std::vector<std::pair<std::string, int64_t>> columns_of(Opener& op, const char* table, bool& ok) {
    std::vector<std::pair<std::string, int64_t>> columns;
    ok = op.rows((std::string("PRAGMA table_info(") + table + ")").c_str(), [&](sqlite3_stmt* st) {
        columns.emplace_back(column_text(st, 1), sqlite3_column_int64(st, 5));
    });
    return columns;
}

// Checks that the database behind `db` is a save of ours and reads it whole, writing nothing.
Inspection inspect(sqlite3* db, const std::string& name) {
    Inspection result;
    Opener op(db);
    auto failed = [&](Outcome outcome, std::string reason) {
        result.outcome = outcome;
        result.reason = std::move(reason);
        return std::move(result);
    };
    auto sqlite_failed = [&] { return failed(op.failed_outcome(), op.error()); };

    int64_t app_id = 0;
    std::vector<std::pair<std::string, std::string>> objects;
    if (!op.int_pragma("PRAGMA application_id", app_id) ||
        !op.int_pragma("PRAGMA user_version", result.version) ||
        !op.rows("SELECT type, name FROM sqlite_master ORDER BY name", [&](sqlite3_stmt* st) {
            objects.emplace_back(column_text(st, 0), column_text(st, 1));
        })) {
        return sqlite_failed();
    }

    // A brand-new file, or one killed before its first commit, is an empty database.
    result.fresh = app_id == 0 && objects.empty();
    if (!result.fresh) {
        if (app_id != kApplicationId) return failed(Outcome::Damaged, "it is not a sortie save");
        if (result.version < kFirstFormatVersion || result.version > kFormatVersion) {
            return failed(Outcome::Damaged, "it has the unknown save format version " +
                                                std::to_string(result.version));
        }
        using Objects = std::vector<std::pair<std::string, std::string>>;
        const Objects expected = result.version == kFirstFormatVersion
                                     ? Objects{{"table", "kv"}}
                                     : Objects{{"table", "generation"}, {"table", "kv"}};
        if (objects != expected) return failed(Outcome::Damaged, "it holds unexpected tables");
        bool ok = true;
        const auto kv = columns_of(op, "kv", ok);
        if (!ok) return sqlite_failed();
        if (kv != decltype(kv){{"key", 1}, {"type", 0}, {"value", 0}}) {
            return failed(Outcome::Damaged, "its table has the wrong columns");
        }
        if (result.version >= 2) {
            const auto gen = columns_of(op, "generation", ok);
            if (!ok) return sqlite_failed();
            if (gen != decltype(gen){{"id", 1}, {"current", 0}, {"previous", 0}}) {
                return failed(Outcome::Damaged, "its generation table has the wrong columns");
            }
            if (!op.rows(kReadGenerationSql, [&](sqlite3_stmt* st) {
                    result.generation = {column_text(st, 0), column_text(st, 1)};
                })) {
                return sqlite_failed();
            }
        }
    }

    std::string integrity;
    if (!op.rows("PRAGMA integrity_check(1)",
                 [&](sqlite3_stmt* st) { integrity = column_text(st, 0); })) {
        return sqlite_failed();
    }
    if (integrity != "ok") {
        return failed(Outcome::Damaged, "it fails the integrity check: " + one_line(integrity));
    }

    // Read the rows before anything writes, so that a row SQLite cannot read still counts as
    // damage found in the untouched file.
    if (!result.fresh) {
        if (!op.rows(kLoadSql, [&](sqlite3_stmt* st) {
                std::string key = column_text(st, 0);
                std::string why;
                if (auto v = decode_row(st, why)) {
                    result.rows.emplace_back(std::move(key), std::move(*v));
                } else {
                    result.notes.push_back(name + ": ignoring saved key " + in_quotes(key) +
                                           " because " + why);
                }
            })) {
            return sqlite_failed();
        }
    }
    result.outcome = Outcome::Ready;
    return result;
}

// The generation of the file on its own, without its log. nullopt when it cannot be read.
std::optional<Generation> generation_without_log(const fs::path& path) {
    int rc = SQLITE_OK;
    std::string error;
    // immutable: no locks, no log, no index file; the file is read exactly as it lies.
    DbPtr db =
        connect(file_uri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, rc, error);
    if (!db) return std::nullopt;
    Opener op(db.get());
    bool has_table = false;
    if (!op.rows("SELECT 1 FROM sqlite_master WHERE name = 'generation'",
                 [&](sqlite3_stmt*) { has_table = true; })) {
        return std::nullopt;
    }
    Generation g;
    if (has_table && !op.rows(kReadGenerationSql, [&](sqlite3_stmt* st) {
            g = {column_text(st, 0), column_text(st, 1)};
        })) {
        return std::nullopt;
    }
    return g;
}

// A log belongs to the file it was written on top of. The store starts every log with a new
// generation and folds it in before it starts the next one, so the file holds either the
// generation the log wrote or the one the log started from. A backup put back in the file's place
// holds neither, and replaying the old log over it would undo the restore.
bool log_belongs(const fs::path& path, const Generation& seen_through_log) {
    const auto file = generation_without_log(path);
    return file && (file->current == seen_through_log.current ||
                    file->current == seen_through_log.previous);
}

// Emscripten without its thread support cannot start one; the log is folded in passing there.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kFoldOnAThread = false;
#else
constexpr bool kFoldOnAThread = true;
#endif

// ---------------------------------------------------------------------------------------------
// The log folder: checkpoints on a thread of their own, so no write of the game waits for one.

class LogFolder {
public:
    explicit LogFolder(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}

    ~LogFolder() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    LogFolder(const LogFolder&) = delete;
    LogFolder& operator=(const LogFolder&) = delete;

    // Every commit up to `commit` is in the log; fold it. Cheap to call while a fold is queued.
    void request(int64_t commit) {
        if (wanted_.exchange(true, std::memory_order_acq_rel)) return;
        {
            std::lock_guard lock(mutex_);
            requested_ = commit;
        }
        wake_.notify_one();
    }

    // The last commit known to be in the file itself, or -1.
    int64_t folded_through() const { return folded_.load(std::memory_order_acquire); }

private:
    void run() {
        int rc = SQLITE_OK;
        std::string error;
        // Its own connection: the game's connection belongs to the game thread.
        DbPtr db = connect(path_, SQLITE_OPEN_READWRITE, rc, error);
        if (db) sqlite3_busy_timeout(db.get(), 0);
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stop_ || wanted_.load(std::memory_order_acquire); });
            if (stop_) return;
            const int64_t commit = requested_;
            wanted_.store(false, std::memory_order_release);
            lock.unlock();
            int log = 0;
            int folded = 0;
            // A connection only sees the log once it has read the file; the read is cheap.
            if (db) sqlite3_exec(db.get(), "PRAGMA schema_version", nullptr, nullptr, nullptr);
            // PASSIVE never waits for the writer and never makes it wait.
            if (db &&
                sqlite3_wal_checkpoint_v2(db.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                          &folded) == SQLITE_OK &&
                log == folded) {
                folded_.store(std::max(folded_.load(), commit), std::memory_order_release);
            }
            lock.lock();
        }
    }

    std::string path_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    int64_t requested_ = 0;
    std::atomic<bool> wanted_{false};
    std::atomic<int64_t> folded_{-1};
    std::thread thread_;
};

// ---------------------------------------------------------------------------------------------
// The file store

class SqliteStore final : public CachedStore {
public:
    SqliteStore(DbPtr db, fs::path path, std::string name, StoreReport report)
        : db_(std::move(db)),
          path_(std::move(path)),
          name_(std::move(name)),
          report_(std::move(report)) {}

    ~SqliteStore() override {
        if (started_) {
            write_pending(Wait::Yes);
            folder_.reset();
            fold_now();
        }
        for (StmtPtr* st : {&upsert_, &clear_, &generation_, &begin_, &commit_}) {
            st->reset();
        }
        db_.reset();
    }

    // Makes the inspected file writable: the log, the schema, the statements. On failure returns
    // why, and the file holds what it held.
    std::string start(const Inspection& seen) {
        Opener op(db_.get());
        std::string journal;
        if (!op.rows("PRAGMA journal_mode=WAL",
                     [&](sqlite3_stmt* st) { journal = column_text(st, 0); })) {
            return op.error();
        }
        if (journal != "wal")
            return "it cannot use a write-ahead log (journal mode " + journal + ")";
        // NORMAL skips the fsync per commit: a killed process loses nothing, only a power cut
        // could.
        if (!op.exec("PRAGMA synchronous=NORMAL") ||
            !op.exec("PRAGMA journal_size_limit=" + std::to_string(kLogSizeLimit))) {
            return op.error();
        }
        // The hook replaces SQLite's automatic checkpoint, which would land on some unlucky write.
        sqlite3_wal_hook(db_.get(), &SqliteStore::on_commit, this);

        generation_name_ = seen.generation.current;
        if (seen.fresh || seen.version < kFormatVersion) {
            const std::string first = new_generation();
            std::string sql = "BEGIN IMMEDIATE;";
            if (seen.fresh) sql += kCreateKv;
            sql += std::string(kCreateGeneration) +
                   "INSERT INTO generation (id, current, previous) VALUES (1, '" + first +
                   "', '');PRAGMA application_id=" + std::to_string(kApplicationId) +
                   ";PRAGMA user_version=" + std::to_string(kFormatVersion) + ";COMMIT;";
            if (!op.exec(sql)) return op.error();
            generation_name_ = first;
            generation_commit_ = commits_;
        }
        if (!op.prepare(kUpsertSql, upsert_) || !op.prepare(kClearSql, clear_) ||
            !op.prepare(kGenerationSql, generation_) || !op.prepare("BEGIN IMMEDIATE", begin_) ||
            !op.prepare("COMMIT", commit_)) {
            return op.error();
        }
        sqlite3_db_config(db_.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        started_ = true;
        // A log a killed game left behind is folded in now, before the first frame, so the game's
        // own writes start a log of their own.
        fold_now();
        return {};
    }

    void checkpoint() override {
        CachedStore::checkpoint();
        const bool backlog = has_pending();
        write_pending(Wait::Yes);
        caught_up(backlog);
        fold_now();
    }

protected:
    void on_put(std::string_view key, const Value& v) override {
        const bool backlog = has_pending();
        if (!backlog && !generation_due()) {
            // The common case: one statement, committed on its own, no copy of the value.
            sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
            const int rc = upsert(key, v);
            if (rc == SQLITE_DONE) {
                written();
                return;
            }
            pending_.emplace(std::string(key), v);
        } else {
            pending_.insert_or_assign(std::string(key), v);
            write_pending(backlog ? Wait::No : Wait::Yes);
        }
        if (pending_.find(key) == pending_.end()) {
            written();
            caught_up(backlog);
        } else {
            failed([&] { return "key " + in_quotes(key); });
        }
    }

    void on_clear() override {
        const bool backlog = has_pending();
        pending_.clear();
        pending_clear_ = true;
        write_pending(backlog ? Wait::No : Wait::Yes);
        if (pending_clear_) {
            failed([] { return std::string("the save reset"); });
        } else {
            written();
            caught_up(backlog);
        }
    }

private:
    enum class Wait { No, Yes };

    bool has_pending() const { return pending_clear_ || !pending_.empty(); }

    // A log that has been folded in restarts at the next write, which must name a new
    // generation. Never twice before a fold, or the file could fall two generations behind.
    bool generation_due() const {
        const int64_t folded =
            std::max(folded_through_, folder_ ? folder_->folded_through() : int64_t{-1});
        return folded >= generation_commit_;
    }

    static int on_commit(void* self, sqlite3*, const char*, int log_pages) {
        auto* s = static_cast<SqliteStore*>(self);
        ++s->commits_;
        s->log_pages_ = log_pages;
        return SQLITE_OK;
    }

    // Steps a prepared write; on failure keeps SQLite's reason and leaves no transaction open.
    int step(sqlite3_stmt* st) {
        const int rc = sqlite3_step(st);
        if (rc != SQLITE_DONE) why_ = sqlite3_errmsg(db_.get());
        sqlite3_reset(st);
        return rc;
    }

    void roll_back() {
        if (!sqlite3_get_autocommit(db_.get())) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }

    int upsert(std::string_view key, const Value& v) {
        sqlite3_stmt* st = upsert_.get();
        sqlite3_bind_text64(st, 1, text_ptr(key), key.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int(st, 2, static_cast<int>(v.index()));
        if (const auto* i = std::get_if<int32_t>(&v)) {
            sqlite3_bind_int(st, 3, *i);
        } else if (const auto* f = std::get_if<float>(&v)) {
            // SQLite turns a NaN into NULL anyway; binding NULL says so on purpose, and the loader
            // reads a NULL float back as NaN.
            if (std::isnan(*f)) {
                sqlite3_bind_null(st, 3);
            } else {
                sqlite3_bind_double(st, 3, static_cast<double>(*f));
            }
        } else {
            const auto& s = std::get<std::string>(v);
            sqlite3_bind_text64(st, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        const int rc = step(st);
        sqlite3_clear_bindings(st);
        return rc;
    }

    int write_generation(const std::string& next) {
        sqlite3_stmt* st = generation_.get();
        sqlite3_bind_text64(st, 1, next.data(), next.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        sqlite3_bind_text64(st, 2, generation_name_.data(), generation_name_.size(),
                            SQLITE_TRANSIENT, SQLITE_UTF8);
        return step(st);
    }

    void adopt_generation(std::string next) {
        generation_name_ = std::move(next);
        generation_commit_ = commits_;
    }

    // Writes the pending reset and values, latest value per key: all in one transaction, or, when
    // that fails for another reason than a lock, one by one, so a value the disk cannot take
    // does not hold back the others. Stops at the first lock: the rest would only wait too.
    void write_pending(Wait wait) {
        if (!has_pending()) return;
        sqlite3_busy_timeout(db_.get(), wait == Wait::Yes ? kBusyTimeoutMs : 0);
        const bool generation = generation_due();
        const std::string next = generation ? new_generation() : std::string();
        const int rc = write_all_at_once(generation, next);
        if (rc != SQLITE_DONE && !is_busy(rc)) write_one_by_one(generation, next);
        after_commits();
    }

    int write_all_at_once(bool generation, const std::string& next) {
        int rc = step(begin_.get());
        if (rc == SQLITE_DONE && pending_clear_) rc = step(clear_.get());
        if (rc == SQLITE_DONE && generation) rc = write_generation(next);
        for (auto it = pending_.begin(); rc == SQLITE_DONE && it != pending_.end(); ++it) {
            rc = upsert(it->first, it->second);
        }
        if (rc == SQLITE_DONE) rc = step(commit_.get());
        if (rc != SQLITE_DONE) {
            roll_back();
            return rc;
        }
        pending_.clear();
        pending_clear_ = false;
        if (generation) adopt_generation(next);
        return rc;
    }

    void write_one_by_one(bool generation, const std::string& next) {
        if (pending_clear_) {
            if (step(clear_.get()) != SQLITE_DONE) return;
            pending_clear_ = false;
        }
        if (generation) {
            const int rc = write_generation(next);
            if (is_busy(rc)) return;
            if (rc == SQLITE_DONE) adopt_generation(next);
        }
        for (auto it = pending_.begin(); it != pending_.end();) {
            const int rc = upsert(it->first, it->second);
            if (rc == SQLITE_DONE) {
                it = pending_.erase(it);
            } else if (is_busy(rc)) {
                return;
            } else {
                ++it;
            }
        }
    }

    void written() {
        failing_ = false;
        after_commits();
    }

    // A long log is folded off the game thread; the game only asks. Where there are no threads
    // (a web page), the write that passes the mark folds what no reader holds, without waiting.
    void after_commits() {
        if (log_pages_ < kFoldLogPages) return;
        if constexpr (!kFoldOnAThread) {
            catch_up();
            return;
        }
        if (!folder_) folder_ = std::make_unique<LogFolder>(utf8_of(path_));
        folder_->request(commits_);
        if (log_pages_ >= kCatchUpLogPages) catch_up();
    }

    // PASSIVE never waits: while the thread is folding, this returns at once and the next write
    // tries again.
    void catch_up() {
        sqlite3_busy_timeout(db_.get(), 0);
        int log = 0;
        int folded = 0;
        if (sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &log,
                                      &folded) == SQLITE_OK &&
            log == folded) {
            folded_through_ = commits_;
        }
    }

    // `what` names the write for the report; it is only built when there is something to report.
    template <typename What>
    void failed(What&& what) {
        // A full disk or a lock fails every write; one line per run of failures is enough.
        if (failing_) return;
        failing_ = true;
        say(name_ + ": could not save " + what() + " (" + why_ +
            "); the game keeps it in memory and writes it as soon as the save can be written "
            "again");
    }

    void caught_up(bool had_backlog) {
        if (had_backlog && !has_pending()) {
            say(name_ + ": the save can be written again; everything kept in memory is saved");
        }
    }

    void fold_now() {
        sqlite3_busy_timeout(db_.get(), kBusyTimeoutMs);
        // TRUNCATE leaves an empty log behind, so the file on disk is the whole save again.
        int log = 0;
        int folded = 0;
        const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                 &log, &folded);
        if (rc == SQLITE_OK && log == folded) {
            folded_through_ = commits_;
            log_pages_ = 0;
        } else if (rc != SQLITE_OK && !is_busy(rc)) {
            // Busy only means another connection is reading; the log is folded in later.
            say(name_ + ": could not fold the write-ahead log into the save (" +
                sqlite3_errmsg(db_.get()) + "); the saved data is still safe in the log");
        }
    }

    void say(const std::string& line) const {
        if (report_) report_(line);
    }

    DbPtr db_;
    fs::path path_;
    std::string name_;
    StoreReport report_;
    StmtPtr upsert_;
    StmtPtr clear_;
    StmtPtr generation_;
    StmtPtr begin_;
    StmtPtr commit_;
    bool started_ = false;

    // Writes the disk refused, kept until it takes them.
    std::map<std::string, Value, std::less<>> pending_;
    bool pending_clear_ = false;
    bool failing_ = false;
    std::string why_;

    int64_t commits_ = 0;
    int log_pages_ = 0;
    int64_t folded_through_ = -1;  // the last commit known to be in the file itself
    std::string generation_name_;
    int64_t generation_commit_ = 0;  // the commit that wrote generation_name_
    std::unique_ptr<LogFolder> folder_;
};

// ---------------------------------------------------------------------------------------------
// Opening

struct Opened {
    Outcome outcome = Outcome::Unusable;
    std::string reason;
    std::unique_ptr<SqliteStore> store;
    // Filled when the save could be read but not written: the progress to show anyway.
    std::optional<Inspection> readable;
    std::vector<std::string> notes;
};

Opened try_open(const fs::path& path, const std::string& name, const StoreReport& report) {
    Opened result;
    auto failed = [&](Outcome outcome, std::string reason) {
        result.outcome = outcome;
        result.reason = std::move(reason);
        return std::move(result);
    };
    const bool has_log = size_or_zero(log_of(path)) > 0;
    std::error_code ec;
    if (fs::exists(path, ec) && size_or_zero(path) == 0) {
        // SQLite deletes a log beside an empty file, so it must go aside before SQLite looks.
        if (has_log) {
            return failed(Outcome::Damaged,
                          "the file is empty but the write-ahead log beside it is not");
        }
        result.notes.push_back(name + ": the save file was empty (0 bytes); started a fresh save");
    }

    int rc = SQLITE_OK;
    std::string error;
    DbPtr db = connect(utf8_of(path), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, rc, error);
    if (!db) return failed(Outcome::Unusable, error);

    Inspection seen = inspect(db.get(), name);
    if (seen.outcome != Outcome::Ready) return failed(seen.outcome, seen.reason);
    if (has_log && !log_belongs(path, seen.generation)) {
        return failed(Outcome::ForeignLog,
                      "the write-ahead log beside it belongs to another copy "
                      "of the save, so it would undo what the file holds");
    }
    if (sqlite3_db_readonly(db.get(), "main") == 1) {
        result.readable = std::move(seen);
        return failed(Outcome::Unusable, "it is read-only");
    }

    // From here on the file is ours and may be written.
    auto store = std::make_unique<SqliteStore>(std::move(db), path, name, report);
    if (std::string why = store->start(seen); !why.empty()) {
        result.readable = std::move(seen);
        return failed(Outcome::Unusable, why);
    }
    for (auto& [key, v] : seen.rows) {
        store->load(std::move(key), std::move(v));
    }
    for (auto& note : seen.notes) {
        result.notes.push_back(std::move(note));
    }
    result.outcome = Outcome::Ready;
    result.store = std::move(store);
    return result;
}

// A folder of our own for a copy of the save, removed with it.
class ScratchDir {
public:
    ScratchDir() {
        std::error_code ec;
        std::string pattern = utf8_of(fs::temp_directory_path(ec) / "sortie-save-XXXXXX");
        if (!ec && mkdtemp(pattern.data())) path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path_.empty()) fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The file alone, exactly as it lies, log or no log.
Inspection inspect_file_alone(const fs::path& path, const std::string& name) {
    int rc = SQLITE_OK;
    std::string error;
    DbPtr db =
        connect(file_uri(path, "immutable=1"), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, rc, error);
    if (!db) {
        Inspection none;
        none.reason = error;
        return none;
    }
    return inspect(db.get(), name);
}

// Reads the save without writing a byte in its folder: the file alone when there is no log,
// otherwise a copy of the pair, on which SQLite may replay the log as it likes.
Inspection read_untouched(const fs::path& path, const std::string& name) {
    if (size_or_zero(log_of(path)) == 0) return inspect_file_alone(path, name);
    if (size_or_zero(path) == 0) {
        Inspection damaged;
        damaged.outcome = Outcome::Damaged;
        damaged.reason = "the file is empty but the write-ahead log beside it is not";
        return damaged;
    }
    ScratchDir scratch;
    std::error_code ec;
    const fs::path copy = scratch.path() / "save.db";
    if (scratch.path().empty() || !fs::copy_file(path, copy, ec) ||
        !fs::copy_file(log_of(path), log_of(copy), ec)) {
        Inspection alone = inspect_file_alone(path, name);
        alone.notes.push_back(name + ": could not read the write-ahead log beside it (" +
                              (ec ? ec.message() : std::string("no room for a copy")) +
                              "); showing the save without its latest changes");
        return alone;
    }
    int rc = SQLITE_OK;
    std::string error;
    DbPtr db = connect(utf8_of(copy), SQLITE_OPEN_READWRITE, rc, error);
    if (!db) {
        Inspection none;
        none.reason = error;
        return none;
    }
    Inspection seen = inspect(db.get(), name);
    db.reset();
    if (seen.outcome == Outcome::Ready && !log_belongs(copy, seen.generation)) {
        Inspection alone = inspect_file_alone(path, name);
        alone.notes.push_back(name +
                              ": the write-ahead log beside it belongs to another copy of the "
                              "save; showing the save without it");
        return alone;
    }
    return seen;
}

// The files SQLite may keep beside a database; they belong to it and must travel with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

bool taken(const fs::path& p) {
    std::error_code ec;
    const auto st = fs::symlink_status(p, ec);
    // Anything we cannot even look at counts as taken: better a higher number than an overwrite.
    return fs::exists(st) || (ec && ec != std::errc::no_such_file_or_directory);
}

// The first "<path>.damaged-N" free for the file and all its sidecars.
std::optional<fs::path> free_aside(const fs::path& path, std::string& error) {
    constexpr int kMaxAsides = 100000;
    for (int n = 1; n <= kMaxAsides; ++n) {
        const fs::path aside = with_suffix(path, ".damaged-" + std::to_string(n));
        bool free = !taken(aside);
        for (const char* s : kSidecars) {
            free = free && !taken(with_suffix(aside, s));
        }
        if (free) return aside;
    }
    error = "every name up to .damaged-" + std::to_string(kMaxAsides) + " is taken";
    return std::nullopt;
}

bool move_sidecars(const fs::path& path, const fs::path& aside, std::string& error) {
    for (const char* s : kSidecars) {
        const fs::path from = with_suffix(path, s);
        if (!taken(from)) continue;
        std::error_code ec;
        fs::rename(from, with_suffix(aside, s), ec);
        // A log left behind would be replayed into the save, so give up on the path.
        if (ec) {
            error = "cannot rename " + from.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Renames the file and its sidecars aside.
std::optional<fs::path> move_aside(const fs::path& path, std::string& error) {
    auto aside = free_aside(path, error);
    if (!aside) return std::nullopt;
    std::error_code ec;
    fs::rename(path, *aside, ec);
    if (ec) {
        error = "cannot rename it to " + aside->string() + ": " + ec.message();
        return std::nullopt;
    }
    if (!move_sidecars(path, *aside, error)) return std::nullopt;
    return aside;
}

// Keeps the pair aside as found, and the file (without its log) in place: the file is a good
// save, the log is the questionable part, and either may be what the player wants back.
std::optional<fs::path> set_log_aside(const fs::path& path, std::string& error) {
    auto aside = free_aside(path, error);
    if (!aside) return std::nullopt;
    std::error_code ec;
    if (!fs::copy_file(path, *aside, ec)) {
        error = "cannot copy it to " + aside->string() + ": " + ec.message();
        fs::remove(*aside, ec);
        return std::nullopt;
    }
    if (!move_sidecars(path, *aside, error)) return std::nullopt;
    return aside;
}

bool writable(const fs::path& p) {
    return access(p.c_str(), W_OK) == 0;
}

std::unique_ptr<Store> memory_store_with(Inspection& seen) {
    auto store = std::make_unique<CachedStore>();
    for (auto& [key, v] : seen.rows) {
        store->load(std::move(key), std::move(v));
    }
    return store;
}

}  // namespace

std::unique_ptr<Store> make_memory_store() {
    return std::make_unique<CachedStore>();
}

std::unique_ptr<Store> open_file_store(const std::filesystem::path& path, StoreReport report) {
    const std::string name = path.string();
    auto say = [&](const std::string& line) {
        if (report) report(line);
    };
    auto in_memory = [&](const std::string& why) -> std::unique_ptr<Store> {
        say(name + ": " + why + "; this session's progress is kept in memory only");
        return make_memory_store();
    };
    // The player's progress stays in view even when it cannot be written: one line says so.
    auto read_only = [&](Inspection seen, const std::string& why) -> std::unique_ptr<Store> {
        say(name + ": the save cannot be written (" + why +
            "); showing the saved progress, and this session's changes are kept in memory only");
        for (const auto& note : seen.notes) {
            say(note);
        }
        return memory_store_with(seen);
    };
    auto read_without_writing = [&](const std::string& why) -> std::unique_ptr<Store> {
        Inspection seen = read_untouched(path, name);
        if (seen.outcome != Outcome::Ready) {
            return in_memory("cannot open the save (" + why + "), nor read it (" + seen.reason +
                             ")");
        }
        return read_only(std::move(seen), why);
    };

    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        return in_memory("cannot create its folder " + folder.string() + " (" + ec.message() + ")");
    }
    // Opening a file SQLite may not write leaves log and index files behind; look first.
    if (fs::exists(path, ec)) {
        if (!writable(path)) return read_without_writing("the file is read-only");
        if (!writable(folder)) return read_without_writing("its folder is read-only");
    }

    Opened opened = try_open(path, name, report);
    if (opened.outcome == Outcome::Damaged) {
        std::string error;
        const auto aside = move_aside(path, error);
        if (!aside) {
            return in_memory("the save is damaged (" + opened.reason +
                             ") and could not be moved aside (" + error + ")");
        }
        const std::string damage = opened.reason;
        opened = try_open(path, name, report);
        if (opened.outcome != Outcome::Ready) {
            return in_memory("the save was damaged (" + damage + ") and moved aside to " +
                             aside->string() + ", but a fresh save cannot be started (" +
                             opened.reason + ")");
        }
        say(name + ": the save was damaged (" + damage + "); moved it aside to " + aside->string() +
            " and started a fresh save");
    } else if (opened.outcome == Outcome::ForeignLog) {
        std::string error;
        const auto aside = set_log_aside(path, error);
        if (!aside) {
            Inspection alone = inspect_file_alone(path, name);
            if (alone.outcome != Outcome::Ready) {
                return in_memory(opened.reason + ", and the pair could not be kept aside (" +
                                 error + ")");
            }
            return read_only(std::move(alone), opened.reason +
                                                   ", and the pair could not be kept "
                                                   "aside (" +
                                                   error + ")");
        }
        const std::string doubt = opened.reason;
        opened = try_open(path, name, report);
        if (opened.outcome != Outcome::Ready) {
            return in_memory(doubt + "; kept the pair aside as " + aside->string() +
                             ", but the save cannot be opened without the log (" + opened.reason +
                             ")");
        }
        say(name + ": " + doubt + "; kept the pair aside as " + aside->string() +
            " and opened the save without the log");
    } else if (opened.outcome == Outcome::Unusable) {
        if (opened.readable) return read_only(std::move(*opened.readable), opened.reason);
        return read_without_writing(opened.reason);
    }
    for (const auto& note : opened.notes) {
        say(note);
    }
    return std::move(opened.store);
}

SaveSnapshot read_save(const std::filesystem::path& path) {
    SaveSnapshot out;
    std::error_code ec;
    if (!fs::exists(path, ec) && !ec) return out;
    const std::string name = path.string();
    Inspection seen = read_untouched(path, name);
    out.notes = std::move(seen.notes);
    switch (seen.outcome) {
        case Outcome::Ready:
            out.state = SaveSnapshot::State::Read;
            break;
        case Outcome::Damaged:
        case Outcome::ForeignLog:
            out.state = SaveSnapshot::State::Damaged;
            out.notes.push_back(name + ": the save is damaged (" + seen.reason +
                                "); the game moves it aside when it next opens it");
            return out;
        case Outcome::Unusable:
            out.state = SaveSnapshot::State::Unreadable;
            out.notes.push_back(name + ": cannot read the save (" + seen.reason + ")");
            return out;
    }
    if (size_or_zero(path) == 0) out.notes.push_back(name + ": the save file is empty (0 bytes)");
    std::sort(seen.rows.begin(), seen.rows.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, v] : seen.rows) {
        out.entries.push_back(entry_of(key, v));
    }
    return out;
}

}  // namespace sortie
