/*
 * Checks the store contract from two sides: through the Store interface, and through a separate
 * SQLite connection or raw byte reads that look at the files behind an open or closed store. One
 * table of write and check pairs runs on the memory store, the file store and the file store after
 * a reopen, so the kinds cannot drift apart. The remaining tests prepare a file, open it, and
 * compare the reported lines, the values shown and the files left in the folder. Sudden deaths and
 * resource limits happen in forked children, which send their findings back through a pipe.
 */
#include "platform/core/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/core/test_support.h"

namespace sortie {
namespace {

namespace fs = std::filesystem;

using test::TempDir;

// Collects report lines for later comparison. The callback from sink() holds a pointer to this
// object, and a store keeps its callback until it is destroyed, so a Reports must be declared
// before the store that uses it and must not be moved meanwhile.
struct Reports {
    std::vector<std::string> lines;
    StoreReport sink() {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// A file that cannot be opened reads as an empty string, so a caller that must tell a missing file
// from an empty one has to check for existence itself.
std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Overwrites the file in place and leaves any -wal or -shm file beside it alone, which several
// damage cases depend on. The stream is flushed and closed on return, so the next open sees the
// bytes.
void write_bytes(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The standard fixes the output of mt19937 for a given seed, so each seed gives the same garbage
// on every run and a failure can be repeated.
std::string random_bytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string out(n, '\0');
    for (auto& c : out) {
        c = static_cast<char>(rng() & 0xff);
    }
    return out;
}

// Compares without printing the bytes: a damaged file is kilobytes of noise.
testing::AssertionResult holds_bytes(const fs::path& p, const std::string& expected) {
    // Existence comes first because read_bytes gives "" for a missing file, which would pass as
    // equal when the expected content is itself empty.
    if (!fs::exists(p)) return testing::AssertionFailure() << p << " does not exist";
    const std::string actual = read_bytes(p);
    if (actual == expected) return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << p << " differs: " << actual.size() << " bytes, expected " << expected.size();
}

bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Lists names in this one folder, subfolders included but not entered. Directory iteration has no
// defined order, so the names are sorted to be comparable with a literal list.
std::vector<std::string> files_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A plain SQLite connection, to look at and tamper with the file behind the store's back.
class RawDb {
public:
    // With `keep_log` the write-ahead log survives the close, as it does when a process is killed.
    explicit RawDb(const fs::path& path, bool keep_log = false) {
        // A failed open still leaves a handle to ask for the message and to close later. The check
        // is a non-fatal one because a constructor cannot use the ASSERT macros, which return from
        // the function.
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db_);
        // Normally the last connection to close folds the log into the main file and deletes it.
        // Switching that off lets a test look at a save, or write to its log, and leave the log
        // for the store to deal with.
        if (keep_log) sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    // Closing needs every statement finalized first, which text() takes care of. Because the close
    // can fold the log, the moment a RawDb goes out of scope matters: a temporary closes at the
    // end of its statement, a named one at the end of its block.
    ~RawDb() { sqlite3_close(db_); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // Runs several statements separated by semicolons, unlike text(), which compiles just the
    // first. The error message is allocated by SQLite and must go back through sqlite3_free, which
    // accepts null.
    void exec(const std::string& sql) {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        EXPECT_EQ(rc, SQLITE_OK) << sql << ": " << (err ? err : "");
        sqlite3_free(err);
    }

    // First column of the first row as text; nullopt when there is no row or the query fails.
    std::optional<std::string> text(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return {};
        std::optional<std::string> out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The text belongs to the statement and dies with sqlite3_finalize, so it is copied
            // into the string first. An SQL NULL becomes "", which stays distinct from nullopt for
            // a missing row.
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = t ? t : "";
        }
        sqlite3_finalize(st);
        return out;
    }

    // A sound database answers with the single row "ok". A query that fails outright becomes "no
    // answer", so it can never be mistaken for a pass.
    std::string integrity() { return text("PRAGMA integrity_check").value_or("no answer"); }

private:
    sqlite3* db_ = nullptr;
};

// Runs `body` in a forked child, which reports what went wrong as text; "" means all was well.
// For what must not happen in the test process itself: resource limits, sudden exits.
std::string run_in_child(const std::function<void(std::string& failures)>& body) {
    // The child's exit status and the text from the pipe together form the result. A gtest
    // expectation that fails inside the body would be recorded in the child's copy of the
    // framework and lost, so the body has to append its findings to the string instead.
    int fds[2];
    if (pipe(fds) != 0) return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string failures;
        body(failures);
        // A pipe may take fewer bytes than offered, so the loop goes on from what was accepted.
        for (size_t done = 0; done < failures.size();) {
            const ssize_t n = write(fds[1], failures.data() + done, failures.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        // Leaves without unwinding the stack or running exit handlers: the child holds copies of
        // the parent's objects, temporary folders and test framework state among them, and must
        // not clean those up.
        _exit(0);
    }
    // The parent has to drop its own write end, or the read loop below would never see the end of
    // the stream after the child exits.
    close(fds[1]);
    std::string failures;
    char buf[4096];
    ssize_t n;
    // Reads to the end before waiting for the child. In the other order, a child with more text
    // than the pipe can hold would block in write while the parent blocked in waitpid.
    while ((n = read(fds[0], buf, sizeof buf)) > 0) {
        failures.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += "child did not exit cleanly (status " + std::to_string(status) + ")";
    }
    return failures;
}

// Lets floats be compared exactly: with ==, -0.0f equals 0.0f and a NaN does not equal itself, so
// neither would be tested properly.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Leaves the float and string fields at their defaults. StoreEntry compares every field, so an
// entry from a store matches only if its unused fields are at their defaults as well; the two
// builders below work the same way.
StoreEntry int_entry(std::string key, int32_t v) {
    StoreEntry e;
    e.key = std::move(key);
    e.type = StoreType::Int;
    e.i = v;
    return e;
}

StoreEntry float_entry(std::string key, float v) {
    StoreEntry e;
    e.key = std::move(key);
    e.type = StoreType::Float;
    e.f = v;
    return e;
}

StoreEntry string_entry(std::string key, std::string v) {
    StoreEntry e;
    e.key = std::move(key);
    e.type = StoreType::String;
    e.s = std::move(v);
    return e;
}

// ---------------------------------------------------------------------------------------------
// The same behaviour from every kind of store

enum class Backend { Memory, File, FileReopened };

// The name becomes the suffix of the parameterized test, so it has to be unique and made of
// characters allowed in a test name. The last return is for values outside the enumerators.
std::string backend_name(Backend b) {
    switch (b) {
        case Backend::Memory:
            return "Memory";
        case Backend::File:
            return "File";
        case Backend::FileReopened:
            return "FileReopened";
    }
    return "?";
}

// gtest finds this by argument-dependent lookup, so it must stay in the same namespace as Backend
// for failures to show the name and not raw bytes.
void PrintTo(Backend b, std::ostream* os) {
    *os << backend_name(b);
}

// Writing and checking are separate functions so that the runner can close and reopen a store
// between them. They are plain function pointers, so the lambdas in the table cannot capture;
// whatever both halves share has to be a constant at namespace scope.
struct SemanticsCase {
    const char* name;
    void (*write)(Store&);
    void (*check)(const Store&);
};

// The loop stops on size, not on a line count: it ends after 19,192 lines at 200,002 bytes. The
// numbered lines make lost, repeated or shifted parts show up, which a run of one character would
// hide. It must be defined before kAwkwardStrings, which copies it during static initialization in
// order of definition.
const std::string kLongString = [] {
    std::string s;
    for (int i = 0; s.size() < 200'000; ++i) {
        s += "line " + std::to_string(i) + "\n";
    }
    return s;
}();

// The first of each pair is the key and the second the value. The values would break SQL built by
// pasting text together, or come back altered from a store that trims, escapes or converts line
// ends.
const std::vector<std::pair<std::string, std::string>> kAwkwardStrings = {
    {"empty", ""},
    {"quotes", "it's \"quoted\" 'twice'"},
    {"injection", "x'); DROP TABLE kv; --"},
    {"like wildcards", "100% _sure_ \\escaped\\"},
    {"utf8", "héros — 勇者 🚀"},
    {"control chars", "tab\tnewline\ncr\r"},
    {"long", kLongString},
};

// Nine distinct keys, the empty one included. "%" and "_" would match other keys if a lookup used
// LIKE, and "k\n" would lose its last byte to trimming.
const std::vector<std::string> kAwkwardKeys = {
    "", " ", "'; DELETE FROM kv; --", "%", "_", "a\"b", "ключ", "key with spaces", "k\n",
};

// Each case starts on an empty store, so its checks may count entries exactly. In the checks, the
// default passed to a read usually differs from the stored value, so that a lost value cannot pass
// for a correct one.
const SemanticsCase kSemanticsCases[] = {
    {"absent keys give the defaults", [](Store& s) { s.set_int("present", 5); },
     [](const Store& s) {
         EXPECT_EQ(s.get_int("missing"), 0);
         EXPECT_EQ(s.get_int("missing", -7), -7);
         // Compares bits because a default of -0.0f would pass an ordinary comparison with 0.0f.
         EXPECT_EQ(bits(s.get_float("missing")), bits(0.0f));
         EXPECT_EQ(s.get_float("missing", 2.5f), 2.5f);
         EXPECT_EQ(s.get_string("missing"), "");
         EXPECT_EQ(s.get_string("missing", "fallback"), "fallback");
         EXPECT_FALSE(s.has_key("missing"));
         EXPECT_EQ(s.type_of("missing"), std::nullopt);
         EXPECT_TRUE(s.has_key("present"));
     }},
    {"ints keep their full range",
     [](Store& s) {
         // The extremes and -1 would show a value that was narrowed, or widened without its sign,
         // on the way to disk and back.
         s.set_int("min", std::numeric_limits<int32_t>::min());
         s.set_int("max", std::numeric_limits<int32_t>::max());
         s.set_int("minus one", -1);
     },
     [](const Store& s) {
         EXPECT_EQ(s.get_int("min", 1), std::numeric_limits<int32_t>::min());
         EXPECT_EQ(s.get_int("max", 1), std::numeric_limits<int32_t>::max());
         EXPECT_EQ(s.get_int("minus one", 1), -1);
         EXPECT_EQ(s.type_of("max"), StoreType::Int);
     }},
    {"floats keep their exact bits",
     [](Store& s) {
         // These are the values that a detour through decimal text or a plain SQL number can
         // change. SQLite, for one, turns a NaN bound as a floating-point value into NULL, so a
         // file store cannot simply hand it over and read it back.
         s.set_float("tenth", 0.1f);
         s.set_float("negative zero", -0.0f);
         s.set_float("inf", std::numeric_limits<float>::infinity());
         s.set_float("-inf", -std::numeric_limits<float>::infinity());
         s.set_float("denormal", std::numeric_limits<float>::denorm_min());
         s.set_float("max", std::numeric_limits<float>::max());
         s.set_float("lowest", std::numeric_limits<float>::lowest());
         s.set_float("nan", std::numeric_limits<float>::quiet_NaN());
     },
     [](const Store& s) {
         EXPECT_EQ(bits(s.get_float("tenth", 1)), bits(0.1f));
         EXPECT_EQ(bits(s.get_float("negative zero", 1)), bits(-0.0f));
         EXPECT_EQ(bits(s.get_float("inf")), bits(std::numeric_limits<float>::infinity()));
         EXPECT_EQ(bits(s.get_float("-inf")), bits(-std::numeric_limits<float>::infinity()));
         EXPECT_EQ(bits(s.get_float("denormal")), bits(std::numeric_limits<float>::denorm_min()));
         EXPECT_EQ(bits(s.get_float("max")), bits(std::numeric_limits<float>::max()));
         EXPECT_EQ(bits(s.get_float("lowest")), bits(std::numeric_limits<float>::lowest()));
         // A NaN has many bit patterns, so this one is required to come back as some NaN and not
         // with the same bits as the others.
         EXPECT_TRUE(std::isnan(s.get_float("nan")));
         EXPECT_EQ(s.type_of("nan"), StoreType::Float);
     }},
    {"strings are stored verbatim",
     [](Store& s) {
         for (const auto& [key, value] : kAwkwardStrings) {
             s.set_string(key, value);
         }
     },
     [](const Store& s) {
         for (const auto& [key, value] : kAwkwardStrings) {
             // The default is a non-empty word so that the stored "" under "empty" differs from an
             // absent key.
             EXPECT_EQ(s.get_string(key, "default"), value) << key;
             EXPECT_EQ(s.type_of(key), StoreType::String) << key;
         }
     }},
    {"keys are stored verbatim",
     [](Store& s) {
         for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
             // The offset of 100 keeps every value away from 0, which get_int gives for an absent
             // key; without it the first key would pass even if its write were lost.
             s.set_int(kAwkwardKeys[i], static_cast<int32_t>(i) + 100);
         }
     },
     [](const Store& s) {
         for (size_t i = 0; i < kAwkwardKeys.size(); ++i) {
             EXPECT_EQ(s.get_int(kAwkwardKeys[i]), static_cast<int32_t>(i) + 100)
                 << "key '" << kAwkwardKeys[i] << "'";
         }
         // Catches two keys that were folded into one, and stray rows made by a key that was cut
         // short.
         EXPECT_EQ(s.entries().size(), kAwkwardKeys.size());
     }},
    {"a default-constructed key is the empty key",
     [](Store& s) {
         // A default-constructed string_view has a null data pointer and not just zero length.
         // SQLite binds a null text pointer as NULL, not as empty text, so key and value both need
         // to arrive as "".
         s.set_int(std::string_view{}, 7);
         s.set_string("s", std::string_view{});
     },
     [](const Store& s) {
         EXPECT_EQ(s.get_int(""), 7);
         EXPECT_EQ(s.get_int(std::string_view{}), 7);
         EXPECT_EQ(s.get_string("s", "d"), "");
         EXPECT_EQ(s.type_of("s"), StoreType::String);
     }},
    {"keys are case-sensitive",
     [](Store& s) {
         s.set_int("Coins", 1);
         s.set_int("coins", 2);
         s.set_string("COINS", "three");
     },
     [](const Store& s) {
         EXPECT_EQ(s.get_int("Coins"), 1);
         EXPECT_EQ(s.get_int("coins"), 2);
         EXPECT_EQ(s.get_string("COINS"), "three");
         // "COINS" holds a string, so the int read gives its default and must not fall through to
         // "coins" or "Coins".
         EXPECT_EQ(s.get_int("COINS", -1), -1);
         EXPECT_FALSE(s.has_key("cOins"));
         EXPECT_EQ(s.entries().size(), 3u);
     }},
    {"a write with another type replaces value and type",
     [](Store& s) {
         // "x" passes through all three types and ends as a float, while "z" returns to the type
         // it began with. Three keys must remain in the end: a rewrite that added a row per type
         // would leave more.
         s.set_int("x", 1);
         s.set_string("x", "one");
         s.set_float("x", 1.5f);
         s.set_float("y", 2.0f);
         s.set_int("y", 2);
         s.set_string("z", "text");
         s.set_int("z", 3);
         s.set_string("z", "back to text");
     },
     [](const Store& s) {
         EXPECT_EQ(s.type_of("x"), StoreType::Float);
         EXPECT_EQ(s.get_float("x"), 1.5f);
         EXPECT_EQ(s.get_int("x", -1), -1);
         EXPECT_EQ(s.get_string("x", "d"), "d");
         EXPECT_EQ(s.type_of("y"), StoreType::Int);
         EXPECT_EQ(s.get_int("y"), 2);
         EXPECT_EQ(s.type_of("z"), StoreType::String);
         EXPECT_EQ(s.get_string("z"), "back to text");
         EXPECT_EQ(s.entries().size(), 3u);
     }},
    {"a rewrite keeps only the latest value",
     [](Store& s) {
         for (int i = 0; i < 50; ++i) {
             s.set_int("n", i);
         }
         // Goes from a very long value to a short one, so that any tail of the old value left
         // behind would show.
         s.set_string("s", kLongString);
         s.set_string("s", "short");
     },
     [](const Store& s) {
         EXPECT_EQ(s.get_int("n"), 49);
         EXPECT_EQ(s.get_string("s"), "short");
     }},
    {"a read of another type gives the caller's default, never a conversion",
     [](Store& s) {
         // The text "42" and the float 42.0f would both convert cleanly to an int, which makes
         // them the strictest test that no conversion takes place.
         s.set_string("s", "42");
         s.set_int("i", 42);
         s.set_float("f", 42.0f);
     },
     [](const Store& s) {
         EXPECT_EQ(s.get_int("s", -3), -3);
         EXPECT_EQ(s.get_float("s", 4.5f), 4.5f);
         EXPECT_EQ(s.get_string("i", "d"), "d");
         EXPECT_EQ(s.get_float("i", 1.0f), 1.0f);
         EXPECT_EQ(s.get_int("f", 7), 7);
         EXPECT_EQ(s.get_string("f"), "");
         EXPECT_EQ(s.get_int("s"), 0);
     }},
    {"values equal to a default are still present",
     [](Store& s) {
         s.set_int("zero", 0);
         s.set_float("float zero", 0.0f);
         s.set_string("empty", "");
     },
     [](const Store& s) {
         EXPECT_TRUE(s.has_key("zero"));
         EXPECT_TRUE(s.has_key("float zero"));
         EXPECT_TRUE(s.has_key("empty"));
         EXPECT_EQ(s.type_of("zero"), StoreType::Int);
         EXPECT_EQ(s.type_of("float zero"), StoreType::Float);
         EXPECT_EQ(s.type_of("empty"), StoreType::String);
         EXPECT_EQ(s.get_int("zero", 9), 0);
         EXPECT_EQ(s.get_string("empty", "d"), "");
     }},
    {"entries are sorted by key bytes and carry the values",
     [](Store& s) {
         // By bytes the order is "", "B" (0x42), "a" (0x61), "a1", "b", then "é", which starts
         // with 0xC3. An order that ignores case would move "B" past "a", and one that compares
         // bytes as signed would put "é" ahead of the letters.
         s.set_int("b", 2);
         s.set_string("é", "accent");
         s.set_float("B", 0.5f);
         s.set_int("a1", 11);
         s.set_string("a", "first");
         s.set_int("", -1);
     },
     [](const Store& s) {
         const std::vector<StoreEntry> want = {
             int_entry("", -1),   float_entry("B", 0.5f), string_entry("a", "first"),
             int_entry("a1", 11), int_entry("b", 2),      string_entry("é", "accent"),
         };
         EXPECT_EQ(s.entries(), want);
     }},
    {"new keys past the room made ahead, long ones and ones after a checkpoint all keep their "
     "own values",
     [](Store& s) {
         // More new keys than a checkpoint readies, some longer than the room each one has.
         for (int i = 0; i < 40; ++i) {
             // The factor i % 3 * 30 adds 0, 30 or 60 letters in turn: "key 9" has none, and "key
             // 8" has 60 because 8 % 3 is 2. The check must build its keys with the same formula.
             const std::string key = "key " + std::to_string(i) + std::string(i % 3 * 30, 'x');
             if (i % 2) {
                 s.set_int(key, i);
             } else {
                 s.set_string(key, "value " + std::to_string(i));
             }
             // Runs after the 10th, 20th, 30th and 40th new key, so new keys arrive both right
             // after a checkpoint and well after one.
             if (i % 10 == 9) s.checkpoint();
         }
         s.set_int("key 0", -1);  // an existing key changes type in place
     },
     [](const Store& s) {
         std::vector<StoreEntry> want;
         for (int i = 0; i < 40; ++i) {
             const std::string key = "key " + std::to_string(i) + std::string(i % 3 * 30, 'x');
             // Mirrors the writes: key 0 was first written as a string and then replaced by the
             // int -1, odd numbers hold ints and the other even ones hold strings.
             want.push_back(i == 0       ? int_entry(key, -1)
                            : i % 2 != 0 ? int_entry(key, i)
                                         : string_entry(key, "value " + std::to_string(i)));
         }
         // Needed because the keys were built in number order, while entries() goes by bytes: "key
         // 10" comes before "key 2".
         std::sort(want.begin(), want.end(),
                   [](const StoreEntry& a, const StoreEntry& b) { return a.key < b.key; });
         EXPECT_EQ(s.entries(), want);
         EXPECT_EQ(s.get_int("key 9"), 9);
         EXPECT_EQ(s.get_string("key 8" + std::string(60, 'x')), "value 8");
     }},
    {"clear removes everything and the store goes on",
     [](Store& s) {
         s.set_int("a", 1);
         s.set_float("b", 2);
         s.set_string("c", "3");
         s.clear();
         s.set_int("after", 4);
     },
     [](const Store& s) {
         EXPECT_FALSE(s.has_key("a"));
         EXPECT_FALSE(s.has_key("b"));
         EXPECT_FALSE(s.has_key("c"));
         EXPECT_EQ(s.get_int("after"), 4);
         EXPECT_EQ(s.entries().size(), 1u);
     }},
};

class StoreSemantics : public testing::TestWithParam<Backend> {};

// Runs the whole table on one backend, each case with a store of its own and, for files, a folder
// of its own. The trace names the case, since the loop hides it from the test name.
TEST_P(StoreSemantics, BehavesTheSameOnEveryBackend) {
    for (const auto& c : kSemanticsCases) {
        SCOPED_TRACE(c.name);
        if (GetParam() == Backend::Memory) {
            auto store = make_memory_store();
            c.write(*store);
            c.check(*store);
            continue;
        }
        TempDir dir;
        const fs::path path = dir / "save.db";
        Reports reports;
        auto store = open_file_store(path, reports.sink());
        c.write(*store);
        // The reset has to come first. The assignment alone would open the second store while the
        // first still held the file, and the values would not have gone through a close.
        if (GetParam() == Backend::FileReopened) {
            store.reset();
            store = open_file_store(path, reports.sink());
        }
        c.check(*store);
        // Closing before the last two checks brings in reports made while closing. It also lets
        // SQLite remove its -wal and -shm files, so the folder must hold the save and nothing
        // else.
        store.reset();
        EXPECT_EQ(reports.lines, std::vector<std::string>{});
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
    }
}

INSTANTIATE_TEST_SUITE_P(AllBackends, StoreSemantics,
                         testing::Values(Backend::Memory, Backend::File, Backend::FileReopened),
                         [](const auto& info) { return backend_name(info.param); });

// ---------------------------------------------------------------------------------------------
// File store: durability and its place on disk

TEST(FileStore, EveryWriteIsCommittedBeforeItReturns) {
    // A second connection sees committed data only, so each query right after a write proves that
    // the write did not linger in a transaction. The connection keeps the log on closing so that
    // looking does not change the files under test.
    TempDir dir;
    const fs::path path = dir / "save.db";
    Reports reports;
    auto store = open_file_store(path, reports.sink());

    store->set_int("coins", 5);
    EXPECT_EQ(RawDb(path, true).text("SELECT value FROM kv WHERE key = 'coins'"), "5");
    store->set_string("name", "it's me");
    EXPECT_EQ(RawDb(path, true).text("SELECT value FROM kv WHERE key = 'name'"), "it's me");
    // Replaces an int with a float under the same key, so the row must change its value rather
    // than gain a neighbour; the float reads as plain 0.25 in the table.
    store->set_float("coins", 0.25f);
    EXPECT_EQ(RawDb(path, true).text("SELECT value FROM kv WHERE key = 'coins'"), "0.25");
    store->clear();
    EXPECT_EQ(RawDb(path, true).text("SELECT count(*) FROM kv"), "0");
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

TEST(FileStore, OnlyACheckpointTouchesTheMainFile) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    const fs::path log = dir / "save.db-wal";
    Reports reports;
    auto store = open_file_store(path, reports.sink());
    // The copy of the file is taken after one write, so that changes made by opening the store and
    // by its first write do not count against the run that follows.
    store->set_int("warm", 1);
    const std::string before = read_bytes(path);

    // A short run of writes, below the length at which the log is folded on its own.
    for (int i = 0; i < 100; ++i) {
        // Spreads 100 commits over ten keys, k0 to k9. Each commit adds at least one 4096-byte
        // page to the log, so the log must pass 409,600 bytes while the main file stays the same
        // byte for byte.
        store->set_int(std::string("k").append(std::to_string(i % 10)), i);
    }
    EXPECT_TRUE(holds_bytes(path, before));
    EXPECT_GT(fs::file_size(log), 100u * 4096u);

    store->checkpoint();
    // The checkpoint must cut the log to nothing, not just copy its pages and leave the old
    // length. The value checked next is 99, the last i with i % 10 equal to 9.
    EXPECT_EQ(fs::file_size(log), 0u);
    EXPECT_FALSE(holds_bytes(path, before));
    EXPECT_EQ(RawDb(path, true).text("SELECT value FROM kv WHERE key = 'k9'"), "99");
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

TEST(FileStore, CreatesMissingParentFolders) {
    TempDir dir;
    const fs::path path = dir / "profiles/player one/save.db";
    Reports reports;
    // The store is a temporary, destroyed at the end of the statement, so the file is closed
    // before the next line opens it again.
    open_file_store(path, reports.sink())->set_int("level", 3);
    EXPECT_EQ(open_file_store(path, reports.sink())->get_int("level"), 3);
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

// The store's own connection is the writer: a reader elsewhere must not make writes fail.
TEST(FileStore, WritesSucceedWhileAnotherConnectionReads) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    Reports reports;
    auto store = open_file_store(path, reports.sink());
    store->set_int("a", 1);

    RawDb reader(path, true);
    // BEGIN alone takes no snapshot; the SELECT does, and the open transaction then holds it until
    // COMMIT. In that time the log cannot be restarted, since the reader still depends on the
    // state it began with.
    reader.exec("BEGIN; SELECT * FROM kv;");
    store->set_int("a", 2);
    store->checkpoint();  // cannot finish past the open read, and must not complain about it
    reader.exec("COMMIT;");
    EXPECT_EQ(reader.text("SELECT value FROM kv WHERE key = 'a'"), "2");
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

// The integrity text is kept next to the value so that a test can check the file before it trusts
// the number. The value stays 0 when the table or the row does not exist yet.
struct Counter {
    std::string integrity;
    int32_t value = 0;
};

// What a player would find after the crash: the file as it is, log included.
Counter read_counter(const fs::path& path) {
    RawDb db(path, true);  // keep the log so the next writer has to recover it itself
    Counter c;
    c.integrity = db.integrity();
    // A kill during the first open can come before the table exists, so a missing table counts as
    // 0 and not as a failure.
    if (db.text("SELECT name FROM sqlite_master WHERE name = 'kv'")) {
        c.value = std::stoi(db.text("SELECT value FROM kv WHERE key = 'counter'").value_or("0"));
    }
    return c;
}

// Counter values start at 1, so negative numbers can travel through the same pipe as markers
// without being taken for commits.
constexpr int32_t kReportedProblem = -1;
// A kill while the very first open creates the file can leave it empty; the next start says so.
constexpr int32_t kReportedEmptyFile = -2;

// Runs in the child until a signal ends it. A number goes into the pipe after set_int has
// returned, so each number the parent reads stands for a commit the store has promised to keep.
// Starting from the stored counter plus one makes every round continue from what the file held.
[[noreturn]] void count_until_killed(const fs::path& path, int out) {
    auto store = open_file_store(path, [out](const std::string& message) {
        const int32_t marker =
            message.find("was empty") != std::string::npos ? kReportedEmptyFile : kReportedProblem;
        (void)!write(out, &marker, sizeof marker);
    });
    for (int32_t v = store->get_int("counter") + 1;; ++v) {
        store->set_int("counter", v);
        (void)!write(out, &v, sizeof v);
        // Checkpoints are where the main file is rewritten, so they must be killed too.
        if (v % 64 == 0) store->checkpoint();
    }
}

TEST(FileStoreCrash, KilledWriterNeverLosesACommittedWriteNorCorruptsTheFile) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    // The seed differs between runs to reach new kill moments, and it is part of the trace so that
    // a failing sequence of delays can be looked up.
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Half the kills land at a random moment after the fork, which hits the open, the log
    // recovery and the first creation of the file. The other half wait for the first commit, so
    // that kills in the middle of writing happen however slow the machine is.
    std::uniform_int_distribution<int> from_fork_us(0, 12'000);
    std::uniform_int_distribution<int> from_first_commit_us(0, 4'000);

    constexpr int kRounds = 60;
    // What the file held after the previous round, and so the number the next child must continue
    // from. It is taken from the file and not from the pipe, because the file may be one commit
    // ahead.
    int32_t on_disk = 0;
    int rounds_with_progress = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            count_until_killed(path, fds[1]);
        }
        // While the parent holds a write end open, the loop that drains the pipe after the kill
        // would wait forever.
        close(fds[1]);

        std::vector<int32_t> reported;
        const bool wait_for_commit = round % 2 == 1;
        int32_t v = 0;
        // Blocks until the child's first message, then keeps it, since a value taken from the pipe
        // will not be delivered again.
        if (wait_for_commit && read(fds[0], &v, sizeof v) == sizeof v) reported.push_back(v);
        std::this_thread::sleep_for(std::chrono::microseconds(
            wait_for_commit ? from_first_commit_us(rng) : from_fork_us(rng)));
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        // The child must have died from this signal. Any other ending means that it crashed or
        // left by itself before the kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
        // What the child wrote stays in the pipe after its death, so commits reported just before
        // the kill are still counted.
        while (read(fds[0], &v, sizeof v) == sizeof v) {
            reported.push_back(v);
        }
        close(fds[0]);

        int32_t last = on_disk;
        for (const int32_t r : reported) {
            ASSERT_NE(r, kReportedProblem) << "the writer reported a problem";
            if (r == kReportedEmptyFile) {
                ASSERT_EQ(on_disk, 0) << "a save with commits was found empty";
                continue;
            }
            // Numbers must follow one another without a gap. If the file held 40, the pipe may
            // bring 41, 42 and 43; a first value of 40 would mean that an earlier commit was lost
            // between rounds.
            ASSERT_EQ(r, last + 1) << "the writer did not go on from what the file held";
            last = r;
        }
        ASSERT_TRUE(!wait_for_commit || !reported.empty()) << "the writer never committed";

        const Counter found = read_counter(path);
        ASSERT_EQ(found.integrity, "ok");
        // The kill can land between the commit and the write to the pipe, so with 43 as the last
        // report the file may hold 43 or 44. Less is a lost commit, and more is impossible for a
        // child that reports each step.
        ASSERT_TRUE(found.value == last || found.value == last + 1)
            << "file holds " << found.value << ", last reported commit " << last;
        if (found.value > on_disk) ++rounds_with_progress;
        on_disk = found.value;
    }
    // Guards against a run that proves nothing because the kills came too early: at least 30 of
    // the 60 rounds must have moved the counter on.
    EXPECT_GE(rounds_with_progress, kRounds / 2);
    for (const auto& name : files_in(dir.path())) {
        EXPECT_FALSE(contains(name, "damaged")) << name;
    }
}

// The store has to report the start of a run of failures and stay quiet until a write succeeds
// again. The limit applies to the whole process and cannot be raised again without privileges, so
// this happens in a child.
TEST(FileStoreFailure, AFailedWriteIsReportedOnceAndKeptInMemory) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    const std::string big(512 * 1024, 'x');

    const std::string failures = run_in_child([&](std::string& failures) {
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) failures += what + "\n";
        };
        Reports reports;
        auto store = open_file_store(path, reports.sink());
        store->set_int("coins", 1);

        // Files may not grow past 64 KiB from here: the disk is "full" for big writes.
        const rlimit limit{64 * 1024, 64 * 1024};
        // By default this signal kills a process that writes past its file size limit. Ignored, it
        // lets the write fail with an error, which is what the store sees on a refusing disk.
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &limit);

        store->set_string("big", big);
        expect(reports.lines.size() == 1, "first failure not reported exactly once");
        expect(!reports.lines.empty() && contains(reports.lines[0], path.string()) &&
                   contains(reports.lines[0], "'big'"),
               "report does not name the file and the key");
        expect(store->get_string("big") == big, "failed write not kept in memory");

        // The failure of the first big value is not over yet, so this one has to be kept in memory
        // without a second line.
        store->set_string("big2", big);
        expect(reports.lines.size() == 1, "a failure while still failing was reported again");
        expect(store->has_key("big2"), "second failed write not kept in memory");

        // A small commit still fits under the limit even though the big values are pending, and
        // its success ends the run of failures. That is why the next big write must be reported
        // again.
        store->set_int("coins", 2);
        expect(reports.lines.size() == 1, "a small write that fits failed");

        store->set_string("big3", big);
        expect(reports.lines.size() == 2, "a new failure after a success was not reported");
        store.reset();
    });
    EXPECT_EQ(failures, "");

