#pragma once
#include <filesystem>
#include <string>

#include "platform/base/Problem.h"
#include "platform/base/Types.h"

namespace plat {

// Deployment settings: resources/settings.json holds the defaults; the file named by
// TOVAN_SETTINGS (default settings.json in the data directory) overrides any of its keys.
// The file steers where the user's data goes and which key the server must hold, so it is
// read only when it is a regular file of this user that no one else can write (as ssh treats
// its configuration), holds a JSON object and gives each key of the defaults a value of the
// same type. A file that fails any of this is not used at all: problem() says why (and the
// first read says it on stderr), and the program refuses to start.
class Settings {
public:
    static std::string string(const std::string& key);  // "" when unknown
    static Json value(const std::string& key);          // null when unknown
    static void set(const std::string& key, Json value);  // in memory (tests, the console)
    static std::filesystem::path filePath();

    // The reason the settings cannot be used, one line naming the file and the key; none when
    // they can. Besides the file's own rules the host ("restHost") must be "embedded", an
    // https:// address or a bare host name (which is reached over https): any other scheme
    // would send every field in clear past the pinning check.
    static Problem problem();
};

}  // namespace plat
