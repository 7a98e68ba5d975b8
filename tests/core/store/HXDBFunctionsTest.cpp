#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "core/crypto/UtilsCrypto.h"
#include "core/store/HXDBFunctions.h"
#include "core/store/UtilsKeychain.h"
#include "people/P2pUser.h"
#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Settings.h"
#include "platform/base/UserDefaults.h"
#include "platform/security/Keychain.h"
#include "shell/AppDelegate.h"
#include "tests/support/RecentPeople.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;
using tovan::DbKey;
using tovan::HXDBDataTable;
using tovan::HXDBFunctions;
using tovan::HXSQLQuery;

using tovan::test::kRecentPeople;
using tovan::test::rememberPerson;

tovan::P2pUser person(int i, const std::string& name = "") {
    tovan::P2pUser p;
    p.strProfileId = std::to_string(1000 + i);
    p.strUserName = name.empty() ? "Person " + std::to_string(i) : name;
    p.strMobileNumber = std::to_string(40000000 + i);
    p.strRegisterInP2P = "Y";
    if (i % 2 == 0) {
        p.profilePhotoId = std::to_string(500 + i);
        p.ProfilePhotoUpdatedTime = "2017-03-0" + std::to_string(1 + i % 9);
    }
    return p;
}

HXSQLQuery merchantInsert(const std::string& saleUnitId, const std::string& name) {
    return HXSQLQuery("INSERT INTO Merchant_Table (sale_unit_id, sale_unit_name) VALUES (?1, ?2)",
                      HXSQLQuery::Parameters{saleUnitId, name});
}

class HXDBFunctionsTest : public tovan::test::TovanTest {
protected:
    static HXDBFunctions& db() { return HXDBFunctions::sharedDBFunctions(); }
    static plat::KeychainStore& keychain() { return plat::KeychainStore::shared(); }
    static fs::path path() { return db().getDBFilePath(); }
    static bool exists() { return fs::exists(path()); }

    static long count(const std::string& table) {
        auto rows = db().readFromTableExecutingQuery("SELECT count(*) AS n FROM " + table);
        if (!rows || rows->rowCount() != 1) return -1;
        return std::stol(rows->getStringForRowAndForColumnName(0, "n").value_or("-1"));
    }

