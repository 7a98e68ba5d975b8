/*
 * Runs the keychain on real files in the per-test folder, with ProcessState::resetAll() standing
 * in for a process restart, so that the next use of the shared store has to read from disk.
 * Between restarts the scenarios damage, replace or remove the store, its key file or the separate
 * file for rederivable items, then check which values remain, what is said on stderr and which
 * copies are kept aside. The order matters: files are changed, or the path variable is set, before
 * the reset that makes the keychain look again. A short check of the random source follows at the
 * end.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "platform/base/ProcessState.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecureRandom.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::KeychainAccessibility;
using plat::KeychainStore;

namespace fs = std::filesystem;

class KeychainStoreTest : public tovan::test::TovanTest {
protected:
    static fs::path keyPath() { return KeychainStore::keyFilePath(); }
    static unsigned mode(const fs::path& p) { return fileMode(p); }
    // Takes the byte at offset 4 of the store as its format number. A missing file reads as an
    // empty string and, like one of four bytes or fewer, gives 0.
    static uint8_t formatVersion() {
        std::ifstream in(KeychainStore::storePath(), std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        return raw.size() > 4 ? static_cast<uint8_t>(raw[4]) : 0;
    }
};

TEST_F(KeychainStoreTest, StorePathFollowsEnvironment) {
    EXPECT_EQ(KeychainStore::storePath(), tempDir / "state" / "keychain");
}

TEST_F(KeychainStoreTest, ItemsSurviveAProcessRestartWithTheirAccessibility) {
    auto& store = KeychainStore::shared();
    store.setAccount("KLV_DATA", "41234567+KLV_MOBILE_NUMBER");
    store.setAccessibility("KLV_DATA", KeychainAccessibility::Always);
    store.setAccount("NOTIFICATION_TOKEN", "abc");
    store.setAccount("gone", "x");
    // Set and then reset before the restart: if the removal were made in memory only, the item
    // would be back below.
    store.reset("gone");

    // The reference taken above is not used past this point; a new one is fetched from shared()
    // after the reset.
    plat::ProcessState::resetAll();

    auto& reread = KeychainStore::shared();
    EXPECT_EQ(reread.account("KLV_DATA"), "41234567+KLV_MOBILE_NUMBER");
    EXPECT_EQ(reread.accessibility("KLV_DATA"), KeychainAccessibility::Always);
    EXPECT_EQ(reread.account("NOTIFICATION_TOKEN"), "abc");
    // No accessibility was set for this item, so the default has to come back for it after the
    // restart.
    EXPECT_EQ(reread.accessibility("NOTIFICATION_TOKEN"), KeychainAccessibility::WhenUnlocked);
    EXPECT_FALSE(reread.hasItem("gone"));
    EXPECT_EQ(reread.account("gone"), "");
}

TEST_F(KeychainStoreTest, MissingItemsReadEmptyWithDefaultAccessibility) {
    auto& store = KeychainStore::shared();
    EXPECT_FALSE(store.hasItem("nothing"));
    EXPECT_EQ(store.account("nothing"), "");
    EXPECT_EQ(store.accessibility("nothing"), KeychainAccessibility::WhenUnlocked);
    store.reset("nothing");  // no item, no write, no harm
    EXPECT_FALSE(std::filesystem::exists(KeychainStore::storePath()));
}

TEST_F(KeychainStoreTest, StoreAndKeyFilesAreOwnerOnlyAndSealed) {
    KeychainStore::shared().setAccount("TOUCHID_TOKEN_KEY", "very-secret-token-value");
    ASSERT_TRUE(std::filesystem::exists(KeychainStore::storePath()));
    ASSERT_TRUE(std::filesystem::exists(keyPath()));
    EXPECT_EQ(mode(KeychainStore::storePath()), 0600u);
    EXPECT_EQ(mode(keyPath()), 0600u);
    EXPECT_EQ(std::filesystem::file_size(keyPath()), 32u);

    std::ifstream in(KeychainStore::storePath(), std::ios::binary);
    const std::string raw((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(raw.find("very-secret-token-value"), std::string::npos);
    // The item's name must be unreadable in the file too, not just its value.
    EXPECT_EQ(raw.find("TOUCHID_TOKEN_KEY"), std::string::npos);
}

// A store that cannot be opened is never silently replaced: it is moved aside (with its key
// file) under a time-stamped name, said on stderr, and the keychain starts empty.
TEST_F(KeychainStoreTest, UnreadableStoreIsMovedAsideAndTheKeychainStartsEmpty) {
    KeychainStore::shared().setAccount("KLV_DATA", "4123");
    const auto path = KeychainStore::storePath();
    // Measured once, but used in the loop to find the last byte of a store written anew. That
    // relies on the item name and value there being the same as here.
    const auto size = fs::file_size(path);

    struct Damage {
        const char* name;
        std::function<void()> apply;
        bool keyFileKept;  // beside the moved store
    };
    // The replaced key has the usual 32 bytes, so its length gives nothing away and only opening
    // the store with it can fail. A removed key leaves no file to move, hence the single false.
    const std::vector<Damage> damages = {
        {"flipped last byte",
         [&] {
             std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
             f.seekg(static_cast<std::streamoff>(size - 1));
             char c;
             f.get(c);
             // Reading the byte moved the file position past it. Without going back, the put would
             // append a byte instead of changing the last one.
             f.seekp(static_cast<std::streamoff>(size - 1));
             // Flipping one bit changes the byte whatever it was, for example 0x41 to 0x40, where
             // writing a fixed value might happen to match it.
             f.put(static_cast<char>(c ^ 0x01));
         },
         true},
        {"truncated", [&] { fs::resize_file(path, 10); }, true},
        {"garbage", [&] { std::ofstream(path, std::ios::trunc) << "{\"KLV_DATA\":{\"account\":\"x\"}}"; }, true},
        {"empty", [&] { std::ofstream(path, std::ios::trunc); }, true},
        {"key replaced",
         [&] { std::ofstream(keyPath(), std::ios::trunc | std::ios::binary) << std::string(32, 'k'); }, true},
        {"key removed", [&] { fs::remove(keyPath()); }, false},
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        // Copies kept in an earlier round would break the exact counts below.
        for (const auto& old : damagedCopiesOf(path)) fs::remove(old);
        for (const auto& old : damagedCopiesOf(keyPath())) fs::remove(old);
        plat::ProcessState::resetAll();
        // The previous round left "9876" in a working store; this puts the known value back, so
        // that each damage is done to a store that could be opened.
        KeychainStore::shared().setAccount("KLV_DATA", "4123");
        damage.apply();
        std::ifstream in(path, std::ios::binary);
        // Read after the damage, because the copy moved aside must hold the damaged bytes exactly,
        // with no attempt at repair.
        const std::string before((std::istreambuf_iterator<char>(in)), {});
        plat::ProcessState::resetAll();

        // The capture encloses only the call to shared(), so the message has to come when the
        // store is opened, not at the first read of an item.
        testing::internal::CaptureStderr();
        auto& store = KeychainStore::shared();
        const std::string told = testing::internal::GetCapturedStderr();
        // A store moved aside is not a standing problem: the keychain stays usable, and the write
        // further down must be saved.
        EXPECT_EQ(store.problem().text(), "");
        EXPECT_FALSE(store.hasItem("KLV_DATA"));
        EXPECT_EQ(store.account("KLV_DATA"), "");
        const auto kept = damagedCopiesOf(path);
        ASSERT_EQ(kept.size(), 1u);
        std::ifstream keptIn(kept[0], std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(keptIn)), {}), before);
        EXPECT_EQ(damagedCopiesOf(keyPath()).size(), damage.keyFileKept ? 1u : 0u);
        EXPECT_NE(told.find("could not be opened"), std::string::npos) << told;
        EXPECT_NE(told.find("moved to \"" + kept[0].string() + "\""), std::string::npos) << told;
        // Opening alone creates no new store; the path stays free until the next write.
        EXPECT_FALSE(fs::exists(path));

        store.setAccount("KLV_DATA", "9876");
        plat::ProcessState::resetAll();
        EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "9876");
        EXPECT_EQ(damagedCopiesOf(path).size(), 1u);  // the kept copy stays as it was
    }
}

// The keychain's path must be a regular file (or nothing yet): a device, a folder or a link
// is a problem that stops the program, and nothing is read from or written to it.
TEST_F(KeychainStoreTest, KeychainPathThatIsNoRegularFileIsRefusedAndLeftAlone) {
    // Serves as the target of a link, and its content is compared at the end to show that no write
    // went through that link.
    const fs::path elsewhere = tempDir / "elsewhere";
    std::ofstream(elsewhere) << "keep";
    fs::create_directories(tempDir / "paths" / "folder");
    fs::create_symlink(elsewhere, tempDir / "paths" / "link");
    fs::create_symlink("/dev/null", tempDir / "paths" / "null-link");
    // The reason given for /dev/null depends on who runs the test: root owns the device, so its
    // kind is named, while for another user the ownership is named.
    const std::vector<std::pair<fs::path, std::string>> cases = {
        {"/dev/null", ::geteuid() == 0 ? "is a device" : "belongs to another user"},
        {tempDir / "paths" / "folder", "is a folder"},
        {tempDir / "paths" / "link", "is a symbolic link"},
        {tempDir / "paths" / "null-link", "is a symbolic link"},
    };
    for (const auto& [path, reason] : cases) {
        SCOPED_TRACE(path.string());
        setenv("TOVAN_KEYCHAIN", path.c_str(), 1);
        plat::ProcessState::resetAll();
        auto& store = KeychainStore::shared();
        EXPECT_NE(store.problem().text().find(reason), std::string::npos) << store.problem().text();
        testing::internal::CaptureStderr();
        store.setAccount("KLV_DATA", "4123");
        EXPECT_NE(testing::internal::GetCapturedStderr().find("the keychain was not saved"), std::string::npos);
        // The refused value is not held in memory either, so a caller cannot take it for stored.
        EXPECT_EQ(store.account("KLV_DATA"), "");
        EXPECT_FALSE(fs::exists(KeychainStore::keyFilePath()));
        EXPECT_TRUE(damagedCopiesOf(path).empty());
    }
    // Kinds are checked as well as content, since saving by renaming a new file into place would
    // leave a regular file where the device, folder or link was.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_TRUE(fs::is_directory(tempDir / "paths" / "folder"));
    EXPECT_TRUE(fs::is_symlink(tempDir / "paths" / "link"));
    std::ifstream in(elsewhere);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "keep");
}

TEST_F(KeychainStoreTest, WithoutSecretServiceTheKeyStaysInItsFileAndThatIsSaidOnce) {
    // The capture covers both the first write and the reopening after a restart, so the notice may
    // appear once in the two together.
    testing::internal::CaptureStderr();
    KeychainStore::shared().setAccount("KLV_DATA", "4123");
    plat::ProcessState::resetAll();
    EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "4123");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_EQ(formatVersion(), 1);
    EXPECT_EQ(mode(keyPath()), 0600u);
    const std::string line = "keychain key kept in \"" + keyPath().string() + "\" (mode 0600)";
    const auto first = told.find(line);
    EXPECT_NE(first, std::string::npos) << told;
    // Searching from one past the first hit finds a repeat if there is one, so no result here
    // means that the line occurs once.
    EXPECT_EQ(told.find(line, first + 1), std::string::npos) << told;
    EXPECT_NE(told.find("no Secret Service in this session"), std::string::npos) << told;
}

// Rederivable items live in a sealed file of their own: losing or damaging that file (as a
// power loss after an unsynced write may) costs them and nothing else, silently, and the next
// write replaces it.
TEST_F(KeychainStoreTest, RederivableItemsSurviveARestartAndTheirFileCanCostNoOtherItem) {
    const auto rederivable = plat::KeychainDurability::Rederivable;
    const auto side = KeychainStore::rederivablePath();
    EXPECT_EQ(side, tempDir / "state" / "keychain.rederivable");
    // Each loss acts on the file as it is when called, so the half size is that of the current
    // round. The last case puts a properly sealed file in the wrong place, which must cost DIGEST
    // just as quietly as the broken ones.
    const std::pair<const char*, std::function<void()>> losses[] = {
        {"removed", [&] { fs::remove(side); }},
        {"empty", [&] { std::ofstream(side, std::ios::trunc); }},
        {"truncated", [&] { fs::resize_file(side, fs::file_size(side) / 2); }},
        {"the store's bytes", [&] { fs::copy_file(KeychainStore::storePath(), side, fs::copy_options::overwrite_existing); }},
    };
    for (const auto& [label, lose] : losses) {
        SCOPED_TRACE(label);
        // The store and the rederivable file both live in this folder, so each round starts
        // without either.
        fs::remove_all(tempDir / "state");
        plat::ProcessState::resetAll();
        // The first write of a new keychain may be a rederivable one: the store and its key
        // are made with it, so a restart opens the file.
        KeychainStore::shared().setAccount("DIGEST", "digest-of-the-file", rederivable);
        // Besides adding a durable item, this write makes the waiting DIGEST change reach its file
        // first, so the file can be examined below without a restart.
        KeychainStore::shared().setAccount("KLV_DATA", "4123");
        EXPECT_EQ(mode(side), 0600u);
        std::ifstream in(side, std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        EXPECT_EQ(raw.find("digest-of-the-file"), std::string::npos);
        EXPECT_EQ(raw.find("DIGEST"), std::string::npos);
        plat::ProcessState::resetAll();
        EXPECT_EQ(KeychainStore::shared().account("DIGEST"), "digest-of-the-file");

        // DIGEST has only been read since the last restart, so no waiting change can bring the
        // file back during the reset that follows.
        lose();
        plat::ProcessState::resetAll();
        testing::internal::CaptureStderr();
        auto& store = KeychainStore::shared();
        EXPECT_EQ(store.account("KLV_DATA"), "4123");
        EXPECT_FALSE(store.hasItem("DIGEST"));
        EXPECT_EQ(store.problem().text(), "");
        // The main store's damage is reported on stderr, but the loss of this file must cause no
        // message at all.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(damagedCopiesOf(KeychainStore::storePath()).empty());

        store.setAccount("DIGEST", "digest-of-the-new-file", rederivable);
        plat::ProcessState::resetAll();
        EXPECT_EQ(KeychainStore::shared().account("DIGEST"), "digest-of-the-new-file");
        EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "4123");
    }
}

// An item keeps one value whichever file holds it: moved to the rederivable file it leaves the
// store, moved back it is read from the store, and a reset removes it from both.
TEST_F(KeychainStoreTest, ItemChangingItsDurabilityKeepsOnlyTheNewestValue) {
    const auto rederivable = plat::KeychainDurability::Rederivable;
    const auto side = KeychainStore::rederivablePath();
    // Restarts before reading, so the result comes from the files and not from a value still in
    // memory.
    auto reread = [] {
        plat::ProcessState::resetAll();
        return KeychainStore::shared().account("ITEM");
    };
    KeychainStore::shared().setAccount("ITEM", "durable");
    // Set while the item is durable, and expected further down to have moved along with it to the
    // other file.
    KeychainStore::shared().setAccessibility("ITEM", KeychainAccessibility::Always);
    KeychainStore::shared().setAccount("ITEM", "rederivable", rederivable);
    EXPECT_EQ(KeychainStore::shared().account("ITEM"), "rederivable");
    EXPECT_EQ(reread(), "rederivable");
    EXPECT_EQ(KeychainStore::shared().accessibility("ITEM"), KeychainAccessibility::Always);
    // With the rederivable file gone, an old "durable" left behind in the store would show up
    // again in the next read.
    fs::remove(side);
    EXPECT_EQ(reread(), "");  // the store no longer holds the older value

    KeychainStore::shared().setAccount("ITEM", "rederivable", rederivable);
    KeychainStore::shared().setAccount("ITEM", "durable again");
    EXPECT_EQ(reread(), "durable again");
    // The read above could have been served by either file; removing this one proves that the
    // value is in the store.
    fs::remove(side);
    EXPECT_EQ(reread(), "durable again");

    KeychainStore::shared().setAccount("ITEM", "rederivable", rederivable);
    KeychainStore::shared().reset("ITEM");
    EXPECT_FALSE(KeychainStore::shared().hasItem("ITEM"));
    EXPECT_EQ(reread(), "");
}

// A rederivable change is written after the call returns, but before any change made after
// it: a durable change finds the rederivable file already holding the newest value.
TEST_F(KeychainStoreTest, RederivableChangesReachTheFileBeforeALaterDurableChange) {
    const auto rederivable = plat::KeychainDurability::Rederivable;
    const auto side = KeychainStore::rederivablePath();
    const auto kept = tempDir / "rederivable-as-the-durable-change-found-it";
    auto& store = KeychainStore::shared();
    store.setAccount("DIGEST", "first", rederivable);
    store.setAccount("DIGEST", "second", rederivable);
    store.setAccount("KLV_DATA", "4123");
    // The copy has to be taken before the reset, which may write waiting changes itself and so
    // hide that the durable change had not done it.
    fs::copy_file(side, kept);
    plat::ProcessState::resetAll();
    // Puts the copy back over whatever the reset wrote. Had the durable change found only "first"
    // in the file, the final read would give "first".
    fs::copy_file(kept, side, fs::copy_options::overwrite_existing);
    plat::ProcessState::resetAll();
    EXPECT_EQ(KeychainStore::shared().account("DIGEST"), "second");
}

TEST(SecureRandomTest, GivesRequestedLengthAndDiffers) {
    EXPECT_EQ(plat::secureRandomBytes(0)->size(), 0u);
    const auto a = plat::secureRandomBytes(32);
    const auto b = plat::secureRandomBytes(32);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
    // Two random 32-bit numbers are equal about once in 2^32 tries, so one equal pair is tolerated
    // and a second pair is drawn only then. Both pairs matching by chance is about a 1 in 2^64
    // event.
    EXPECT_NE(plat::secureRandomU32() == plat::secureRandomU32() && plat::secureRandomU32() == plat::secureRandomU32(),
              true);
}

}  // namespace
