#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/base/Files.h"
#include "platform/base/ProcessState.h"
#include "platform/security/Keychain.h"
#include "platform/security/StartUpCheck.h"
#include "tests/support/FreshProcess.h"
#include "tests/support/TovanTest.h"

namespace {

namespace fs = std::filesystem;

class StartUpCheckTest : public tovan::test::TovanTest {
protected:
    void writeSettings(const std::string& text) {
        fs::create_directories(tempDir / "home");
        std::ofstream(tempDir / "home" / "settings.json") << text;
    }
};

// Each of the settings, the data directory and the keychain can stop the start, with the
// reason on one line.
TEST_F(StartUpCheckTest, NamesTheFirstReasonNotToStart) {
    EXPECT_EQ(plat::startUpProblem().text(), "");

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"host in clear", [&] { writeSettings(R"({"restHost": "http://pay.example"})"); }, "\"restHost\""},
        {"settings not JSON", [&] { writeSettings("restHost=pay.example"); }, "is not JSON"},
        {"data directory is a device", [] { setenv("TOVAN_HOME", "/dev/null", 1); }, "is not a folder"},
        {"keychain is a device", [] { setenv("TOVAN_KEYCHAIN", "/dev/null", 1); },
         ::geteuid() == 0 ? "is a device" : "belongs to another user"},
        {"keychain is a folder", [&] { setenv("TOVAN_KEYCHAIN", (tempDir / "home").c_str(), 1); }, "is a folder"},
        {"keychain below a file",
         [&] {
             std::ofstream(tempDir / "file") << "x";
             setenv("TOVAN_KEYCHAIN", (tempDir / "file" / "keychain").c_str(), 1);
         },
         "cannot be"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tovan::test::placeProcessStateIn(tempDir);
        fs::remove(tempDir / "home" / "settings.json");
        c.arrange();
        plat::ProcessState::resetAll();
        const std::string problem = plat::startUpProblem().text();
        EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
        EXPECT_EQ(problem.find('\n'), std::string::npos) << problem;
    }
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// The program itself refuses to start on such a problem: the reason on stderr, exit code 2,
// and nothing sent or shown.
TEST_F(StartUpCheckTest, ProgramStopsWithExitCode2) {
    const fs::path program = tovan::test::programBesideThisOne("tovan");
    if (program.empty() || !fs::exists(program)) GTEST_SKIP() << "the tovan program is not built";
    writeSettings(R"({"restHost": "http://pay.example"})");
    const auto [status, output] =
        tovan::test::runCommand(program.string() + " --script /dev/null </dev/null 2>&1");
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    EXPECT_EQ(output, "tovan: the setting \"restHost\" in " + plat::files::quoted(tempDir / "home" / "settings.json") +
                          " must be an https:// address, a host name or \"embedded\", not \"http://pay.example\"\n");
}

}  // namespace
