// The persistent typed key/value store: 32-bit integers, booleans, floats and
// UTF-8 text under string keys, kept in an SQLite database.
//
// A write outside a transaction is committed with a full sync before it
// returns, so it survives the process being killed right after. Each key
// remembers the type it was written with; a read with another type gives the
// read's default.
//
// Transactions make one player action one commit. While one is open, writes
// and whole-file replacements of files beside the database are staged (reads
// see them at once) and commit() saves them all with one synced commit: the
// values, and a redo-journal row holding the new text of each file. Only then
// are the files replaced (each written, synced and renamed into place) and the
// rows dropped. A row still present when the store opens is applied again
// before anyone reads the files, so after a crash at any point either all of
// an action is on disk or none of it.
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

    // True once the value is on disk (in a transaction: once it is staged).
    bool setInt(std::string_view key, int32_t value);
    bool setBool(std::string_view key, bool value);
    bool setFloat(std::string_view key, float value);
    bool setString(std::string_view key, std::string_view value);

    // One commit for everything written while it is open. A transaction
    // opened while another is open joins it: only the outermost one commits,
    // and a joined one that rolls back makes the whole of it fail.
    class Transaction {
    public:
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        // One that is neither committed nor rolled back rolls back.
        ~Transaction();
        // True once everything staged is saved (for a joined one: handed on
        // to the outer one). False, with nothing of it saved, otherwise.
        bool commit();
        void rollback();

    private:
        friend class KeyValueStore;
        explicit Transaction(KeyValueStore& store) : store_(&store) {}
        KeyValueStore* store_;
    };
    [[nodiscard]] Transaction transaction();
    bool inTransaction() const { return depth_ > 0; }

    // Replaces the file `name` of the store's own folder with `contents`, in
    // the open transaction or else in a commit of its own. False when the
    // name is not a plain file name or nothing could be saved.
    bool replaceFile(std::string_view name, std::string contents);
    // A file whose newest contents the store holds and the disk does not yet:
    // staged in the open transaction, or committed but not yet put in place
    // (the disk was full). `version` changes whenever `contents` does.
    struct PendingFile {
        std::string contents;
        uint64_t version = 0;
    };
    const PendingFile* pendingFile(std::string_view name) const;
    // The folder replaceFile writes into (ends with a separator).
    std::string folder() const;

    bool usable() const { return db_ != nullptr; }
    // Synced commits since the store was opened.
    uint64_t writeCount() const { return writes_; }
    const std::string& path() const { return path_; }

private:
    enum class ValueType : int { Int = 1, Bool = 2, Float = 3, String = 4 };
    // What the database holds under a key: nothing (monostate) or a value of
    // the type it was written with.
    using Cached = std::variant<std::monostate, int32_t, bool, float, std::string>;
    using FileMap = std::map<std::string, PendingFile, std::less<>>;

    bool open();
    void close();
    bool exec(const char* sql);
    bool set(std::string_view key, Cached value);
    bool upsert(std::string_view key, const Cached& value);
    bool commitStaged();
    void discardStaged();
    // Puts committed files in place and drops their journal rows.
    void applyCommittedFiles();

    const Cached& cached(std::string_view key);
    void remember(std::string_view key, Cached value);
    std::map<std::string, Cached, std::less<>> cache_;
    uint64_t writes_ = 0;

    // The open transaction: its depth, whether a joined part rolled back, and
    // what it staged.
    int depth_ = 0;
    bool failed_ = false;
    std::map<std::string, Cached, std::less<>> stagedValues_;
    FileMap stagedFiles_;
    // Committed files not yet in place.
    FileMap committedFiles_;
    uint64_t fileVersions_ = 0;

    std::string path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* select_ = nullptr;
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* journal_ = nullptr;
    sqlite3_stmt* unjournal_ = nullptr;
};

} // namespace glen