    // Back in the parent, without the limit: the file must be sound, hold the small write and lack
    // the big values, which never fitted under 64 KiB.
    EXPECT_EQ(RawDb(path).integrity(), "ok");
    Reports reports;
    auto store = open_file_store(path, reports.sink());
    EXPECT_EQ(store->get_int("coins"), 2);
    EXPECT_FALSE(store->has_key("big"));
    EXPECT_FALSE(store->has_key("big3"));
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// Damaged and unusable files

// A save with enough rows to span many pages, closed cleanly so the log is folded in.
void make_save(const fs::path& path) {
    // 400 values of 60 bytes make 24,000 bytes without keys, more than five pages of 4096, so
    // there is a middle page to damage. The store closes on return, which leaves a single file.
    auto store = open_file_store(path, {});
    for (int i = 0; i < 400; ++i) {
        store->set_string("key" + std::to_string(i),
                          std::string(60, static_cast<char>('a' + i % 26)));
    }
}

// Makes the file at the given path from nothing. It must leave no log beside it, because the test
// compares the main file alone with the copy that is set aside.
struct DamageCase {
    const char* name;
    void (*damage)(const fs::path&);
};

const DamageCase kDamageCases[] = {
    {"random garbage", [](const fs::path& p) { write_bytes(p, random_bytes(20'000, 7)); }},
    {"valid save cut to half its size",
     [](const fs::path& p) {
         make_save(p);
         fs::resize_file(p, fs::file_size(p) / 2);
     }},
    {"valid save with a page of garbage in the middle",
     [](const fs::path& p) {
         make_save(p);
         std::string bytes = read_bytes(p);
         const std::string junk = random_bytes(4096, 11);
         // Dividing and multiplying by 4096 rounds the middle down to a page start. A file of
         // 36,864 bytes has its middle at 18,432, which becomes 16,384, so exactly the fifth page
         // is replaced and the length stays the same.
         bytes.replace(bytes.size() / 2 / 4096 * 4096, junk.size(), junk);
         write_bytes(p, bytes);
     }},
    {"valid save with a page nothing refers to",
     [](const fs::path& p) {
         // Reads never visit such a page; only the integrity check sees it.
         make_save(p);
         std::string bytes = read_bytes(p);
         // Bytes 28 to 31 of an SQLite header hold the database size in pages, high byte first. A
         // save of 10 pages gets 0, 0, 0, 11 and one more zeroed page, so the new page counts as
         // part of the database while no table and no free list leads to it.
         const uint32_t pages = static_cast<uint32_t>(bytes.size() / 4096) + 1;
         for (int i = 0; i < 4; ++i) {
             bytes[28 + i] = static_cast<char>(pages >> (24 - 8 * i));
         }
         bytes.append(4096, '\0');
         write_bytes(p, bytes);
     }},
    {"another program's database",
     [](const fs::path& p) {
         RawDb db(p);
         db.exec(
             "CREATE TABLE scores (name TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1)");
     }},
    {"another program's database with a table called kv",
     [](const fs::path& p) {
         RawDb db(p);
         // Has the right table name and plausible columns, to show that finding a table called kv
         // is not enough for a file to be taken as a save.
         db.exec("CREATE TABLE kv (key TEXT PRIMARY KEY, type INTEGER, value)");
         db.exec("INSERT INTO kv VALUES ('coins', 0, 10)");
     }},
    {"our save with the wrong columns",
     [](const fs::path& p) {
         make_save(p);
         RawDb db(p);
         db.exec(
             "DROP TABLE kv; CREATE TABLE kv (key TEXT PRIMARY KEY, payload BLOB) WITHOUT ROWID");
     }},
    {"our save with an extra table",
     [](const fs::path& p) {
         make_save(p);
         RawDb(p).exec("CREATE TABLE extra (x)");
     }},
    {"our save from a newer format",
     [](const fs::path& p) {
         make_save(p);
         // The temporary connection closes at the end of the statement and folds its change into
         // the file, so the version is in the main file and no log remains.
         RawDb(p).exec("PRAGMA user_version = 3");
     }},
};

// Each case must end the same way: one line naming both the save and its new place, the old bytes
// unchanged under the new name, and a working empty save at the old path.
TEST(FileStoreDamage, DamagedFileIsMovedAsideIntactAndAFreshSaveStarts) {
    for (const auto& c : kDamageCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "save.db";
        const fs::path aside = dir / "save.db.damaged-1";
        c.damage(path);
        // The bytes compared later come from the main file alone, so a leftover log here would
        // mean that part of the damage escapes the comparison.
        ASSERT_FALSE(fs::exists(dir / "save.db-wal"));
        const std::string original = read_bytes(path);

        Reports reports;
        auto store = open_file_store(path, reports.sink());
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_TRUE(contains(reports.lines[0], path.string())) << reports.lines[0];
        EXPECT_TRUE(contains(reports.lines[0], aside.string())) << reports.lines[0];
        EXPECT_FALSE(contains(reports.lines[0], "\n")) << reports.lines[0];
        EXPECT_TRUE(holds_bytes(aside, original));

        EXPECT_EQ(store->entries(), std::vector<StoreEntry>{});
        store->set_int("coins", 77);
        store.reset();

        // The second open must be silent. A repeated report would mean that the fresh save was
        // itself taken for damaged, or that the file set aside was looked at again.
        Reports again;
        EXPECT_EQ(open_file_store(path, again.sink())->get_int("coins"), 77);
        EXPECT_EQ(again.lines, std::vector<std::string>{});
        EXPECT_TRUE(holds_bytes(aside, original));
        EXPECT_EQ(RawDb(path).integrity(), "ok");
    }
}

// A log left beside a damaged file would be replayed into the fresh save, so it goes too; and
// the log must not be folded into the damaged file on the way out, or the copy is not what was
// found.
TEST(FileStoreDamage, LogAndIndexFilesMoveAsideWithTheFileUntouched) {
    const std::pair<const char*, void (*)(const fs::path&)> cases[] = {
        {"garbage file beside a real log",
         [](const fs::path& p) {
             // make_save closed cleanly, so this row is in the log and not in the file. The
             // garbage then replaces the file at its full length and leaves the log as it was.
             RawDb(p, true).exec("INSERT INTO kv VALUES ('from the log', 0, 1)");
             write_bytes(p, random_bytes(fs::file_size(p), 3));
         }},
        {"newer format, written only to the log",
         [](const fs::path& p) {
             // The main file still looks like a normal save; the newer version can be seen only
             // with the log applied. The store therefore has to read the log to decide, yet leave
             // both files as they were found.
             RawDb(p, true).exec(
                 "INSERT INTO kv VALUES ('from the log', 0, 1); PRAGMA user_version = 3");
         }},
    };
    for (const auto& [name, damage] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path path = dir / "save.db";
        make_save(path);
        damage(path);
        ASSERT_GT(fs::file_size(dir / "save.db-wal"), 0u);
        ASSERT_TRUE(fs::exists(dir / "save.db-shm"));
        const std::string damaged = read_bytes(path);
        const std::string log = read_bytes(dir / "save.db-wal");

        Reports reports;
        auto store = open_file_store(path, reports.sink());
        EXPECT_EQ(reports.lines.size(), 1u);
        EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1", damaged));
        EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1-wal", log));
        // The index is a cache SQLite rebuilds from the log: it must move, its bytes may change.
        EXPECT_TRUE(fs::exists(dir / "save.db.damaged-1-shm"));
        EXPECT_EQ(store->entries(), std::vector<StoreEntry>{});
        store.reset();
        // A second open would bring up the row from the old log if that log had stayed beside the
        // fresh save.
        EXPECT_EQ(open_file_store(path, reports.sink())->entries(), std::vector<StoreEntry>{});
        EXPECT_EQ(reports.lines.size(), 1u);
    }
}

TEST(FileStoreDamage, RepeatedDamageNeverReusesAnAsideName) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    // Something else already holds the third name, if only through a leftover log.
    write_bytes(dir / "save.db.damaged-3-wal", "not ours");

    std::vector<std::string> originals;
    // The three rounds must take the numbers 1, 2 and 4. Number 3 is skipped because its -wal name
    // is in use, and taking it would pair the new file with a foreign log. Each store is a
    // temporary, so it is closed before the next round overwrites the save.
    for (int i = 0; i < 3; ++i) {
        originals.push_back(random_bytes(5000, 100 + static_cast<uint32_t>(i)));
        write_bytes(path, originals.back());
        Reports reports;
        open_file_store(path, reports.sink())->set_int("round", i);
        ASSERT_EQ(reports.lines.size(), 1u);
    }
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1", originals[0]));
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-2", originals[1]));
    EXPECT_FALSE(fs::exists(dir / "save.db.damaged-3"));
    EXPECT_EQ(read_bytes(dir / "save.db.damaged-3-wal"), "not ours");
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-4", originals[2]));
    EXPECT_EQ(open_file_store(path, {})->get_int("round", -1), 2);
}

// Files that are empty databases hold nothing to lose: they simply become the save. An empty file
// may also be a save cut short, so that is said, once.
TEST(FileStoreDamage, EmptyDatabasesAreAdoptedInPlace) {
    // The second case carries a version number the store would not accept on a save with tables,
    // but without tables there is nothing to protect and the file is taken over silently. VACUUM
    // makes sure a real database is written and not just an empty file.
    const struct {
        const char* name;
        void (*make)(const fs::path&);
        bool said;
    } cases[] = {
        {"zero-length file", [](const fs::path& p) { write_bytes(p, ""); }, true},
        {"database without tables",
         [](const fs::path& p) { RawDb(p).exec("PRAGMA user_version = 7; VACUUM"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path path = dir / "save.db";
        c.make(path);
        Reports reports;
        open_file_store(path, reports.sink())->set_string("name", "hero");
        ASSERT_EQ(reports.lines.size(), c.said ? 1u : 0u);
        if (c.said) {
            EXPECT_TRUE(contains(reports.lines[0], path.string())) << reports.lines[0];
            EXPECT_TRUE(contains(reports.lines[0], "empty")) << reports.lines[0];
        }
        Reports again;
        EXPECT_EQ(open_file_store(path, again.sink())->get_string("name"), "hero");
        EXPECT_EQ(again.lines, std::vector<std::string>{});
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
    }
}

// One unreadable row must not cost the player the rest of the save.
TEST(FileStoreDamage, RowsThatCannotBeReadAreReportedAndSkipped) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    {
        // The block closes the store before the rows are added behind its back, so that they are
        // met on the next open and not by a running store.
        auto store = open_file_store(path, {});
        store->set_int("coins", 10);
        store->set_string("name", "hero");
    }
    // The type column uses 0, 1 and 2 in the order of StoreType, so 9 is unknown. 4294967296 is 2
    // to the power of 32 and too large for int32_t, and three rows hold a value that does not fit
    // their type. char(10) puts a line break into a key, which a report must show escaped to stay
    // on one line.
    RawDb(path).exec(
        "INSERT INTO kv VALUES ('unknown type', 9, 1), ('too big', 0, 4294967296), "
        "('int as text', 0, 'five'), ('float as text', 1, 'x'), ('string as int', 2, 5), "
        "('two' || char(10) || 'lines', 9, 0)");

    Reports reports;
    auto store = open_file_store(path, reports.sink());
    EXPECT_EQ(store->get_int("coins"), 10);
    EXPECT_EQ(store->get_string("name"), "hero");
    // Each key, and how a report line shows it.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"float as text", "'float as text'"}, {"int as text", "'int as text'"},
        {"string as int", "'string as int'"}, {"too big", "'too big'"},
        {"two\nlines", "'two\\nlines'"},      {"unknown type", "'unknown type'"},
    };
    ASSERT_EQ(reports.lines.size(), bad.size());
    // Line i is matched with key i, so the reports have to come in byte order of the keys and the
    // list above has to stay sorted that way.
    for (size_t i = 0; i < bad.size(); ++i) {
        const std::string& line = reports.lines[i];
        EXPECT_TRUE(contains(line, path.string())) << line;
        EXPECT_TRUE(contains(line, bad[i].second)) << line;
        EXPECT_FALSE(contains(line, "\n")) << line;
        EXPECT_FALSE(store->has_key(bad[i].first));
    }
    store->set_int("too big", 1);  // the game may write such a key again
    store.reset();
    EXPECT_EQ(open_file_store(path, {})->get_int("too big"), 1);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
}

// A lock says nothing about the bytes: the save must wait for a later run, not be moved aside.
TEST(FileStoreUnusable, ASaveLockedByAnotherProgramIsLeftAlone) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    open_file_store(path, {})->set_int("coins", 1);
    {
        RawDb other(path);
        // In this mode the connection keeps its lock after the insert has committed, until it is
        // closed. The row is thus final, but no one else can use the file in the normal way.
        other.exec("PRAGMA locking_mode = EXCLUSIVE; INSERT INTO kv VALUES ('gems', 0, 2)");

        Reports reports;
        auto store = open_file_store(path, reports.sink());
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_TRUE(contains(reports.lines[0], path.string())) << reports.lines[0];
        EXPECT_TRUE(contains(reports.lines[0], "showing the saved progress")) << reports.lines[0];
        // The player's progress stays in view, the other program's last commit included.
        EXPECT_EQ(store->get_int("coins"), 1);
        EXPECT_EQ(store->get_int("gems"), 2);
        // The write is held for this session and adds no second line, because the report made on
        // opening already covers it.
        store->set_int("coins", 5);
        EXPECT_EQ(store->get_int("coins"), 5);
        store.reset();
        EXPECT_EQ(reports.lines.size(), 1u);
    }
    Reports reports;
    auto store = open_file_store(path, reports.sink());
    // The other connection closed with its block, so the save opens normally now. It holds 1 and
    // not 5: the write of the locked session stayed in memory and ended with it.
    EXPECT_EQ(store->get_int("coins"), 1);
    EXPECT_EQ(store->get_int("gems"), 2);
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
    for (const auto& name : files_in(dir.path())) {
        EXPECT_FALSE(contains(name, "damaged")) << name;
    }
}

TEST(FileStoreUnusable, FallsBackToMemoryWithoutTouchingWhatIsThere) {
    TempDir dir;
    const fs::path blocker = dir / "blocker";
    write_bytes(blocker, "a file where a folder should be");
    fs::create_directories(dir / "folder/inside");

    // The first path needs a folder where a regular file stands, and the second is itself a folder
    // with something in it. Neither can hold a save, and neither may be moved aside to make room.
    const fs::path paths[] = {blocker / "save.db", dir / "folder"};
    for (const auto& path : paths) {
        SCOPED_TRACE(path.string());
        Reports reports;
        auto store = open_file_store(path, reports.sink());
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_TRUE(contains(reports.lines[0], path.string())) << reports.lines[0];
        store->set_int("coins", 3);
        EXPECT_EQ(store->get_int("coins"), 3);
        store->checkpoint();
    }
    EXPECT_EQ(read_bytes(blocker), "a file where a folder should be");
    EXPECT_TRUE(fs::is_directory(dir / "folder/inside"));
    EXPECT_EQ(files_in(dir.path()), (std::vector<std::string>{"blocker", "folder"}));
}

// A file the game may not write, set up the way the player's system would; root writes anyway.
TEST(FileStoreUnusable, AReadOnlySaveShowsItsProgressAndLeavesNoFilesBehind) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files and folders anyway";
    const std::pair<const char*, bool> cases[] = {{"read-only file", false},
                                                  {"read-only folder", true}};
    for (const auto& [name, folder] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path path = dir / "save.db";
        open_file_store(path, {})->set_int("coins", 40);
        const std::string bytes = read_bytes(path);
        // Without write permission on the folder, SQLite cannot create its -wal and -shm files
        // although the save itself is writable; without it on the file, the folder still accepts
        // new files. Either way the store must leave nothing new behind.
        const fs::path locked = folder ? dir.path() : path;
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::remove);

        Reports reports;
        auto store = open_file_store(path, reports.sink());
        EXPECT_EQ(store->get_int("coins"), 40);
        store->set_int("coins", 41);
        EXPECT_EQ(store->get_int("coins"), 41);
        store.reset();
        ASSERT_EQ(reports.lines.size(), 1u);
        EXPECT_TRUE(contains(reports.lines[0], "showing the saved progress")) << reports.lines[0];
        EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
        EXPECT_TRUE(holds_bytes(path, bytes));
        // Gives write permission back, since files cannot be deleted from a folder that lacks it.
        fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
    }
}

// No file may grow: the index file cannot be made, the log cannot take a page.
TEST(FileStoreUnusable, AFullDiskAtStartShowsTheProgressAndKeepsWritesInMemory) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    {
        auto store = open_file_store(path, {});
        store->set_int("coins", 70);
        store->set_string("name", "hero");
    }
    const std::string bytes = read_bytes(path);
    const std::string failures = run_in_child([&](std::string& failures) {
        // With a limit of zero no file can gain content at all. The limit cannot be taken back, so
        // the session runs in a child and the parent checks the result without it.
        const rlimit none{0, 0};
        signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &none);
        Reports reports;
        auto store = open_file_store(path, reports.sink());
        if (store->get_int("coins") != 70 || store->get_string("name") != "hero") {
            failures += "the saved progress is not shown\n";
        }
        store->set_int("coins", 71);
        if (store->get_int("coins") != 71) failures += "a write is not kept in memory\n";
        store.reset();
        if (reports.lines.size() != 1) {
            failures += std::to_string(reports.lines.size()) + " report lines, not one\n";
        }
    });
    EXPECT_EQ(failures, "");
    EXPECT_TRUE(holds_bytes(path, bytes));
    // Without the limit the save still shows 70, since the 71 lived in the child's memory.
    EXPECT_EQ(open_file_store(path, {})->get_int("coins"), 70);
}

// ---------------------------------------------------------------------------------------------
// Writes the disk refuses for a while

// Another connection holds the write lock for longer than the store waits.
TEST(FileStoreRetry, WritesRefusedByALockAreKeptAndWrittenLater) {
    // Each function gets the owning pointer and not the store, because the last one has to destroy
    // it.
    const std::pair<const char*, void (*)(std::unique_ptr<Store>&)> later[] = {
        {"by the next write", [](std::unique_ptr<Store>& s) { s->set_int("later", 1); }},
        {"by a checkpoint", [](std::unique_ptr<Store>& s) { s->checkpoint(); }},
        {"on closing", [](std::unique_ptr<Store>& s) { s.reset(); }},
    };
    for (const auto& [name, release] : later) {
        SCOPED_TRACE(name);
        TempDir dir;
        const fs::path path = dir / "save.db";
        Reports reports;
        auto store = open_file_store(path, reports.sink());
        store->set_int("coins", 1);
        {
            RawDb other(path);
            // IMMEDIATE takes the write lock at once instead of at the first write, so the three
            // writes that follow are certain to be refused while reads still work.
            other.exec("BEGIN IMMEDIATE; INSERT INTO kv VALUES ('theirs', 0, 9)");
            store->set_int("coins", 2);
            store->set_int("coins", 3);
            store->set_string("name", "hero");
            // Three refused writes give one line, which names the key of the first of them.
            ASSERT_EQ(reports.lines.size(), 1u);
            EXPECT_TRUE(contains(reports.lines[0], "'coins'")) << reports.lines[0];
            EXPECT_EQ(store->get_int("coins"), 3);  // reads see what is still pending
            EXPECT_EQ(other.text("SELECT value FROM kv WHERE key = 'coins'"), "1");
            other.exec("COMMIT");
        }
        release(store);
        RawDb after(path, true);
        EXPECT_EQ(after.text("SELECT value FROM kv WHERE key = 'coins'"), "3");
        EXPECT_EQ(after.text("SELECT value FROM kv WHERE key = 'name'"), "hero");
        // The other program's row has to survive: the pending writes are added to what the table
        // holds now and do not replace it with the store's view of it.
        EXPECT_EQ(after.text("SELECT value FROM kv WHERE key = 'theirs'"), "9");
    }
}

// Replay has to keep the order of a reset and the writes around it. If the reset were lost,
// "coins" would still be there; if it were applied last, "gems" would be gone.
TEST(FileStoreRetry, AResetRefusedByALockIsWrittenBeforeTheWritesAfterIt) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    auto store = open_file_store(path, {});
    store->set_int("coins", 1);
    {
        RawDb other(path);
        other.exec("BEGIN IMMEDIATE");
        store->set_int("coins", 2);
        store->clear();
        store->set_int("gems", 4);
        other.exec("COMMIT");
    }
    store->checkpoint();
    RawDb after(path, true);
    EXPECT_EQ(after.text("SELECT count(*) FROM kv WHERE key = 'coins'"), "0");
    EXPECT_EQ(after.text("SELECT value FROM kv WHERE key = 'gems'"), "4");
}