    // Opens the file with SQLCipher alone and tries to read its schema.
    static bool plainOpens(const std::optional<std::string>& keyText) {
        sqlite3* handle = nullptr;
        bool ok = sqlite3_open_v2(path().c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK;
        if (ok && keyText) ok = sqlite3_key(handle, keyText->data(), static_cast<int>(keyText->size())) == SQLITE_OK;
        ok = ok && sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(handle);
        return ok;
    }

    // In place, as another writer of the same file would.
    static void flipByte(size_t at) {
        std::FILE* f = std::fopen(path().c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        std::fseek(f, static_cast<long>(at), SEEK_SET);
        const int c = std::fgetc(f);
        std::fseek(f, static_cast<long>(at), SEEK_SET);
        std::fputc(c ^ 0x5a, f);
        std::fclose(f);
    }
};

TEST_F(HXDBFunctionsTest, FirstReadCreatesTheSixTablesUnderARandomKeyAndStoresTheDigest) {
    EXPECT_FALSE(db().checkIfDBExists());
    auto tables = db().readFromTableExecutingQuery(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' ORDER BY rowid");
    ASSERT_TRUE(tables);
    std::vector<std::string> names;
    for (long r = 0; r < tables->rowCount(); ++r) names.push_back(*tables->getStringForRowAndForColumnName(r, "name"));
    EXPECT_EQ(names, (std::vector<std::string>{"Image_Table", "User_Table", "Latest_Selected_User_Table",
                                               "Merchant_Table", "Latest_Searched_Merchant_Table",
                                               "Latest_Transaction_Merchant_Table"}));
    EXPECT_TRUE(db().checkIfDBExists());
    EXPECT_EQ(path(), plat::files::documentsDirectory() / "tovan_database.sqlite");

    const std::string digest = keychain().account("Local_DB");
    EXPECT_EQ(digest, HXDBFunctions::generateSHA512HashFromData(*plat::files::readFile(path())));
    EXPECT_EQ(digest.size(), 128u);
    EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::string key = keychain().account("Local_DB_KEY");
    EXPECT_EQ(key.size(), 64u);
    EXPECT_EQ(key.find_first_not_of("0123456789abcdef"), std::string::npos);

    // Another installation draws another key.
    ASSERT_TRUE(db().deleteDB());
    db().checkAndGetDBFilePath();
    EXPECT_NE(keychain().account("Local_DB_KEY"), key);
}

TEST_F(HXDBFunctionsTest, FileOpensOnlyWithItsOwnRawKey) {
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
    const std::string hex = keychain().account("Local_DB_KEY");
    EXPECT_TRUE(plainOpens("x'" + hex + "'"));
    EXPECT_FALSE(plainOpens(std::nullopt));
    EXPECT_FALSE(plainOpens("x'" + std::string(64, '0') + "'"));
    EXPECT_FALSE(plainOpens(hex));  // the same digits as a passphrase
    // Neither the number nor the built-in salt can open it any more.
    tovan::Utils::setMobileNumberInKeychain("40000001");
    const DbKey derived = db().getDynamicDBEncryptionKey();
    EXPECT_FALSE(plainOpens(plat::toString(derived.secretBytes())));
}

TEST_F(HXDBFunctionsTest, FileHoldsNoPlaintextOfStoredRows) {
    const std::string name = "Solveig Haugland-Qwerty";
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(7, name))));
    const auto bytes = plat::files::readFile(path());
    ASSERT_TRUE(bytes);
    const std::string file = plat::toString(*bytes);
    for (const std::string& needle : {name, std::string("Haugland"), std::string("40000007"),
                                      std::string("SQLite format 3"), std::string("User_Table")}) {
        EXPECT_EQ(file.find(needle), std::string::npos) << needle;
    }
    auto rows = db().readFromTableExecutingQuery(kRecentPeople);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->getStringForRowAndForColumnName(0, "full_name"), name);
}

TEST_F(HXDBFunctionsTest, ChangedFileIsDeletedAtTheNextAccessAndTheOneAfterStartsEmpty) {
    for (bool viaWrite : {false, true}) {
        ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
        ASSERT_EQ(count("User_Table"), 1);
        const auto size = fs::file_size(path());
        flipByte(size / 2);
        testing::internal::CaptureStderr();
        if (viaWrite) {
            EXPECT_FALSE(db().executeDMQueries(rememberPerson(person(2))));
        } else {
            EXPECT_FALSE(db().readFromTableExecutingQuery(kRecentPeople).has_value());
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "tovan: the local database \"" + path().string() +
                      "\" was deleted: it no longer matches its digest; it starts empty at the next use\n");
        EXPECT_FALSE(exists()) << viaWrite;
        EXPECT_EQ(count("User_Table"), 0) << viaWrite;
    }
}

