#include "platform/security/Keychain.h"

#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <sys/stat.h>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"
#include "platform/security/SecretStore.h"
#include "platform/security/SecureRandom.h"

namespace plat {

namespace {

// Sealed file: magic and format version (also the associated data), nonce, tag, ciphertext
// of the items as JSON. The version says where the key is: 1 in the key file beside the
// store, which holds the 32 raw key bytes and nothing else; 2 in the Secret Service. Frozen.
constexpr uint8_t kVersionKeyFile = 1;
constexpr uint8_t kVersionSecretService = 2;
constexpr size_t kMagicSize = 5;

using Magic = std::array<uint8_t, kMagicSize>;
Magic magic(uint8_t version) { return {'T', 'V', 'K', 'C', version}; }
// The rederivable items' file, sealed with the store's key; its own magic keeps the two files
// from standing in for each other. Frozen.
constexpr Magic kRederivableMagic = {'T', 'V', 'K', 'R', 1};
constexpr size_t kKeySize = 32;
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;

// Accessibility classes as stored on disk: frozen, never renumber.
int storedAccessibility(KeychainAccessibility a) {
    switch (a) {
        case KeychainAccessibility::WhenUnlocked: return 0;
        case KeychainAccessibility::AfterFirstUnlock: return 1;
        case KeychainAccessibility::Always: return 2;
    }
    return 0;
}

KeychainAccessibility accessibilityFromStored(const Json& v) {
    if (!v.is_number_integer()) return KeychainAccessibility::WhenUnlocked;
    switch (v.get<int64_t>()) {
        case 1: return KeychainAccessibility::AfterFirstUnlock;
        case 2: return KeychainAccessibility::Always;
        default: return KeychainAccessibility::WhenUnlocked;
    }
}

using files::quotedValue;

// Where the key is kept is said once per process, and again only when it changes.
void announce(const Problem& line) {
    static std::mutex mutex;
    static std::string last;
    const std::string text = line.text();
    std::lock_guard lock(mutex);
    if (text == last) return;
    last = text;
    tell(line);
}

Problem keyInSecretService() { return Problem("PROBLEM_KEYCHAIN_KEY_IN_SECRET_SERVICE"); }

// Where the key is kept without a Secret Service, and why there is none to keep it.
Problem keyInKeyFile(const std::string& why) {
    return Problem("PROBLEM_KEYCHAIN_NO_SECRET_SERVICE",
                   {Problem::verbatim(why), quotedValue(KeychainStore::keyFilePath())});
}

Problem keyRefused(const Problem& why) {
    return Problem("PROBLEM_KEYCHAIN_SECRET_SERVICE_REFUSED", {why, quotedValue(KeychainStore::keyFilePath())});
}

Problem notSaved(const Problem& why) { return Problem("PROBLEM_KEYCHAIN_NOT_SAVED", {why}); }

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<Bytes> seal(const Bytes& key, const Magic& kMagic, const std::string& plain) {
    auto nonce = secureRandomBytes(kNonceSize);
    if (!nonce || key.size() != kKeySize) return std::nullopt;
    CipherCtx c;
    if (!c.ctx) return std::nullopt;
    Bytes out(kMagic.begin(), kMagic.end());
    out.insert(out.end(), nonce->begin(), nonce->end());
    out.resize(out.size() + kTagSize);
    const size_t cipherAt = out.size();
    out.resize(cipherAt + plain.size());
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce->data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, kMagic.data(), kMagicSize) != 1) {
        return std::nullopt;
    }
    if (!plain.empty()) {
        if (EVP_EncryptUpdate(c.ctx, out.data() + cipherAt, &len,
                              reinterpret_cast<const uint8_t*>(plain.data()),
                              static_cast<int>(plain.size())) != 1) {
            return std::nullopt;
        }
        total = len;
    }
    if (EVP_EncryptFinal_ex(c.ctx, out.data() + cipherAt + total, &len) != 1) return std::nullopt;
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, kTagSize,
                            out.data() + kMagicSize + kNonceSize) != 1) {
        return std::nullopt;
    }
    return out;
}

