/*
 * Reads a JSON file into an operator world in two stages: everything is checked and gathered in
 * local values first, and the world is changed only once the whole document has passed. Faults
 * travel back as texts, an empty one meaning success; readUser words those inside "user" and
 * loadWorldFile puts the path before them.
 */
#include "service/world/WorldFile.h"

#include <array>
#include <system_error>
#include <utility>

#include "platform/base/Files.h"
#include "platform/base/Types.h"
#include "service/world/OperatorWorld.h"

namespace tovan::service {

namespace {

// A world is a few hundred bytes; anything near this is not one.
constexpr std::uintmax_t kMaxWorldFileBytes = 1 << 20;

using UserText = std::string OperatorWorld::User::*;
// The count must match the rows: with fewer rows than 11, the rest would hold a null name, which
// the comparison in readUser cannot take.
constexpr std::array<std::pair<const char*, UserText>, 11> kUserTexts = {{
    {"mobileNumber", &OperatorWorld::User::mobileNumber},
    {"pin", &OperatorWorld::User::pin},
    {"firstName", &OperatorWorld::User::firstName},
    {"lastName", &OperatorWorld::User::lastName},
    {"socialSecurityNumber", &OperatorWorld::User::socialSecurityNumber},
    {"email", &OperatorWorld::User::email},
    {"bankAccountNumber", &OperatorWorld::User::bankAccountNumber},
    {"bankName", &OperatorWorld::User::bankName},
    {"cardId", &OperatorWorld::User::cardId},
    {"maskedCardNumber", &OperatorWorld::User::maskedCardNumber},
    {"otp", &OperatorWorld::User::otp},
}};

// Fills the user member by member, so a fault halfway leaves the earlier members already replaced;
// the caller therefore hands in a copy.
std::string readUser(const plat::Json& json, OperatorWorld::User& user) {
    if (!json.is_object()) return "\"user\" is not an object";
    for (const auto& [key, value] : json.items()) {
        UserText text = nullptr;
        for (const auto& [name, field] : kUserTexts) {
            if (key == name) text = field;
        }
        if (!text) return "\"user\" has an unknown member \"" + key + "\"";
        if (!value.is_string() || value.get<std::string>().empty())
            return "\"user\" member \"" + key + "\" is not a non-empty text";
        user.*text = value.get<std::string>();
    }
    return {};
}

}  // namespace

std::string loadWorldFile(const std::filesystem::path& path, OperatorWorld& world) {
    const std::string name = path.string();
    std::error_code error;
    // The error_code overload reports a missing path as a fault text instead of throwing.
    const auto size = std::filesystem::file_size(path, error);
    if (error) return name + ": " + error.message();
    if (size > kMaxWorldFileBytes) return name + ": larger than a world file can be (1 MiB)";
    const auto text = plat::files::readText(path);
    if (!text) return name + ": cannot be read";

    plat::Json json;
    try {
        json = plat::Json::parse(*text);
    } catch (const plat::Json::parse_error& e) {
        // The library's message starts with its own tag in brackets; the rest says where.
        std::string what = e.what();
        if (const auto end = what.find("] "); what.rfind("[", 0) == 0 && end != std::string::npos)
            what.erase(0, end + 2);
        return name + ": not JSON: " + what;
    }
    if (!json.is_object()) return name + ": not a JSON object";

    // Starts from the world's present user, so members the file leaves out keep their values.
    OperatorWorld::User user = world.user();
    plat::Json configuration;
    for (const auto& [key, value] : json.items()) {
        if (key == "user") {
            if (std::string fault = readUser(value, user); !fault.empty()) return name + ": " + fault;
        } else if (key == "configuration") {
            if (!value.is_object()) return name + ": \"configuration\" is not an object";
            configuration = value;
        } else {
            return name + ": unknown member \"" + key + "\" (a world has \"user\" and \"configuration\")";
        }
    }
    world.setUser(user);
    // Null means the member was absent; an empty object is not null and is still merged.
    if (!configuration.is_null()) world.mergeConfiguration(configuration);
    return {};
}

}  // namespace tovan::service
