/*
 * Moves the contents of a SQLite database file into a PostgreSQL database, table by table, in one
 * PostgreSQL transaction. run checks both locations, lets the SQLite store bring the file to the
 * current schema, requires the target's account tables to be empty, and then streams each entry of
 * the tables array through copyTable with COPY. Sequences are moved past the copied ids, and the
 * array is walked again to compare row counts before the commit. An exception on the way leaves
 * the transaction uncommitted.
 */
#include "admin/StoreMigration.h"

#include "store/PgConnection.h"
#include "store/PostgresStore.h"
#include "store/SqliteConnection.h"
#include "store/SqliteStore.h"
#include "store/StoreFactory.h"

#include <deque>
#include <stdexcept>
#include <vector>

namespace trailmark {

namespace {

// An index in blob matches a position in the column lists. Positions past its end count as text,
// so an empty blob means no binary columns.
struct Table {
    const char* name;
    // The same columns on both sides, in this order; the SQLite side may read an expression.
    const char* sqliteColumns;
    const char* postgresColumns;
    std::vector<bool> blob; // columns copied as bytea
};

// Drives both the copy and the count comparison, so a table left out here would be neither moved
// nor reported. accounts stands before the tables that carry an account_id. For sessions the
// SQLite rowid becomes the PostgreSQL id, and token_digest, at index 1, is its one binary column.
const Table tables[] = {
    {"accounts",
     "id, email, email_key, password_hash, oauth_provider, oauth_key, nickname, created_at, diamond, zobean, "
     "pet_num, exp, hero_level, double_coin, double_exp, lottery_num, best_score, score_seq, best_kill, kill_seq, "
     "revision, balances_at, off_boards",
     "id, email, email_key, password_hash, oauth_provider, oauth_key, nickname, created_at, diamond, zobean, "
     "pet_num, exp, hero_level, double_coin, double_exp, lottery_num, best_score, score_seq, best_kill, kill_seq, "
     "revision, balances_at, off_boards",
     {}},
    {"sessions",
     "rowid, token_digest, account_id, created_at",
     "id, token_digest, account_id, created_at",
     {false, true, false, false}},
    {"records", "account_id, kind, content, updated_at", "account_id, kind, content, updated_at", {}},
    {"gift_packs", "kind, pid, prizes", "kind, pid, prizes", {}},
    {"pack_claims", "account_id, pid, claimed_at", "account_id, pid, claimed_at", {}},
    {"bulletin", "id, text, created_at", "id, text, created_at", {}},
    {"draw_weights", "cell, weight", "cell, weight", {}},
    // The device token key: tokens handed out before the move stay valid.
    {"secret_keys", "name, value", "name, value", {}},
    {"reviews", "id, account_id, at, what", "id, account_id, at, what", {}},
};

// The SQLite connection caches statements by the address of their text: each
// text built here gets an address of its own that lives as long as the process.
const char* lasting(const std::string& sql) {
    // A deque keeps its elements in place when it grows at the end; a vector would move the
    // strings and, for short ones, change the address c_str() gave out. Asking for the same text
    // again returns the same address.
    static std::deque<std::string> texts;
    for (const auto& text : texts) {
        if (text == sql) return text.c_str();
    }
    texts.push_back(sql);
    return texts.back().c_str();
}

// One field of COPY's text format.
void appendField(std::string& line, const std::string& value) {
    // Tab and newline separate fields and rows in COPY and backslash starts an escape, so a raw
    // one inside a value would shift the columns or split the row.
    for (const char c : value) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\t': line += "\\t"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line.push_back(c);
        }
    }
}

std::string hexOf(const std::vector<unsigned char>& bytes) { return PgConnection::hex(bytes.data(), bytes.size()); }

std::int64_t countRows(SqliteConnection& db, const std::string& table) {
    auto q = db.query(lasting("SELECT COUNT(*) FROM " + table));
    return q.step() ? q.integer(0) : 0;
}

std::int64_t countRows(PgConnection& db, const std::string& table) {
    return db.query("SELECT COUNT(*) FROM " + table).integer(0, 0);
}

