#include "platform/base/Settings.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/base/Files.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

std::mutex gMutex;
std::optional<Json> gSettings;

// A missing, broken or non-object file leaves the defaults in force.
Json readObject(const fs::path& path) { return files::readJsonObject(path).value_or(Json::object()); }

// Caller holds gMutex.
Json& settings() {
    if (gSettings) return *gSettings;
    Json merged = readObject(files::resourcePath("settings.json"));
    const Json overrides = readObject(Settings::filePath());
    for (auto& [key, value] : overrides.items()) merged[key] = value;
    gSettings = std::move(merged);
    ProcessState::registerReset([] {
        std::lock_guard lock(gMutex);
        gSettings.reset();
    });
    return *gSettings;
}

}  // namespace

std::string Settings::string(const std::string& key) {
    Json v = value(key);
    if (v.is_null()) return {};
    return loose::textOf(v);
}

Json Settings::value(const std::string& key) {
    std::lock_guard lock(gMutex);
    const Json& all = settings();
    auto it = all.find(key);
    return it == all.end() ? Json() : *it;
}

void Settings::set(const std::string& key, Json value) {
    std::lock_guard lock(gMutex);
    settings()[key] = std::move(value);
}

fs::path Settings::filePath() {
    if (const char* env = std::getenv("TOVAN_SETTINGS"); env && *env) return env;
    return files::dataDirectory() / "settings.json";
}

}  // namespace plat