// ---------------------------------------------------------------------------------------------
// The write-ahead log left by a killed game

// Runs a session that dies without closing its store, as a killed game does.
void write_then_die(const fs::path& path, void (*writes)(Store&)) {
    // Releasing the pointer means that the destructor never runs, and the child then leaves
    // through _exit, so nothing closes the database or folds its log. The check that the log is
    // not empty keeps the callers from testing a replay with nothing to replay.
    const std::string failures = run_in_child([&](std::string&) {
        auto store = open_file_store(path, {});
        writes(*store);
        (void)store.release();
    });
    ASSERT_EQ(failures, "");
    ASSERT_GT(fs::file_size(path.string() + "-wal"), 0u);
}

TEST(FileStoreLog, AKilledSessionsLogIsReplayedWhateverFoldsItSaw) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    make_save(path);
    write_then_die(path, [](Store& s) {
        // The values land in different stages: "a" and "b" are folded by explicit checkpoints,
        // while the last writes of "c" may still be in a log that has started over. The 400 rows
        // of the save and these three keys make 403.
        s.set_int("a", 1);
        s.checkpoint();
        s.set_int("b", 2);
        s.checkpoint();
        // Long enough for the log to be folded on its own, perhaps more than once.
        for (int i = 0; i < 3000; ++i) {
            s.set_int("c", i);
        }
    });
    Reports reports;
    auto store = open_file_store(path, reports.sink());
    EXPECT_EQ(store->get_int("a"), 1);
    EXPECT_EQ(store->get_int("b"), 2);
    EXPECT_EQ(store->get_int("c"), 2999);
    EXPECT_EQ(store->entries().size(), 403u);
    EXPECT_EQ(reports.lines, std::vector<std::string>{});
}

