#include "core/store/HXDBFunctions.h"

#include <mutex>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/net/UtilsSession.h"
#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/base/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "shell/AppDelegate.h"

namespace tovan {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseFileName = "tovan_database.sqlite";
constexpr const char* kDigestItem = "Local_DB";
constexpr const char* kKeyItem = "Local_DB_KEY";
constexpr const char* kSaltSetting = "databaseSalt";
constexpr const char* kMenuCacheAvailableKey = "menu_cache_available";

constexpr const char* kKeyCheck = "SELECT count(*) FROM sqlite_master;";
constexpr const char* kCipherCheck = "PRAGMA cipher_version;";

constexpr const char* kSchema[] = {
    "CREATE TABLE Image_Table (pk_image_id integer primary key autoincrement, image_id text, image_update_date "
    "text, update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP);",
    "CREATE TABLE User_Table(pk_user_id integer primary key autoincrement, profile_status text, profile_id text "
    "not null, full_name text, mobile_number text, image_table_id integer, p2p_registration_status text, "
    "update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY(image_table_id) REFERENCES "
    "Image_Table(pk_image_id));",
    "CREATE TABLE Latest_Selected_User_Table(pk_latest_user_id integer primary key autoincrement, user_id int, "
    "update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY(user_id) REFERENCES "
    "User_Table(pk_user_id));",
    "CREATE TABLE Merchant_Table(pk_merchant_id integer primary key autoincrement, sale_unit_type text, "
    "sale_unit_serial_number text, sale_unit_name text, company_name text, sale_unit_id text, "
    "merchant_service_types text, ministore_redirection_url text, mini_store_url text,merchant_subType text, "
    "image_table_id integer, update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY(image_table_id) "
    "REFERENCES Image_Table(pk_image_id), CONSTRAINT unique_sale_unit_id UNIQUE(sale_unit_id));",
    "CREATE TABLE Latest_Searched_Merchant_Table(pk_latest_merchant_id integer primary key autoincrement, "
    "merchant_id int, update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY(merchant_id) REFERENCES "
    "Merchant_Table(pk_merchant_id));",
    "CREATE TABLE Latest_Transaction_Merchant_Table(pk_latest_merchant_id integer primary key autoincrement, "
    "merchant_id int, update_timestamp TIMESTAMP DEFAULT CURRENT_TIMESTAMP, FOREIGN KEY(merchant_id) REFERENCES "
    "Merchant_Table(pk_merchant_id));",
};

plat::KeychainStore& keychain() { return plat::KeychainStore::shared(); }

constexpr char kHexDigits[] = "0123456789abcdef";

std::string toHex(const uint8_t* data, size_t size) {
    std::string hex(size * 2, '0');
    for (size_t i = 0; i < size; ++i) {
        hex[2 * i] = kHexDigits[data[i] >> 4];
        hex[2 * i + 1] = kHexDigits[data[i] & 0x0f];
    }
    return hex;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The key item holds the 32 key bytes as 64 lower-case hexadecimal characters; anything else
// is no usable key.
std::optional<DbKey> storedKey() {
    std::string text = keychain().account(kKeyItem);
    std::optional<DbKey> key;
    if (text.size() == 2 * DbKey::kRawKeySize) {
        plat::Bytes bytes(DbKey::kRawKeySize);
        bool ok = true;
        for (size_t i = 0; i < bytes.size() && ok; ++i) {
            const int hi = hexValue(text[2 * i]);
            const int lo = hexValue(text[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            bytes[i] = static_cast<uint8_t>((hi << 4) | lo);
        }
        if (ok) key = DbKey::rawKey(bytes);
        OPENSSL_cleanse(bytes.data(), bytes.size());
    }
    OPENSSL_cleanse(text.data(), text.size());
    return key;
}

std::optional<DbKey> drawAndStoreNewKey() {
    auto bytes = Utils::generateRandomData(DbKey::kRawKeySize);
    if (!bytes || bytes->size() != DbKey::kRawKeySize) return std::nullopt;
    std::string hex = toHex(bytes->data(), bytes->size());
    keychain().setAccount(kKeyItem, hex);
    OPENSSL_cleanse(hex.data(), hex.size());
    DbKey key = DbKey::rawKey(*bytes);
    OPENSSL_cleanse(bytes->data(), bytes->size());
    return key;
}

// Hands the key to SQLCipher. A raw key goes in SQLCipher's x'<hex>' form, built here from
// the key bytes alone, so no key derivation runs.
bool applyKey(sqlite3* db, const DbKey& key) {
    const plat::Bytes& secret = key.secretBytes();
    switch (key.kind()) {
        case DbKey::Kind::Empty:
            return true;
        case DbKey::Kind::Password:
            return sqlite3_key(db, secret.data(), static_cast<int>(secret.size())) == SQLITE_OK;
        case DbKey::Kind::RawKey: {
            std::string form = "x'" + toHex(secret.data(), secret.size()) + "'";
            const bool ok = sqlite3_key(db, form.data(), static_cast<int>(form.size())) == SQLITE_OK;
            OPENSSL_cleanse(form.data(), form.size());
            return ok;
        }
    }
    return false;
}

struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { finalize(); }
    void finalize() {
        if (stmt) sqlite3_finalize(stmt);
        stmt = nullptr;
    }
};

class Connection {
public:
    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection() { close(); }

    bool open(const fs::path& path) {
        // SQLite would follow a link, open a device, and create the file readable by all.
        if (plat::Problem error; !plat::files::preparePrivateFile(path, &error)) {
            plat::tell(plat::Problem("PROBLEM_DATABASE_NOT_OPENED", {error}));
            return false;
        }
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            close();
            return false;
        }
        return true;
    }
    void close() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }
    sqlite3* db() const { return db_; }
    bool exec(const char* sql) { return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    bool key(const DbKey& key) { return applyKey(db_, key); }
    // The key opens the file when the schema can be read.
    bool keyCheck() { return exec(kKeyCheck); }
    // The file is under SQLCipher when it reports a cipher version.
    bool cipherCheck() {
        Statement check;
        if (sqlite3_prepare_v2(db_, kCipherCheck, -1, &check.stmt, nullptr) != SQLITE_OK || !check.stmt) return false;
        return sqlite3_step(check.stmt) == SQLITE_ROW && sqlite3_column_text(check.stmt, 0) != nullptr;
    }

    bool prepare(const HXSQLQuery& query, Statement& out) {
        if (sqlite3_prepare_v2(db_, query.query.c_str(), -1, &out.stmt, nullptr) != SQLITE_OK || !out.stmt) {
            return false;
        }
        int index = 1;
        for (const auto& value : query.parameters) {
            const int rc = value ? sqlite3_bind_text(out.stmt, index, value->data(), static_cast<int>(value->size()),
                                                     SQLITE_TRANSIENT)
                                 : sqlite3_bind_null(out.stmt, index);
            // More values than placeholders are ignored, as the statement never reads them.
            if (rc != SQLITE_OK && rc != SQLITE_RANGE) return false;
            ++index;
        }
        return true;
    }

private:
    sqlite3* db_ = nullptr;
};

// SHA-512 of the whole file, read in blocks; "" when the file cannot be read.
std::string fileDigest(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return "";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    bool ok = ctx && EVP_DigestInit_ex(ctx.get(), EVP_sha512(), nullptr) == 1;
    uint8_t block[16384];
    while (ok) {
        const ssize_t n = ::read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(n)) == 1;
    }
    ::close(fd);
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!ok || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return "";
    return toHex(digest, size);
}

enum class Connect { Ok, OpenFailed, KeyRefused, NoCipher };

}  // namespace