std::optional<std::string> openSealed(const Bytes& key, const Magic& kMagic, const Bytes& sealed) {
    if (key.size() != kKeySize || sealed.size() < kMagicSize + kNonceSize + kTagSize) return std::nullopt;
    if (std::memcmp(sealed.data(), kMagic.data(), kMagicSize) != 0) return std::nullopt;
    const uint8_t* nonce = sealed.data() + kMagicSize;
    Bytes tag(nonce + kNonceSize, nonce + kNonceSize + kTagSize);
    const uint8_t* cipher = nonce + kNonceSize + kTagSize;
    const size_t cipherLen = sealed.size() - (kMagicSize + kNonceSize + kTagSize);
    CipherCtx c;
    if (!c.ctx) return std::nullopt;
    std::string plain(cipherLen, '\0');
    int len = 0;
    int total = 0;
    if (EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_DecryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce) != 1 ||
        EVP_DecryptUpdate(c.ctx, nullptr, &len, kMagic.data(), kMagicSize) != 1) {
        return std::nullopt;
    }
    if (cipherLen > 0) {
        if (EVP_DecryptUpdate(c.ctx, reinterpret_cast<uint8_t*>(plain.data()), &len, cipher,
                              static_cast<int>(cipherLen)) != 1) {
            return std::nullopt;
        }
        total = len;
    }
    if (EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) != 1) return std::nullopt;
    // The tag check happens here: a changed byte anywhere fails the whole store.
    if (EVP_DecryptFinal_ex(c.ctx, reinterpret_cast<uint8_t*>(plain.data()) + total, &len) != 1) {
        return std::nullopt;
    }
    return plain;
}

// The items of an opened store or rederivable file; entries not of the item form are left out.
std::optional<Json> itemsFrom(const std::string& plain) {
    const auto parsed = readJsonObject(plain);
    if (!parsed) return std::nullopt;
    Json items = Json::object();
    for (auto& [name, item] : parsed->items()) {
        if (!item.is_object() || !item.contains("account") || !item["account"].is_string()) continue;
        items[name] = {{"account", item["account"]},
                       {"accessibility", storedAccessibility(accessibilityFromStored(
                                             item.value("accessibility", Json(0))))}};
    }
    return items;
}

// A reset forgets the in-memory copy; the next access reads the store (TOVAN_KEYCHAIN) again.
ProcessLocal<KeychainStore> gShared;

}  // namespace

KeychainStore& KeychainStore::shared() { return gShared.instance(); }

std::filesystem::path KeychainStore::storePath() {
    if (const char* p = std::getenv("TOVAN_KEYCHAIN"); p && *p) return p;
    std::filesystem::path base;
    if (const char* s = std::getenv("XDG_STATE_HOME"); s && *s) {
        base = s;
    } else if (const char* h = std::getenv("HOME"); h && *h) {
        base = std::filesystem::path(h) / ".local" / "state";
    } else {
        base = ".";
    }
    return base / "tovan" / "keychain";
}

std::filesystem::path KeychainStore::keyFilePath() {
    auto p = storePath();
    p += ".key";
    return p;
}

std::filesystem::path KeychainStore::rederivablePath() {
    auto p = storePath();
    p += ".rederivable";
    return p;
}

// Writes the rederivable file on a thread of its own, in the order the changes were made. Each
// snapshot holds every rederivable item, so one not yet written is replaced by a newer one.
// The process's end waits for what is under way: a run that ends right after a change finds
// it in the file at its next start.
struct KeychainStore::DeferredWrites {
    DeferredWrites() {
        static std::once_flag atExit;
        std::call_once(atExit, [] { std::atexit(waitForAllAtExit); });
        std::lock_guard lock(registryMutex());
        registry().push_back(this);
    }
    ~DeferredWrites() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        thread.join();
        std::lock_guard lock(registryMutex());
        std::erase(registry(), this);
    }
    DeferredWrites(const DeferredWrites&) = delete;
    DeferredWrites& operator=(const DeferredWrites&) = delete;

    void post(std::filesystem::path path, Bytes sealed) {
        std::unique_lock lock(mutex);
        // A snapshot of another file (the store's path changed) waits for the one before it.
        idle.wait(lock, [&] { return !next || next->first == path; });
        next.emplace(std::move(path), std::move(sealed));
        wake.notify_all();
    }

    void wait() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [&] { return !next && !writing; });
    }

    static void waitForAllAtExit() {
        std::lock_guard lock(registryMutex());
        for (auto* writes : registry()) writes->wait();
    }