// The player puts a backup back while the killed game's log still lies beside the file.
TEST(FileStoreLog, ALogFromBeforeARestoredBackupIsKeptAsideAndNotReplayed) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    make_save(path);
    const std::string backup = read_bytes(path);
    // This session closes cleanly, so the file moves on from the backup. The killed session then
    // writes a log that belongs to the later file, and its reset would leave one entry if it were
    // replayed.
    open_file_store(path, {})->set_int("played on", 1);
    write_then_die(path, [](Store& s) {
        s.clear();
        s.set_int("after a reset", 1);
    });
    const std::string log = read_bytes(dir / "save.db-wal");
    write_bytes(path, backup);

    Reports reports;
    auto store = open_file_store(path, reports.sink());
    EXPECT_EQ(store->entries().size(), 400u);
    EXPECT_FALSE(store->has_key("after a reset"));
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_TRUE(contains(reports.lines[0], (dir / "save.db.damaged-1").string()))
        << reports.lines[0];
    // The backup stays in use and is also copied aside, so that the log is kept together with the
    // file it was found beside.
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1", backup));
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1-wal", log));

    store->set_int("coins", 5);
    store.reset();
    Reports again;
    EXPECT_EQ(open_file_store(path, again.sink())->entries().size(), 401u);
    EXPECT_EQ(again.lines, std::vector<std::string>{});
}

