/*
 * Checks that loading a world file overlays the members it names onto an operator's world, and
 * that a file with a fault leaves that world untouched. Each test writes text to one file in the
 * temporary folder, loads it into an OperatorWorld and compares the world with its demo defaults.
 * The loader reports by its returned text: empty means loaded, anything else is the fault.
 */
#include "service/world/WorldFile.h"

#include <gtest/gtest.h>

#include <fstream>

#include "service/world/OperatorWorld.h"
#include "tests/support/TovanTest.h"

namespace tovan::service {
namespace {

class WorldFileTest : public test::TovanTest {
protected:
    std::filesystem::path write(const std::string& content) {
        const auto path = tempDir / "world.json";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the path is handed to a reader. Truncation lets every call reuse the one name.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
        return path;
    }
};

TEST_F(WorldFileTest, ChangesTheNamedPartsOfTheDemoWorld) {
    OperatorWorld world;
    const OperatorWorld::User demo = world.user();
    const auto path = write(R"({"user": {"mobileNumber": "98765432", "pin": "4321"},
                                "configuration": {"inactiveTimeOutPeriod": 10, "extra": "x"}})");
    EXPECT_EQ(loadWorldFile(path, world), "");
    EXPECT_EQ(world.user().mobileNumber, "98765432");
    EXPECT_EQ(world.user().pin, "4321");
    EXPECT_EQ(world.user().firstName, demo.firstName);
    EXPECT_EQ(world.configuration()["inactiveTimeOutPeriod"], 10);
    EXPECT_EQ(world.configuration()["extra"], "x");
    EXPECT_EQ(world.configuration()["otpFreezeTime"], 2) << "members not named keep their demo values";

    // An empty object names nothing, so the number from the first load stays: a load builds on the
    // world as it is and does not go back to the demo values.
    EXPECT_EQ(loadWorldFile(write("{}"), world), "");
    EXPECT_EQ(world.user().mobileNumber, "98765432");
}

// A bad file says what is wrong and changes nothing, even when its first part was good.
TEST_F(WorldFileTest, RefusesWhatIsNotAWorld) {
    // Several rows put a good pin of 4321 before the fault, so a loader that applied members as it
    // read them would fail the pin check below. The last row is well-formed JSON padded with
    // 1,048,576 spaces, and its size is to be reported rather than its unknown member.
    const struct { std::string content; std::string fault; } cases[] = {
        {"", "not JSON"},
        {R"({"user": {"pin": "1")", "not JSON"},
        {"\xff\xfe", "not JSON"},
        {"[1, 2]", "not a JSON object"},
        {R"({"user": {"pin": "4321"}, "users": {}})", "unknown member \"users\""},
        {R"({"user": {"pin": "4321", "password": "x"}})", "unknown member \"password\""},
        {R"({"user": {"pin": 4321}})", "\"pin\" is not a non-empty text"},
        {R"({"user": {"pin": ""}})", "\"pin\" is not a non-empty text"},
        {R"({"user": []})", "\"user\" is not an object"},
        {R"({"user": {"pin": "4321"}, "configuration": 5})", "\"configuration\" is not an object"},
        {"{\"configuration\": {}, \"user\": {\"pin\": \"4321\"}, \"x\": " + std::string(1 << 20, ' ') + "1}",
         "larger than a world file can be"},
    };
    for (const auto& c : cases) {
        OperatorWorld world;
        const std::string fault = loadWorldFile(write(c.content), world);
        EXPECT_NE(fault.find(c.fault), std::string::npos) << c.content.substr(0, 60) << " -> " << fault;
        EXPECT_NE(fault.find("world.json"), std::string::npos) << fault;
        EXPECT_EQ(world.user().pin, OperatorWorld::User{}.pin) << c.content.substr(0, 60);
    }
    OperatorWorld world;
    EXPECT_NE(loadWorldFile(tempDir / "missing.json", world).find("missing.json"), std::string::npos);
    EXPECT_NE(loadWorldFile(tempDir, world), "") << "a folder is not a world";
}

}  // namespace
}  // namespace tovan::service
