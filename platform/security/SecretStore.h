#pragma once
#include <filesystem>
#include <string>

#include "platform/base/Types.h"

namespace plat::secretstore {

// The platform's secret store: the Secret Service of the user's session (libsecret over
// D-Bus; GNOME Keyring, KWallet and KeePassXC offer it). Keys are kept under the schema
// "no.tovan.Keychain", one per keychain file, found by the file's absolute path. Calls block
// the calling thread for a D-Bus round trip; none of them logs a key.

enum class Status {
    Found,        // key holds what the store keeps for this file
    Missing,      // the store answers and keeps nothing for this file
    Unavailable,  // no Secret Service in this session; error says why
};

struct LookupResult {
    Status status = Status::Unavailable;
    Bytes key;
    std::string error;
};

LookupResult lookupKey(const std::filesystem::path& keychainFile);
// false with the reason when the store does not take it (no service, no default collection,
// locked and no one to unlock it).
bool storeKey(const std::filesystem::path& keychainFile, const Bytes& key, std::string* error = nullptr);
bool removeKey(const std::filesystem::path& keychainFile, std::string* error = nullptr);

}  // namespace plat::secretstore