void copyTable(SqliteConnection& source, PgConnection& target, const Table& table) {
    const std::string select = std::string("SELECT ") + table.sqliteColumns + " FROM " + table.name;
    auto q = source.query(lasting(select));
    const std::string copy = std::string("COPY ") + table.name + " (" + table.postgresColumns + ") FROM STDIN";
    PGconn* pg = target.native();
    PGresult* started = PQexec(pg, copy.c_str());
    const bool ready = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!ready) throw StoreError(std::string("cannot copy into ") + table.name + ": " + PQerrorMessage(pg));
    std::string chunk;
    // Rows gather until the chunk passes 1 MiB (1 << 20 bytes), so the buffer does not grow with
    // the table. The size is tested after a row's newline, so each chunk ends on a whole row.
    auto flush = [&] {
        if (!chunk.empty() && PQputCopyData(pg, chunk.data(), static_cast<int>(chunk.size())) != 1)
            throw StoreError(std::string("copying ") + table.name + " failed: " + PQerrorMessage(pg));
        chunk.clear();
    };
    while (q.step()) {
        for (int column = 0; column < q.columns(); ++column) {
            if (column > 0) chunk.push_back('\t');
            if (q.isNull(column)) {
                // Written past appendField, which would double the backslash and turn the null
                // marker into plain text. An empty string goes out as an empty field and so stays
                // distinct from null.
                chunk += "\\N";
                continue;
            }
            const bool isBlob = static_cast<std::size_t>(column) < table.blob.size() && table.blob[column];
            if (isBlob) {
                const auto bytes = q.blob(column);
                appendField(chunk, hexOf(std::vector<unsigned char>(bytes.begin(), bytes.end())));
            } else {
                appendField(chunk, q.text(column));
            }
        }
        chunk.push_back('\n');
        if (chunk.size() > (1 << 20)) flush();
    }
    flush();
    if (PQputCopyEnd(pg, nullptr) != 1)
        throw StoreError(std::string("copying ") + table.name + " failed: " + PQerrorMessage(pg));
    // The server's verdict on the rows, such as a broken constraint, arrives here. The message is
    // copied before PQclear frees it, and the results are then drained to null because libpq takes
    // no new command on the connection before that.
    PGresult* finished = PQgetResult(pg);
    const bool ok = PQresultStatus(finished) == PGRES_COMMAND_OK;
    const std::string message = ok ? "" : PQresultErrorMessage(finished);
    PQclear(finished);
    while (PGresult* extra = PQgetResult(pg)) PQclear(extra);
    if (!ok) throw StoreError(std::string("copying ") + table.name + " failed: " + message);
}

} // namespace

void StoreMigration::run(const std::string& from, const std::string& to, std::ostream& out) {
    if (!from.starts_with("sqlite:")) throw std::invalid_argument("--from needs a sqlite:PATH location");
    if (!StoreFactory::isPostgres(to)) throw std::invalid_argument("--to needs a postgresql:// location");
    // Seven is the length of "sqlite:", so sqlite:game.db gives game.db, and a bare sqlite: gives
    // an empty path, refused next.
    const std::string path = from.substr(7);
    if (path.empty()) throw std::invalid_argument("the database path is empty");
    {
        // Opening the file as the service does brings it to the current schema;
        // a file that does not exist is not created.
        SqliteConnection probe(path, 5000, true);
        SqliteStore::Options options;
        options.path = path;
        SqliteStore upgrade(options);
    }
    SqliteConnection source(path, 5000, true);
    PostgresStore::Options options;
    options.uri = to;
    options.connections = 1;
    PostgresStore target(options);
    target.withConnection([&](PgConnection& db) {
        PgConnection::Transaction transaction(db);
        // The four content tables are not asked about: a new database may already have rows there,
        // and they are emptied below.
        for (const char* table : {"accounts", "sessions", "records", "pack_claims", "reviews"}) {
            if (countRows(db, table) > 0)
                throw StoreError("the target database is not empty: its " + std::string(table) +
                                 " table has rows (schema " + target.schema() + ")");
        }
        // The content a new database is seeded with (and a key an instance
        // may have made) gives way to the copied one.
        db.exec("DELETE FROM gift_packs; DELETE FROM bulletin; DELETE FROM draw_weights; DELETE FROM secret_keys");
        // One announcement per copied session would only flood the channel: no instance runs yet.
        db.exec("ALTER TABLE sessions DISABLE TRIGGER sessions_change");
        // The source is read in one snapshot, so the counts compare like with like.
        source.exec("BEGIN");
        for (const auto& table : tables) copyTable(source, db, table);
        // Part of the same transaction, so a rollback also restores the trigger.
        db.exec("ALTER TABLE sessions ENABLE TRIGGER sessions_change");
        // Rows copied with their ids do not advance the sequences, so without this the next insert
        // could reuse an id. With a highest id of 41 the next one is 42. On an empty table MAX is
        // null, which GREATEST skips, leaving 1. reach_order continues after the largest score_seq
        // or kill_seq of the accounts.
        db.exec("SELECT setval(pg_get_serial_sequence('accounts', 'id'), GREATEST(1, (SELECT MAX(id) FROM accounts))); "
                "SELECT setval(pg_get_serial_sequence('sessions', 'id'), GREATEST(1, (SELECT MAX(id) FROM sessions))); "
                "SELECT setval(pg_get_serial_sequence('bulletin', 'id'), GREATEST(1, (SELECT MAX(id) FROM bulletin))); "
                "SELECT setval(pg_get_serial_sequence('reviews', 'id'), GREATEST(1, (SELECT MAX(id) FROM reviews))); "
                "SELECT setval('reach_order', GREATEST(1, (SELECT MAX(GREATEST(COALESCE(score_seq, 0), "
                "COALESCE(kill_seq, 0))) FROM accounts)))");
        bool same = true;
        for (const auto& table : tables) {
            const auto copied = countRows(db, table.name);
            const auto expected = countRows(source, table.name);
            out << table.name << "\t" << expected << " rows in SQLite\t" << copied << " in PostgreSQL"
                << (copied == expected ? "" : "\tDIFFERENT") << "\n";
            // There is no early exit, so the report covers each table even after a difference.
            same = same && copied == expected;
        }
        source.exec("COMMIT");
        if (!same) throw StoreError("the row counts differ: nothing was committed");
        transaction.commit();
    });
    out << "copied " << path << " into " << StoreFactory::describe(to) << "\n";
}

} // namespace trailmark
