#include "platform/store.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <map>
#include <system_error>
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

// Marks a file as a save of this game, so that a foreign database is never taken for one.
constexpr int64_t kApplicationId = 0x53525449;  // "SRTI"
constexpr int64_t kFormatVersion = 1;

// WITHOUT ROWID keeps each row in one b-tree, so a write touches as few pages as possible.
constexpr const char* kCreateSchema =
    "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value) WITHOUT ROWID;";
constexpr const char* kUpsertSql =
    "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kClearSql = "DELETE FROM kv";
constexpr const char* kLoadSql = "SELECT key, type, value FROM kv";

class CachedStore : public Store {
public:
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
        for (const auto& [key, v] : values_) {
            StoreEntry e;
            e.key = key;
            e.type = type_of_value(v);
            if (const auto* i = std::get_if<int32_t>(&v)) e.i = *i;
            if (const auto* f = std::get_if<float>(&v)) e.f = *f;
            if (const auto* s = std::get_if<std::string>(&v)) e.s = *s;
            out.push_back(std::move(e));
        }
        return out;
    }

    void clear() override {
        values_.clear();
        on_clear();
    }

    void load(std::string key, Value v) { values_.insert_or_assign(std::move(key), std::move(v)); }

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
        auto it = values_.find(key);
        if (it == values_.end()) {
            it = values_.emplace(std::string(key), std::move(v)).first;
        } else {
            it->second = std::move(v);
        }
        on_put(key, it->second);
    }

    // std::less<> lets string_view keys look up without building a std::string per read.
    std::map<std::string, Value, std::less<>> values_;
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

class SqliteStore final : public CachedStore {
public:
    SqliteStore(DbPtr db, StmtPtr upsert, StmtPtr clear, std::string name, StoreReport report)
        : db_(std::move(db)),
          upsert_(std::move(upsert)),
          clear_(std::move(clear)),
          name_(std::move(name)),
          report_(std::move(report)) {}

    ~SqliteStore() override {
        checkpoint();
        upsert_.reset();
        clear_.reset();
        db_.reset();
    }

    void checkpoint() override {
        // TRUNCATE leaves an empty log behind, so the file on disk is the whole save again.
        const int rc = sqlite3_wal_checkpoint_v2(db_.get(), nullptr, SQLITE_CHECKPOINT_TRUNCATE,
                                                 nullptr, nullptr);
        // Busy only means another connection is reading; the log is folded in on a later call.
        if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY) {
            say(name_ + ": could not fold the write-ahead log into the save (" +
                sqlite3_errmsg(db_.get()) + "); the saved data is still safe in the log");
        }
    }

protected:
    void on_put(std::string_view key, const Value& v) override {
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
        finish(st, [&] { return "key " + in_quotes(key); });
    }

    void on_clear() override {
        finish(clear_.get(), [] { return std::string("the save reset"); });
    }

private:
    // `what` names the write for the report; it is only built when there is something to report.
    template <typename What>
    void finish(sqlite3_stmt* st, What&& what) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) {
            sqlite3_reset(st);
            failing_ = false;
            return;
        }
        const std::string why = sqlite3_errmsg(db_.get());
        sqlite3_reset(st);
        // Failed statements normally roll themselves back; make sure no transaction stays open
        // to swallow the writes that follow.
        if (!sqlite3_get_autocommit(db_.get())) {
            sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        // A full disk fails every write; one line per run of failures is enough.
        if (!failing_) {
            failing_ = true;
            say(name_ + ": could not save " + what() + " (" + why +
                "); the game keeps it in memory only until the save can be written again");
        }
    }

    void say(const std::string& line) const {
        if (report_) report_(line);
    }

    DbPtr db_;
    StmtPtr upsert_;
    StmtPtr clear_;
    std::string name_;
    StoreReport report_;
    bool failing_ = false;
};

// ---------------------------------------------------------------------------------------------
// Opening

// What to do with the file when it could not be opened as a save.
enum class Outcome {
    Ready,
    Damaged,   // the file itself is bad: move it aside and start afresh
    Unusable,  // the file may be fine but cannot be used now (locked, unreadable path, ...)
};

