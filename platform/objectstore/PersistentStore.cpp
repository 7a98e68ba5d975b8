#include "platform/objectstore/PersistentStore.h"

#include "platform/base/Files.h"

#include <sqlcipher/sqlite3.h>

namespace plat::objectstore {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS store_objects (pk INTEGER PRIMARY KEY AUTOINCREMENT, entity TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS store_attributes (object INTEGER NOT NULL, name TEXT NOT NULL, value BLOB, "
    "PRIMARY KEY (object, name));"
    "CREATE INDEX IF NOT EXISTS store_objects_entity ON store_objects (entity);";

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql, bool& ok) {
        ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && stmt;
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(stmt); }
};

void setError(std::string* error, sqlite3* db, const char* what) {
    if (!error) return;
    *error = what;
    if (db) {
        *error += ": ";
        *error += sqlite3_errmsg(db);
    }
}

bool bindValue(sqlite3_stmt* stmt, int index, const AttributeValue& value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        return sqlite3_bind_text(stmt, index, text->data(), static_cast<int>(text->size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    if (const auto* bytes = std::get_if<Bytes>(&value)) {
        // An empty blob stays a blob, not NULL.
        if (bytes->empty()) return sqlite3_bind_zeroblob(stmt, index, 0) == SQLITE_OK;
        return sqlite3_bind_blob(stmt, index, bytes->data(), static_cast<int>(bytes->size()), SQLITE_TRANSIENT) ==
               SQLITE_OK;
    }
    return sqlite3_bind_null(stmt, index) == SQLITE_OK;
}

bool run(sqlite3_stmt* stmt) {
    const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return ok;
}

}  // namespace

std::shared_ptr<PersistentStore> PersistentStore::openSQLite(const std::filesystem::path& url, std::string* error) {
    std::shared_ptr<PersistentStore> store(new PersistentStore(url));
    // SQLite would follow a link, open a device, and create the file readable by all.
    if (Problem problem; !files::preparePrivateFile(url, &problem)) {
        if (error) *error = "the store file cannot be opened: " + problem.text();
        return nullptr;
    }
    if (sqlite3_open_v2(url.c_str(), &store->db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        setError(error, store->db_, "the store file cannot be opened");
        store->close();
        return nullptr;
    }
    if (sqlite3_exec(store->db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(error, store->db_, "the file is not a store");
        store->close();
        return nullptr;
    }
    return store;
}

PersistentStore::~PersistentStore() { close(); }

void PersistentStore::close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

std::optional<std::vector<PersistentStore::Row>> PersistentStore::fetchRows(const std::string& entity,
                                                                            std::string* error) {
    if (!db_) {
        if (error) *error = "the store is closed";
        return std::nullopt;
    }
    bool ok = false;
    Statement select(db_,
                     "SELECT o.pk, a.name, a.value FROM store_objects o LEFT JOIN store_attributes a "
                     "ON a.object = o.pk WHERE o.entity = ?1 ORDER BY o.pk",
                     ok);
    if (!ok || sqlite3_bind_text(select.stmt, 1, entity.data(), static_cast<int>(entity.size()), SQLITE_TRANSIENT) !=
                   SQLITE_OK) {
        setError(error, db_, "fetch failed");
        return std::nullopt;
    }
    std::vector<Row> rows;
    int rc;
    while ((rc = sqlite3_step(select.stmt)) == SQLITE_ROW) {
        const int64_t pk = sqlite3_column_int64(select.stmt, 0);
        if (rows.empty() || rows.back().pk != pk) rows.push_back(Row{pk, {}});
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 1));
        if (!name) continue;
        const int type = sqlite3_column_type(select.stmt, 2);
        if (type == SQLITE_TEXT) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select.stmt, 2));
            rows.back().values[name] =
                std::string(text, static_cast<size_t>(sqlite3_column_bytes(select.stmt, 2)));
        } else if (type == SQLITE_BLOB) {
            const auto* blob = static_cast<const uint8_t*>(sqlite3_column_blob(select.stmt, 2));
            const int size = sqlite3_column_bytes(select.stmt, 2);
            rows.back().values[name] = blob ? Bytes(blob, blob + size) : Bytes();
        }
    }
    if (rc != SQLITE_DONE) {
        setError(error, db_, "fetch failed");
        return std::nullopt;
    }
    return rows;
}

bool PersistentStore::apply(std::vector<Write>& writes, std::string* error) {
    if (!db_) {
        if (error) *error = "the store is closed";
        return false;
    }
    if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        setError(error, db_, "save failed");
        return false;
    }
    bool ok = true;
    bool prepared[4] = {};
    Statement insertObject(db_, "INSERT INTO store_objects (entity) VALUES (?1)", prepared[0]);
    Statement clearValues(db_, "DELETE FROM store_attributes WHERE object = ?1", prepared[1]);
    Statement insertValue(db_, "INSERT INTO store_attributes (object, name, value) VALUES (?1, ?2, ?3)", prepared[2]);
    Statement deleteObject(db_, "DELETE FROM store_objects WHERE pk = ?1", prepared[3]);
    for (bool p : prepared) ok = ok && p;

    std::vector<int64_t> newKeys(writes.size(), 0);
    for (size_t i = 0; ok && i < writes.size(); ++i) {
        const Write& write = writes[i];
        int64_t pk = write.pk;
        if (write.kind == Write::Kind::Insert) {
            ok = sqlite3_bind_text(insertObject.stmt, 1, write.entity.data(), static_cast<int>(write.entity.size()),
                                   SQLITE_TRANSIENT) == SQLITE_OK &&
                 run(insertObject.stmt);
            pk = sqlite3_last_insert_rowid(db_);
            newKeys[i] = pk;
        } else {
            ok = sqlite3_bind_int64(clearValues.stmt, 1, pk) == SQLITE_OK && run(clearValues.stmt);
        }
        if (ok && write.kind == Write::Kind::Delete) {
            ok = sqlite3_bind_int64(deleteObject.stmt, 1, pk) == SQLITE_OK && run(deleteObject.stmt);
        } else if (ok && write.values) {
            for (const auto& [name, value] : *write.values) {
                if (std::holds_alternative<std::monostate>(value)) continue;
                ok = sqlite3_bind_int64(insertValue.stmt, 1, pk) == SQLITE_OK &&
                     sqlite3_bind_text(insertValue.stmt, 2, name.data(), static_cast<int>(name.size()),
                                       SQLITE_TRANSIENT) == SQLITE_OK &&
                     bindValue(insertValue.stmt, 3, value) && run(insertValue.stmt);
                if (!ok) break;
            }
        }
    }
    if (ok && sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) {
        for (size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].kind == Write::Kind::Insert) writes[i].pk = newKeys[i];
        }
        return true;
    }
    setError(error, db_, "save failed");
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

}  // namespace plat::objectstore