std::span<const char* const> HXDBFunctions::schemaStatements() { return kSchema; }

HXSQLQuery HXDBFunctions::deleteUnusedImagesQuery() {
    // Rows without a picture hold NULL, and NOT IN over a list holding NULL is never true: the
    // sub-selects leave the NULLs out, or no picture would ever be deleted.
    return HXSQLQuery(
        "DELETE FROM Image_Table WHERE pk_image_id NOT IN (SELECT image_table_id FROM User_Table WHERE "
        "image_table_id IS NOT NULL UNION SELECT image_table_id FROM Merchant_Table WHERE image_table_id IS NOT "
        "NULL)");
}

// The connection kept between operations, with the key and file it was opened on.
struct HXDBFunctions::State {
    std::unique_ptr<Connection> connection;
    DbKey key;
    fs::path path;

    void close() {
        connection.reset();
        key = DbKey::empty();
        path.clear();
    }

    // A connection keyed with this key on this file whose key and cipher checks pass now.
    Connect connect(const DbKey& wanted, const fs::path& file) {
        if (!connection || !(key == wanted) || path != file) {
            close();
            auto fresh = std::make_unique<Connection>();
            if (!fresh->open(file)) return Connect::OpenFailed;
            if (!fresh->key(wanted)) return Connect::KeyRefused;
            connection = std::move(fresh);
            key = wanted;
            path = file;
        }
        if (!connection->keyCheck()) {
            close();
            return Connect::KeyRefused;
        }
        if (!connection->cipherCheck()) {
            close();
            return Connect::NoCipher;
        }
        return Connect::Ok;
    }
};

namespace {

std::mutex& instanceMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<HXDBFunctions>& instanceSlot() {
    static std::unique_ptr<HXDBFunctions> slot;
    return slot;
}

}  // namespace

