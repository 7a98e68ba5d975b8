#pragma once
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/base/Problem.h"
#include "platform/base/Types.h"

namespace plat {

template <class T>
class ProcessLocal;

enum class KeychainAccessibility {
    WhenUnlocked,  // the platform's default
    AfterFirstUnlock,
    Always,
};

// How a change of an item reaches the disk.
enum class KeychainDurability {
    // On the disk before the call returns: the change survives a power loss.
    Durable,
    // For an item the program derives again from data it has and whose loss it notices (the
    // digest of a file it keeps): the store reads the new value at once, and a thread of its
    // own replaces the file atomically right after the call returns, so a later run sees it
    // whole; it is not synced, so a power loss soon after may lose it, and so may a crash
    // before the thread wrote it. Such items live in a sealed file of their own
    // ("<store>.rederivable"), so that a write that never reached the disk costs no other item.
    Rederivable,
};

// Generic keychain items addressed by name (no access group). Each item keeps one text in
// its account attribute and its accessibility class. The store is a file outside the data
// directory (TOVAN_KEYCHAIN, default $XDG_STATE_HOME/tovan/keychain, else
// ~/.local/state/tovan/keychain), mode 0600, sealed with AES-256-GCM. Its key is kept in the
// session's Secret Service (see SecretStore.h) when there is one, so a copy of the folder
// alone opens nothing; without one it stays in a 0600 file beside the store ("<store>.key").
// Which of the two is used is said once on stderr. A store of an earlier build (key file)
// opens as before and its key moves into the Secret Service when one is offered.
// Every change is written through at once (atomically), durably unless the caller says the
// item is rederivable; setting what an item already holds writes nothing. Changes reach the
// disk in the order they were made: a durable change, and the store's or the process's end,
// first waits for the rederivable ones made before it. Values are never logged. A store that cannot be opened (damaged, tampered,
// key lost) is moved aside with a time stamp, said on stderr, and the keychain starts empty;
// it is never silently replaced. A store path that is not a regular file (a device, a folder,
// a symbolic link) or whose key is in a Secret Service this session lacks is a problem():
// nothing is read or written and the program refuses to start.
class KeychainStore {
public:
    static KeychainStore& shared();
    ~KeychainStore();

    // Why the keychain cannot be used, one line; none when it can be read and written.
    Problem problem() const;

    bool hasItem(const std::string& item) const;
    // The account attribute; "" for a missing or reset item.
    std::string account(const std::string& item) const;
    // Rederivable moves an item kept durably so far to the rederivable file, and Durable
    // moves it back.
    void setAccount(const std::string& item, const std::string& value,
                    KeychainDurability durability = KeychainDurability::Durable);
    KeychainAccessibility accessibility(const std::string& item) const;
    void setAccessibility(const std::string& item, KeychainAccessibility accessibility);
    // Removes the item's value, as the keychain item wrapper's reset does.
    void reset(const std::string& item);
    // Returns once every change made so far is in its file (a rederivable one may still be
    // under way after the call that made it).
    void waitForWrites();

    static std::filesystem::path storePath();

    static std::filesystem::path keyFilePath();  // "<store>.key", the key's place without a Secret Service
    static std::filesystem::path rederivablePath();  // "<store>.rederivable"

private:
    friend class ProcessLocal<KeychainStore>;
    enum class KeySource { None, File, SecretService };
    KeychainStore();
    void load();
    void openSealedStore(const Bytes& sealed);
    void moveAsideDamaged(const Problem& reason);
    bool makeKey();
    bool save();
    void loadRederivable();
    bool saveRederivable(KeychainDurability durability);
    struct DeferredWrites;
    // The map that holds the item: the rederivable one first; nullptr when neither does.
    Json* holder(const std::string& item);
    const Json* holder(const std::string& item) const;
    mutable std::mutex mutex_;
    Json items_ = Json::object();  // name -> {"account": text, "accessibility": int}
    Json rederivable_ = Json::object();  // the same for the rederivable items
    Problem problem_;
    bool secretServiceAnswers_ = false;
    KeySource source_ = KeySource::None;
    Bytes key_;
    // The rederivable file's writer, made with its first deferred write; it takes no lock of
    // the store, so a caller that holds mutex_ may wait for it.
    std::unique_ptr<DeferredWrites> deferred_;
};

}  // namespace plat
