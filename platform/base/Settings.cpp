#include "platform/base/Settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

constexpr const char* kHostKey = "restHost";

struct Loaded {
    Json values;
    Problem problem;
    Problem warning;  // keys of the file the program does not know: used by nothing
    bool told = false;    // the problem reached stderr or a caller of problem()
    bool warned = false;
};

// The numbers a setting may hold: whole numbers within these bounds.
struct Range {
    const char* key;
    int64_t least;
    int64_t most;
};
constexpr Range kRanges[] = {
    {"maxPicturePixels", 1, int64_t{1} << 40},
    {"channelMinimumPrimeBits", 1, 65536},
    {"channelMinimumExponentBits", 1, 65536},
};

std::mutex gMutex;
std::optional<Loaded> gSettings;

Problem typeName(const Json& v) {
    if (v.is_string()) return Problem("PROBLEM_TYPE_TEXT");
    if (v.is_number()) return Problem("PROBLEM_TYPE_NUMBER");
    if (v.is_boolean()) return Problem("PROBLEM_TYPE_BOOLEAN");
    if (v.is_object()) return Problem("PROBLEM_TYPE_OBJECT");
    if (v.is_array()) return Problem("PROBLEM_TYPE_LIST");
    return Problem("PROBLEM_TYPE_NULL");
}

bool sameType(const Json& a, const Json& b) {
    if (a.is_number() && b.is_number()) return true;
    return a.type() == b.type();
}

// The overrides of the settings file; an empty object when there is no file. Sets problem
// when the file must not be used.
Json readOverrides(const fs::path& path, bool named, const Json& defaults, Problem& problem, Problem& warning) {
    const Problem name = files::quotedValue(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // The data directory's own file is optional; one named in TOVAN_SETTINGS is meant to be there.
        const bool missing = errno == ENOENT || (!named && errno == ENOTDIR);  // the data directory's check says why
        if (!missing) problem = Problem("PROBLEM_SETTINGS_UNREADABLE_BECAUSE", {name, files::systemErrorValue(errno)});
        else if (named) problem = Problem("PROBLEM_SETTINGS_NAMED_MISSING", {name});
        return Json::object();
    }
    if (!S_ISREG(st.st_mode)) {
        problem = Problem("PROBLEM_SETTINGS_NOT_REGULAR", {name});
        return Json::object();
    }
    if (st.st_uid != ::geteuid()) {
        problem = Problem("PROBLEM_SETTINGS_OTHER_OWNER", {name});
        return Json::object();
    }
    if ((st.st_mode & 022) != 0) {
        problem = Problem("PROBLEM_SETTINGS_WRITABLE_BY_OTHERS", {name});
        return Json::object();
    }
    const auto text = files::readText(path);
    if (!text) {
        problem = Problem("PROBLEM_SETTINGS_UNREADABLE", {name});
        return Json::object();
    }
    JsonRefusal why = JsonRefusal::None;
    auto read = readJson(*text, &why);
    if (!read) {
        problem = why == JsonRefusal::NotJson ? Problem("PROBLEM_SETTINGS_NOT_JSON", {name})
                                              : Problem("PROBLEM_SETTINGS_TOO_LARGE", {name});
        return Json::object();
    }
    Json json = std::move(*read);
    if (!json.is_object()) {
        problem = Problem("PROBLEM_SETTINGS_NOT_OBJECT", {name});
        return Json::object();
    }
    Problem unknown;
    for (auto& [key, value] : json.items()) {
        auto known = defaults.find(key);
        if (known == defaults.end()) {
            // Each name in the language's quotes, the list in the order the file has them.
            Problem name = files::quotedText(key);
            unknown = unknown ? Problem("PROBLEM_LIST", {unknown, name}) : name;
            continue;
        }
        if (!sameType(*known, value)) {
            problem = Problem("PROBLEM_SETTING_TYPE", {Problem::verbatim(key), name, typeName(*known), typeName(value)});
            return Json::object();
        }
        for (const Range& range : kRanges) {
            if (key != range.key) continue;
            bool within = false;
            if (value.is_number_unsigned()) {
                const uint64_t n = value.get<uint64_t>();
                within = n >= static_cast<uint64_t>(range.least) && n <= static_cast<uint64_t>(range.most);
            } else if (value.is_number_integer()) {
                const int64_t n = value.get<int64_t>();
                within = n >= range.least && n <= range.most;
            }
            if (!within) {
                problem = Problem("PROBLEM_SETTING_RANGE",
                                  {Problem::verbatim(key), name, Problem::verbatim(std::to_string(range.least)),
                                   Problem::verbatim(std::to_string(range.most)), Problem::verbatim(value.dump())});
                return Json::object();
            }
        }
    }
    if (unknown) warning = Problem("PROBLEM_SETTINGS_UNKNOWN_KEYS", {name, unknown});
    return json;
}

