#include "core/store/UtilsKeychain.h"

#include <memory>
#include <mutex>

#include "core/net/ServiceValueConverter.h"
#include "platform/base/ProcessState.h"
#include "platform/security/Keychain.h"
#include "shell/AppDelegate.h"

namespace tovan::Utils {

namespace {

MobileNumberListener& mobileNumberListener() {
    static MobileNumberListener listener;
    return listener;
}

constexpr const char* kMobileNumberItem = "KLV_DATA";
constexpr const char* kAliasProfileIdItem = "KLV_DATA_ALIAS_PROFILE_ID";
constexpr const char* kLockScreenTokenItem = "KLV_DATA_SECURE_LOCK_SCREEN";
constexpr const char* kPinItem = "KLV_DATA_SECURE";
constexpr const char* kNotificationTokenItem = "NOTIFICATION_TOKEN";
constexpr const char* kTouchIdTokenItem = "TOUCHID_TOKEN_KEY";
constexpr const char* kDeviceIdItem = "DEVICE_ID";
constexpr const char* kMobileNumberSuffix = "+KLV_MOBILE_NUMBER";
constexpr const char* kNoMobileNumber = "123456789";

plat::KeychainStore& keychain() { return plat::KeychainStore::shared(); }

// Items read by lock-screen payments must be readable while the device is locked.
void writeAlways(const char* item, const std::string& value) {
    keychain().setAccount(item, value);
    keychain().setAccessibility(item, plat::KeychainAccessibility::Always);
}

bool isNullSpelling(const std::string& text) { return text == "<null>" || text == "(null)"; }

std::mutex& detailsMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<plat::Json>& detailsSlot() {
    static std::unique_ptr<plat::Json> slot;
    return slot;
}

}  // namespace

void setPINinKeyChain(const std::string& /*pin*/) {
    // A PIN is never kept on the device; an item left by an older version is removed.
    removePinFromKeychain();
}

void removePinFromKeychain() { keychain().reset(kPinItem); }

std::string getPINFromKeyChain() { return ""; }

void registerMobileNumberListener(MobileNumberListener listener) { mobileNumberListener() = std::move(listener); }

void setMobileNumberInKeychain(const std::string& number) {
    writeAlways(kMobileNumberItem, number + kMobileNumberSuffix);
    const bool none = number.empty() || number == kNoMobileNumber;
    if (const auto& listener = mobileNumberListener()) listener(none ? std::string() : number);
}

void setAliasProfileIdKeychain(const std::string& alias) {
    AppDelegate::sharedDelegate().aliasProfileId = alias;
    writeAlways(kAliasProfileIdItem, alias);
}

// The service issues a new lock-screen token at every login, so syncing it to the disk (most
// of what a login's keychain work cost) buys nothing: it lives in the rederivable file, replaced
// atomically. A power loss soon after a login may bring back the previous token or none; the
// service refuses a lock-screen payment made with either, the user is told it failed, and the
// next login stores a fresh token. Clearing it (the profile is deleted) stays durable, so that a
// token dropped on purpose never comes back: the store's empty value is read before the
// rederivable file's.
void setLockScreenToken(const std::string& token) {
    keychain().setAccount(kLockScreenTokenItem, token,
                          token.empty() ? plat::KeychainDurability::Durable : plat::KeychainDurability::Rederivable);
    keychain().setAccessibility(kLockScreenTokenItem, plat::KeychainAccessibility::Always);
}

std::string getAliasProfileIdKeyChain() {
    auto& delegate = AppDelegate::sharedDelegate();
    if (!delegate.aliasProfileId.empty()) return delegate.aliasProfileId;
    const std::string stored = keychain().account(kAliasProfileIdItem);
    if (isNullSpelling(stored)) return "";
    delegate.aliasProfileId = stored;
    return stored;
}

std::string getMobileNumberFromKeychain() {
    const std::string stored = keychain().account(kMobileNumberItem);
    const std::string number = stored.substr(0, stored.find(kMobileNumberSuffix));
    if (number.empty() || isNullSpelling(number) || number == kNoMobileNumber) return "";
    return number;
}

std::string getLockScreenToken() {
    const std::string token = keychain().account(kLockScreenTokenItem);
    return isNullSpelling(token) ? std::string() : token;
}

void clearMobileNumberFromKeychain() { keychain().reset(kMobileNumberItem); }

void setNotificationTokenInKeychain(const std::string& token) { keychain().setAccount(kNotificationTokenItem, token); }

std::string getNotificationTokenFromKeychain() { return keychain().account(kNotificationTokenItem); }

void setCustomerDetails(const plat::Json& details) {
    std::lock_guard lock(detailsMutex());
    auto& slot = detailsSlot();
    if (!slot) {
        plat::ProcessState::registerReset([] {
            std::lock_guard l(detailsMutex());
            detailsSlot().reset();
        });
    }
    slot = std::make_unique<plat::Json>(details);
}

plat::Json getCustomerDetails() {
    std::lock_guard lock(detailsMutex());
    const auto& slot = detailsSlot();
    return slot ? *slot : plat::Json();
}

void setTouchIdTokenInKeychain(const std::string& token) {
    keychain().setAccount(kTouchIdTokenItem, token);
    storeDeviceID();
}

void resetTouchIdTokenInKeyChain() { keychain().reset(kTouchIdTokenItem); }

std::string getTouchIdTokenFromKeychain() {
    const std::string token = keychain().account(kTouchIdTokenItem);
    const std::string storedDevice = keychain().account(kDeviceIdItem);
    // A token restored onto another device, or kept over a reinstallation, is not ours.
    if (storedDevice != deviceVendorIdentifier()) {
        resetTouchIdTokenInKeyChain();
        return "";
    }
    return token;
}

void storeDeviceID() { keychain().setAccount(kDeviceIdItem, deviceVendorIdentifier()); }

std::string getDeviceID() { return keychain().account(kDeviceIdItem); }

}  // namespace tovan::Utils