// The digest is replaced without a sync, apart from the durable keychain items: a restart
// reads it whole and matching the file, a changed file is still caught, and a digest lost to a
// power loss costs the cache only, never the database key or another item.
TEST_F(HXDBFunctionsTest, DigestReadAfterARestartMatchesTheFileAndALostOneOnlyEmptiesTheCache) {
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
    plat::ProcessState::resetAll();
    EXPECT_EQ(keychain().account("Local_DB"), HXDBFunctions::generateSHA512HashFromData(*plat::files::readFile(path())));
    EXPECT_EQ(count("User_Table"), 1);

    flipByte(fs::file_size(path()) / 2);
    plat::ProcessState::resetAll();
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db().readFromTableExecutingQuery(kRecentPeople).has_value());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("it no longer matches its digest"), std::string::npos);
    EXPECT_FALSE(exists());

    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(2))));
    const std::string key = keychain().account("Local_DB_KEY");
    keychain().setAccount("KLV_DATA", "4123");
    fs::remove(plat::KeychainStore::rederivablePath());
    plat::ProcessState::resetAll();
    EXPECT_EQ(keychain().account("Local_DB_KEY"), key);
    EXPECT_EQ(keychain().account("KLV_DATA"), "4123");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db().readFromTableExecutingQuery(kRecentPeople).has_value());
    EXPECT_NE(testing::internal::GetCapturedStderr().find("it no longer matches its digest"), std::string::npos);
    EXPECT_FALSE(exists());
    EXPECT_EQ(count("User_Table"), 0);
}

TEST_F(HXDBFunctionsTest, FileRemovedOrReplacedBehindTheWrapperIsNotReadThroughAnOldConnection) {
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
    fs::remove(path());
    EXPECT_EQ(count("User_Table"), 0);

    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(2))));
    auto bytes = plat::files::readFile(path());
    ASSERT_TRUE(bytes);
    (*bytes)[bytes->size() - 100] ^= 1;
    ASSERT_TRUE(plat::files::writeAtomically(path(), *bytes));  // a new file under the same name
    EXPECT_FALSE(db().readFromTableExecutingQuery(kRecentPeople).has_value());
    EXPECT_FALSE(exists());
}

TEST_F(HXDBFunctionsTest, MissingDigestOrKeyDeletesTheFile) {
    const std::pair<const char*, std::function<void()>> cases[] = {
        {"digest removed", [] { keychain().reset("Local_DB"); }},
        {"key removed", [] { keychain().reset("Local_DB_KEY"); }},
        {"key not hexadecimal", [] { keychain().setAccount("Local_DB_KEY", std::string(64, 'z')); }},
        {"key too short", [] { keychain().setAccount("Local_DB_KEY", std::string(62, 'a')); }},
    };
    for (const auto& [label, damage] : cases) {
        ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1)))) << label;
        damage();
        plat::ProcessState::resetAll();  // also as after a restart
        EXPECT_FALSE(db().readFromTableExecutingQuery(kRecentPeople).has_value()) << label;
        EXPECT_FALSE(exists()) << label;
        auto rows = db().readFromTableExecutingQuery(kRecentPeople);
        ASSERT_TRUE(rows) << label;
        EXPECT_EQ(rows->rowCount(), 0) << label;
    }
}

TEST_F(HXDBFunctionsTest, AnotherValidKeyMakesReadsDeleteAndWritesFailKeepingTheFile) {
    ASSERT_TRUE(db().executeDMQueries({merchantInsert("1", "Kiosk")}));
    const std::string other(64, 'a');

    keychain().setAccount("Local_DB_KEY", other);
    EXPECT_FALSE(db().executeDMQueries({merchantInsert("2", "Bakery")}));
    EXPECT_TRUE(exists());
    EXPECT_EQ(keychain().account("Local_DB"), HXDBFunctions::generateSHA512HashFromData(*plat::files::readFile(path())));

    auto rows = db().readFromTableExecutingQuery("SELECT * FROM Merchant_Table");
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->rowCount(), 0);
    EXPECT_FALSE(exists());
}