HXDBFunctions& HXDBFunctions::sharedDBFunctions() {
    std::lock_guard lock(instanceMutex());
    auto& slot = instanceSlot();
    if (!slot) {
        slot.reset(new HXDBFunctions());
        plat::ProcessState::registerReset([] {
            std::unique_ptr<HXDBFunctions> old;
            {
                std::lock_guard l(instanceMutex());
                old = std::move(instanceSlot());
            }
        });
    }
    return *slot;
}

HXDBFunctions::HXDBFunctions()
    : state_(std::make_unique<State>()), queue_(std::make_unique<plat::SerialQueue>("tovan.database")) {}

HXDBFunctions::~HXDBFunctions() = default;

template <class F>
auto HXDBFunctions::onQueue(F&& work) -> decltype(work()) {
    using R = decltype(work());
    if constexpr (std::is_void_v<R>) {
        queue_->sync([&] { work(); });
    } else {
        std::optional<R> result;
        queue_->sync([&] { result.emplace(work()); });
        return std::move(*result);
    }
}

fs::path HXDBFunctions::getDBFilePath() { return plat::files::documentsDirectory() / kDatabaseFileName; }

bool HXDBFunctions::checkIfDBExists() {
    return onQueue([&] {
        std::error_code ec;
        return fs::exists(getDBFilePath(), ec);
    });
}

fs::path HXDBFunctions::checkAndGetDBFilePath() {
    return onQueue([&] {
        const fs::path path = getDBFilePath();
        std::error_code ec;
        if (!fs::exists(path, ec)) createDatabaseInFilePath(path);
        return path;
    });
}

DbKey HXDBFunctions::getDynamicDBEncryptionKey() {
    return generateSecretKeyWithSalt(Utils::getMobileNumber(), plat::toBytes(plat::Settings::string(kSaltSetting)));
}

DbKey HXDBFunctions::generateSecretKeyWithSalt(const std::string& text, const plat::Bytes& salt) {
    std::string passphrase = AppDelegate::sharedDelegate().generateSecretKeyWithSalt(text, salt);
    DbKey key = DbKey::password(passphrase);
    OPENSSL_cleanse(passphrase.data(), passphrase.size());
    return key;
}

bool HXDBFunctions::isLocalDBAlteredExternally() {
    return onQueue([&] {
        const std::string current = generateLocalDBFileHash();
        const std::string stored = fetchHashedDBValueFromKeychain();
        if (!storedKey()) return true;
        return stored.empty() || current != stored;
    });
}

void HXDBFunctions::updateDBHashToKeychain() {
    onQueue([&] { setHashedDBValueInKeychainForHash(generateLocalDBFileHash()); });
}

std::string HXDBFunctions::generateLocalDBFileHash() {
    return onQueue([&] { return fileDigest(checkAndGetDBFilePath()); });
}

// The digest is written after every write transaction, so making it durable (two more syncs
// beside SQLCipher's own) was most of what a write cost. It need not be: it can always be
// derived again from the file, and what it guards against (a file changed behind the app) is
// told by a digest that matches the file, which only a write of ours puts in the sealed
// keychain. A power loss that keeps the commit but loses the newest digest leaves a digest
// that does not match (or none), and the file is deleted at the next use and starts empty:
// the same outcome as a crash between the commit and a durable digest write, and no wider a
// door, since the stale or missing digest can only cost the cache, never let a changed file
// pass. The item is still replaced atomically, so a later run reads it whole, and it lives
// apart from the durable items (the database key among them), which an unsynced write never
// touches.
void HXDBFunctions::setHashedDBValueInKeychainForHash(const std::string& hash) {
    keychain().setAccount(kDigestItem, hash, plat::KeychainDurability::Rederivable);
}

std::string HXDBFunctions::fetchHashedDBValueFromKeychain() { return keychain().account(kDigestItem); }

std::string HXDBFunctions::generateSHA512HashFromData(const plat::Bytes& data) {
    const plat::Bytes digest = Utils::createSHA512(data);
    return toHex(digest.data(), digest.size());
}

void HXDBFunctions::createDatabaseInFilePath(const fs::path& path) {
    onQueue([&] {
        // A new file gets a new key; whatever key an older file had goes with it.
        state_->close();
        auto key = drawAndStoreNewKey();
        if (!key) return;
        const Connect result = state_->connect(*key, path);
        if (result == Connect::OpenFailed) return;
        if (result == Connect::Ok) {
            for (const char* statement : schemaStatements()) state_->connection->exec(statement);
        }
        setHashedDBValueInKeychainForHash(fileDigest(path));
    });
}

