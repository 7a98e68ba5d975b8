/*
 * Exercises the data folders, atomic writes, localized texts, worded problems and user defaults
 * inside a temporary folder. Much of this state is read once and cached for the process, so the
 * usual order is to set an environment variable or write a file, call ProcessState::resetAll, and
 * then ask; the reset plays the part of a restart. Refusals are checked twice over: by the wording
 * of the Problem or the line on stderr, and by what is left on disk. The environment outlives a
 * test, so variables that the shared fixture does not set are put back by hand.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/Localization.h"
#include "platform/base/Problem.h"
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
    // Writes with a plain stream instead of files::writeAtomically, so that damaged contents can
    // be planted without help from the code under test. Missing parent folders are made, an old
    // file is replaced, and binary mode keeps the bytes as given. The stream is a temporary,
    // closed when the statement ends, so the file is complete on return; a failed write is not
    // reported.
    void writeFile(const fs::path& path, const std::string& text) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

TEST_F(StorageTest, DataDirectoryFollowsTovanHomeAndIsReadAgainAfterReset) {
    EXPECT_EQ(files::dataDirectory(), tempDir / "home");
    // Asking for the path also creates the folder; the test never makes it.
    EXPECT_TRUE(fs::is_directory(tempDir / "home"));
    EXPECT_EQ(files::documentsDirectory(), tempDir / "home" / "Documents");
    EXPECT_EQ(files::cachesDirectory(), tempDir / "home" / "Caches");
    EXPECT_EQ(files::preferencesDirectory(), tempDir / "home" / "Preferences");
    EXPECT_TRUE(fs::is_directory(tempDir / "home" / "Preferences"));

    // Changed after the directory was first asked for, so the old answer stands until the reset
    // drops it.
    setenv("TOVAN_HOME", (tempDir / "other").c_str(), 1);
    EXPECT_EQ(files::dataDirectory(), tempDir / "home");  // cached for the process
    plat::ProcessState::resetAll();
    EXPECT_EQ(files::dataDirectory(), tempDir / "other");
}

// TOVAN_HOME comes first, then XDG_DATA_HOME, then HOME. Each step removes the variable that would
// win and resets, since the directory is cached.
TEST_F(StorageTest, DataDirectoryFallsBackToXdgThenHome) {
    const char* savedHome = std::getenv("HOME");
    // Copied into a string because the pointer from getenv may not survive the setenv of HOME
    // below.
    const std::string home = savedHome ? savedHome : "";
    unsetenv("TOVAN_HOME");
    setenv("XDG_DATA_HOME", (tempDir / "xdg").c_str(), 1);
    plat::ProcessState::resetAll();
    // The two fallbacks are folders shared between programs, so a folder named tovan is added;
    // TOVAN_HOME is used as it is.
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
    // Takes effect without a reset although the folder was already asked for, so unlike the data
    // directory it is not cached. The folder does not exist either: the path is built without a
    // check.
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    EXPECT_EQ(files::resourcePath("strings"), tempDir / "res" / "strings");
    unsetenv("TOVAN_RESOURCES");
}

TEST_F(StorageTest, AtomicWriteReplacesContentAndAppliesMode) {
    const fs::path path = tempDir / "deep" / "dir" / "file.bin";
    // A missing file gives no value, which a caller can tell from an empty file.
    EXPECT_FALSE(files::readFile(path).has_value());
    // Neither deep nor dir exists yet; the write makes them.
    ASSERT_TRUE(files::writeAtomically(path, std::string("first"), 0600));
    // The same call for bytes instead of text, this time replacing an existing file.
    ASSERT_TRUE(files::writeAtomically(path, plat::toBytes("second"), 0600));
    EXPECT_EQ(files::readText(path), "second");
    struct stat st {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
    // The same without the sync, over an existing file and a new one.
    ASSERT_TRUE(files::writeAtomically(path, std::string("third"), 0640, nullptr, files::Flush::Unsynced));
    EXPECT_EQ(files::readText(path), "third");
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    // The file was 0600 before, so the mode asked for applies to a replaced file too, not just to
    // a new one.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    ASSERT_TRUE(files::writeAtomically(path.parent_path() / "other", std::string("x"), 0600, nullptr, files::Flush::Unsynced));
    EXPECT_EQ(files::readText(path.parent_path() / "other"), "x");
    // Two entries, file.bin and other: the unsynced path leaves no temporary file either.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 2);
    // Writing into a path whose folder is a file fails cleanly.
    EXPECT_FALSE(files::writeAtomically(path / "child", std::string("x")));
}

TEST_F(StorageTest, LocalizationReadsTheTableOfTheFirstPreferredLanguage) {
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    writeFile(tempDir / "res" / "strings" / "en.json",
              R"({"greeting": "Hello", "english only": "Only in English", "n": 5})");
    writeFile(tempDir / "res" / "strings" / "nb.json", R"({"greeting": "Hei"})");
    writeFile(tempDir / "res" / "strings" / "sv.json", R"({"greeting": "Hej"})");
    // A list of languages in order of preference, and the greeting expected for it.
    struct Case {
        std::vector<std::string> languages;
        const char* greeting;
    };
    // The first language decides alone: en-GB before nb-NO gives English. Both nb and no lead to
    // the Norwegian table, with or without a region. A table on disk is not enough, as sv.json
    // exists and sv-SE still gets English, and so do nn-NO, an empty list and a tag with no
    // language part.
    const Case cases[] = {
        {{}, "Hello"},           {{"en-US"}, "Hello"},          {{"nb-NO", "en-US"}, "Hei"},
        {{"nb"}, "Hei"},         {{"no-NO"}, "Hei"},            {{"en-GB", "nb-NO"}, "Hello"},
        {{"sv-SE"}, "Hello"},    {{"nn-NO"}, "Hello"},          {{"-NO"}, "Hello"},
    };
    for (const auto& c : cases) {
        // The table is fixed by the first lookup, so without a reset each case would read the
        // table chosen for the first one.
        plat::ProcessState::resetAll();
        plat::Device::setPreferredLanguages(c.languages);
        // An empty list has no front element to use as a label.
        SCOPED_TRACE(c.languages.empty() ? "(none)" : c.languages.front());
        EXPECT_EQ(plat::Localization::localizedString("greeting"), c.greeting);
        // The English table stands under the Norwegian one; a value that is not text is no text.
        EXPECT_EQ(plat::Localization::localizedString("english only"), "Only in English");
        // The key exists but holds the number 5, and reads the same as a key that is missing.
        EXPECT_EQ(plat::Localization::localizedString("n"), "");
        EXPECT_EQ(plat::Localization::localizedString("missing"), "");
    }

    // The table is chosen once per process, as a bundle's language is fixed at launch.
    plat::ProcessState::resetAll();
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hello");
    // Comes after a lookup has already settled on English, so it changes nothing until the next
    // reset.
    plat::Device::setPreferredLanguages({"nb-NO"});
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hello");

    // A broken Norwegian table leaves the English texts.
    writeFile(tempDir / "res" / "strings" / "nb.json", "{not json");
    // Drops the tables already loaded, so that the broken file is really read.
    plat::ProcessState::resetAll();
    plat::Device::setPreferredLanguages({"nb-NO"});
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hello");
    unsetenv("TOVAN_RESOURCES");
}

TEST_F(StorageTest, LocalizationTakesAddedTextsEchoesKeysAndReportsLookups) {
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    writeFile(tempDir / "res" / "strings" / "en.json", R"({"greeting": "Hello"})");
    plat::ProcessState::resetAll();
    EXPECT_FALSE(plat::Localization::echoKeys());
    EXPECT_EQ(plat::Localization::localizedString("missing"), "");

    // An added text fills a key that the files lack.
    plat::Localization::setText("missing", "Now here");
    EXPECT_EQ(plat::Localization::localizedString("missing"), "Now here");
    writeFile(tempDir / "extra.json", R"({"extra": "More", "greeting": "Hi"})");
    // A loaded table is laid over the texts already there: extra is new and greeting changes from
    // Hello to Hi.
    plat::Localization::loadTable(tempDir / "extra.json");
    EXPECT_EQ(plat::Localization::localizedString("extra"), "More");
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "Hi");

    std::vector<std::string> seen;
    // The observer looks up a text itself, so it must not be called while the lookup holds a lock
    // that the inner call needs. It records the key before that call, which puts outer ahead of
    // inner in seen.
    plat::Localization::setLookupObserver([&seen](const std::string& key) {
        seen.push_back(key);
        if (key == "outer") plat::Localization::localizedString("inner");  // no deadlock
    });
    // With echo on, a lookup returns the key even where a text exists, and still reports to the
    // observer.
    plat::Localization::setEchoKeys(true);
    EXPECT_EQ(plat::Localization::localizedString("greeting"), "greeting");
    EXPECT_EQ(plat::Localization::localizedString("outer"), "outer");
    EXPECT_EQ(seen, (std::vector<std::string>{"greeting", "outer", "inner"}));

    // A process reset forgets the observer along with the texts.
    plat::ProcessState::resetAll();
    // Were the observer still in place, this lookup would add a fourth key to seen.
    EXPECT_EQ(plat::Localization::localizedString("extra"), "");
    EXPECT_EQ(seen.size(), 3u);
    unsetenv("TOVAN_RESOURCES");
}

// A problem is worded when it is told, in the table of the phone's language: its values fill
// the text's places in order, a value that is a problem is worded in turn, and a value is never
// read as a text or a key itself. Shown keys on the screens leave the line on stderr worded.
TEST_F(StorageTest, AProblemIsWordedInThePhonesLanguage) {
    setenv("TOVAN_RESOURCES", (tempDir / "res").c_str(), 1);
    writeFile(tempDir / "res" / "strings" / "en.json",
              R"({"CANNOT": "the file %@ cannot be used: %@", "IS_LINK": "it is a link", "TWO": "%@ and %@"})");
    writeFile(tempDir / "res" / "strings" / "nb.json", R"({"CANNOT": "filen %@ kan ikke brukes: %@"})");
    // The first value contains both a place marker and a key, and must come out unchanged;
    // expanding it would use up the second value in the wrong place. The second value is a problem
    // and is worded by its own key.
    const plat::Problem problem("CANNOT", {plat::Problem::verbatim("\"%@ IS_LINK\""), plat::Problem("IS_LINK")});
    // The echo case must read the same as the plain one. In the Norwegian case IS_LINK is absent
    // from nb.json, so that part falls back to English inside the Norwegian sentence.
    const struct {
        std::vector<std::string> languages;
        bool echo;
        const char* text;
    } cases[] = {
        {{"en-US"}, false, "the file \"%@ IS_LINK\" cannot be used: it is a link"},
        {{"en-US"}, true, "the file \"%@ IS_LINK\" cannot be used: it is a link"},
        {{"nb-NO"}, false, "filen \"%@ IS_LINK\" kan ikke brukes: it is a link"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.front() + (c.echo ? " showing keys" : ""));
        plat::ProcessState::resetAll();
        plat::Device::setPreferredLanguages(c.languages);
        plat::Localization::setEchoKeys(c.echo);
        // One and the same object gives different words in each case: it holds the key and the
        // values, and looks the text up when text is called.
        EXPECT_EQ(problem.text(), c.text);
    }
    plat::ProcessState::resetAll();
    // Too few values leave a place empty; a key without a text keeps the key and its values.
    EXPECT_EQ(plat::Problem("TWO", {plat::Problem::verbatim("one")}).text(), "one and ");
    // Without a text the values are still shown, in brackets and separated by semicolons, and the
    // inner problem is worded as usual.
    EXPECT_EQ(plat::Problem("NO_TEXT", {plat::Problem::verbatim("/a"), plat::Problem("IS_LINK")}).text(),
              "NO_TEXT (/a; it is a link)");
    EXPECT_EQ(plat::Problem("NO_TEXT").text(), "NO_TEXT");
    // A default Problem means that nothing is wrong. One made by verbatim counts as a problem even
    // when its text is empty, so test the object and not its text.
    EXPECT_FALSE(plat::Problem());
    EXPECT_TRUE(plat::Problem::verbatim(""));
    testing::internal::CaptureStderr();
    // Telling an empty problem prints nothing: the captured output below holds just the line of
    // the second call.
    plat::tell(plat::Problem());
    plat::tell(plat::Problem("IS_LINK"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "tovan: it is a link\n");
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

    // No synchronize was called, so the reset itself has to write the unsaved changes out before
    // the state is dropped.
    plat::ProcessState::resetAll();
    auto text = files::readText(file);
    ASSERT_TRUE(text.has_value());
    // The file is plain JSON with the keys at the top level.
    EXPECT_EQ(Json::parse(*text)["name"], "Kari");
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Asked for again after the reset, so the values below come from the file.
    auto& again = UserDefaults::standard();
    EXPECT_EQ(again.stringForKey("name"), "Kari");
    EXPECT_TRUE(again.boolForKey("flag"));
    EXPECT_EQ(again.integerForKey("count"), -42);
    EXPECT_EQ(again.objectForKey("list"), Json::array({1, "two"}));

    // A removal has to reach the file like any other change, or the key would be back after the
    // next reset.
    again.removeObject("name");
    EXPECT_TRUE(again.synchronize());
    plat::ProcessState::resetAll();
    EXPECT_FALSE(UserDefaults::standard().objectForKey("name").has_value());
    EXPECT_TRUE(UserDefaults::standard().boolForKey("flag"));
}

TEST_F(StorageTest, UserDefaultsLooseReadsAndMissingKeys) {
    auto& d = UserDefaults::standard();
    // objectForKey can tell a missing key from a stored one; the typed reads below give an empty
    // text, false or 0 instead.
    EXPECT_FALSE(d.objectForKey("none").has_value());
    EXPECT_EQ(d.stringForKey("none"), "");
    EXPECT_FALSE(d.boolForKey("none"));
    EXPECT_EQ(d.integerForKey("none"), 0);

    d.setInteger("number", 7);
    // The typed reads are loose in one direction: a number reads as a flag, but it is not turned
    // into a text.
    EXPECT_EQ(d.stringForKey("number"), "");  // not a text
    EXPECT_TRUE(d.boolForKey("number"));

    // A stored value and what the two loose reads should make of it.
    struct Case {
        Json value;
        bool asBool;
        int64_t asInteger;
    };
    // A text gives the integer it starts with, so 12abc reads as 12 and YES as 0, though both are
    // true as flags. The text true reads as 0 while the JSON value true reads as 1. A fraction is
    // cut off, 2.9 to 2, and null reads as false and 0.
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

// A damaged defaults file is kept beside under a time-stamped name and said on stderr; the
// defaults start empty and the next write does not touch the kept copy.
TEST_F(StorageTest, CorruptDefaultsFileIsMovedAsideAndDefaultsStartEmpty) {
    const fs::path file = tempDir / "home" / "Preferences" / "defaults.json";
    // Four kinds of damage: JSON that breaks off, valid JSON that is not an object, an empty file,
    // and bytes that are not UTF-8.
    for (const char* content : {"{broken", "[1,2,3]", "", "\xff\xfe"}) {
        SCOPED_TRACE(content);
        writeFile(file, content);
        plat::ProcessState::resetAll();
        // Capturing starts before the defaults are first used, since that use reads the file and
        // prints the message.
        testing::internal::CaptureStderr();
        auto& d = UserDefaults::standard();
        EXPECT_FALSE(d.objectForKey("anything").has_value());
        const std::string told = testing::internal::GetCapturedStderr();
        const auto kept = damagedCopiesOf(file);
        // Exactly one copy: each round removes its own at the end.
        ASSERT_EQ(kept.size(), 1u);
        // The copy holds the damaged bytes unchanged, so their owner can still try to rescue them.
        EXPECT_EQ(files::readText(kept[0]), content);
        EXPECT_NE(told.find("could not be read; moved to \"" + kept[0].string() + "\""), std::string::npos) << told;

        d.setObject("fresh", 1);
        // Saves now, which also leaves nothing unsaved for the next round's reset to write over
        // the damaged file planted there.
        EXPECT_TRUE(d.synchronize());
        EXPECT_EQ(Json::parse(*files::readText(d.filePath()))["fresh"], 1);
        EXPECT_EQ(files::readText(kept[0]), content);
        fs::remove(kept[0]);
    }
}

// Every write goes to a regular file in a folder of this user: a device, a folder or a link
// at the path is refused with the reason and left as it was.
TEST_F(StorageTest, WritesRefuseDevicesFoldersLinksAndForeignFolders) {
    // The target of the link below; its text would change if a write followed the link.
    const fs::path elsewhere = tempDir / "elsewhere.txt";
    writeFile(elsewhere, "keep");
    fs::create_directories(tempDir / "data" / "folder");
    fs::create_symlink(elsewhere, tempDir / "data" / "link");
    fs::create_symlink("/dev/null", tempDir / "data" / "null");
    // A named pipe, which an ordinary open for writing would wait on until a reader came.
    ASSERT_EQ(::mkfifo((tempDir / "data" / "fifo").c_str(), 0600), 0);
    fs::create_directories(tempDir / "open");
    // Lets others write here, so they could swap a file placed in this folder.
    fs::permissions(tempDir / "open", fs::perms::all);

    // Each path goes with a part of the expected reason. /dev/null belongs to root, so other users
    // are refused on ownership before its kind matters, while root gets as far as the check for a
    // device. The last path has a regular file where its folder should be.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {"/dev/null", ::geteuid() == 0 ? "is a device" : "belongs to another user"},
        {tempDir / "data" / "folder", "is a folder"},
        {tempDir / "data" / "link", "is a symbolic link"},
        {tempDir / "data" / "null", "is a symbolic link"},
        {tempDir / "data" / "fifo", "is not a regular file"},
        {tempDir / "open" / "file", "can be written by other users"},
        {elsewhere / "child", "is not a folder"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        plat::Problem error;
        EXPECT_FALSE(files::writeAtomically(path, std::string("x"), 0600, &error));
        EXPECT_NE(error.text().find(reason), std::string::npos) << error.text();
        // writeProblem gives the same answer without trying to write, so a caller can ask
        // beforehand.
        EXPECT_EQ(files::writeProblem(path).text(), error.text());
        // Preparing a file for a library to open follows the same rules as writing one.
        EXPECT_FALSE(files::preparePrivateFile(path));
    }
    // None of the refused paths may have been replaced, followed or created. The check on
    // /dev/null matters most when the tests run as root, who could replace it.
    EXPECT_EQ(files::readText(elsewhere), "keep");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_symlink(tempDir / "data" / "null"));
    EXPECT_TRUE(fs::is_directory(tempDir / "data" / "folder"));
    EXPECT_FALSE(fs::exists(tempDir / "open" / "file"));

    if (::geteuid() != 0) return;  // only root can hand a folder to another user
    fs::create_directories(tempDir / "foreign");
    ASSERT_EQ(::chown((tempDir / "foreign").c_str(), 65534, 65534), 0);
    plat::Problem error;
    EXPECT_FALSE(files::writeAtomically(tempDir / "foreign" / "file", std::string("x"), 0600, &error));
    EXPECT_NE(error.text().find("belongs to another user"), std::string::npos) << error.text();
}

TEST_F(StorageTest, DataFoldersAndFilesAreOwnerOnly) {
    // A data directory of an earlier build, open to all, is narrowed.
    fs::create_directories(tempDir / "home" / "Caches");
    // Readable by others but not writable, which is narrowed to 0700; a folder that others can
    // write is refused instead.
    fs::permissions(tempDir / "home", static_cast<fs::perms>(0755));
    fs::permissions(tempDir / "home" / "Caches", static_cast<fs::perms>(0755));
    // Makes the next call look at the folders afresh, with the modes set above.
    plat::ProcessState::resetAll();
    EXPECT_EQ(files::dataDirectoryProblem().text(), "");
    for (const fs::path& dir : {files::dataDirectory(), files::documentsDirectory(), files::cachesDirectory(),
                                files::preferencesDirectory()}) {
        EXPECT_EQ(fileMode(dir), 0700u) << dir;
    }
    // No mode is given: the file gets 0600 and both folders made on the way get 0700.
    ASSERT_TRUE(files::writeAtomically(files::cachesDirectory() / "new" / "deeper" / "file", std::string("x")));
    EXPECT_EQ(fileMode(files::cachesDirectory() / "new"), 0700u);
    EXPECT_EQ(fileMode(files::cachesDirectory() / "new" / "deeper"), 0700u);
    EXPECT_EQ(fileMode(files::cachesDirectory() / "new" / "deeper" / "file"), 0600u);

    // A database file is made empty and owner-only before the library opens it; one left
    // readable by an earlier build is narrowed.
    const fs::path db = files::documentsDirectory() / "store.sqlite";
    // The file does not exist yet, so this call creates it, empty.
    ASSERT_TRUE(files::preparePrivateFile(db));
    EXPECT_EQ(fileMode(db), 0600u);
    EXPECT_EQ(fs::file_size(db), 0u);
    fs::permissions(db, static_cast<fs::perms>(0644));
    // On an existing file the call narrows the mode from 0644 to 0600.
    ASSERT_TRUE(files::preparePrivateFile(db));
    EXPECT_EQ(fileMode(db), 0600u);
}

TEST_F(StorageTest, UnusableDataDirectoryIsAProblem) {
    writeFile(tempDir / "plain-file", "x");
    // Homes that cannot serve as a folder, with a part of the reason: a device, a plain file, and
    // a path below a plain file, where no folder can be made.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {"/dev/null", "is not a folder"},
        {tempDir / "plain-file", "is not a folder"},
        {tempDir / "plain-file" / "below", "cannot be"},
    };
    for (const auto& [home, reason] : cases) {
        SCOPED_TRACE(home.string());
        setenv("TOVAN_HOME", home.c_str(), 1);
        plat::ProcessState::resetAll();
        const std::string problem = files::dataDirectoryProblem().text();
        EXPECT_NE(problem.find("the data directory cannot be used"), std::string::npos) << problem;
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
        // Nothing is saved there either, and the program is told.
        testing::internal::CaptureStderr();
        // Setting a value reports no failure; the loss shows in the result of synchronize and in
        // the line on stderr.
        UserDefaults::standard().setObject("k", 1);
        EXPECT_FALSE(UserDefaults::standard().synchronize());
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the user defaults were not saved"), std::string::npos);
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));

    // A data directory others can write is refused as it is, never quietly narrowed.
    for (const unsigned mode : {0777u, 0770u, 0702u}) {
        // The three modes let in everyone, the group alone, and others alone; a write bit for
        // either is enough for refusal.
        SCOPED_TRACE(mode);
        // The number is written in decimal, so mode 0777 gives the folder open-511.
        const fs::path open = tempDir / ("open-" + std::to_string(mode));
        fs::create_directories(open);
        // Set explicitly, because the mode of a newly made folder is cut down by the umask.
        fs::permissions(open, static_cast<fs::perms>(mode));
        setenv("TOVAN_HOME", open.c_str(), 1);
        plat::ProcessState::resetAll();
        const std::string problem = files::dataDirectoryProblem().text();
        EXPECT_NE(problem.find("can be written by other users"), std::string::npos) << problem;
        // The mode must be exactly as before: the refusal changes nothing on disk.
        EXPECT_EQ(fileMode(open), mode);
    }
}

TEST_F(StorageTest, UnchangedDefaultsWriteNothing) {
    (void)UserDefaults::standard().objectForKey("x");
    // The reset saves changed defaults, and a read changes nothing, so no file may appear.
    plat::ProcessState::resetAll();
    EXPECT_FALSE(fs::exists(tempDir / "home" / "Preferences" / "defaults.json"));
}

}  // namespace
