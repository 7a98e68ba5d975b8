#include "service/world/ProofStore.h"

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/security/SecureRandom.h"

namespace tovan::service {

namespace {

// The key of one store's file: 32 bytes drawn for it when it is made, so that no other start
// of the service, and nobody who reads the file, can read the counts. SQLCipher takes it in its
// raw form x'<hex>' (no key derivation runs) and keeps it for the connection; here it lives
// only until then and is wiped, never written anywhere nor logged.
class StoreKey {
public:
    static constexpr size_t kBytes = 32;
    static std::optional<StoreKey> draw() {
        auto bytes = plat::secureRandomBytes(kBytes);
        if (!bytes || bytes->size() != kBytes) return std::nullopt;
        return StoreKey(std::move(*bytes));
    }
    StoreKey(StoreKey&& other) noexcept : bytes_(std::move(other.bytes_)) { other.bytes_.clear(); }
    StoreKey(const StoreKey&) = delete;
    StoreKey& operator=(const StoreKey&) = delete;
    StoreKey& operator=(StoreKey&&) = delete;
    ~StoreKey() {
        if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
    }

    // Keys the connection before anything of its file is read or written.
    bool applyTo(sqlite3* db) const {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string form = "x'";
        for (uint8_t byte : bytes_) {
            form += kDigits[byte >> 4];
            form += kDigits[byte & 0xf];
        }
        form += "'";
        const bool keyed = sqlite3_key(db, form.data(), static_cast<int>(form.size())) == SQLITE_OK;
        OPENSSL_cleanse(form.data(), form.size());
        return keyed;
    }

private:
    explicit StoreKey(plat::Bytes bytes) : bytes_(std::move(bytes)) {}
    plat::Bytes bytes_;
};

constexpr const char* kSchema =
    "PRAGMA journal_mode = OFF;"
    "PRAGMA synchronous = OFF;"
    "CREATE TABLE counts (number TEXT PRIMARY KEY NOT NULL, binds_until REAL NOT NULL, trims_at REAL,"
    " counts BLOB NOT NULL) WITHOUT ROWID;"
    "CREATE INDEX counts_ending ON counts (binds_until);"
    "CREATE INDEX counts_trimming ON counts (trims_at) WHERE trims_at IS NOT NULL;";

bool prepare(sqlite3* db, const char* sql, sqlite3_stmt** statement) {
    return sqlite3_prepare_v2(db, sql, -1, statement, nullptr) == SQLITE_OK && *statement;
}

bool bindNumber(sqlite3_stmt* statement, int index, const std::string& number) {
    return sqlite3_bind_text(statement, index, number.data(), static_cast<int>(number.size()), SQLITE_TRANSIENT) ==
           SQLITE_OK;
}

// Runs a statement to its end and readies it for the next use.
bool runToEnd(sqlite3_stmt* statement) {
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return done;
}

}  // namespace

std::unique_ptr<ProofStore> ProofStore::open() {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return nullptr;
    // mkstemp makes the file anew, for this user alone: no other file is ever opened in its place.
    std::string path = (folder / "tovan-service-counts-XXXXXX").string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) return nullptr;
    ::close(fd);
    std::unique_ptr<ProofStore> store(new ProofStore);
    store->named_ = path;
    const auto key = StoreKey::draw();
    if (!key || sqlite3_open_v2(path.c_str(), &store->db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        !key->applyTo(store->db_) || sqlite3_exec(store->db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
        return nullptr;
    // Open and keyed, the file needs no name: without one it lives only while this process holds
    // it, so that not even a process killed outright leaves it behind. With no journal, SQLite
    // never opens it, or anything beside it, by its name again.
    if (::unlink(path.c_str()) != 0) return nullptr;
    store->named_.clear();
    const std::string cache = "PRAGMA cache_size = -" + std::to_string(kCacheBytes / 1024) + ";";
    if (sqlite3_exec(store->db_, cache.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK ||
        !prepare(store->db_,
                 "INSERT OR REPLACE INTO counts (number, binds_until, trims_at, counts) VALUES (?1, ?2, ?3, ?4)",
                 &store->put_) ||
        !prepare(store->db_, "SELECT counts FROM counts WHERE number = ?1", &store->get_) ||
        !prepare(store->db_, "DELETE FROM counts WHERE number = ?1", &store->remove_) ||
        !prepare(store->db_, "DELETE FROM counts WHERE binds_until <= ?1", &store->dropSpent_) ||
        !prepare(store->db_, "SELECT binds_until FROM counts ORDER BY binds_until LIMIT 1", &store->earliestOf_) ||
        !prepare(store->db_, "SELECT number FROM counts WHERE trims_at <= ?1 ORDER BY trims_at LIMIT ?2",
                 &store->dueForTrim_) ||
        !prepare(store->db_, "UPDATE counts SET trims_at = ?2 WHERE number = ?1", &store->trimmed_) ||
        !prepare(store->db_, "SELECT count(*) FROM counts WHERE trims_at <= ?1", &store->dueCount_) ||
        !prepare(store->db_, "SELECT trims_at FROM counts WHERE trims_at IS NOT NULL ORDER BY trims_at LIMIT 1",
                 &store->earliestTrimOf_))
        return nullptr;
    return store;
}

ProofStore::~ProofStore() {
    for (sqlite3_stmt* statement :
         {put_, get_, remove_, dropSpent_, earliestOf_, dueForTrim_, trimmed_, dueCount_, earliestTrimOf_})
        sqlite3_finalize(statement);
    if (db_) sqlite3_close_v2(db_);
    if (!named_.empty()) ::unlink(named_.c_str());
}

bool ProofStore::put(const std::string& number, double bindsUntil, double trimsAt, const plat::Bytes& counts) {
    const bool known = get(number).has_value();
    const bool trims = trimsAt > 0 && trimsAt < bindsUntil;
    const bool kept = bindNumber(put_, 1, number) && sqlite3_bind_double(put_, 2, bindsUntil) == SQLITE_OK &&
                      (trims ? sqlite3_bind_double(put_, 3, trimsAt) : sqlite3_bind_null(put_, 3)) == SQLITE_OK &&
                      sqlite3_bind_blob(put_, 4, counts.data(), static_cast<int>(counts.size()), SQLITE_TRANSIENT) ==
                          SQLITE_OK &&
                      runToEnd(put_);
    if (!kept) {
        sqlite3_reset(put_);
        sqlite3_clear_bindings(put_);
        return false;
    }
    if (!known) ++rows_;
    earliest_ = rows_ == 1 ? bindsUntil : std::min(earliest_, bindsUntil);
    if (trims) earliestTrim_ = std::min(earliestTrim_, trimsAt);
    return true;
}

std::vector<std::string> ProofStore::dueForTrim(double now, size_t most) {
    std::vector<std::string> due;
    if (rows_ == 0 || most == 0 || now < earliestTrim_) return due;
    const auto limit = static_cast<sqlite3_int64>(std::min<size_t>(most, std::numeric_limits<int32_t>::max()));
    if (sqlite3_bind_double(dueForTrim_, 1, now) == SQLITE_OK && sqlite3_bind_int64(dueForTrim_, 2, limit) == SQLITE_OK) {
        while (sqlite3_step(dueForTrim_) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(dueForTrim_, 0);
            due.emplace_back(text ? reinterpret_cast<const char*>(text) : "",
                             static_cast<size_t>(sqlite3_column_bytes(dueForTrim_, 0)));
        }
    }
    sqlite3_reset(dueForTrim_);
    sqlite3_clear_bindings(dueForTrim_);
    // Each is handed out once: the caller writes it again, with what it trims next, if anything.
    // Until then it is due again a while later, so that a rewrite that failed (the file refused
    // it) is tried again rather than leaving the row at its full size until it stops binding,
    // and never hands the same rows out first on every call. The rest keep their place in the
    // index, due first next time.
    for (const std::string& number : due) {
        if (!bindNumber(trimmed_, 1, number) || sqlite3_bind_double(trimmed_, 2, now + kRetrySeconds) != SQLITE_OK ||
            !runToEnd(trimmed_)) {
            sqlite3_reset(trimmed_);
            sqlite3_clear_bindings(trimmed_);
        }
    }
    earliestTrim_ = std::numeric_limits<double>::infinity();
    if (sqlite3_step(earliestTrimOf_) == SQLITE_ROW) earliestTrim_ = sqlite3_column_double(earliestTrimOf_, 0);
    sqlite3_reset(earliestTrimOf_);
    return due;
}

size_t ProofStore::dueCount(double now) const {
    size_t due = 0;
    if (sqlite3_bind_double(dueCount_, 1, now) == SQLITE_OK && sqlite3_step(dueCount_) == SQLITE_ROW)
        due = static_cast<size_t>(std::max<sqlite3_int64>(0, sqlite3_column_int64(dueCount_, 0)));
    sqlite3_reset(dueCount_);
    sqlite3_clear_bindings(dueCount_);
    return due;
}

std::optional<plat::Bytes> ProofStore::get(const std::string& number) const {
    std::optional<plat::Bytes> counts;
    if (bindNumber(get_, 1, number) && sqlite3_step(get_) == SQLITE_ROW) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(get_, 0));
        const int size = sqlite3_column_bytes(get_, 0);
        counts.emplace(data, data + (data && size > 0 ? size : 0));
    }
    sqlite3_reset(get_);
    sqlite3_clear_bindings(get_);
    return counts;
}

void ProofStore::remove(const std::string& number) {
    if (bindNumber(remove_, 1, number) && runToEnd(remove_)) {
        rows_ -= std::min<size_t>(rows_, static_cast<size_t>(sqlite3_changes(db_)));
    } else {
        sqlite3_reset(remove_);
        sqlite3_clear_bindings(remove_);
    }
}

void ProofStore::dropSpent(double now) {
    if (rows_ == 0 || now < earliest_) return;
    if (sqlite3_bind_double(dropSpent_, 1, now) != SQLITE_OK || !runToEnd(dropSpent_)) {
        sqlite3_reset(dropSpent_);
        sqlite3_clear_bindings(dropSpent_);
        return;
    }
    rows_ -= std::min<size_t>(rows_, static_cast<size_t>(sqlite3_changes(db_)));
    // The next to stop binding, by the index's first entry.
    earliest_ = std::numeric_limits<double>::infinity();
    if (sqlite3_step(earliestOf_) == SQLITE_ROW) earliest_ = sqlite3_column_double(earliestOf_, 0);
    sqlite3_reset(earliestOf_);
}

uint64_t ProofStore::bytesInUse() const {
    auto pragma = [&](const char* sql) {
        sqlite3_stmt* statement = nullptr;
        int64_t value = 0;
        if (prepare(db_, sql, &statement) && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    const int64_t pages = pragma("PRAGMA page_count;") - pragma("PRAGMA freelist_count;");
    return pages > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pragma("PRAGMA page_size;")) : 0;
}

size_t ProofStore::memoryBytes() const {
    int cache = 0, highest = 0, statements = 0;
    sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_USED, &cache, &highest, 0);
    sqlite3_db_status(db_, SQLITE_DBSTATUS_STMT_USED, &statements, &highest, 0);
    return static_cast<size_t>(cache) + static_cast<size_t>(statements);
}

}  // namespace tovan::service
