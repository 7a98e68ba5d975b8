#include "platform/security/SecretStore.h"

#include <libsecret/secret.h>

#include <openssl/crypto.h>

namespace plat::secretstore {

namespace {

const SecretSchema* schema() {
    static const SecretSchema kSchema = {
        "no.tovan.Keychain",
        SECRET_SCHEMA_NONE,
        {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &kSchema;
}

std::string attributeOf(const std::filesystem::path& file) {
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(file, ec);
    return (ec ? file : absolute).lexically_normal().string();
}

// Takes the error (and frees it); "" when there was none.
std::string takeError(GError*& error) {
    if (!error) return {};
    std::string text = error->message ? error->message : "unknown error";
    g_error_free(error);
    error = nullptr;
    return text;
}

// The session bus, or false with the reason. GLib ends a process whose session bus goes away
// unless told otherwise; losing the bus only makes the Secret Service unavailable here.
bool sessionBus(std::string& error) {
    GError* failure = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &failure);
    if (!bus) {
        error = takeError(failure);
        if (error.empty()) error = "no session bus";
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    const bool open = !g_dbus_connection_is_closed(bus);
    g_object_unref(bus);
    if (!open) error = "the session bus has gone away";
    return open;
}

constexpr char kHex[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

LookupResult lookupKey(const std::filesystem::path& keychainFile) {
    LookupResult result;
    if (!sessionBus(result.error)) return result;
    GError* error = nullptr;
    const std::string store = attributeOf(keychainFile);
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "store", store.c_str(), nullptr);
    if (error) {
        result.error = takeError(error);
        if (secret) secret_password_free(secret);
        return result;
    }
    if (!secret) {
        result.status = Status::Missing;
        return result;
    }
    // The key travels as hexadecimal text; anything else is kept as no usable key (empty).
    result.status = Status::Found;
    const std::string_view text(secret);
    if (text.size() % 2 == 0) {
        Bytes key(text.size() / 2);
        bool ok = true;
        for (size_t i = 0; i < key.size() && ok; ++i) {
            const int hi = hexValue(text[2 * i]);
            const int lo = hexValue(text[2 * i + 1]);
            ok = hi >= 0 && lo >= 0;
            key[i] = static_cast<uint8_t>((hi << 4) | (lo & 0x0f));
        }
        if (ok) result.key = std::move(key);
        else OPENSSL_cleanse(key.data(), key.size());
    }
    secret_password_free(secret);  // wipes it
    return result;
}

bool storeKey(const std::filesystem::path& keychainFile, const Bytes& key, std::string* error) {
    if (std::string reason; !sessionBus(reason)) {
        if (error) *error = reason;
        return false;
    }
    std::string hex(key.size() * 2, '0');
    for (size_t i = 0; i < key.size(); ++i) {
        hex[2 * i] = kHex[key[i] >> 4];
        hex[2 * i + 1] = kHex[key[i] & 0x0f];
    }
    const std::string store = attributeOf(keychainFile);
    const std::string label = "Tovan keychain key (" + store + ")";
    GError* failure = nullptr;
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), hex.c_str(),
                                                   nullptr, &failure, "store", store.c_str(), nullptr);
    OPENSSL_cleanse(hex.data(), hex.size());
    std::string text = takeError(failure);
    if (!ok && error) *error = text.empty() ? "the Secret Service did not keep the key" : text;
    return ok;
}

bool removeKey(const std::filesystem::path& keychainFile, std::string* error) {
    if (std::string reason; !sessionBus(reason)) {
        if (error) *error = reason;
        return false;
    }
    const std::string store = attributeOf(keychainFile);
    GError* failure = nullptr;
    secret_password_clear_sync(schema(), nullptr, &failure, "store", store.c_str(), nullptr);
    std::string text = takeError(failure);
    if (!text.empty() && error) *error = text;
    return text.empty();
}

}  // namespace plat::secretstore
