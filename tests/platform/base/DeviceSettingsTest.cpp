#include <cstdlib>
#include <ctime>
#include <optional>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <unistd.h>

#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/Formatters.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;
using plat::Device;
using plat::Json;
using plat::NotificationCenter;
using plat::Notification;
using plat::Settings;

class DeviceSettingsTest : public tovan::test::TovanTest {
protected:
    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(DeviceSettingsTest, VendorIdentifierIsStablePerDataDirectory) {
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    const std::string first = Device::identifierForVendor();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_EQ(Device::identifierForVendor(), first);

    plat::ProcessState::resetAll();
    EXPECT_EQ(Device::identifierForVendor(), first);

    setenv("TOVAN_HOME", (tempDir / "reinstalled").c_str(), 1);
    plat::ProcessState::resetAll();
    const std::string second = Device::identifierForVendor();
    EXPECT_TRUE(std::regex_match(second, shape)) << second;
    EXPECT_NE(second, first);
}

TEST_F(DeviceSettingsTest, DamagedVendorIdentifierFileIsReplaced) {
    writeFile(plat::files::dataDirectory() / "vendor-identifier", "not-an-identifier");
    const std::string id = Device::identifierForVendor();
    EXPECT_EQ(id.size(), 36u);
    plat::ProcessState::resetAll();
    EXPECT_EQ(Device::identifierForVendor(), id);
}

TEST_F(DeviceSettingsTest, DeviceValuesHaveDefaultsAndResetToThem) {
    EXPECT_EQ(Device::systemVersion(), "10.0.0");
    EXPECT_EQ(Device::currentLocale(), "en_US");
    EXPECT_EQ(Device::preferredLanguages(), std::vector<std::string>{"en-US"});
    EXPECT_EQ(Device::timeZone(), Device::processTimeZone());
    EXPECT_EQ(Device::screenScale(), 2.0);
    EXPECT_GT(Device::uptime(), 0.0);

    Device::setSystemVersion("9.3.5");
    Device::setCurrentLocale("nb_NO");
    Device::setPreferredLanguages({"nb-NO", "en-US"});
    Device::setTimeZone("UTC");
    Device::setScreenScale(3.0);
    EXPECT_EQ(Device::systemVersion(), "9.3.5");
    EXPECT_EQ(Device::currentLocale(), "nb_NO");
    EXPECT_EQ(Device::preferredLanguages(), (std::vector<std::string>{"nb-NO", "en-US"}));
    EXPECT_EQ(Device::timeZone(), "UTC");
    EXPECT_EQ(Device::screenScale(), 3.0);

    plat::ProcessState::resetAll();
    EXPECT_EQ(Device::systemVersion(), "10.0.0");
    EXPECT_EQ(Device::currentLocale(), "en_US");
    EXPECT_EQ(Device::timeZone(), Device::processTimeZone());
    EXPECT_EQ(Device::screenScale(), 2.0);
}

// The phone's zone is the process's, as the C library takes TZ: the zone found gives the same
// clock as localtime for every form TZ may take, and follows TZ when it changes.
TEST_F(DeviceSettingsTest, TheZoneIsTheProcesssAsTheCLibraryTakesIt) {
    std::optional<std::string> saved;
    if (const char* was = std::getenv("TZ")) saved = was;
    const struct { std::optional<std::string> tz; std::string zone; } cases[] = {
        {"Europe/Oslo", "Europe/Oslo"},
        {":Asia/Tokyo", "Asia/Tokyo"},
        {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
        {"posix/Asia/Kolkata", "Asia/Kolkata"},
        {"", "UTC"},
        {"UTC", "UTC"},
        {"XYZ-3", "GMT+03:00"},  // a rule the zone database does not name: its offset
        {std::nullopt, ""},       // the system's zone, whatever it is
    };
    const std::time_t now = std::time(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tz.value_or("(unset)"));
        if (c.tz) {
            ::setenv("TZ", c.tz->c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        const std::string zone = Device::timeZone();
        if (!c.zone.empty()) {
            EXPECT_EQ(zone, c.zone);
        }
        std::tm local{};
        localtime_r(&now, &local);
        char libc[32];
        std::strftime(libc, sizeof libc, "%Y-%m-%d %H:%M", &local);
        EXPECT_EQ(plat::DateFormatter("en_US", "yyyy-MM-dd HH:mm").format(std::chrono::system_clock::from_time_t(now)),
                  libc);
    }
    // A zone set on the device stands until it is cleared again.
    ::setenv("TZ", "Asia/Tokyo", 1);
    Device::setTimeZone("Europe/Oslo");
    EXPECT_EQ(Device::timeZone(), "Europe/Oslo");
    Device::setTimeZone("");
    EXPECT_EQ(Device::timeZone(), "Asia/Tokyo");
    if (saved) ::setenv("TZ", saved->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
}

TEST_F(DeviceSettingsTest, SettingsMergeTheFileOverTheDefaults) {
    EXPECT_EQ(Settings::filePath(), tempDir / "home" / "settings.json");
    writeFile(Settings::filePath(), R"({"restHost": "https://example.test", "extra": 5, "flag": true})");
    EXPECT_EQ(Settings::string("restHost"), "https://example.test");
    EXPECT_EQ(Settings::string("informationPageURL"), "https://www.tovan.no");
    EXPECT_EQ(Settings::string("extra"), "5");
    EXPECT_EQ(Settings::value("flag"), Json(true));
    EXPECT_EQ(Settings::string("unknown"), "");
    EXPECT_TRUE(Settings::value("unknown").is_null());

    Settings::set("restHost", "https://other.test");
    EXPECT_EQ(Settings::string("restHost"), "https://other.test");
    plat::ProcessState::resetAll();
    EXPECT_EQ(Settings::string("restHost"), "https://example.test");
}

TEST_F(DeviceSettingsTest, MissingSettingsFileLeavesTheDefaults) {
    EXPECT_EQ(Settings::string("restHost"), "embedded");
    EXPECT_EQ(Settings::string("fieldIV"), "tovanfieldivxkqz");
    EXPECT_EQ(Settings::problem().text(), "");
}

// A settings file is used whole or not at all: one that others can write, that is not JSON
// or gives a known key another type is refused with the reason, and its values never apply.
TEST_F(DeviceSettingsTest, SettingsFileIsRefusedWhenUnsafeOrMalformed) {
    struct Case {
        const char* name;
        std::string content;
        unsigned mode;
        std::string problem;  // "" when the file is used
    };
    const std::vector<Case> cases = {
        {"owner only", R"({"restHost": "https://pay.example"})", 0600, ""},
        {"readable by all", R"({"restHost": "https://pay.example"})", 0644, ""},
        {"unknown keys take any type", R"({"restHost": "https://pay.example", "extra": [1]})", 0600, ""},
        {"group writable", R"({"restHost": "https://pay.example"})", 0664, "can be written by group or others"},
        {"world writable", R"({"restHost": "https://pay.example"})", 0606, "can be written by group or others"},
        {"not JSON", "{broken", 0600, "is not JSON"},
        {"empty", "", 0600, "is not JSON"},
        {"a list", "[]", 0600, "does not hold a JSON object"},
        {"a text", "\"text\"", 0600, "does not hold a JSON object"},
        {"number for text", R"({"restHost": 5})", 0600, "the setting \"restHost\" in"},
        {"host in clear", R"({"restHost": "http://pay.example"})", 0600, "the setting \"restHost\" in"},
        {"empty host", R"({"restHost": ""})", 0600, "is empty"},
        {"null for text", R"({"restHost": "https://pay.example", "fieldIV": null})", 0600,
         "the setting \"fieldIV\" in"},
        {"list for text", R"({"restHost": "https://pay.example", "pinnedModulus": ["AB"]})", 0600,
         "the setting \"pinnedModulus\" in"},
        {"negative pixels", R"({"restHost": "https://pay.example", "maxPicturePixels": -1})", 0600,
         "the setting \"maxPicturePixels\" in"},
        {"no pixels", R"({"restHost": "https://pay.example", "maxPicturePixels": 0})", 0600,
         "must be a whole number from 1 to"},
        {"a fraction of a bit", R"({"restHost": "https://pay.example", "channelMinimumPrimeBits": 2047.5})", 0600,
         "must be a whole number from 1 to"},
        {"bits beyond any group", R"({"restHost": "https://pay.example", "channelMinimumExponentBits": 1e30})", 0600,
         "must be a whole number from 1 to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(Settings::filePath());
        writeFile(Settings::filePath(), c.content);
        fs::permissions(Settings::filePath(), static_cast<fs::perms>(c.mode));
        plat::ProcessState::resetAll();
        if (c.problem.empty()) {
            EXPECT_EQ(Settings::problem().text(), "");
            EXPECT_EQ(Settings::string("restHost"), "https://pay.example");
            continue;
        }
        // Whoever reads first hears of it on stderr, once.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Settings::string("restHost"), "embedded");
        EXPECT_EQ(Settings::string("fieldIV"), "tovanfieldivxkqz");
        EXPECT_EQ(Settings::string("extra"), "");
        const std::string told = testing::internal::GetCapturedStderr();
        const std::string problem = Settings::problem().text();
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
        EXPECT_NE(problem.find(Settings::filePath().string()), std::string::npos) << problem;
        EXPECT_EQ(told, "tovan: " + problem + "\n");
    }
}

// The data directory's own settings file is optional; a file named in TOVAN_SETTINGS is meant
// to be there. Keys the program does not know are named on one line and stop nothing.
TEST_F(DeviceSettingsTest, ANamedSettingsFileMustExistAndUnknownKeysAreNamedOnce) {
    const fs::path named = tempDir / "named.json";
    setenv("TOVAN_SETTINGS", named.c_str(), 1);
    plat::ProcessState::resetAll();
    EXPECT_EQ(Settings::problem().text(), "the settings file " + plat::files::quoted(named) +
                                       " named by TOVAN_SETTINGS does not exist");

    writeFile(named, R"({"restHost": "https://pay.example", "maxPicturePixel": 5, "colour": "red"})");
    fs::permissions(named, static_cast<fs::perms>(0600));
    plat::ProcessState::resetAll();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Settings::string("restHost"), "https://pay.example");
    EXPECT_EQ(Settings::string("fieldIV"), "tovanfieldivxkqz");
    EXPECT_EQ(Settings::problem().text(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "tovan: warning: the settings file " + plat::files::quoted(named) +
                  " has settings the program does not know, which do nothing: \"maxPicturePixel\", \"colour\"\n");
    unsetenv("TOVAN_SETTINGS");
}

TEST_F(DeviceSettingsTest, SettingsPathThatIsNoRegularFileOrBelongsToAnotherUserIsRefused) {
    fs::create_directories(Settings::filePath());
    plat::ProcessState::resetAll();
    EXPECT_NE(Settings::problem().text().find("is not a regular file"), std::string::npos) << Settings::problem().text();
    EXPECT_EQ(Settings::string("restHost"), "embedded");

    setenv("TOVAN_SETTINGS", "/dev/null", 1);
    plat::ProcessState::resetAll();
    EXPECT_NE(Settings::problem().text().find("is not a regular file"), std::string::npos) << Settings::problem().text();

    if (::geteuid() != 0) return;  // only root can hand a file to another user
    const fs::path foreign = tempDir / "foreign.json";
    writeFile(foreign, R"({"restHost": "https://elsewhere.example"})");
    ASSERT_EQ(::chown(foreign.c_str(), 65534, 65534), 0);
    setenv("TOVAN_SETTINGS", foreign.c_str(), 1);
    plat::ProcessState::resetAll();
    EXPECT_NE(Settings::problem().text().find("belongs to another user"), std::string::npos) << Settings::problem().text();
    EXPECT_EQ(Settings::string("restHost"), "embedded");
}

// Only https reaches the operator: a host in clear would carry every field, PIN included,
// past the pinning check.
TEST_F(DeviceSettingsTest, HostMustBeHttpsOrEmbedded) {
    const std::vector<std::pair<std::string, bool>> hosts = {
        {"embedded", true},
        {"https://pay.example", true},
        {"https://pay.example:8443/base/", true},
        {"pay.example", true},
        {"127.0.0.1:8443", true},
        {"https://[::1]:8443", true},
        {"http://pay.example", false},
        {"HTTP://pay.example", false},
        {"ftp://pay.example", false},
        {"http:/pay.example", false},
        {"", false},
        {"not a host", false},
        {"https://", false},
        {"https://pay.example:0", false},
        {"https://pay.example:70000", false},
        {"https://user@pay.example", false},
        {"https://pay.example/a b", false},
        {"javascript:alert(1)", false},
        {"-pay.example", false},
    };
    for (const auto& [host, accepted] : hosts) {
        SCOPED_TRACE(host);
        writeFile(Settings::filePath(), plat::Json{{"restHost", host}}.dump());
        plat::ProcessState::resetAll();
        const std::string problem = Settings::problem().text();
        if (accepted) {
            EXPECT_EQ(problem, "");
            EXPECT_EQ(Settings::string("restHost"), host);
        } else {
            EXPECT_NE(problem.find("\"restHost\""), std::string::npos) << problem;
            EXPECT_EQ(Settings::string("restHost"), "embedded");
        }
    }
}

TEST_F(DeviceSettingsTest, SettingsFileDefaultsToTheDataDirectory) {
    unsetenv("TOVAN_SETTINGS");
    plat::ProcessState::resetAll();
    EXPECT_EQ(Settings::filePath(), plat::files::dataDirectory() / "settings.json");
    writeFile(Settings::filePath(), R"({"restHost": "local"})");
    EXPECT_EQ(Settings::string("restHost"), "local");
}

TEST_F(DeviceSettingsTest, NotificationsReachMatchingObserversInOrder) {
    auto& center = NotificationCenter::defaultCenter();
    int owner1 = 0, owner2 = 0, senderA = 0, senderB = 0;
    std::vector<std::string> seen;
    center.addObserver(&owner1, "Ping", [&](const Notification& n) { seen.push_back("o1:" + (n.userInfo.is_object() ? n.userInfo["v"].dump() : std::string("none"))); });
    center.addObserver(&owner2, "Ping", [&](const Notification&) { seen.push_back("o2"); }, &senderA);
    center.addObserver(&owner2, "Pong", [&](const Notification&) { seen.push_back("pong"); });
    center.addObserver(&owner1, "", [&](const Notification& n) { seen.push_back("any:" + n.name); });
    EXPECT_EQ(center.observerCount("Ping"), 2u);

    center.post("Ping", &senderA, Json{{"v", 1}});
    EXPECT_EQ(seen, (std::vector<std::string>{"o1:1", "o2", "any:Ping"}));
    seen.clear();
    center.post("Ping", &senderB);
    EXPECT_EQ(seen, (std::vector<std::string>{"o1:none", "any:Ping"}));
    seen.clear();

    center.removeObserver(&owner2, "Ping");
    EXPECT_EQ(center.observerCount("Ping"), 1u);
    EXPECT_EQ(center.observerCount("Pong"), 1u);
    center.removeObserver(&owner1);
    center.post("Ping", &senderA);
    center.post("Pong");
    EXPECT_EQ(seen, (std::vector<std::string>{"pong"}));

    plat::ProcessState::resetAll();
    EXPECT_EQ(NotificationCenter::defaultCenter().observerCount("Pong"), 0u);
}

TEST_F(DeviceSettingsTest, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
    auto& center = NotificationCenter::defaultCenter();
    int a = 0, b = 0;
    std::vector<std::string> seen;
    NotificationCenter::Token second = 0;
    center.addObserver(&a, "N", [&](const Notification&) {
        seen.push_back("first");
        center.removeObserver(second);
        center.addObserver(&a, "N", [&](const Notification&) { seen.push_back("added"); });
    });
    second = center.addObserver(&b, "N", [&](const Notification&) { seen.push_back("second"); });
    center.post("N");
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
}

}  // namespace
