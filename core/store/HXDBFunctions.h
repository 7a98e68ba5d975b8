#pragma once
#include <span>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/DbKey.h"
#include "core/store/HXDBDataTable.h"
#include "core/store/HXSQLQuery.h"
#include "platform/base/Problem.h"
#include "platform/base/Types.h"

namespace plat {
class SerialQueue;
}

namespace tovan {

// The only door to the encrypted database of recent people and merchants
// ("tovan_database.sqlite" in the documents directory, SQLCipher 3 format with its default
// cipher settings). Every operation proves that the file is unchanged, that its key and the
// cipher are in force, and then works. The keyed connection stays open inside the wrapper's
// queue between operations and is closed whenever the file or its key is deleted, replaced or
// refused.
//
// The file is keyed with 32 random bytes drawn when it is created and kept in the keychain
// item "Local_DB_KEY"; the SHA-512 digest of the whole file is kept in "Local_DB" (a
// rederivable item, replaced atomically but not synced) and compared before each access. A
// file whose digest no longer matches, or whose key is gone, is deleted and the next access
// starts empty.
//
// All database work runs on one serial queue of the wrapper, so the operations may be called
// from any thread: the blocking ones wait for their turn, the ...WithCompletion ones return at
// once and call their completion on the main thread.
class HXDBFunctions {
public:
    static HXDBFunctions& sharedDBFunctions();
    ~HXDBFunctions();
    HXDBFunctions(const HXDBFunctions&) = delete;
    HXDBFunctions& operator=(const HXDBFunctions&) = delete;

    // The file's path; creates the database first when the file does not exist.
    std::filesystem::path checkAndGetDBFilePath();
    bool checkIfDBExists();
    std::filesystem::path getDBFilePath();

    // The passphrase derived from the registered mobile number and the "databaseSalt"
    // setting (PBKDF2-HMAC-SHA1, 256 iterations, Base64 of 32 bytes). The file is no longer
    // keyed with it; it stays for callers that derive a key from a number.
    DbKey getDynamicDBEncryptionKey();
    DbKey generateSecretKeyWithSalt(const std::string& text, const plat::Bytes& salt);

    // YES when the file's digest differs from the stored one (an absent digest differs from
    // every digest), or when no usable key for the file is stored.
    bool isLocalDBAlteredExternally();
    void updateDBHashToKeychain();
    std::string generateLocalDBFileHash();
    void setHashedDBValueInKeychainForHash(const std::string& hash);
    std::string fetchHashedDBValueFromKeychain();
    // SHA-512 as 128 lower-case hexadecimal characters.
    static std::string generateSHA512HashFromData(const plat::Bytes& data);
    // The statements that create the six tables, in the order they run.
    static std::span<const char* const> schemaStatements();
    // Deletes the pictures that no person and no merchant refers to; the person cache and the
    // merchant cache end every write with it.
    static HXSQLQuery deleteUnusedImagesQuery();

    void createDatabaseInFilePath(const std::filesystem::path& path);
    // Removes the file (and its key); on success the menu cache is marked unavailable. Only a
    // regular file is removed: a device, folder or link at the path is left alone (and is
    // refused by every open).
    bool deleteDB();

    // Runs the statements in one transaction; any failure rolls the whole batch back: NO.
    bool executeDMQueries(const std::vector<HXSQLQuery>& queries);
    // nullopt when the file was found altered (it is then deleted); an empty table when the
    // query fails or the file cannot be read.
    std::optional<HXDBDataTable> readFromTableExecutingQuery(const std::string& sql);
    std::optional<HXDBDataTable> readFromTableExecutingQuery(const HXSQLQuery& query);

    void executeDMQueriesWithCompletion(std::vector<HXSQLQuery> queries, std::function<void(bool)> completion);
    void readFromTableExecutingQueryWithCompletion(HXSQLQuery query,
                                                   std::function<void(std::optional<HXDBDataTable>)> completion);

private:
    HXDBFunctions();
    template <class F>
    auto onQueue(F&& work) -> decltype(work());
    // deleteDB for a file found altered, said on stderr.
    void deleteAlteredDB(const plat::Problem& reason);

    struct State;
    std::unique_ptr<State> state_;  // touched only on queue_
    std::unique_ptr<plat::SerialQueue> queue_;
};

}  // namespace tovan
