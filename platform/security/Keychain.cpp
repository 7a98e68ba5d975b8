#include "platform/security/Keychain.h"

#include <cstdlib>
#include <cstring>

#include <openssl/evp.h>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"
#include "platform/security/SecureRandom.h"

namespace plat {

namespace {

// Sealed file: magic and format version (also the associated data), nonce, tag, ciphertext
// of the items as JSON. The key file holds the 32 raw key bytes and nothing else.
constexpr uint8_t kMagic[] = {'T', 'V', 'K', 'C', 1};
constexpr size_t kMagicSize = sizeof kMagic;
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

std::filesystem::path keyPath() {
    auto p = KeychainStore::storePath();
    p += ".key";
    return p;
}

struct CipherCtx {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

std::optional<Bytes> seal(const Bytes& key, const std::string& plain) {
    auto nonce = secureRandomBytes(kNonceSize);
    if (!nonce || key.size() != kKeySize) return std::nullopt;
    CipherCtx c;
    if (!c.ctx) return std::nullopt;
    Bytes out(kMagic, kMagic + kMagicSize);
    out.insert(out.end(), nonce->begin(), nonce->end());
    out.resize(out.size() + kTagSize);
    const size_t cipherAt = out.size();
    out.resize(cipherAt + plain.size());
    int len = 0;
    int total = 0;
    if (EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) != 1 ||
        EVP_EncryptInit_ex(c.ctx, nullptr, nullptr, key.data(), nonce->data()) != 1 ||
        EVP_EncryptUpdate(c.ctx, nullptr, &len, kMagic, kMagicSize) != 1) {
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

std::optional<std::string> openSealed(const Bytes& key, const Bytes& sealed) {
    if (key.size() != kKeySize || sealed.size() < kMagicSize + kNonceSize + kTagSize) return std::nullopt;
    if (std::memcmp(sealed.data(), kMagic, kMagicSize) != 0) return std::nullopt;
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
        EVP_DecryptUpdate(c.ctx, nullptr, &len, kMagic, kMagicSize) != 1) {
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

KeychainStore::KeychainStore() { load(); }

void KeychainStore::load() {
    items_ = Json::object();
    const auto sealed = files::readFile(storePath());
    if (!sealed) return;
    const auto key = files::readFile(keyPath());
    if (!key) return;
    const auto plain = openSealed(*key, *sealed);
    if (!plain) return;
    auto parsed = readJsonObject(*plain);
    if (!parsed) return;
    for (auto& [name, item] : parsed->items()) {
        if (!item.is_object() || !item.contains("account") || !item["account"].is_string()) continue;
        items_[name] = {{"account", item["account"]},
                        {"accessibility", storedAccessibility(accessibilityFromStored(
                                              item.value("accessibility", Json(0))))}};
    }
}

bool KeychainStore::save() const {
    const auto path = storePath();
    std::error_code ec;
    if (path.has_parent_path() && !std::filesystem::exists(path.parent_path(), ec)) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return false;
        std::filesystem::permissions(path.parent_path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
    }
    auto key = files::readFile(keyPath());
    if (!key || key->size() != kKeySize) {
        // No usable key: whatever store is there can no longer be read, so start a new one.
        key = secureRandomBytes(kKeySize);
        if (!key || !files::writeAtomically(keyPath(), *key, 0600)) return false;
    }
    const auto sealed = seal(*key, items_.dump());
    if (!sealed) return false;
    return files::writeAtomically(path, *sealed, 0600);
}

bool KeychainStore::hasItem(const std::string& item) const {
    std::lock_guard lock(mutex_);
    return items_.contains(item);
}

std::string KeychainStore::account(const std::string& item) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(item);
    if (it == items_.end()) return "";
    return it->at("account").get<std::string>();
}

void KeychainStore::setAccount(const std::string& item, const std::string& value) {
    std::lock_guard lock(mutex_);
    // Each change is a durable file write; an unchanged value needs none.
    if (auto it = items_.find(item); it != items_.end() && it->at("account") == value) return;
    Json previous = items_;
    if (!items_.contains(item)) {
        items_[item] = {{"account", ""}, {"accessibility", storedAccessibility(KeychainAccessibility::WhenUnlocked)}};
    }
    items_[item]["account"] = value;
    // A failed write leaves the old value, in memory as on disk.
    if (!save()) items_ = std::move(previous);
}

KeychainAccessibility KeychainStore::accessibility(const std::string& item) const {
    std::lock_guard lock(mutex_);
    auto it = items_.find(item);
    if (it == items_.end()) return KeychainAccessibility::WhenUnlocked;
    return accessibilityFromStored(it->at("accessibility"));
}

void KeychainStore::setAccessibility(const std::string& item, KeychainAccessibility accessibility) {
    std::lock_guard lock(mutex_);
    auto it = items_.find(item);
    if (it != items_.end() && accessibilityFromStored(it->at("accessibility")) == accessibility) return;
    Json previous = items_;
    if (!items_.contains(item)) items_[item] = {{"account", ""}, {"accessibility", 0}};
    items_[item]["accessibility"] = storedAccessibility(accessibility);
    if (!save()) items_ = std::move(previous);
}

void KeychainStore::reset(const std::string& item) {
    std::lock_guard lock(mutex_);
    if (!items_.contains(item)) return;
    Json previous = items_;
    items_.erase(item);
    if (!save()) items_ = std::move(previous);
}

}  // namespace plat
