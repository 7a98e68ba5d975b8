#include "tests/support/TovanTest.h"

#include <sys/stat.h>

#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
#include "shell/ShellScreens.h"
#include "tests/support/FreshProcess.h"

namespace tovan::test {

void TovanTest::SetUp() {
    tempDir = makeTempFolder("tovan-test");
    ASSERT_FALSE(tempDir.empty());
    placeProcessStateIn(tempDir);
    plat::ProcessState::resetAll();
    plat::RunLoop::main().bindToCurrentThread();
    plat::Clock::useManual();
    plat::Localization::setEchoKeys(true);
    registerSubsystemModels();
}

void TovanTest::TearDown() {
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
}

unsigned TovanTest::fileMode(const std::filesystem::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

std::vector<std::filesystem::path> TovanTest::damagedCopiesOf(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path(), ec)) {
        if (entry.path().filename().string().rfind(file.filename().string() + ".damaged-", 0) == 0) {
            found.push_back(entry.path());
        }
    }
    return found;
}

}  // namespace tovan::test