// SQLite would delete a log beside an empty file; it may be all that is left of the save.
TEST(FileStoreLog, AnEmptyFileWithALogIsKeptAsideAsAPair) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    write_then_die(path, [](Store& s) { s.set_int("coins", 3); });
    // Cuts the file to nothing but leaves the log, which is where the one value of the killed
    // session may still be.
    fs::resize_file(path, 0);
    const std::string log = read_bytes(dir / "save.db-wal");

    Reports reports;
    auto store = open_file_store(path, reports.sink());
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_TRUE(contains(reports.lines[0], "damaged-1")) << reports.lines[0];
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1", ""));
    EXPECT_TRUE(holds_bytes(dir / "save.db.damaged-1-wal", log));
    EXPECT_EQ(store->entries(), std::vector<StoreEntry>{});
}

// The file as it lies, without its log: what a player copying only save.db would keep.
std::optional<std::string> file_alone(const fs::path& path, const std::string& sql) {
    sqlite3* db = nullptr;
    // With immutable=1 SQLite takes no locks and ignores the log, so the query sees the main file
    // as it lies and does not disturb a fold in progress. A read that fails because the file is
    // changing at that moment gives nullopt, and the caller tries again.
    const std::string uri = "file:" + path.string() + "?immutable=1";
    std::optional<std::string> out;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) ==
        SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW) {
            out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return out;
}