bool HXDBFunctions::deleteDB() {
    const bool removed = onQueue([&] {
        state_->close();
        const fs::path path = getDBFilePath();
        std::error_code ec;
        const bool removed = fs::symlink_status(path, ec).type() == fs::file_type::regular && fs::remove(path, ec);
        // A journal left by an interrupted transaction must not be replayed into a new file.
        fs::path journal = path;
        journal += "-journal";
        fs::remove(journal, ec);
        if (removed) {
            keychain().reset(kKeyItem);
            auto& defaults = plat::UserDefaults::standard();
            defaults.setBool(kMenuCacheAvailableKey, false);
            defaults.synchronize();
        }
        return removed;
    });
    // Left set, the next login would read the menu strip from the new, empty file instead of
    // asking the server. The delegate's copy belongs to the main thread; a deletion found by
    // queued work reaches it on the next turn of the main loop.
    if (removed) {
        if (plat::RunLoop::main().isMainThread())
            AppDelegate::sharedDelegate().isMenuCacheAvailable = false;
        else
            plat::dispatchMainAsync([] { AppDelegate::sharedDelegate().isMenuCacheAvailable = false; });
    }
    return removed;
}

void HXDBFunctions::deleteAlteredDB(const plat::Problem& reason) {
    const fs::path path = getDBFilePath();
    if (deleteDB()) {
        plat::tell(plat::Problem("PROBLEM_DATABASE_DELETED", {plat::files::quotedValue(path), reason}));
    } else if (plat::Problem problem = plat::files::writeProblem(path)) {
        plat::tell(plat::Problem("PROBLEM_DATABASE_NOT_OPENED", {problem}));
    }
}

bool HXDBFunctions::executeDMQueries(const std::vector<HXSQLQuery>& queries) {
    return onQueue([&] {
        if (isLocalDBAlteredExternally()) {
            deleteAlteredDB(plat::Problem("PROBLEM_DATABASE_DIGEST"));
            return false;
        }
        bool result = false;
        const fs::path path = checkAndGetDBFilePath();
        const auto key = storedKey();
        Connection* connection = nullptr;
        if (key && state_->connect(*key, path) == Connect::Ok) connection = state_->connection.get();
        if (connection && connection->exec("BEGIN TRANSACTION")) {
            bool failed = false;
            for (const auto& query : queries) {
                Statement statement;
                if (!connection->prepare(query, statement) || sqlite3_step(statement.stmt) != SQLITE_DONE) {
                    failed = true;
                    break;
                }
            }
            if (failed) {
                connection->exec("ROLLBACK");
            } else if (!connection->exec("COMMIT TRANSACTION")) {
                connection->exec("ROLLBACK");
            } else {
                result = true;
            }
        }
        setHashedDBValueInKeychainForHash(fileDigest(path));
        return result;
    });
}

std::optional<HXDBDataTable> HXDBFunctions::readFromTableExecutingQuery(const std::string& sql) {
    return readFromTableExecutingQuery(HXSQLQuery(sql));
}

std::optional<HXDBDataTable> HXDBFunctions::readFromTableExecutingQuery(const HXSQLQuery& query) {
    return onQueue([&]() -> std::optional<HXDBDataTable> {
        if (isLocalDBAlteredExternally()) {
            deleteAlteredDB(plat::Problem("PROBLEM_DATABASE_DIGEST"));
            return std::nullopt;
        }
        HXDBDataTable table;
        const auto key = storedKey();
        if (!key) return table;
        const Connect result = state_->connect(*key, checkAndGetDBFilePath());
        if (result == Connect::KeyRefused) {
            // This key cannot read the file: nothing in it can be recovered.
            deleteAlteredDB(plat::Problem("PROBLEM_DATABASE_KEY"));
            return table;
        }
        if (result != Connect::Ok) return table;
        Statement statement;
        if (!state_->connection->prepare(query, statement)) return table;
        long row = 0;
        while (sqlite3_step(statement.stmt) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement.stmt);
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement.stmt, c));
                if (!text) continue;
                const int size = sqlite3_column_bytes(statement.stmt, c);
                const char* name = sqlite3_column_name(statement.stmt, c);
                table.setStringForRowAndForColumnName(std::string(text, static_cast<size_t>(size)), row,
                                                      name ? name : "");
            }
            ++row;
        }
        return table;
    });
}

void HXDBFunctions::executeDMQueriesWithCompletion(std::vector<HXSQLQuery> queries,
                                                   std::function<void(bool)> completion) {
    queue_->async([this, queries = std::move(queries), completion = std::move(completion)] {
        const bool ok = executeDMQueries(queries);
        if (completion) plat::dispatchMainAsync([completion, ok] { completion(ok); });
    });
}

void HXDBFunctions::readFromTableExecutingQueryWithCompletion(
    HXSQLQuery query, std::function<void(std::optional<HXDBDataTable>)> completion) {
    queue_->async([this, query = std::move(query), completion = std::move(completion)] {
        auto table = readFromTableExecutingQuery(query);
        if (completion) plat::dispatchMainAsync([completion, table = std::move(table)] { completion(table); });
    });
}

}  // namespace tovan
