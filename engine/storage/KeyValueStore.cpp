#include "storage/KeyValueStore.h"

#include "core/DurableWrites.h"
#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"

#include <sqlite3.h>

namespace glen {
namespace {
// An empty view may carry a null pointer, which SQLite would bind as NULL.
const char* textOf(std::string_view s) { return s.data() ? s.data() : ""; }
} // namespace

KeyValueStore& KeyValueStore::shared() {
    KeyValueStore& store = *EngineContext::current().store;
    std::string path = FileUtils::instance().writablePath() + kFileName;
    if (store.path() != path) store.reopen(std::move(path));
    return store;
}

KeyValueStore::KeyValueStore(std::string path) { reopen(std::move(path)); }

void KeyValueStore::reopen(std::string path) {
    close();
    cache_.clear();
    writes_ = 0;
    path_ = std::move(path);
    if (!open()) close();
}

KeyValueStore::~KeyValueStore() { close(); }

bool KeyValueStore::open() {
    // A damaged file is never recreated or repaired here: it stays as it is
    // for the player (or support) to rescue.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        glen::log("KeyValueStore: cannot open %s (%s); values will not be saved", path_.c_str(),
                  db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    auto exec = [&](const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; };

    // quick_check reads every page, which is cheap for a profile and catches a
    // file that has the right header but broken content.
    bool healthy = false;
    sqlite3_stmt* check = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
        sqlite3_step(check) == SQLITE_ROW) {
        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
        healthy = text && std::string_view(text) == "ok";
    }
    sqlite3_finalize(check);
    // WAL with FULL sync makes every commit durable on return without
    // rewriting the database each time.
    if (!healthy || !exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=FULL") ||
        !exec("CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)") ||
        sqlite3_prepare_v2(db_, "SELECT type, value FROM kv WHERE key = ?1", -1, &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK) {
        glen::log("KeyValueStore: %s is not a usable database (%s); it is left untouched, reads give their "
                  "defaults and nothing will be saved",
                  path_.c_str(), sqlite3_errmsg(db_));
        return false;
    }
    return true;
}

void KeyValueStore::close() {
    sqlite3_finalize(select_);
    sqlite3_finalize(upsert_);
    select_ = upsert_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

const KeyValueStore::Cached& KeyValueStore::cached(std::string_view key) {
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;
    Cached value;
    if (db_) {
        sqlite3_bind_text(select_, 1, textOf(key), static_cast<int>(key.size()), SQLITE_STATIC);
        if (sqlite3_step(select_) == SQLITE_ROW) {
            switch (static_cast<ValueType>(sqlite3_column_int(select_, 0))) {
            case ValueType::Int: value = static_cast<int32_t>(sqlite3_column_int64(select_, 1)); break;
            case ValueType::Bool: value = sqlite3_column_int(select_, 1) != 0; break;
            case ValueType::Float: value = static_cast<float>(sqlite3_column_double(select_, 1)); break;
            case ValueType::String: {
                auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select_, 1));
                value = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(select_, 1)));
                break;
            }
            }
        }
        sqlite3_reset(select_);
        sqlite3_clear_bindings(select_);
    }
    return cache_.insert_or_assign(std::string(key), std::move(value)).first->second;
}

void KeyValueStore::remember(std::string_view key, Cached value) {
    if (auto it = cache_.find(key); it != cache_.end())
        it->second = std::move(value);
    else
        cache_.emplace(std::string(key), std::move(value));
}

int32_t KeyValueStore::getInt(std::string_view key, int32_t defaultValue) {
    auto* v = std::get_if<int32_t>(&cached(key));
    return v ? *v : defaultValue;
}

bool KeyValueStore::getBool(std::string_view key, bool defaultValue) {
    auto* v = std::get_if<bool>(&cached(key));
    return v ? *v : defaultValue;
}

float KeyValueStore::getFloat(std::string_view key, float defaultValue) {
    auto* v = std::get_if<float>(&cached(key));
    return v ? *v : defaultValue;
}

std::string KeyValueStore::getString(std::string_view key, std::string_view defaultValue) {
    auto* v = std::get_if<std::string>(&cached(key));
    return v ? *v : std::string(defaultValue);
}

bool KeyValueStore::write(std::string_view key, ValueType type, const auto& bind) {
    if (!db_) {
        glen::log("KeyValueStore: not saved %.*s: %s is not usable", static_cast<int>(key.size()), key.data(),
                  path_.c_str());
        return false;
    }
    sqlite3_bind_text(upsert_, 1, textOf(key), static_cast<int>(key.size()), SQLITE_STATIC);
    sqlite3_bind_int(upsert_, 2, static_cast<int>(type));
    bind(upsert_);
    int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) {
        // Forget the key so the next read asks the database, which still holds the old value.
        if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
        glen::log("KeyValueStore: not saved %.*s in %s (%s)", static_cast<int>(key.size()), key.data(), path_.c_str(),
                  sqlite3_errmsg(db_));
        return false;
    }
    ++writes_;
    durable::wrote("commit", path_);
    return true;
}

bool KeyValueStore::setInt(std::string_view key, int32_t value) {
    if (!write(key, ValueType::Int, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); })) return false;
    remember(key, value);
    return true;
}

bool KeyValueStore::setBool(std::string_view key, bool value) {
    if (!write(key, ValueType::Bool, [&](sqlite3_stmt* s) { sqlite3_bind_int(s, 3, value ? 1 : 0); })) return false;
    remember(key, value);
    return true;
}

bool KeyValueStore::setFloat(std::string_view key, float value) {
    if (!write(key, ValueType::Float, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 3, value); })) return false;
    remember(key, value);
    return true;
}

bool KeyValueStore::setString(std::string_view key, std::string_view value) {
    if (!write(key, ValueType::String, [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 3, textOf(value), static_cast<int>(value.size()), SQLITE_STATIC);
        }))
        return false;
    remember(key, std::string(value));
    return true;
}

} // namespace glen