private:
    static std::mutex& registryMutex() {
        static auto* m = new std::mutex;
        return *m;
    }
    static std::vector<DeferredWrites*>& registry() {
        static auto* live = new std::vector<DeferredWrites*>;
        return *live;
    }

    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [&] { return stopping || next.has_value(); });
            if (!next) return;
            auto [path, sealed] = std::move(*next);
            next.reset();
            writing = true;
            lock.unlock();
            Problem error;
            if (!files::writeAtomically(path, sealed, 0600, &error, files::Flush::Unsynced)) tell(notSaved(error));
            lock.lock();
            writing = false;
            idle.notify_all();
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::optional<std::pair<std::filesystem::path, Bytes>> next;
    bool writing = false;
    bool stopping = false;
    std::thread thread{[this] { run(); }};  // last: the members it uses are made first
};

KeychainStore::KeychainStore() {
    load();
    loadRederivable();
}

KeychainStore::~KeychainStore() {
    deferred_.reset();
    OPENSSL_cleanse(key_.data(), key_.size());
}

void KeychainStore::waitForWrites() {
    std::lock_guard lock(mutex_);
    if (deferred_) deferred_->wait();
}

Problem KeychainStore::problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void KeychainStore::load() {
    items_ = Json::object();
    const auto path = storePath();
    auto lookup = secretstore::lookupKey(path);
    secretServiceAnswers_ = lookup.status != secretstore::Status::Unavailable;

    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        // A new keychain: its key goes where the first write can put it.
        announce(secretServiceAnswers_ ? keyInSecretService() : keyInKeyFile(lookup.error));
        return;
    }
    if (Problem problem = files::writeProblem(path)) {
        problem_ = Problem("PROBLEM_KEYCHAIN_UNUSABLE", {problem});
        return;
    }
    const auto sealed = files::readFile(path);
    if (!sealed) {
        problem_ = Problem("PROBLEM_KEYCHAIN_UNREADABLE", {quotedValue(path)});
        return;
    }
    const uint8_t version = sealed->size() >= kMagicSize ? (*sealed)[kMagicSize - 1] : 0;
    if ((version != kVersionKeyFile && version != kVersionSecretService) ||
        std::memcmp(sealed->data(), magic(version).data(), kMagicSize) != 0) {
        moveAsideDamaged(Problem("PROBLEM_KEYCHAIN_NOT_A_KEYCHAIN"));
        return;
    }
    if (version == kVersionSecretService) {
        if (lookup.status == secretstore::Status::Unavailable) {
            // Not damaged: its key is in a Secret Service that this session does not reach.
            problem_ = Problem("PROBLEM_KEYCHAIN_SECRET_SERVICE_ABSENT", {quotedValue(path), Problem::verbatim(lookup.error)});
            return;
        }
        if (lookup.status == secretstore::Status::Missing) {
            moveAsideDamaged(Problem("PROBLEM_KEYCHAIN_KEY_GONE"));
            return;
        }
        key_ = std::move(lookup.key);
        source_ = KeySource::SecretService;
    } else {
        auto key = files::readFile(keyFilePath());
        if (!key) {
            moveAsideDamaged(Problem("PROBLEM_KEYCHAIN_KEY_FILE_MISSING", {quotedValue(keyFilePath())}));
            return;
        }
        key_ = std::move(*key);
        source_ = KeySource::File;
    }
    openSealedStore(*sealed);
    if (source_ == KeySource::None || problem_) return;

    if (source_ == KeySource::SecretService) {
        announce(keyInSecretService());
        // Left by a move into the Secret Service that stopped half-way; the store no longer needs it.
        std::error_code ec;
        std::filesystem::remove(keyFilePath(), ec);
        return;
    }
    // A store of an earlier build, or of a session without a Secret Service: its key moves
    // into the Secret Service when this session offers one; the key file goes once the store
    // is sealed for the key's new place. Should the Secret Service refuse, the file stays.
    std::string error;
    if (secretServiceAnswers_ && secretstore::storeKey(path, key_, &error)) {
        source_ = KeySource::SecretService;
        if (save()) {
            std::error_code ec;
            std::filesystem::remove(keyFilePath(), ec);
            tell(Problem("PROBLEM_KEYCHAIN_KEY_MOVED", {quotedValue(keyFilePath())}));
            announce(keyInSecretService());
            return;
        }
        source_ = KeySource::File;
    }
    announce(secretServiceAnswers_ ? keyRefused(Problem::verbatim(error)) : keyInKeyFile(lookup.error));
}

// Caller holds mutex_ (or constructs); key_ and source_ are set.
void KeychainStore::openSealedStore(const Bytes& sealed) {
    const auto plain = openSealed(key_, magic(sealed[kMagicSize - 1]), sealed);
    if (!plain) {
        moveAsideDamaged(Problem("PROBLEM_KEYCHAIN_DOES_NOT_OPEN"));
        return;
    }
    auto items = itemsFrom(*plain);
    if (!items) {
        moveAsideDamaged(Problem("PROBLEM_KEYCHAIN_NOT_ITEMS"));
        return;
    }
    items_ = std::move(*items);
}

