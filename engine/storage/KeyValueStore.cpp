/*
 * Keeps typed values in an SQLite table behind a memory cache, and lets replacements of whole
 * files be saved in the same transaction as values. Reads look at the staged values, then the
 * cache, then the database. Outside a transaction a value is written at once; inside one, values
 * and files are staged until the outermost commit() writes them together. File contents are
 * committed to the pending_files table first, then written beside the database, and only then are
 * their rows deleted; open() finishes what was left over. When the database cannot be used db_ is
 * null: reads give defaults and saves report failure.
 */
#include "storage/KeyValueStore.h"

#include "core/DurableWrites.h"
#include "core/EngineContext.h"
#include "core/Log.h"
#include "resources/FileUtils.h"

#include <sqlite3.h>

#include <filesystem>
#include <utility>
#include <vector>

namespace glen {
namespace {
// An empty view may carry a null pointer, which SQLite would bind as NULL.
const char* textOf(std::string_view s) { return s.data() ? s.data() : ""; }
} // namespace

// Compares paths on each call, so a changed writable path moves the same store object to the new
// file. References handed out earlier stay valid but then see the new file's values.
KeyValueStore& KeyValueStore::shared() {
    KeyValueStore& store = *EngineContext::current().store;
    std::string path = FileUtils::instance().writablePath() + kFileName;
    if (store.path() != path) store.reopen(std::move(path));
    return store;
}

KeyValueStore::KeyValueStore(std::string path) { reopen(std::move(path)); }

void KeyValueStore::reopen(std::string path) {
    if (depth_ > 0) {
        misuse("KeyValueStore::reopen", "%s is reopened inside a transaction; the staged changes are lost",
               path_.c_str());
        depth_ = 0;
    }
    discardStaged();
    // Files still waiting to be written are only forgotten in memory; their rows stay in the old
    // database and are picked up when it is next opened.
    committedFiles_.clear();
    close();
    // Cached values, including remembered misses, belong to the old file and would otherwise
    // answer for the new one.
    cache_.clear();
    writes_ = 0;
    path_ = std::move(path);
    // open() can fail halfway, with a handle and some statements already made. close() releases
    // them and sets db_ to null, which is what the other methods test.
    if (!open()) close();
}

KeyValueStore::~KeyValueStore() { close(); }

bool KeyValueStore::exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool KeyValueStore::open() {
    // A damaged file is never recreated or repaired here: it stays as it is
    // for the player (or support) to rescue.
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        glen::log("KeyValueStore: cannot open %s (%s); values will not be saved", path_.c_str(),
                  db_ ? sqlite3_errmsg(db_) : "out of memory");
        return false;
    }
    // Waits up to 2000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);

    // quick_check reads every page, which is cheap for a profile and catches a
    // file that has the right header but broken content.
    bool healthy = false;
    // A healthy database answers with a single row "ok"; otherwise the rows describe the damage.
    // If the statement cannot even be prepared, check stays null, which sqlite3_finalize()
    // accepts.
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
        !exec("CREATE TABLE IF NOT EXISTS pending_files (name TEXT PRIMARY KEY NOT NULL, contents BLOB NOT NULL)") ||
        sqlite3_prepare_v2(db_, "SELECT type, value FROM kv WHERE key = ?1", -1, &select_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO kv (key, type, value) VALUES (?1, ?2, ?3) "
                           "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                           -1, &upsert_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_,
                           "INSERT INTO pending_files (name, contents) VALUES (?1, ?2) "
                           "ON CONFLICT(name) DO UPDATE SET contents = excluded.contents",
                           -1, &journal_, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db_, "DELETE FROM pending_files WHERE name = ?1 AND contents = ?2", -1, &unjournal_,
                           nullptr) != SQLITE_OK) {
        glen::log("KeyValueStore: %s is not a usable database (%s); it is left untouched, reads give their "
                  "defaults and nothing will be saved",
                  path_.c_str(), sqlite3_errmsg(db_));
        return false;
    }

    // Files of an action that was cut off after its commit are put in place
    // now, before anything can read the old ones.
    sqlite3_stmt* rows = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT name, contents FROM pending_files", -1, &rows, nullptr) == SQLITE_OK) {
        while (sqlite3_step(rows) == SQLITE_ROW) {
            auto* name = reinterpret_cast<const char*>(sqlite3_column_text(rows, 0));
            auto* data = static_cast<const char*>(sqlite3_column_blob(rows, 1));
            // SQLite returns a null pointer for a blob of length zero, so an empty file needs the
            // "" fallback.
            PendingFile file{std::string(data ? data : "", static_cast<size_t>(sqlite3_column_bytes(rows, 1))),
                             ++fileVersions_};
            committedFiles_.insert_or_assign(std::string(name ? name : ""), std::move(file));
        }
    }
    sqlite3_finalize(rows);
    if (!committedFiles_.empty()) {
        glen::log("KeyValueStore: %zu file(s) of the last saved action are put in place", committedFiles_.size());
        applyCommittedFiles();
    }
    return true;
}