// Between scene loads nothing asks for a checkpoint; the log must not grow without bound.
TEST(FileStoreLog, ALongRunOfWritesIsFoldedIntoTheFileByItself) {
    TempDir dir;
    const fs::path path = dir / "save.db";
    const fs::path log = dir / "save.db-wal";
    auto store = open_file_store(path, {});
    constexpr int kRounds = 10;
    constexpr int kWritesPerRound = 600;
    uintmax_t longest = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        for (int i = 0; i < kWritesPerRound; ++i) {
            // The values grow through the whole run, so one number tells how far a fold has come.
            // In round 2, k9 goes from 1209 to 1799 and the middle is 1500, which can be reached
            // only by a fold that ran late enough in that round.
            store->set_int("k" + std::to_string(i % 10), round * kWritesPerRound + i);
        }
        longest = std::max(longest, fs::file_size(log));
        // The fold runs beside the game and takes what the log holds when it runs; writes after
        // the round's last fold wait in the log for the next one. So the file alone must come to
        // hold at least the middle of the round (several folds are due in a round), not its end.
        // Give the fold what a loaded machine may need.
        const int middle = round * kWritesPerRound + kWritesPerRound / 2;
        // An unreadable file or a missing key counts as -1, below every middle, so the loop goes
        // on waiting.
        auto folded = [&] {
            const auto v = file_alone(path, "SELECT value FROM kv WHERE key = 'k9'");
            return v ? std::stoi(*v) : -1;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (folded() < middle && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_GE(folded(), middle);
    }
    // Each folded log starts again from its beginning; a log that runs ahead of its fold is
    // folded by the writer past about a thousand pages. Unfolded, it would hold every write
    // (at least a page each: 6000 pages, about 25 MB). Folded it stays at a few MB -- but how
    // many depends on the scheduler: while the fold's thread holds the log and waits for a core,
    // the writer cannot fold either, and with eight copies of this test at once the log was seen
    // to reach 3000 pages. The bound is well under a log that never restarts in the whole run.
    constexpr uintmax_t kPage = 4096 + 24;  // a page and its frame header in the log
    // 5000 pages of 4120 bytes are 20,600,000 bytes, while a log holding all 6000 writes would
    // have at least 24,720,000.
    EXPECT_LT(longest, 5000u * kPage);
}

// ---------------------------------------------------------------------------------------------
// Looking at a save without opening it for the game

TEST(ReadSave, ReadsWhatTheGameWouldSeeWithoutTouchingAFile) {
    TempDir dir;
    const fs::path path = dir / "save.db";

    SaveSnapshot missing = read_save(path);
    EXPECT_EQ(missing.state, SaveSnapshot::State::Missing);
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{});

    make_save(path);
    write_then_die(path, [](Store& s) { s.set_string("key0", "from the log"); });
    // Taken after the killed session, so the list includes the log and whatever else that session
    // left. A look at the save must neither remove these files nor add to them.
    const std::vector<std::string> names = files_in(dir.path());
    const std::string bytes = read_bytes(path);
    const std::string log = read_bytes(dir / "save.db-wal");

    SaveSnapshot seen = read_save(path);
    EXPECT_EQ(seen.state, SaveSnapshot::State::Read);
    ASSERT_EQ(seen.entries.size(), 400u);
    // "key0" was rewritten in the log alone, so this value shows that the log was read. The count
    // stays at 400 because no new key was added.
    EXPECT_EQ(seen.entries[0], string_entry("key0", "from the log"));
    EXPECT_TRUE(std::is_sorted(seen.entries.begin(), seen.entries.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    EXPECT_EQ(seen.notes, std::vector<std::string>{});
    EXPECT_EQ(files_in(dir.path()), names);
    EXPECT_TRUE(holds_bytes(path, bytes));
    EXPECT_TRUE(holds_bytes(dir / "save.db-wal", log));

    write_bytes(path, random_bytes(8192, 5));
    // The log belongs to the old save, so it is removed to leave the garbage as a damaged file on
    // its own. The final check shows that the file stays where it is, without the rename that
    // open_file_store would make.
    fs::remove(dir / "save.db-wal");
    fs::remove(dir / "save.db-shm");
    SaveSnapshot damaged = read_save(path);
    EXPECT_EQ(damaged.state, SaveSnapshot::State::Damaged);
    ASSERT_EQ(damaged.notes.size(), 1u);
    EXPECT_TRUE(contains(damaged.notes[0], path.string())) << damaged.notes[0];
    EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"save.db"});
}

}  // namespace
}  // namespace sortie