// Reads the rederivable items once the store is open. A file that is missing, cannot be used,
// does not open with the store's key or holds no list of items gives none, silently: losing
// them is what a power loss after an unsynced write may do, and their owners notice it (a
// missing digest fails its check). The next write replaces the file.
void KeychainStore::loadRederivable() {
    rederivable_ = Json::object();
    if (source_ == KeySource::None || problem_) return;
    const auto path = rederivablePath();
    if (files::writeProblem(path)) return;
    const auto sealed = files::readFile(path);
    if (!sealed) return;
    const auto plain = openSealed(key_, kRederivableMagic, *sealed);
    if (!plain) return;
    if (auto items = itemsFrom(*plain)) rederivable_ = std::move(*items);
}

// The store (and a key file beside it) is kept for a person to look at under a new name;
// the keychain starts empty with a new key. Should the move fail, nothing may be written.
void KeychainStore::moveAsideDamaged(const Problem& reason) {
    const auto path = storePath();
    OPENSSL_cleanse(key_.data(), key_.size());
    key_.clear();
    source_ = KeySource::None;
    items_ = Json::object();
    rederivable_ = Json::object();
    Problem error;
    const auto aside = files::moveAside(path, &error);
    if (!aside) {
        problem_ = Problem("PROBLEM_KEYCHAIN_NOT_MOVED_ASIDE", {quotedValue(path), reason, error});
        return;
    }
    struct stat st {};
    if (::lstat(keyFilePath().c_str(), &st) == 0) {
        if (auto keyAside = files::moveAside(keyFilePath(), &error)) {
            tell(Problem("PROBLEM_KEYCHAIN_MOVED_ASIDE_WITH_KEY",
                         {quotedValue(path), reason, quotedValue(*aside), quotedValue(*keyAside)}));
            return;
        }
    }
    tell(Problem("PROBLEM_KEYCHAIN_MOVED_ASIDE", {quotedValue(path), reason, quotedValue(*aside)}));
}

// A new key for a new store: into the Secret Service when it takes it, else into the key file.
bool KeychainStore::makeKey() {
    auto key = secureRandomBytes(kKeySize);
    if (!key) return false;
    const auto path = storePath();
    std::string error;
    if (secretServiceAnswers_) {
        if (secretstore::storeKey(path, *key, &error)) {
            key_ = std::move(*key);
            source_ = KeySource::SecretService;
            return true;
        }
        announce(keyRefused(Problem::verbatim(error)));
    }
    if (Problem notWritten; !files::writeAtomically(keyFilePath(), *key, 0600, &notWritten)) {
        tell(Problem("PROBLEM_KEYCHAIN_KEY_NOT_SAVED", {notWritten}));
        OPENSSL_cleanse(key->data(), key->size());
        return false;
    }
    key_ = std::move(*key);
    source_ = KeySource::File;
    return true;
}

bool KeychainStore::save() {
    if (deferred_) deferred_->wait();
    const auto path = storePath();
    if (problem_) {
        tell(notSaved(problem_));
        return false;
    }
    if (source_ == KeySource::None) {
        // Tried before a key is made, so that a bad path leaves no key behind either. Once there
        // is a key the write itself checks the path, and a failed write changes nothing.
        if (Problem problem = files::writeTestProblem(path)) {
            tell(notSaved(problem));
            return false;
        }
        if (!makeKey()) return false;
    }
    const auto sealed = seal(
        key_, magic(source_ == KeySource::SecretService ? kVersionSecretService : kVersionKeyFile), items_.dump());
    if (!sealed) return false;
    Problem error;
    if (!files::writeAtomically(path, *sealed, 0600, &error)) {
        tell(notSaved(error));
        return false;
    }
    return true;
}

// Caller holds mutex_. A key is made (and the store written with it) first when there is
// none, so that the next start finds the key that sealed this file. A rederivable change goes
// to the writer: should its write fail, that is said and the value stays in memory, the file
// lacking it as after a power loss.
bool KeychainStore::saveRederivable(KeychainDurability durability) {
    if (problem_) {
        tell(notSaved(problem_));
        return false;
    }
    if (source_ == KeySource::None && !save()) return false;
    auto sealed = seal(key_, kRederivableMagic, rederivable_.dump());
    if (!sealed) return false;
    if (durability == KeychainDurability::Rederivable) {
        if (!deferred_) deferred_ = std::make_unique<DeferredWrites>();
        deferred_->post(rederivablePath(), std::move(*sealed));
        return true;
    }
    if (deferred_) deferred_->wait();
    Problem error;
    if (!files::writeAtomically(rederivablePath(), *sealed, 0600, &error, files::Flush::Durable)) {
        tell(notSaved(error));
        return false;
    }
    return true;
}

