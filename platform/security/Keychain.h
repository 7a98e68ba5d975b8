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
// ~/.local/state/tovan/keychain), mode 0600, sealed with AES-256-GCM. Its key is kept in the
// session's Secret Service (see SecretStore.h) when there is one, so a copy of the folder
// alone opens nothing; without one it stays in a 0600 file beside the store ("<store>.key").
// Which of the two is used is said once on stderr. A store of an earlier build (key file)
// opens as before and its key moves into the Secret Service when one is offered.
// Every change is written through at once (atomically); setting what an item already holds
// writes nothing. Values are never logged. A store that cannot be opened (damaged, tampered,
// key lost) is moved aside with a time stamp, said on stderr, and the keychain starts empty;
// it is never silently replaced. A store path that is not a regular file (a device, a folder,
// a symbolic link) or whose key is in a Secret Service this session lacks is a problem():
// nothing is read or written and the program refuses to start.
class KeychainStore {
public:
    static KeychainStore& shared();
    ~KeychainStore();

    // Why the keychain cannot be used, one line; "" when it can be read and written.
    std::string problem() const;

    bool hasItem(const std::string& item) const;
    // The account attribute; "" for a missing or reset item.
    std::string account(const std::string& item) const;
    void setAccount(const std::string& item, const std::string& value);
    KeychainAccessibility accessibility(const std::string& item) const;
    void setAccessibility(const std::string& item, KeychainAccessibility accessibility);
    // Removes the item's value, as the keychain item wrapper's reset does.
    void reset(const std::string& item);

    static std::filesystem::path storePath();

    static std::filesystem::path keyFilePath();  // "<store>.key", the key's place without a Secret Service

private:
    friend class ProcessLocal<KeychainStore>;
    enum class KeySource { None, File, SecretService };
    KeychainStore();
    void load();
    void openSealedStore(const Bytes& sealed);
    void moveAsideDamaged(const std::string& reason);
    bool makeKey();
    bool save();
    mutable std::mutex mutex_;
    Json items_ = Json::object();  // name -> {"account": text, "accessibility": int}
    std::string problem_;
    bool secretServiceAnswers_ = false;
    KeySource source_ = KeySource::None;
    Bytes key_;
};

}  // namespace plat