struct Opened {
    Outcome outcome = Outcome::Unusable;
    std::string reason;
    std::unique_ptr<SqliteStore> store;
    std::vector<std::string> notes;
};

// Only these mean the bytes are bad; anything else (I/O errors, locks, memory) says nothing about
// the file, and moving a good save aside over a passing lock would lose the player's progress.
bool is_damage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB || primary == SQLITE_FORMAT;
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

    bool exec(const char* sql) {
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK || fail(rc);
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
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            return Value(std::string(text, static_cast<size_t>(sqlite3_column_bytes(st, 2))));
        }
        default:
            why = "it has the unknown type " + std::to_string(type);
            return std::nullopt;
    }
}

Opened try_open(const fs::path& path, const std::string& name, const StoreReport& report) {
    Opened result;
    const std::u8string u8 = path.u8string();
    const std::string utf8(u8.begin(), u8.end());

    sqlite3* raw = nullptr;
    const int open_rc =
        sqlite3_open_v2(utf8.c_str(), &raw,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    DbPtr db(raw);
    if (open_rc != SQLITE_OK) {
        result.reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(open_rc);
        return result;
    }
    sqlite3_extended_result_codes(db.get(), 1);
    // Until the file is known to be ours nothing may write to it, or the copy moved aside would
    // no longer be the bytes we found. Closing would otherwise fold a leftover log into it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // A save file is outside data: refuse schema tricks hidden in it.
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);

    Opener op(db.get());
    auto failed = [&](Outcome outcome, std::string reason) {
        result.outcome = outcome;
        result.reason = std::move(reason);
        return std::move(result);
    };
    auto sqlite_failed = [&] { return failed(op.failed_outcome(), op.error()); };

    int64_t app_id = 0;
    int64_t version = 0;
    std::vector<std::pair<std::string, std::string>> objects;
    if (!op.int_pragma("PRAGMA application_id", app_id) ||
        !op.int_pragma("PRAGMA user_version", version) ||
        !op.rows("SELECT type, name FROM sqlite_master", [&](sqlite3_stmt* st) {
            objects.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        })) {
        return sqlite_failed();
    }

    // A brand-new file, or one killed before its first commit, is an empty database.
    const bool fresh = app_id == 0 && objects.empty();
    if (!fresh) {
        if (app_id != kApplicationId) return failed(Outcome::Damaged, "it is not a sortie save");
        if (version != kFormatVersion) {
            return failed(Outcome::Damaged,
                          "it has the unknown save format version " + std::to_string(version));
        }
        if (objects.size() != 1 ||
            objects[0] != std::pair<std::string, std::string>("table", "kv")) {
            return failed(Outcome::Damaged, "it holds unexpected tables");
        }
        std::vector<std::pair<std::string, int64_t>> columns;
        if (!op.rows("PRAGMA table_info(kv)", [&](sqlite3_stmt* st) {
                columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                                     sqlite3_column_int64(st, 5));
            })) {
            return sqlite_failed();
        }
        const std::vector<std::pair<std::string, int64_t>> expected = {
            {"key", 1}, {"type", 0}, {"value", 0}};
        if (columns != expected) return failed(Outcome::Damaged, "its table has the wrong columns");
    }

    std::string integrity;
    if (!op.rows("PRAGMA integrity_check(1)", [&](sqlite3_stmt* st) {
            integrity = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        })) {
        return sqlite_failed();
    }
    if (integrity != "ok") {
        return failed(Outcome::Damaged, "it fails the integrity check: " + one_line(integrity));
    }

    // Read the rows before anything writes, so that a row SQLite cannot read still counts as
    // damage found in the untouched file.
    std::vector<std::pair<std::string, Value>> loaded;
    if (!fresh) {
        if (!op.rows(kLoadSql, [&](sqlite3_stmt* st) {
                const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
                std::string key(k ? k : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
                std::string why;
                if (auto v = decode_row(st, why)) {
                    loaded.emplace_back(std::move(key), std::move(*v));
                } else {
                    result.notes.push_back(name + ": ignoring saved key " + in_quotes(key) +
                                           " because " + why);
                }
            })) {
            return sqlite_failed();
        }
    }

    // From here on the file is ours and may be written.
    std::string journal;
    if (!op.rows("PRAGMA journal_mode=WAL", [&](sqlite3_stmt* st) {
            journal = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        })) {
        return failed(Outcome::Unusable, op.error());
    }
    if (journal != "wal") {
        return failed(Outcome::Unusable,
                      "it cannot use a write-ahead log (journal mode " + journal + ")");
    }
    // NORMAL skips the fsync per commit: a killed process loses nothing, only a power cut could.
    if (!op.exec("PRAGMA synchronous=NORMAL")) return failed(Outcome::Unusable, op.error());
    // An automatic checkpoint would land on some unlucky write; checkpoint() does it instead.
    sqlite3_wal_autocheckpoint(db.get(), 0);
    sqlite3_db_config(db.get(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    if (fresh) {
        const std::string init = std::string("BEGIN IMMEDIATE;") + kCreateSchema +
                                 "PRAGMA application_id=" + std::to_string(kApplicationId) +
                                 ";PRAGMA user_version=" + std::to_string(kFormatVersion) +
                                 ";COMMIT;";
        if (!op.exec(init.c_str())) {
            sqlite3_exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
            return failed(Outcome::Unusable, op.error());
        }
    }

    StmtPtr upsert;
    StmtPtr clear;
    if (!op.prepare(kUpsertSql, upsert) || !op.prepare(kClearSql, clear)) {
        return failed(Outcome::Unusable, op.error());
    }

    result.outcome = Outcome::Ready;
    result.store = std::make_unique<SqliteStore>(std::move(db), std::move(upsert), std::move(clear),
                                                 name, report);
    for (auto& [key, v] : loaded) {
        result.store->load(std::move(key), std::move(v));
    }
    return result;
}

// The files SQLite may keep beside a database; they belong to it and must travel with it.
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

fs::path with_suffix(const fs::path& p, const std::string& suffix) {
    fs::path out = p;
    out += suffix;
    return out;
}

bool taken(const fs::path& p) {
    std::error_code ec;
    const auto st = fs::symlink_status(p, ec);
    // Anything we cannot even look at counts as taken: better a higher number than an overwrite.
    return fs::exists(st) || (ec && ec != std::errc::no_such_file_or_directory);
}

// Renames the file and its sidecars to the first "<path>.damaged-N" free for all of them.
std::optional<fs::path> move_aside(const fs::path& path, std::string& error) {
    constexpr int kMaxAsides = 100000;
    for (int n = 1; n <= kMaxAsides; ++n) {
        const fs::path aside = with_suffix(path, ".damaged-" + std::to_string(n));
        bool free = !taken(aside);
        for (const char* s : kSidecars) {
            free = free && !taken(with_suffix(aside, s));
        }
        if (!free) continue;

        std::error_code ec;
        fs::rename(path, aside, ec);
        if (ec) {
            error = "cannot rename it to " + aside.string() + ": " + ec.message();
            return std::nullopt;
        }
        for (const char* s : kSidecars) {
            const fs::path from = with_suffix(path, s);
            if (!taken(from)) continue;
            fs::rename(from, with_suffix(aside, s), ec);
            // A log left behind would be replayed into the fresh save, so give up on the path.
            if (ec) {
                error = "cannot rename " + from.string() + ": " + ec.message();
                return std::nullopt;
            }
        }
        return aside;
    }
    error = "every name up to .damaged-" + std::to_string(kMaxAsides) + " is taken";
    return std::nullopt;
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

    if (path.has_parent_path()) {
        std::error_code ec;
        fs::create_directories(path.parent_path(), ec);
        if (ec) {
            return in_memory("cannot create its folder " + path.parent_path().string() + " (" +
                             ec.message() + ")");
        }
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
    } else if (opened.outcome == Outcome::Unusable) {
        return in_memory("cannot open the save (" + opened.reason + ")");
    }
    for (const auto& note : opened.notes) {
        say(note);
    }
    return std::move(opened.store);
}

}  // namespace sortie
