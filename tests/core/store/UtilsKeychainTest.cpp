/*
 * Checks how the Utils accessors keep a customer's number, alias id, tokens and details, working
 * from both sides: either Utils writes and the raw keychain store is inspected, or a raw value is
 * planted in the store and Utils reads it. plat::ProcessState::resetAll() stands in for a restart
 * of the app: copies held in memory are gone afterwards, while stored items stay. Some lock screen
 * token tests also work on the store's files, and there order matters: waitForWrites() comes
 * before a file is read or copied, and resetAll() after a file is removed or replaced.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "core/net/ServiceValueConverter.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/CustomerProfile.h"
#include "platform/base/ProcessState.h"
#include "platform/security/Keychain.h"
#include "shell/AppDelegate.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::KeychainAccessibility;
namespace Utils = tovan::Utils;

class UtilsKeychainTest : public tovan::test::TovanTest {
protected:
    // Looked up at each use, so no test holds a reference to the store across a resetAll().
    static plat::KeychainStore& store() { return plat::KeychainStore::shared(); }
    static std::string profileNumber() {
        return tovan::CustomerProfile::customerProfileShareInstance()->strUserMobileNumber;
    }
};

TEST_F(UtilsKeychainTest, MobileNumberIsStoredWithItsSuffixAndReadableWhileLocked) {
    Utils::setMobileNumberInKeychain("41234567");
    EXPECT_EQ(store().account("KLV_DATA"), "41234567+KLV_MOBILE_NUMBER");
    EXPECT_EQ(store().accessibility("KLV_DATA"), KeychainAccessibility::Always);
    EXPECT_EQ(profileNumber(), "41234567");
    // Until here the number could have come from memory; after the reset it has to come out of the
    // keychain, with the suffix cut off.
    plat::ProcessState::resetAll();
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "41234567");
}

TEST_F(UtilsKeychainTest, PlaceholderAndEmptyNumbersMeanNoNumber) {
    Utils::setMobileNumberInKeychain("41234567");
    // The placeholder is written like a real number, suffix included, yet the getter and the
    // profile both treat it as no number. The real number set just before gives the profile
    // something to lose, so an empty result shows that it was overwritten.
    Utils::setMobileNumberInKeychain("123456789");
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "");
    EXPECT_EQ(profileNumber(), "");
    EXPECT_EQ(store().account("KLV_DATA"), "123456789+KLV_MOBILE_NUMBER");

    Utils::setMobileNumberInKeychain("41234567");
    Utils::setMobileNumberInKeychain("");
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "");
    EXPECT_EQ(profileNumber(), "");
}

TEST_F(UtilsKeychainTest, StoredMobileValuesReadBackFiltered) {
    // These values go straight into the store, past the setter, which would add the suffix itself.
    // Reading cuts at the first suffix found, so the last row gives "4123" and not
    // "4123+KLV_MOBILE_NUMBERxyz". An empty rest, a spelled-out null and the placeholder all read
    // as no number.
    const std::pair<const char*, const char*> cases[] = {
        {"41234567", "41234567"},                    // a bare number without the suffix
        {"41234567+KLV_MOBILE_NUMBER", "41234567"},
        {"<null>+KLV_MOBILE_NUMBER", ""},
        {"(null)", ""},
        {"+KLV_MOBILE_NUMBER", ""},
        {"123456789", ""},
        {"4123+KLV_MOBILE_NUMBERxyz+KLV_MOBILE_NUMBER", "4123"},
    };
    for (const auto& [stored, number] : cases) {
        store().setAccount("KLV_DATA", stored);
        EXPECT_EQ(Utils::getMobileNumberFromKeychain(), number) << stored;
    }
    // Clearing removes the item itself, and a missing item reads as no number.
    Utils::clearMobileNumberFromKeychain();
    EXPECT_FALSE(store().hasItem("KLV_DATA"));
    EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "");
}

TEST_F(UtilsKeychainTest, AliasProfileIdPrefersTheDelegateCopy) {
    auto& delegate = tovan::AppDelegate::sharedDelegate();
    Utils::setAliasProfileIdKeychain("alias-1");
    EXPECT_EQ(delegate.aliasProfileId, "alias-1");
    EXPECT_EQ(store().account("KLV_DATA_ALIAS_PROFILE_ID"), "alias-1");
    EXPECT_EQ(store().accessibility("KLV_DATA_ALIAS_PROFILE_ID"), KeychainAccessibility::Always);

    // Changing the store alone tells the two copies apart: the getter still answers alias-1 while
    // the delegate holds it.
    store().setAccount("KLV_DATA_ALIAS_PROFILE_ID", "alias-2");
    EXPECT_EQ(Utils::getAliasProfileIdKeyChain(), "alias-1");

    // With the delegate's copy gone, the getter falls back to the store and fills the delegate
    // again. The check fetches the delegate anew instead of using the reference taken before the
    // reset.
    plat::ProcessState::resetAll();
    EXPECT_EQ(Utils::getAliasProfileIdKeyChain(), "alias-2");
    EXPECT_EQ(tovan::AppDelegate::sharedDelegate().aliasProfileId, "alias-2");
}

TEST_F(UtilsKeychainTest, NullSpelledAliasReadsEmptyAndIsNotCopied) {
    // A filled delegate copy wins over the store, so a copied "(null)" could hide a good value
    // stored later. The delegate staying empty also lets the second round read the store afresh.
    for (const char* stored : {"(null)", "<null>"}) {
        store().setAccount("KLV_DATA_ALIAS_PROFILE_ID", stored);
        EXPECT_EQ(Utils::getAliasProfileIdKeyChain(), "");
        EXPECT_EQ(tovan::AppDelegate::sharedDelegate().aliasProfileId, "");
    }
}

TEST_F(UtilsKeychainTest, LockScreenTokenFiltersNullSpellings) {
    Utils::setLockScreenToken("lock-token");
    EXPECT_EQ(store().accessibility("KLV_DATA_SECURE_LOCK_SCREEN"), KeychainAccessibility::Always);
    EXPECT_EQ(Utils::getLockScreenToken(), "lock-token");
    for (const char* stored : {"(null)", "<null>", ""}) {
        Utils::setLockScreenToken(stored);
        EXPECT_EQ(Utils::getLockScreenToken(), "");
    }
}

// A new token lives in the rederivable file whatever was kept before it: it is read back, also
// after a restart, readable while locked, and no older copy (one an older version kept durably
// among them) is read in its place, not even once the rederivable file is lost as a power loss
// may lose it. Other items never depend on that file.
TEST_F(UtilsKeychainTest, NewLockScreenTokenIsReadBackAndNoOlderCopyShadowsIt) {
    // Being constexpr, it can be used in the lambdas below without a capture.
    constexpr const char* kItem = "KLV_DATA_SECURE_LOCK_SCREEN";
    const std::pair<const char*, std::function<void()>> before[] = {
        {"nothing", [] {}},
        {"a durable token of an older version",
         [] {
             store().setAccount(kItem, "older-token");
             store().setAccessibility(kItem, KeychainAccessibility::Always);
         }},
        {"a token of an earlier login", [] { Utils::setLockScreenToken("older-token"); }},
        {"a cleared token",
         [] {
             Utils::setLockScreenToken("older-token");
             Utils::setLockScreenToken("");
         }},
    };
    for (const auto& [label, keep] : before) {
        SCOPED_TRACE(label);
        // Every case starts without files. The reset follows the removal, so that nothing held in
        // memory from the previous case carries over.
        for (const auto& file : {plat::KeychainStore::storePath(), plat::KeychainStore::keyFilePath(),
                                 plat::KeychainStore::rederivablePath()}) {
            std::filesystem::remove(file);
        }
        plat::ProcessState::resetAll();
        // An ordinary item to compare with: it must outlive the loss of the rederivable file
        // below.
        Utils::setMobileNumberInKeychain("41234567");
        keep();
        Utils::setLockScreenToken("new-token");
        EXPECT_EQ(Utils::getLockScreenToken(), "new-token");
        plat::ProcessState::resetAll();
        EXPECT_EQ(Utils::getLockScreenToken(), "new-token");
        EXPECT_EQ(store().accessibility(kItem), KeychainAccessibility::Always);

        // In every case but the first an "older-token" had been stored, so an empty answer here
        // shows that no such copy was left where the getter would find it.
        std::filesystem::remove(plat::KeychainStore::rederivablePath());
        plat::ProcessState::resetAll();
        EXPECT_EQ(Utils::getLockScreenToken(), "");
        EXPECT_EQ(Utils::getMobileNumberFromKeychain(), "41234567");
    }
}

// Deleting the profile clears the token durably: a rederivable file that still held the token
// (its unsynced replacement lost to a power loss) does not bring it back.
TEST_F(UtilsKeychainTest, ClearedLockScreenTokenDoesNotComeBackWithAnOlderRederivableFile) {
    namespace fs = std::filesystem;
    const fs::path side = plat::KeychainStore::rederivablePath();
    const fs::path kept = tempDir / "rederivable-before-the-clear";
    Utils::setLockScreenToken("lock-token");
    // The copy must already hold the token; taken before the writes are done, it might not, and
    // the test would prove nothing.
    store().waitForWrites();
    fs::copy_file(side, kept);

    Utils::setLockScreenToken("");
    EXPECT_EQ(Utils::getLockScreenToken(), "");
    // Puts the file back as it was before the clear, so the clear has to be recorded somewhere
    // outside this file. Without overwrite_existing, copy_file fails when the target exists.
    fs::copy_file(kept, side, fs::copy_options::overwrite_existing);
    plat::ProcessState::resetAll();
    EXPECT_EQ(Utils::getLockScreenToken(), "");
    EXPECT_EQ(store().accessibility("KLV_DATA_SECURE_LOCK_SCREEN"), KeychainAccessibility::Always);

    // The next login's token is kept again, and read back after a restart.
    Utils::setLockScreenToken("next-token");
    plat::ProcessState::resetAll();
    EXPECT_EQ(Utils::getLockScreenToken(), "next-token");
}

// Neither file keeps the token in the clear.
TEST_F(UtilsKeychainTest, LockScreenTokenIsSealedOnDisk) {
    Utils::setLockScreenToken("lock-token-in-clear");
    store().waitForWrites();
    for (const auto& file : {plat::KeychainStore::storePath(), plat::KeychainStore::rederivablePath()}) {
        std::ifstream in(file, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        // An empty or missing file would pass the two searches below without testing anything.
        EXPECT_FALSE(raw.empty()) << file;
        EXPECT_EQ(raw.find("lock-token-in-clear"), std::string::npos) << file;
        EXPECT_EQ(raw.find("KLV_DATA_SECURE_LOCK_SCREEN"), std::string::npos) << file;
    }
}

TEST_F(UtilsKeychainTest, NoPinIsEverStoredAndOldOnesAreRemoved) {
    store().setAccount("KLV_DATA_SECURE", "left by an older version");
    // Setting a PIN stores nothing and removes what is already there.
    Utils::setPINinKeyChain("1234");
    EXPECT_FALSE(store().hasItem("KLV_DATA_SECURE"));
    EXPECT_EQ(Utils::getPINFromKeyChain(), "");

    // Planted again because the setter has removed it, so that removePinFromKeychain is tested by
    // itself.
    store().setAccount("KLV_DATA_SECURE", "left by an older version");
    Utils::removePinFromKeychain();
    EXPECT_FALSE(store().hasItem("KLV_DATA_SECURE"));
}

TEST_F(UtilsKeychainTest, NotificationTokenIsReturnedUnfiltered) {
    // The getters for the mobile number, alias and lock screen token turn "(null)" into an empty
    // string; this one hands it back as stored.
    Utils::setNotificationTokenInKeychain("(null)");
    EXPECT_EQ(Utils::getNotificationTokenFromKeychain(), "(null)");
    Utils::setNotificationTokenInKeychain("ab12");
    EXPECT_EQ(Utils::getNotificationTokenFromKeychain(), "ab12");
    EXPECT_EQ(store().accessibility("NOTIFICATION_TOKEN"), KeychainAccessibility::WhenUnlocked);
}

TEST_F(UtilsKeychainTest, TouchIdTokenIsBoundToTheDevice) {
    Utils::setTouchIdTokenInKeychain("touch-token");
    EXPECT_EQ(Utils::getDeviceID(), tovan::deviceVendorIdentifier());
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "touch-token");
    plat::ProcessState::resetAll();
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "touch-token");

    // With another id in DEVICE_ID the token no longer belongs to this device. The read returns
    // nothing and also deletes the token, so the second read finds no item at all.
    store().setAccount("DEVICE_ID", "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");
    EXPECT_FALSE(store().hasItem("TOUCHID_TOKEN_KEY"));
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");

    Utils::setTouchIdTokenInKeychain("touch-2");
    Utils::resetTouchIdTokenInKeyChain();
    EXPECT_EQ(Utils::getTouchIdTokenFromKeychain(), "");
}

TEST_F(UtilsKeychainTest, CustomerDetailsLastForTheRunOnly) {
    EXPECT_TRUE(Utils::getCustomerDetails().is_null());
    Utils::setCustomerDetails({{"firstName", "Kari"}});
    EXPECT_EQ(Utils::getCustomerDetails()["firstName"], "Kari");
    // Nothing is written to storage for the details, so they are null again after the reset.
    plat::ProcessState::resetAll();
    EXPECT_TRUE(Utils::getCustomerDetails().is_null());
}

}  // namespace
