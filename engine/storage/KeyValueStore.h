// The persistent typed key/value store: 32-bit integers, booleans, floats and
// UTF-8 text under string keys, kept in an SQLite database.
//
// Every write is committed with a full sync before it returns, so it survives
// the process being killed right after. Each key remembers the type it was
// written with; a read with another type gives the read's default.
//
// Values are cached in memory as they are read and written: this process is
// the only one that owns the file, so a repeated read (a counter shown every
// frame) costs no database round trip. A write reaches the disk before the
// cache takes it, so a failed write never shows a value that was not saved.
//
// A database file that exists but is not a healthy SQLite database is reported
// once, with its path, and left exactly as it is: reads then give their
// defaults and writes fail with a log line, so nothing of the player's is ever
// silently thrown away.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace glen {

class KeyValueStore {
public:
    // The store at <writable directory>/profile.sqlite, opened on first use and
    // reopened when the writable directory has been pointed elsewhere.
    static KeyValueStore& shared();
    static constexpr const char* kFileName = "profile.sqlite";

    // A store on any file (created if missing).
    explicit KeyValueStore(std::string path);
    // A store on no file yet: reads give their defaults until reopen().
    KeyValueStore() = default;
    // Closes the file (if any) and opens the one at path, with an empty cache.
    void reopen(std::string path);
    ~KeyValueStore();
    KeyValueStore(const KeyValueStore&) = delete;
    KeyValueStore& operator=(const KeyValueStore&) = delete;

    int32_t getInt(std::string_view key, int32_t defaultValue = 0);
    bool getBool(std::string_view key, bool defaultValue = false);
    float getFloat(std::string_view key, float defaultValue = 0.0f);
    std::string getString(std::string_view key, std::string_view defaultValue = {});

    // True once the value is on disk.
    bool setInt(std::string_view key, int32_t value);
    bool setBool(std::string_view key, bool value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    bool usable() const { return db_ != nullptr; }
    // Writes committed since the store was opened (each one a synced commit).
    uint64_t writeCount() const { return writes_; }
    const std::string& path() const { return path_; }

private:
    enum class ValueType : int { Int = 1, Bool = 2, Float = 3, String = 4 };
    bool open();
    void close();
    bool write(std::string_view key, ValueType type, const auto& bind);

    // What the database holds under a key: nothing (monostate) or a value of
    // the type it was written with.
    using Cached = std::variant<std::monostate, int32_t, bool, float, std::string>;
    const Cached& cached(std::string_view key);
    void remember(std::string_view key, Cached value);
    std::map<std::string, Cached, std::less<>> cache_;
    uint64_t writes_ = 0;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
};

} // namespace glen