// The statements go first because sqlite3_close() refuses to close a connection that still has
// some. Finalizing null does nothing and the pointers are cleared, so calling this twice, as
// reopen() and then the destructor may, is harmless.
void KeyValueStore::close() {
    for (sqlite3_stmt* s : {select_, upsert_, journal_, unjournal_}) sqlite3_finalize(s);
    select_ = upsert_ = journal_ = unjournal_ = nullptr;
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

// The directory of the database with a closing slash: "/data/a.db" gives "/data/". A bare "a.db"
// gives an empty string, so file names are then relative to the working directory.
std::string KeyValueStore::folder() const {
    std::string dir = std::filesystem::path(path_).parent_path().string();
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// Staged values come first so that code inside a transaction reads its own writes. A key without a
// row is cached too, as a default-constructed value, so asking again does not query the database.
// The reference points into one of the maps; use it before the store changes.
const KeyValueStore::Cached& KeyValueStore::cached(std::string_view key) {
    if (auto staged = stagedValues_.find(key); staged != stagedValues_.end()) return staged->second;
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
        // Without the reset the statement could keep its read transaction open, and the binding
        // still points into the caller's key, which may not outlive this call.
        sqlite3_reset(select_);
        sqlite3_clear_bindings(select_);
    }
    return cache_.insert_or_assign(std::string(key), std::move(value)).first->second;
}

// Looks for the entry first, so overwriting a known key builds no new key string.
void KeyValueStore::remember(std::string_view key, Cached value) {
    if (auto it = cache_.find(key); it != cache_.end())
        it->second = std::move(value);
    else
        cache_.emplace(std::string(key), std::move(value));
}

// As in the other getters, the stored type must match exactly and nothing is converted: a key
// saved with setFloat() gives the default here.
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

// The cases follow the order of the alternatives in Cached, so reordering that variant means
// changing them too. The type is stored beside the value because cached() needs it to rebuild the
// right alternative.
bool KeyValueStore::upsert(std::string_view key, const Cached& value) {
    sqlite3_bind_text(upsert_, 1, textOf(key), static_cast<int>(key.size()), SQLITE_STATIC);
    switch (value.index()) {
    case 1:
        sqlite3_bind_int(upsert_, 2, static_cast<int>(ValueType::Int));
        sqlite3_bind_int64(upsert_, 3, std::get<int32_t>(value));
        break;
    case 2:
        sqlite3_bind_int(upsert_, 2, static_cast<int>(ValueType::Bool));
        sqlite3_bind_int(upsert_, 3, std::get<bool>(value) ? 1 : 0);
        break;
    case 3:
        sqlite3_bind_int(upsert_, 2, static_cast<int>(ValueType::Float));
        sqlite3_bind_double(upsert_, 3, std::get<float>(value));
        break;
    default: {
        const std::string& text = std::get<std::string>(value);
        sqlite3_bind_int(upsert_, 2, static_cast<int>(ValueType::String));
        // SQLITE_STATIC makes no copy; the text belongs to the caller's value, which outlives the
        // step, and the bindings are cleared below.
        sqlite3_bind_text(upsert_, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        break;
    }
    }
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    return rc == SQLITE_DONE;
}

bool KeyValueStore::set(std::string_view key, Cached value) {
    // True here means staged, not saved; whether it reaches the database is known only from the
    // outermost commit().
    if (depth_ > 0) {
        stagedValues_.insert_or_assign(std::string(key), std::move(value));
        return true;
    }
    if (!db_) {
        glen::log("KeyValueStore: not saved %.*s: %s is not usable", static_cast<int>(key.size()), key.data(),
                  path_.c_str());
        return false;
    }
    if (!upsert(key, value)) {
        // Forget the key so the next read asks the database, which still holds the old value.
        if (auto it = cache_.find(key); it != cache_.end()) cache_.erase(it);
        glen::log("KeyValueStore: not saved %.*s in %s (%s)", static_cast<int>(key.size()), key.data(), path_.c_str(),
                  sqlite3_errmsg(db_));
        return false;
    }
    ++writes_;
    durable::wrote("commit", path_);
    remember(key, std::move(value));
    // Files that could not be written after an earlier commit get another try with each successful
    // save.
    if (!committedFiles_.empty()) applyCommittedFiles();
    return true;
}

bool KeyValueStore::setInt(std::string_view key, int32_t value) { return set(key, value); }
bool KeyValueStore::setBool(std::string_view key, bool value) { return set(key, value); }
bool KeyValueStore::setFloat(std::string_view key, float value) { return set(key, value); }
bool KeyValueStore::setString(std::string_view key, std::string_view value) { return set(key, std::string(value)); }

// ---- Transactions ----

KeyValueStore::Transaction KeyValueStore::transaction() {
    // The failure flag is shared by all nesting levels, so only the outermost start may clear it.
    if (depth_++ == 0) failed_ = false;
    return Transaction(*this);
}

// Leaving the scope without commit() counts as a rollback; after either call store_ is null and
// nothing happens here.
KeyValueStore::Transaction::~Transaction() {
    if (store_) rollback();
}

bool KeyValueStore::Transaction::commit() {
    if (!store_) {
        misuse("KeyValueStore::Transaction::commit", "the transaction has already ended");
        return false;
    }
    // Detaching first ends this object's part for good, so neither a second commit() nor the
    // destructor can lower depth_ again.
    KeyValueStore& s = *std::exchange(store_, nullptr);
    // An inner commit writes nothing. With two levels open, depth_ goes from 2 to 1 and the result
    // only says that no part has failed so far; the outer commit brings it to 0 and does the
    // saving.
    if (--s.depth_ > 0) return !s.failed_;
    const bool saved = !s.failed_ && s.commitStaged();
    if (s.failed_)
        glen::log("KeyValueStore: a part of the transaction was rolled back; none of it is saved in %s",
                  s.path_.c_str());
    // After a failure this makes reads fall back to the values last saved.
    s.discardStaged();
    return saved;
}

void KeyValueStore::Transaction::rollback() {
    if (!store_) return;
    KeyValueStore& s = *std::exchange(store_, nullptr);
    // Rolling back an inner transaction dooms the outer one as well. The staged values stay
    // readable until the outermost level ends, and then they are all dropped.
    s.failed_ = true;
    if (--s.depth_ == 0) s.discardStaged();
}

void KeyValueStore::discardStaged() {
    stagedValues_.clear();
    stagedFiles_.clear();
}

bool KeyValueStore::commitStaged() {
    // An empty transaction succeeds without touching the database, even when that is unusable.
    if (stagedValues_.empty() && stagedFiles_.empty()) return true;
    if (!db_) {
        glen::log("KeyValueStore: %zu value(s) and %zu file(s) not saved: %s is not usable", stagedValues_.size(),
                  stagedFiles_.size(), path_.c_str());
        return false;
    }
    // Takes the write lock at the start, so a conflict with another connection shows before any
    // row is written. After the first failure ok skips the remaining steps.
    bool ok = exec("BEGIN IMMEDIATE");
    for (auto it = stagedValues_.begin(); ok && it != stagedValues_.end(); ++it) ok = upsert(it->first, it->second);
    for (auto it = stagedFiles_.begin(); ok && it != stagedFiles_.end(); ++it) {
        const std::string& text = it->second.contents;
        sqlite3_bind_text(journal_, 1, it->first.data(), static_cast<int>(it->first.size()), SQLITE_STATIC);
        // data() of an empty string is not null, so an empty file is bound as a zero-length blob
        // and passes the NOT NULL rule.
        sqlite3_bind_blob(journal_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        ok = sqlite3_step(journal_) == SQLITE_DONE;
        sqlite3_reset(journal_);
        sqlite3_clear_bindings(journal_);
    }
    ok = ok && exec("COMMIT");
    if (!ok) {
        // Logged before the rollback, which would replace SQLite's error message.
        glen::log("KeyValueStore: an action of %zu value(s) and %zu file(s) is not saved in %s (%s)",
                  stagedValues_.size(), stagedFiles_.size(), path_.c_str(), sqlite3_errmsg(db_));
        exec("ROLLBACK");
        return false;
    }
    ++writes_;
    durable::wrote("commit", path_);
    // The cache is updated only after COMMIT has succeeded, so a failed transaction leaves it as
    // it was. A newer version of a file replaces one still waiting under the same name.
    for (auto& [key, value] : stagedValues_) remember(key, std::move(value));
    for (auto& [name, file] : stagedFiles_) committedFiles_.insert_or_assign(name, std::move(file));
    stagedValues_.clear();
    stagedFiles_.clear();
    // A file that cannot be written now does not make the commit fail: its contents are in the
    // database and are tried again later.
    applyCommittedFiles();
    return true;
}

// Writes each waiting file, then deletes the rows of those that succeeded. A file that fails keeps
// both its row and its entry in committedFiles_. The names are collected first because erasing
// inside the loop would disturb the iteration.
void KeyValueStore::applyCommittedFiles() {
    std::vector<std::string> placed;
    for (const auto& [name, file] : committedFiles_) {
        if (FileUtils::writeFileAtomically(folder() + name, file.contents))
            placed.push_back(name);
        else
            glen::log("KeyValueStore: %s keeps its saved contents in %s until it can be written", name.c_str(),
                      path_.c_str());
    }
    if (placed.empty()) return;
    // The rows need not reach the disk at once: a row that comes back after a
    // crash only writes the same contents again.
    bool ok = exec("PRAGMA synchronous=NORMAL") && exec("BEGIN");
    for (const std::string& name : placed) {
        const std::string& text = committedFiles_.find(name)->second.contents;
        // The row is matched by name and contents, so only the version that was just written is
        // deleted.
        sqlite3_bind_text(unjournal_, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
        sqlite3_bind_blob(unjournal_, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        ok = ok && sqlite3_step(unjournal_) == SQLITE_DONE;
        sqlite3_reset(unjournal_);
        sqlite3_clear_bindings(unjournal_);
    }
    ok = ok && exec("COMMIT");
    if (!ok) exec("ROLLBACK");
    // Must come after the transaction has ended, since SQLite refuses to change this setting
    // inside one. It runs after a failure too, because later commits count on FULL.
    exec("PRAGMA synchronous=FULL");
    // Done even if deleting the rows failed: the files are in place, and a leftover row only makes
    // the next open() write the same contents again.
    for (const std::string& name : placed) committedFiles_.erase(name);
}

// ---- Files ----

namespace {
// Refusing the whole prefix also covers the files SQLite keeps beside the database, whose names
// add "-wal" or "-shm" to its own.
bool plainFileName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && !name.starts_with(KeyValueStore::kFileName);
}
} // namespace

bool KeyValueStore::replaceFile(std::string_view name, std::string contents) {
    if (!plainFileName(name)) {
        misuse("KeyValueStore::replaceFile", "'%.*s' is not a plain file name beside the store",
               static_cast<int>(name.size()), name.data());
        return false;
    }
    // Alone, this is the outermost transaction and its commit saves the file at once. Inside
    // another it only stages the contents, and the last replacement of a name wins.
    Transaction own = transaction();
    stagedFiles_.insert_or_assign(std::string(name), PendingFile{std::move(contents), ++fileVersions_});
    return own.commit();
}

// Staged contents are newer than committed ones, so they are looked up first. The pointer is good
// only until that entry is replaced or removed, which a commit can do.
const KeyValueStore::PendingFile* KeyValueStore::pendingFile(std::string_view name) const {
    if (auto it = stagedFiles_.find(name); it != stagedFiles_.end()) return &it->second;
    if (auto it = committedFiles_.find(name); it != committedFiles_.end()) return &it->second;
    return nullptr;
}

} // namespace glen
