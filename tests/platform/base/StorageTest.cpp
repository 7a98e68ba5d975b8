#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "platform/base/Files.h"
#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;
namespace files = plat::files;
using plat::Json;
using plat::UserDefaults;

class StorageTest : public tovan::test::TovanTest {
protected:
    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(StorageTest, DataDirectoryFollowsTovanHomeAndIsReadAgainAfterReset) {
    EXPECT_EQ(files::dataDirectory(), tempDir / "home");
    EXPECT_TRUE(fs::is_directory(tempDir / "home"));
    EXPECT_EQ(files::documentsDirectory(), tempDir / "home" / "Documents");
    EXPECT_EQ(files::cachesDirectory(), tempDir / "home" / "Caches");
    EXPECT_EQ(files::preferencesDirectory(), tempDir / "home" / "Preferences");
    EXPECT_TRUE(fs::is_directory(tempDir / "home" / "Preferences"));

    setenv("TOVAN_HOME", (tempDir / "other").c_str(), 1);
    EXPECT_EQ(files::dataDirectory(), tempDir / "home");  // cached for the process
    plat::ProcessState::resetAll();
    EXPECT_EQ(files::dataDirectory(), tempDir / "other");
}

TEST_F(StorageTest, DataDirectoryFallsBackToXdgThenHome) {
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    unsetenv("TOVAN_HOME");
    setenv("XDG_DATA_HOME", (tempDir / "xdg").c_str(), 1);
    plat::ProcessState::resetAll();
    EXPECT_EQ(files::dataDirectory(), tempDir / "xdg" / "tovan");

    unsetenv("XDG_DATA_HOME");
    setenv("HOME", (tempDir / "user").c_str(), 1);
    plat::ProcessState::resetAll();
    EXPECT_EQ(files::dataDirectory(), tempDir / "user" / ".local" / "share" / "tovan");
    setenv("HOME", home.c_str(), 1);
}

TEST_F(StorageTest, ResourcesAreBesideTheProgramUnlessOverridden) {
    // The test program runs from the build folder, which keeps the resources next to it.
    EXPECT_EQ(files::resourceDirectory(), fs::read_symlink("/proc/self/exe").parent_path() / "resources");
    EXPECT_TRUE(fs::exists(files::resourcePath("settings.json")));
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    EXPECT_EQ(files::resourcePath("strings"), tempDir / "res" / "strings");
    unsetenv("TOVAN_RESOURCES");
}

TEST_F(StorageTest, AtomicWriteReplacesContentAndAppliesMode) {
    const fs::path path = tempDir / "deep" / "dir" / "file.bin";
    EXPECT_FALSE(files::readFile(path).has_value());
    ASSERT_TRUE(files::writeAtomically(path, std::string("first"), 0600));
    ASSERT_TRUE(files::writeAtomically(path, plat::toBytes("second"), 0600));
    EXPECT_EQ(files::readText(path), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    // Writing into a path whose folder is a file fails cleanly.
    EXPECT_FALSE(files::writeAtomically(path / "child", std::string("x")));
}

TEST_F(StorageTest, LocalizationLoadsEveryTableAndDefaultsToEmpty) {
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    writeFile(tempDir / "res" / "strings" / "a.json", R"({"greeting": "Hello", "shared": "from a"})");
    writeFile(tempDir / "res" / "strings" / "b.json", R"({"farewell": "Bye", "shared": "from b", "n": 5})");
    writeFile(tempDir / "res" / "strings" / "broken.json", "{not json");
    plat::ProcessState::resetAll();
    EXPECT_FALSE(plat::Localization::echoKeys());
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hello");
    EXPECT_EQ(plat::Localization::localizedString("farewell"), "Bye");
    EXPECT_EQ(plat::Localization::localizedString("shared"), "from b");
    EXPECT_EQ(plat::Localization::localizedString("n"), "");
    EXPECT_EQ(plat::Localization::localizedString("missing"), "");

    plat::Localization::setText("missing", "Now here");
    EXPECT_EQ(plat::Localization::localizedString("missing"), "Now here");
    writeFile(tempDir / "extra.json", R"({"extra": "More"})");
    plat::Localization::loadTable(tempDir / "extra.json");
    EXPECT_EQ(plat::Localization::localizedString("extra"), "More");
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hello");

    plat::Localization::setEchoKeys(true);
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "greeting");
    unsetenv("TOVAN_RESOURCES");
}

TEST_F(StorageTest, UserDefaultsSurviveARestart) {
    auto& defaults = UserDefaults::standard();
    defaults.setObject("name", "Kari");
    defaults.setBool("flag", true);
    defaults.setInteger("count", -42);
    defaults.setObject("list", Json::array({1, "two"}));
    const fs::path file = defaults.filePath();
    EXPECT_EQ(file.parent_path(), tempDir / "home" / "Preferences");

    plat::ProcessState::resetAll();
    auto text = files::readText(file);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(Json::parse(*text)["name"], "Kari");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.stringForKey("name"), "Kari");
    EXPECT_TRUE(again.boolForKey("flag"));
    EXPECT_EQ(again.integerForKey("count"), -42);
    EXPECT_EQ(again.objectForKey("list"), Json::array({1, "two"}));

    again.removeObject("name");
    EXPECT_TRUE(again.synchronize());
    plat::ProcessState::resetAll();
    EXPECT_FALSE(UserDefaults::standard().objectForKey("name").has_value());
    EXPECT_TRUE(UserDefaults::standard().boolForKey("flag"));
}

TEST_F(StorageTest, UserDefaultsLooseReadsAndMissingKeys) {
    auto& d = UserDefaults::standard();
    EXPECT_FALSE(d.objectForKey("none").has_value());
    EXPECT_EQ(d.stringForKey("none"), "");
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);

    d.setInteger("number", 7);
    EXPECT_EQ(d.stringForKey("number"), "");  // not a text
    EXPECT_TRUE(d.boolForKey("number"));

    struct Case {
        Json value;
        bool asBool;
        int64_t asInteger;
    };
    const Case cases[] = {
        {"YES", true, 0},  {"yes", true, 0},   {"true", true, 0}, {"12abc", true, 12}, {"0", false, 0},
        {"no", false, 0},  {"", false, 0},     {0, false, 0},     {2.9, true, 2},      {0.0, false, 0},
        {false, false, 0}, {true, true, 1},    {nullptr, false, 0},
    };
    for (const auto& c : cases) {
        d.setObject("k", c.value);
        EXPECT_EQ(d.boolForKey("k"), c.asBool) << c.value.dump();
        EXPECT_EQ(d.integerForKey("k"), c.asInteger) << c.value.dump();
    }
}

TEST_F(StorageTest, CorruptDefaultsFileGivesEmptyDefaults) {
    for (const char* content : {"{broken", "[1,2,3]", "", "\xff\xfe"}) {
        writeFile(tempDir / "home" / "Preferences" / "defaults.json", content);
        plat::ProcessState::resetAll();
        auto& d = UserDefaults::standard();
        EXPECT_FALSE(d.objectForKey("anything").has_value()) << content;
        d.setObject("fresh", 1);
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(Json::parse(*files::readText(d.filePath()))["fresh"], 1);
    }
}

TEST_F(StorageTest, UnchangedDefaultsWriteNothing) {
    (void)UserDefaults::standard().objectForKey("x");
    plat::ProcessState::resetAll();
    EXPECT_FALSE(fs::exists(tempDir / "home" / "Preferences" / "defaults.json"));
}

}  // namespace
