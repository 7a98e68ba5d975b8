#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/ProcessState.h"
#include "platform/security/Keychain.h"
#include "platform/security/SecretStore.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;
using plat::KeychainStore;
namespace secretstore = plat::secretstore;

// A Secret Service of the test's own: a private session bus and a keyring daemon on it with
// an unlocked login keyring, all under the test's folder. The daemon leaves when the bus does.
class PrivateSecretService {
public:
    // "" when it runs, else why it could not start.
    std::string start(const fs::path& folder) {
        const fs::path run = folder / "run";
        fs::create_directories(run);
        fs::permissions(run, fs::perms::owner_all);
        const std::string env = "env -i PATH=/usr/bin:/bin HOME=" + folder.string() + " XDG_RUNTIME_DIR=" +
                                run.string() + " XDG_DATA_HOME=" + (folder / "data").string() +
                                " XDG_CONFIG_HOME=" + (folder / "config").string() + " ";
        FILE* bus = ::popen((env + "dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 "
                                   "2>/dev/null").c_str(), "r");
        if (!bus) return "dbus-daemon cannot be run";
        char address[512] = {0};
        char pid[32] = {0};
        const bool read = std::fgets(address, sizeof address, bus) && std::fgets(pid, sizeof pid, bus);
        ::pclose(bus);
        if (!read) return "dbus-daemon did not start";
        address_ = address;
        while (!address_.empty() && address_.back() == '\n') address_.pop_back();
        busPid_ = static_cast<pid_t>(std::atol(pid));
        if (busPid_ <= 0 || address_.empty()) return "dbus-daemon gave no address";
        // An empty line is the login keyring's password: it is made and unlocked.
        const std::string keyring = "printf '\\n' | " + env + "DBUS_SESSION_BUS_ADDRESS='" + address_ +
                                    "' gnome-keyring-daemon --unlock --components=secrets --daemonize "
                                    ">/dev/null 2>&1";
        if (std::system(keyring.c_str()) != 0) return "gnome-keyring-daemon did not start";
        setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
        return {};
    }

    void stop() {
        if (busPid_ > 0) ::kill(busPid_, SIGTERM);
        busPid_ = 0;
    }

    ~PrivateSecretService() { stop(); }

private:
    std::string address_;
    pid_t busPid_ = 0;
};

class SecretServiceKeychainTest : public tovan::test::TovanTest {
protected:
    static uint8_t formatVersion() {
        std::ifstream in(KeychainStore::storePath(), std::ios::binary);
        const std::string raw((std::istreambuf_iterator<char>(in)), {});
        return raw.size() > 4 ? static_cast<uint8_t>(raw[4]) : 0;
    }
    PrivateSecretService service;
};

// One private Secret Service carries the whole life of a key: a keychain of an earlier build
// (key file) moves its key in, the store opens from it across restarts, a copy of the folder
// opens nothing where the Secret Service is missing, and a store whose key was taken away
// is moved aside.
TEST_F(SecretServiceKeychainTest, KeyLivesInTheSecretServiceAndAKeyFileMovesIn) {
    // Written while no Secret Service answers: the key sits in its file.
    KeychainStore::shared().setAccount("KLV_DATA", "41234567+KLV_MOBILE_NUMBER");
    ASSERT_TRUE(fs::exists(KeychainStore::keyFilePath()));
    ASSERT_EQ(formatVersion(), 1);

    if (std::string why = service.start(tempDir / "session"); !why.empty()) {
        GTEST_SKIP() << "no Secret Service can start here (" << why
                     << "); needs dbus-daemon and gnome-keyring (scripts/install-deps.sh)";
    }
    plat::ProcessState::resetAll();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "41234567+KLV_MOBILE_NUMBER");
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("the keychain key moved from \"" + KeychainStore::keyFilePath().string() +
                        "\" into the Secret Service"),
              std::string::npos)
        << told;
    EXPECT_NE(told.find("keychain key kept in the Secret Service"), std::string::npos) << told;
    EXPECT_FALSE(fs::exists(KeychainStore::keyFilePath()));
    EXPECT_EQ(formatVersion(), 2);
    const auto kept = secretstore::lookupKey(KeychainStore::storePath());
    ASSERT_EQ(kept.status, secretstore::Status::Found) << kept.error;
    EXPECT_EQ(kept.key.size(), 32u);

    // Round trip through a restart, and a new keychain whose key goes straight in.
    KeychainStore::shared().setAccount("TOUCHID_TOKEN_KEY", "token");
    plat::ProcessState::resetAll();
    EXPECT_EQ(KeychainStore::shared().account("TOUCHID_TOKEN_KEY"), "token");
    EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "41234567+KLV_MOBILE_NUMBER");
    setenv("TOVAN_KEYCHAIN", (tempDir / "second" / "keychain").c_str(), 1);
    plat::ProcessState::resetAll();
    KeychainStore::shared().setAccount("KLV_DATA", "second");
    EXPECT_EQ(formatVersion(), 2);
    EXPECT_FALSE(fs::exists(KeychainStore::keyFilePath()));
    const auto second = secretstore::lookupKey(KeychainStore::storePath());
    ASSERT_EQ(second.status, secretstore::Status::Found);
    EXPECT_NE(second.key, kept.key);  // one key per keychain file

    // The key taken away: the store cannot be opened, so it is kept aside, never overwritten.
    ASSERT_TRUE(secretstore::removeKey(KeychainStore::storePath()));
    plat::ProcessState::resetAll();
    testing::internal::CaptureStderr();
    EXPECT_EQ(KeychainStore::shared().account("KLV_DATA"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("its key is no longer in the Secret Service"),
              std::string::npos);
    EXPECT_EQ(damagedCopiesOf(KeychainStore::storePath()).size(), 1u);

    // The folder without the session's Secret Service opens nothing, and nothing replaces it.
    setenv("TOVAN_KEYCHAIN", (tempDir / "state" / "keychain").c_str(), 1);
    service.stop();
    plat::ProcessState::resetAll();
    auto& copy = KeychainStore::shared();
    EXPECT_NE(copy.problem().text().find("sealed with a key kept in the Secret Service"), std::string::npos)
        << copy.problem().text();
    EXPECT_EQ(copy.account("KLV_DATA"), "");
    testing::internal::CaptureStderr();
    copy.setAccount("KLV_DATA", "other");
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(formatVersion(), 2);
    EXPECT_TRUE(damagedCopiesOf(KeychainStore::storePath()).empty());
}

}  // namespace
