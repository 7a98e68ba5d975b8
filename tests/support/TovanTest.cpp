#include "tests/support/TovanTest.h"

#include "platform/base/Localization.h"
#include "platform/base/ProcessState.h"
#include "platform/base/RunLoop.h"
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
}

void TovanTest::TearDown() {
    plat::ProcessState::resetAll();
    std::error_code ec;
    std::filesystem::remove_all(tempDir, ec);
}

}  // namespace tovan::test