TEST_F(HXDBFunctionsTest, FailingStatementRollsTheWholeBatchBack) {
    ASSERT_TRUE(db().executeDMQueries({merchantInsert("10", "Kiosk")}));
    const std::pair<const char*, std::vector<HXSQLQuery>> cases[] = {
        {"unique sale unit", {merchantInsert("11", "A"), merchantInsert("10", "Duplicate"), merchantInsert("12", "C")}},
        {"syntax error", {merchantInsert("11", "A"), HXSQLQuery("INSERT INTO Nowhere VALUES (?1)", {"x"})}},
        {"not null", {merchantInsert("11", "A"),
                      HXSQLQuery("INSERT INTO User_Table (full_name) VALUES (?1)", {"no profile id"})}},
        {"a read is no write", {merchantInsert("11", "A"), HXSQLQuery("SELECT * FROM Merchant_Table")}},
        {"empty statement", {merchantInsert("11", "A"), HXSQLQuery("   ")}},
    };
    for (const auto& [label, batch] : cases) {
        EXPECT_FALSE(db().executeDMQueries(batch)) << label;
        auto rows = db().readFromTableExecutingQuery("SELECT sale_unit_id FROM Merchant_Table");
        ASSERT_TRUE(rows) << label;
        EXPECT_EQ(rows->rowCount(), 1) << label;
        EXPECT_EQ(rows->getStringForRowAndForColumnName(0, "sale_unit_id"), "10") << label;
    }
}

TEST_F(HXDBFunctionsTest, EmptyBatchSucceedsAndRefreshesTheDigest) {
    ASSERT_TRUE(db().executeDMQueries({}));
    EXPECT_EQ(keychain().account("Local_DB"), HXDBFunctions::generateSHA512HashFromData(*plat::files::readFile(path())));
    EXPECT_TRUE(db().executeDMQueries({}));
}

TEST_F(HXDBFunctionsTest, HostileTextRoundTripsAsData) {
    const std::string texts[] = {
        "O'Brien",
        "Robert'); DROP TABLE User_Table;--",
        "\"quoted\" % _ * ? ?1 :name @x $y ;",
        "x' OR '1'='1",
        "Ærlig Øystein Åsen \xF0\x9F\x98\x80",
        std::string("nul\0inside", 10),
        "",
    };
    int i = 0;
    for (const auto& text : texts) {
        auto p = person(++i, "placeholder");
        p.strUserName = text;
        ASSERT_TRUE(db().executeDMQueries(rememberPerson(p))) << text;
        auto rows = db().readFromTableExecutingQuery(
            HXSQLQuery("SELECT full_name FROM User_Table WHERE mobile_number = ?1", {p.strMobileNumber}));
        ASSERT_TRUE(rows);
        ASSERT_EQ(rows->rowCount(), 1) << text;
        EXPECT_EQ(rows->getStringForRowAndForColumnName(0, "full_name"), text);
    }
    EXPECT_EQ(count("User_Table"), static_cast<long>(std::size(texts)));
}

TEST_F(HXDBFunctionsTest, RecentPeopleKeepTwentyNewestFirstOncePerNumber) {
    for (int i = 1; i <= 25; ++i) ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(i))));
    // Picked again: the same rows are reused, not added.
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(25))));
    auto rows = db().readFromTableExecutingQuery(kRecentPeople);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 20);
    for (long r = 0; r < 20; ++r) {
        EXPECT_EQ(rows->getStringForRowAndForColumnName(r, "mobile_number"), std::to_string(40000000 + 25 - r));
    }
    EXPECT_EQ(count("User_Table"), 20);
    EXPECT_EQ(rows->getStringForRowAndForColumnName(1, "image_id"), "524");
    EXPECT_FALSE(rows->getStringForRowAndForColumnName(0, "image_id").has_value());
}

