#pragma once
// The database work of the ratio benchmarks done on SQLCipher alone: one connection, keyed
// once with the same kind of raw key as our wrapper draws, the same statements bound as text.
#include <filesystem>
#include <string>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "core/store/HXDBDataTable.h"
#include "core/store/HXDBFunctions.h"
#include "core/store/HXSQLQuery.h"
#include "platform/security/Keychain.h"

namespace tovan::bench {

class PlainSQLCipher {
public:
    // The key the wrapper drew for its own file, in SQLCipher's raw-key form; call after the
    // wrapper made its file.
    static std::string wrapperKey() { return "x'" + plat::KeychainStore::shared().account("Local_DB_KEY") + "'"; }

    // Opens (creating) a file of its own with the key and creates the schema there.
    PlainSQLCipher(const std::filesystem::path& path, std::string key) : key_(std::move(key)) {
        sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_key(db_, key_.data(), static_cast<int>(key_.size()));
        for (const char* statement : HXDBFunctions::schemaStatements()) {
            sqlite3_exec(db_, statement, nullptr, nullptr, nullptr);
        }
    }
    ~PlainSQLCipher() { sqlite3_close_v2(db_); }
    PlainSQLCipher(const PlainSQLCipher&) = delete;
    PlainSQLCipher& operator=(const PlainSQLCipher&) = delete;

    // One transaction, rolled back when a statement fails.
    bool execute(const std::vector<HXSQLQuery>& batch) {
        sqlite3_exec(db_, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        bool ok = true;
        for (const auto& query : batch) ok = ok && step(query);
        sqlite3_exec(db_, ok ? "COMMIT TRANSACTION" : "ROLLBACK", nullptr, nullptr, nullptr);
        return ok;
    }

    // Every non-null column of every row as text, as the wrapper's reads give them.
    HXDBDataTable read(const char* sql) {
        HXDBDataTable table;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
        long row = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                if (text) table.setStringForRowAndForColumnName(text, row, sqlite3_column_name(stmt, c));
            }
            ++row;
        }
        sqlite3_finalize(stmt);
        return table;
    }

private:
    bool step(const HXSQLQuery& query) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, query.query.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return false;
        int index = 1;
        for (const auto& value : query.parameters) {
            if (value) {
                sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_null(stmt, index);
            }
            ++index;
        }
        const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        return ok;
    }

    std::string key_;
    sqlite3* db_ = nullptr;
};

}  // namespace tovan::bench
