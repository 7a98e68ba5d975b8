#include "platform/base/Localization.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Types.h"

namespace plat {

namespace fs = std::filesystem;

namespace {

struct State {
    std::mutex mutex;
    bool loaded = false;
    bool echo = false;
    std::unordered_map<std::string, std::string> table;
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
    });
    std::vector<fs::path> tables;
    std::error_code ec;
    for (fs::directory_iterator it(files::resourcePath("strings"), ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() == ".json") tables.push_back(it->path());
    }
    std::sort(tables.begin(), tables.end());
    for (const auto& file : tables) addFile(s, file);
}

}  // namespace

std::string Localization::localizedString(const std::string& key) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    if (s.echo) return key;
    auto it = s.table.find(key);
    return it == s.table.end() ? std::string() : it->second;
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

void Localization::loadTable(const fs::path& file) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    addFile(s, file);
}

void Localization::setText(const std::string& key, const std::string& text) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    ensureLoaded(s);
    s.table[key] = text;
}

}  // namespace plat