TEST_F(HXDBFunctionsTest, NullColumnsAndAbsentParametersStayAbsent) {
    // The absent second value binds NULL at its own place; the third still arrives.
    ASSERT_TRUE(db().executeDMQueries({HXSQLQuery(
        "INSERT INTO Merchant_Table (sale_unit_id, sale_unit_name, company_name) VALUES (?1, ?2, ?3)",
        HXSQLQuery::Parameters{"7", std::nullopt, "Company AS"})}));
    auto rows = db().readFromTableExecutingQuery("SELECT sale_unit_id, sale_unit_name, company_name FROM Merchant_Table");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->dataTable.at("0").size(), 2u);
    EXPECT_FALSE(rows->getStringForRowAndForColumnName(0, "sale_unit_name").has_value());
    EXPECT_EQ(rows->getStringForRowAndForColumnName(0, "company_name"), "Company AS");
    EXPECT_FALSE(rows->getStringForRowAndForColumnName(1, "sale_unit_id").has_value());

    HXDBDataTable fresh;
    EXPECT_EQ(fresh.rowCount(), 0);
    EXPECT_EQ(HXDBDataTable::getRowKey(12), "12");
    const auto query = HXSQLQuery::initWithQueryAndParams("SELECT ?1, ?2", {"a", "b"});
    EXPECT_EQ(query.parameters, (HXSQLQuery::Parameters{"a", "b"}));

    auto failed = db().readFromTableExecutingQuery("SELECT * FROM No_Such_Table");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->rowCount(), 0);
}

// The database file is owner-only, and a folder or link at its path is neither opened nor
// deleted: every access fails and says why.
TEST_F(HXDBFunctionsTest, FileIsOwnerOnlyAndAPathThatIsNoRegularFileIsLeftAlone) {
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
    EXPECT_EQ(fileMode(path()), 0600u);
    ASSERT_TRUE(db().deleteDB());

    const fs::path elsewhere = tempDir / "elsewhere.sqlite";
    std::ofstream(elsewhere) << "keep";
    for (const auto& [label, make] : std::vector<std::pair<const char*, std::function<void()>>>{
             {"folder", [] { fs::create_directories(path()); }},
             {"link", [&] { fs::create_symlink(elsewhere, path()); }},
         }) {
        SCOPED_TRACE(label);
        plat::ProcessState::resetAll();
        make();
        testing::internal::CaptureStderr();
        EXPECT_FALSE(db().executeDMQueries(rememberPerson(person(2))));
        auto rows = db().readFromTableExecutingQuery(kRecentPeople);
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(!rows || rows->rowCount() == 0);
        EXPECT_NE(told.find("the local database cannot be opened"), std::string::npos) << told;
        EXPECT_TRUE(fs::exists(fs::symlink_status(path())));
        fs::remove(path());
    }
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep");
}

TEST_F(HXDBFunctionsTest, DeleteForgetsTheKeyAndMarksTheMenuCacheUnavailable) {
    auto& defaults = plat::UserDefaults::standard();
    auto& delegate = tovan::AppDelegate::sharedDelegate();
    auto storedFlag = [&]() -> std::optional<plat::Json> {
        auto bytes = plat::files::readFile(defaults.filePath());
        if (!bytes) return std::nullopt;
        auto json = plat::Json::parse(plat::toString(*bytes), nullptr, false);
        if (!json.is_object() || !json.contains("menu_cache_available")) return std::nullopt;
        return json["menu_cache_available"];
    };
    defaults.setBool("menu_cache_available", true);
    delegate.isMenuCacheAvailable = true;
    EXPECT_FALSE(db().deleteDB());
    EXPECT_TRUE(defaults.boolForKey("menu_cache_available"));
    EXPECT_TRUE(delegate.isMenuCacheAvailable) << "nothing was removed";

    db().checkAndGetDBFilePath();
    ASSERT_TRUE(db().deleteDB());
    EXPECT_FALSE(defaults.boolForKey("menu_cache_available"));
    EXPECT_EQ(storedFlag(), plat::Json(false)) << "written out at once";
    EXPECT_FALSE(delegate.isMenuCacheAvailable);
    EXPECT_EQ(keychain().account("Local_DB_KEY"), "");
    EXPECT_FALSE(db().checkIfDBExists());

    // A changed file found by queued work is deleted on the wrapper's queue; the delegate's copy
    // is cleared on the main thread before the completion arrives.
    ASSERT_TRUE(db().executeDMQueries(rememberPerson(person(1))));
    defaults.setBool("menu_cache_available", true);
    delegate.isMenuCacheAvailable = true;
    flipByte(fs::file_size(path()) / 2);
    std::optional<bool> answered;
    db().readFromTableExecutingQueryWithCompletion(
        HXSQLQuery(kRecentPeople), [&](std::optional<HXDBDataTable> rows) { answered = rows.has_value(); });
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return answered.has_value(); }, 5.0));
    EXPECT_FALSE(*answered);
    EXPECT_FALSE(exists());
    EXPECT_FALSE(delegate.isMenuCacheAvailable);
    EXPECT_EQ(storedFlag(), plat::Json(false));
}

