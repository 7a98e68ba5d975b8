#include "platform/base/Localization.h"

#include <mutex>
#include <unordered_map>

#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Types.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

constexpr const char* kEnglishTable = "en.json";

// The table for a language code ("nb" from "nb-NO"); "no" is the macro-language code some
// devices report for Norwegian bokmål.
std::string tableFileForLanguage(const std::string& languageCode) {
    return languageCode == "nb" || languageCode == "no" ? "nb.json" : kEnglishTable;
}

struct State {
    std::mutex mutex;
    bool loaded = false;
    bool echo = false;
    std::unordered_map<std::string, std::string> table;
    std::function<void(const std::string&)> observer;
};

State& state() {
    static State* s = new State();
    return *s;
}

void addFile(State& s, const fs::path& file) {
    auto json = files::readJsonObject(file);
    if (!json) return;  // a broken table is skipped, the others still load
    for (auto& [key, value] : json->items()) {
        if (value.is_string()) s.table[key] = value.get<std::string>();
    }
}

// Caller holds the mutex.
void ensureLoaded(State& s) {
    if (s.loaded) return;
    s.loaded = true;
    ProcessState::registerReset([] {
        State& st = state();
        std::lock_guard lock(st.mutex);
        st.loaded = false;
        st.echo = false;
        st.table.clear();
        st.observer = nullptr;
    });
    const fs::path folder = files::resourcePath("strings");
    const std::string chosen = tableFileForLanguage(Device::preferredLanguageCode());
    if (chosen != kEnglishTable) addFile(s, folder / kEnglishTable);
    addFile(s, folder / chosen);
}

}  // namespace

std::string Localization::localizedString(const std::string& key) {
    State& s = state();
    std::function<void(const std::string&)> observer;
    std::string text;
    {
        std::lock_guard lock(s.mutex);
        ensureLoaded(s);
        observer = s.observer;
        if (s.echo) {
            text = key;
        } else if (auto it = s.table.find(key); it != s.table.end()) {
            text = it->second;
        }
    }
    if (observer) observer(key);  // outside the lock: it may look texts up itself
    return text;
}

void Localization::setEchoKeys(bool echo) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    s.echo = echo;
}

bool Localization::echoKeys() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return s.echo;
}

std::optional<std::string> Localization::tableText(const std::string& key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    if (auto it = s.table.find(key); it != s.table.end()) return it->second;
    return std::nullopt;
}

void Localization::loadTable(const fs::path& file) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    addFile(s, file);
}

void Localization::setLookupObserver(std::function<void(const std::string&)> observer) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    s.observer = std::move(observer);
}

void Localization::setText(const std::string& key, const std::string& text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    s.table[key] = text;
}

}  // namespace plat
