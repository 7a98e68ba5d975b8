// core/ sits below every subsystem: it reaches a later one only through what that subsystem
// registers at start-up, never through its headers.
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/net/P2PDataHandlerFactory.h"
#include "core/store/UtilsKeychain.h"
#include "onboarding/CustomerProfile.h"
#include "p2p/IP2PTransactionDataHandler.h"
#include "tests/support/TovanTest.h"

namespace tovan {
namespace {

namespace fs = std::filesystem;

TEST(CoreLayeringTest, CoreIncludesNoHeaderOfALaterSubsystem) {
    const std::regex later(R"(^\s*#\s*include\s*"(onboarding|p2p|people|merchant|instore|purchases|groups|expenses|profile)/)");
    std::vector<std::string> found;
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(TOVAN_SOURCE_DIR) / "core")) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number)
            if (std::regex_search(line, later))
                found.push_back(fs::relative(entry.path(), TOVAN_SOURCE_DIR).string() + ":" + std::to_string(number));
    }
    EXPECT_GT(files, 10u);
    EXPECT_EQ(found, std::vector<std::string>{});
}

class CoreWiringTest : public test::TovanTest {};

// What the later subsystems register at start-up reaches core's callers.
TEST_F(CoreWiringTest, TheRegisteredModelsOfLaterSubsystemsAreReached) {
    auto people = P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeForPeopleWithCallerReference(1, nullptr);
    EXPECT_TRUE(std::dynamic_pointer_cast<IP2PTransactionDataHandler>(people));
    EXPECT_FALSE(P2PDataHandlerFactory::createTransactionDataHandlerBaseForTypeForPeopleWithCallerReference(0, nullptr));

    Utils::setMobileNumberInKeychain("41234567");
    EXPECT_EQ(CustomerProfile::customerProfileShareInstance()->strUserMobileNumber, "41234567");
}

}  // namespace
}  // namespace tovan