TEST_F(HXDBFunctionsTest, WorkFromManyThreadsIsSerialisedAndCompletionsArriveOnMain) {
    std::vector<std::thread> threads;
    std::atomic<int> succeeded{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &succeeded] {
            for (int i = 0; i < 5; ++i) {
                if (db().executeDMQueries({merchantInsert(std::to_string(t * 100 + i), "M")})) ++succeeded;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(succeeded.load(), 20);

    std::optional<bool> written;
    std::optional<long> rowsRead;
    bool writeOnMain = false;
    bool readOnMain = false;
    db().executeDMQueriesWithCompletion({merchantInsert("999", "Late")}, [&](bool ok) {
        writeOnMain = plat::RunLoop::main().isMainThread();
        written = ok;
    });
    db().readFromTableExecutingQueryWithCompletion(HXSQLQuery("SELECT * FROM Merchant_Table"),
                                                   [&](std::optional<HXDBDataTable> table) {
                                                       readOnMain = plat::RunLoop::main().isMainThread();
                                                       rowsRead = table ? table->rowCount() : -1;
                                                   });
    ASSERT_TRUE(plat::RunLoop::main().runUntil([&] { return rowsRead.has_value(); }, 10));
    EXPECT_EQ(written, true);
    EXPECT_EQ(rowsRead, 21);
    EXPECT_TRUE(writeOnMain);
    EXPECT_TRUE(readOnMain);
}

TEST_F(HXDBFunctionsTest, DerivedPassphraseUsesTheNumberAndTheSaltSetting) {
    tovan::Utils::setMobileNumberInKeychain("91234567");
    const auto expected = [](const std::string& salt) {
        return DbKey::password(
            tovan::AppDelegate::sharedDelegate().generateSecretKeyWithSalt("91234567", plat::toBytes(salt)));
    };
    EXPECT_EQ(plat::Settings::string("databaseSalt"), "wyqzrtuxvswqyrzt");
    EXPECT_TRUE(db().getDynamicDBEncryptionKey() == expected("wyqzrtuxvswqyrzt"));
    plat::Settings::set("databaseSalt", "another-salt-abc");
    EXPECT_TRUE(db().getDynamicDBEncryptionKey() == expected("another-salt-abc"));
    EXPECT_EQ(db().getDynamicDBEncryptionKey().kind(), DbKey::Kind::Password);
}

TEST(DbKeyTest, RawKeysAreExactly32BytesAndCompareByContent) {
    EXPECT_TRUE(DbKey::rawKey(plat::Bytes(31, 1)).isEmpty());
    EXPECT_TRUE(DbKey::rawKey(plat::Bytes(33, 1)).isEmpty());
    const DbKey a = DbKey::rawKey(plat::Bytes(32, 1));
    EXPECT_EQ(a.kind(), DbKey::Kind::RawKey);
    EXPECT_TRUE(a == DbKey::rawKey(plat::Bytes(32, 1)));
    EXPECT_FALSE(a == DbKey::rawKey(plat::Bytes(32, 2)));
    EXPECT_FALSE(a == DbKey::password(std::string(32, '\x01')));
    DbKey moved = DbKey(a);
    DbKey target = std::move(moved);
    EXPECT_TRUE(target == a);
    EXPECT_TRUE(moved.isEmpty());
}

}  // namespace
