#pragma once
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Types.h"

namespace plat {

template <class T>
class ProcessLocal;

enum class KeychainAccessibility {
    WhenUnlocked,  // the platform's default
    AfterFirstUnlock,
    Always,
};

// Generic keychain items addressed by name (no access group). Each item keeps one text in
// its account attribute and its accessibility class. The store is a file outside the data
// directory (TOVAN_KEYCHAIN, default $XDG_STATE_HOME/tovan/keychain, else
// ~/.local/state/tovan/keychain), mode 0600, sealed with AES-256-GCM under a key in its own
// 0600 file beside it. Every change is written through at once (atomically); setting what an
// item already holds writes nothing. Values are never logged. A store that cannot be opened
// (tampered, wrong key) reads as empty.
class KeychainStore {
public:
    static KeychainStore& shared();

    bool hasItem(const std::string& item) const;
    // The account attribute; "" for a missing or reset item.
    std::string account(const std::string& item) const;
    void setAccount(const std::string& item, const std::string& value);
    KeychainAccessibility accessibility(const std::string& item) const;
    void setAccessibility(const std::string& item, KeychainAccessibility accessibility);
    // Removes the item's value, as the keychain item wrapper's reset does.
    void reset(const std::string& item);

    static std::filesystem::path storePath();

private:
    friend class ProcessLocal<KeychainStore>;
    KeychainStore();
    void load();
    bool save() const;
    mutable std::mutex mutex_;
    Json items_ = Json::object();  // name -> {"account": text, "accessibility": int}
};

}  // namespace plat
