#pragma once
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace plat {

// The main string table: localisation keys to texts, from resources/strings/. The table
// follows the device's first preferred language when the first text is looked up, as a
// platform bundle fixes its language at launch: Norwegian ("nb" or "no") reads nb.json, any
// other language en.json. The English table stands under the Norwegian one, so a key that
// only English has still shows a text. A key without a text gives the empty default. In
// echo mode (tests) every lookup returns its key, so tests assert keys, not prose.
class Localization {
public:
    static std::string localizedString(const std::string& key);
    static void setEchoKeys(bool echo);
    static bool echoKeys();
    // The loaded table's text for key (whatever the echo mode), none when the table lacks it;
    // not seen by the lookup observer. For those who name a shown text by its key.
    static std::optional<std::string> tableText(const std::string& key);
    static void loadTable(const std::filesystem::path& file);  // adds to what is loaded
    static void setText(const std::string& key, const std::string& text);  // tests
    // Tests: sees every key looked up (also in echo mode), on the looking-up thread.
    static void setLookupObserver(std::function<void(const std::string& key)> observer);
};

}  // namespace plat