// The store's copy is read first: an item moved to the rederivable file leaves the store only
// after the file holds it, and one moved back is in the store first, so a power loss between
// the two writes leaves the older value or none, never a rederivable value over a durable one.
Json* KeychainStore::holder(const std::string& item) {
    if (items_.contains(item)) return &items_;
    if (rederivable_.contains(item)) return &rederivable_;
    return nullptr;
}

const Json* KeychainStore::holder(const std::string& item) const {
    return const_cast<KeychainStore*>(this)->holder(item);
}

bool KeychainStore::hasItem(const std::string& item) const {
    std::lock_guard lock(mutex_);
    return holder(item) != nullptr;
}

std::string KeychainStore::account(const std::string& item) const {
    std::lock_guard lock(mutex_);
    const Json* items = holder(item);
    if (!items) return "";
    return items->at(item).at("account").get<std::string>();
}

void KeychainStore::setAccount(const std::string& item, const std::string& value, KeychainDurability durability) {
    std::lock_guard lock(mutex_);
    const Json fresh = {{"account", ""}, {"accessibility", storedAccessibility(KeychainAccessibility::WhenUnlocked)}};
    if (durability == KeychainDurability::Durable) {
        // Each change is a durable file write; an unchanged value needs none.
        if (auto it = items_.find(item); it != items_.end() && it->at("account") == value) return;
        Json previous = items_;
        if (!items_.contains(item)) items_[item] = rederivable_.contains(item) ? rederivable_[item] : fresh;
        items_[item]["account"] = value;
        // A failed write leaves the old value, in memory as on disk.
        if (!save()) {
            items_ = std::move(previous);
            return;
        }
        // The store's copy is read from now on; the other is only dropped.
        if (rederivable_.erase(item) > 0) saveRederivable(KeychainDurability::Rederivable);
        return;
    }
    if (!items_.contains(item)) {
        if (auto it = rederivable_.find(item); it != rederivable_.end() && it->at("account") == value) return;
    }
    Json previous = rederivable_;
    if (!rederivable_.contains(item)) rederivable_[item] = items_.contains(item) ? items_[item] : fresh;
    rederivable_[item]["account"] = value;
    if (!saveRederivable(KeychainDurability::Rederivable)) {
        rederivable_ = std::move(previous);
        return;
    }
    if (items_.contains(item)) {
        Json previousItems = items_;
        items_.erase(item);
        // Should the store keep it, its older value stays the one read, as after any failed write.
        if (!save()) items_ = std::move(previousItems);
    }
}

KeychainAccessibility KeychainStore::accessibility(const std::string& item) const {
    std::lock_guard lock(mutex_);
    const Json* items = holder(item);
    if (!items) return KeychainAccessibility::WhenUnlocked;
    return accessibilityFromStored(items->at(item).at("accessibility"));
}

void KeychainStore::setAccessibility(const std::string& item, KeychainAccessibility accessibility) {
    std::lock_guard lock(mutex_);
    Json* items = holder(item);
    if (items && accessibilityFromStored(items->at(item).at("accessibility")) == accessibility) return;
    if (!items) items = &items_;
    Json previous = *items;
    if (!items->contains(item)) (*items)[item] = {{"account", ""}, {"accessibility", 0}};
    (*items)[item]["accessibility"] = storedAccessibility(accessibility);
    const bool saved = items == &rederivable_ ? saveRederivable(KeychainDurability::Rederivable) : save();
    if (!saved) *items = std::move(previous);
}

// A removal is durable in either file: a rederivable item that came back after a power loss
// would be a value its owner dropped on purpose.
void KeychainStore::reset(const std::string& item) {
    std::lock_guard lock(mutex_);
    for (Json* items : {&items_, &rederivable_}) {
        if (!items->contains(item)) continue;
        Json previous = *items;
        items->erase(item);
        const bool saved = items == &items_ ? save() : saveRederivable(KeychainDurability::Durable);
        if (!saved) *items = std::move(previous);
    }
}

}  // namespace plat
