#include "platform/base/UserDefaults.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/LooseValue.h"
#include "platform/base/ProcessState.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

// Guarded by the instance's mutex.
bool gLoaded = false;
bool gDirty = false;
fs::path gPath;
UserDefaults* gInstance = nullptr;

int64_t integerOfDouble(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
    if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(d);
}

}  // namespace

UserDefaults::UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    // Kept for the whole process, so references held across a reset stay valid; a reset
    // writes it out and empties it, and the next use reads the (possibly new) data directory.
    static UserDefaults* instance = [] {
        gInstance = new UserDefaults();
        std::atexit([] { gInstance->synchronize(); });
        return gInstance;
    }();
    std::lock_guard lock(instance->mutex_);
    if (!gLoaded) {
        gLoaded = true;
        instance->load();
        ProcessState::registerReset([] {
            UserDefaults& d = *instance;
            d.synchronize();
            std::lock_guard lock(d.mutex_);
            d.values_ = Json::object();
            gLoaded = false;
            gDirty = false;
            gPath.clear();
        });
    }
    return *instance;
}

// Caller holds mutex_.
void UserDefaults::load() {
    gPath = files::preferencesDirectory() / "defaults.json";
    gDirty = false;
    values_ = Json::object();
    const auto text = files::readText(gPath);
    if (!text) return;
    if (auto json = readJsonObject(*text)) {
        values_ = std::move(*json);
        return;
    }
    // A damaged file is kept for a person to look at, never overwritten by the next write.
    Problem error;
    if (auto aside = files::moveAside(gPath, &error)) {
        tell(Problem("PROBLEM_DEFAULTS_MOVED_ASIDE", {files::quotedValue(gPath), files::quotedValue(*aside)}));
    } else {
        tell(Problem("PROBLEM_DEFAULTS_UNREADABLE", {files::quotedValue(gPath), error}));
    }
}

std::optional<Json> UserDefaults::objectForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

std::string UserDefaults::stringForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end() || !it->is_string()) return {};
    return it->get<std::string>();
}

bool UserDefaults::boolForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return false;
    if (it->is_boolean()) return it->get<bool>();
    if (it->is_number_float()) return it->get<double>() != 0.0;
    if (it->is_number()) return it->get<int64_t>() != 0;
    if (it->is_string()) {
        const std::string s = it->get<std::string>();
        return equalsIgnoringAsciiCase(s, "YES") || equalsIgnoringAsciiCase(s, "true") || loose::integerValue(s) != 0;
    }
    return false;
}

int64_t UserDefaults::integerForKey(const std::string& key) const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return 0;
    if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
    if (it->is_number_unsigned()) {
        const uint64_t u = it->get<uint64_t>();
        return u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                             : static_cast<int64_t>(u);
    }
    if (it->is_number_integer()) return it->get<int64_t>();
    if (it->is_number_float()) return integerOfDouble(it->get<double>());
    if (it->is_string()) return loose::integerValue(it->get<std::string>());
    return 0;
}

void UserDefaults::setObject(const std::string& key, Json value) {
    std::lock_guard lock(mutex_);
    values_[key] = std::move(value);
    gDirty = true;
}

void UserDefaults::setBool(const std::string& key, bool value) { setObject(key, value); }

void UserDefaults::setInteger(const std::string& key, int64_t value) { setObject(key, value); }

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard lock(mutex_);
    if (values_.erase(key) > 0) gDirty = true;
}

bool UserDefaults::synchronize() {
    // Only what was loaded and changed is written: a reset or exit never creates files.
    std::lock_guard lock(mutex_);
    if (!gLoaded || !gDirty) return true;
    const std::string text = values_.dump(2, ' ', false, Json::error_handler_t::replace);
    if (Problem error; !files::writeAtomically(gPath, text, 0600, &error)) {
        tell(Problem("PROBLEM_DEFAULTS_NOT_SAVED", {error}));
        return false;
    }
    gDirty = false;
    return true;
}

fs::path UserDefaults::filePath() const {
    std::lock_guard lock(mutex_);
    if (!gPath.empty()) return gPath;
    return files::preferencesDirectory() / "defaults.json";
}

}  // namespace plat