bool isHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

bool isPort(const std::string& s) {
    if (s.empty() || s.size() > 5) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    const long port = std::strtol(s.c_str(), nullptr, 10);
    return port >= 1 && port <= 65535;
}

// "embedded", "https://host[:port][/path]" or "host[:port][/path]" (https implied); the host
// is a name, an IPv4 address or an IPv6 address in brackets.
bool isAcceptableHost(const std::string& setting) {
    if (setting == "embedded") return true;
    std::string rest = setting;
    if (rest.rfind("https://", 0) == 0) {
        rest.erase(0, 8);
    } else if (rest.find("://") != std::string::npos) {
        return false;  // any other scheme
    }
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    const std::string path = slash == std::string::npos ? std::string() : rest.substr(slash);
    for (char c : path) {
        const bool ok = isHostCharacter(c) || c == '/' || c == '_' || c == '~' || c == '%';
        if (!ok) return false;
    }
    std::string host = authority;
    std::string port;
    if (!host.empty() && host.front() == '[') {
        const size_t close = host.find(']');
        if (close == std::string::npos || close == 1) return false;
        for (size_t i = 1; i < close; ++i) {
            const char c = host[i];
            if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
        }
        const std::string after = host.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            if (!isPort(port)) return false;
        }
        return true;
    }
    if (const size_t colon = host.find(':'); colon != std::string::npos) {
        port = host.substr(colon + 1);
        host.erase(colon);
        if (!isPort(port)) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host) {
        if (!isHostCharacter(c)) return false;
    }
    return true;
}

// The refusal names the file the host came from, as every other refusal of a setting does.
Problem hostProblem(const Json& settings, const fs::path& from) {
    auto it = settings.find(kHostKey);
    const std::string host = it != settings.end() && it->is_string() ? it->get<std::string>() : std::string();
    if (host.empty()) return Problem("PROBLEM_SETTING_HOST_EMPTY", {files::quotedValue(from)});
    if (!isAcceptableHost(host)) {
        // Escaped as JSON writes it, so that no control character reaches the terminal, and
        // quoted as the language quotes.
        const std::string escaped = Json(host).dump(-1, ' ', false, Json::error_handler_t::replace);
        return Problem("PROBLEM_SETTING_HOST",
                       {files::quotedValue(from), files::quotedText(escaped.substr(1, escaped.size() - 2))});
    }
    return {};
}

// Caller holds gMutex.
Loaded& settings() {
    if (gSettings) return *gSettings;
    Loaded loaded;
    loaded.values = files::readJsonObject(files::resourcePath("settings.json")).value_or(Json::object());
    const char* named = std::getenv("TOVAN_SETTINGS");
    const Json overrides =
        readOverrides(Settings::filePath(), named && *named, loaded.values, loaded.problem, loaded.warning);
    Json merged = loaded.values;
    for (auto& [key, value] : overrides.items()) merged[key] = value;
    if (!loaded.problem) {
        const fs::path from = overrides.contains(kHostKey) ? Settings::filePath() : files::resourcePath("settings.json");
        loaded.problem = hostProblem(merged, from);
    }
    // A file that must not be used is not used at all: the program stops on the problem, and
    // any other reader hears of it (tell()).
    if (!loaded.problem) loaded.values = std::move(merged);
    gSettings = std::move(loaded);
    ProcessState::registerReset([] {
        std::lock_guard lock(gMutex);
        gSettings.reset();
    });
    return *gSettings;
}

// Caller holds gMutex. Unknown keys are worth one line, once; they stop nothing.
void warnOnce(Loaded& loaded) {
    if (!loaded.warned && !loaded.problem) tell(loaded.warning);
    loaded.warned = true;
}

// Caller holds gMutex.
Loaded& toldSettings() {
    Loaded& loaded = settings();
    if (!loaded.told) tell(loaded.problem);
    loaded.told = true;
    warnOnce(loaded);
    return loaded;
}

}  // namespace

std::string Settings::string(const std::string& key) {
    Json v = value(key);
    if (v.is_null()) return {};
    return loose::textOf(v);
}

Json Settings::value(const std::string& key) {
    std::lock_guard lock(gMutex);
    const Json& all = toldSettings().values;
    auto it = all.find(key);
    return it == all.end() ? Json() : *it;
}

void Settings::set(const std::string& key, Json value) {
    std::lock_guard lock(gMutex);
    toldSettings().values[key] = std::move(value);
}

Problem Settings::problem() {
    std::lock_guard lock(gMutex);
    Loaded& loaded = settings();
    loaded.told = true;  // the caller reports it
    warnOnce(loaded);
    return loaded.problem;
}

fs::path Settings::filePath() {
    if (const char* env = std::getenv("TOVAN_SETTINGS"); env && *env) return env;
    return files::dataDirectory() / "settings.json";
}

}  // namespace plat
