#include <filesystem>
#include <fstream>

#include "platform/base/Files.h"
#include "platform/base/JsonReader.h"
#include "platform/base/ProcessState.h"
#include "platform/base/Settings.h"
#include "platform/base/UserDefaults.h"
#include "tests/support/TovanTest.h"

namespace {

using plat::Json;
using plat::JsonLimits;
using plat::JsonRefusal;

std::string nestedArrays(size_t depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

std::string nestedObjects(size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += "{\"a\":";
    return text + "1" + std::string(depth, '}');
}

// Built by moving each level into the next, so making it does not recurse.
Json nestedValue(size_t depth) {
    Json value = 1;
    for (size_t i = 0; i < depth; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(value));
        value = std::move(outer);
    }
    return value;
}

TEST(JsonReader, RefusesTextBeyondItsLimitsAndNamesTheReason) {
    const size_t limit = JsonLimits::kDefaultMaxDepth;
    struct Case {
        const char* name;
        std::string text;
        JsonRefusal why;
    };
    const Case cases[] = {
        {"arrays at the limit", nestedArrays(limit), JsonRefusal::None},
        {"arrays one deeper", nestedArrays(limit + 1), JsonRefusal::TooDeep},
        {"objects at the limit", nestedObjects(limit), JsonRefusal::None},
        {"objects one deeper", nestedObjects(limit + 1), JsonRefusal::TooDeep},
        {"200,000 deep", nestedArrays(200000), JsonRefusal::TooDeep},
        {"200,000 open, never closed", std::string(200000, '['), JsonRefusal::TooDeep},
        {"brackets inside strings do not count", "[\"" + std::string(1000, '[') + "\\\"{{\"]", JsonRefusal::None},
        {"escaped quote does not end the string", nestedArrays(limit, "\"\\\"[[[[\""), JsonRefusal::None},
        {"scalar", "\"text\"", JsonRefusal::None},
        {"not JSON", "{\"a\":", JsonRefusal::NotJson},
        {"empty", "", JsonRefusal::NotJson},
        {"stray closing brackets", "]]]]", JsonRefusal::NotJson},
    };
    for (const auto& c : cases) {
        JsonRefusal why = JsonRefusal::TooLarge;
        const auto value = plat::readJson(c.text, &why);
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(value.has_value(), c.why == JsonRefusal::None) << c.name;
    }
}

TEST(JsonReader, RefusesTextAboveTheSizeLimitBeforeReadingIt) {
    JsonLimits small;
    small.maxBytes = 16;
    JsonRefusal why = JsonRefusal::None;
    EXPECT_TRUE(plat::readJson("[1,2,3,4,5,6,7]", &why, small));
    EXPECT_FALSE(plat::readJson("[1,2,3,4,5,6,7,8]", &why, small));
    EXPECT_EQ(why, JsonRefusal::TooLarge);
    const std::string huge = "\"" + std::string(JsonLimits::kDefaultMaxBytes, 'x') + "\"";
    EXPECT_FALSE(plat::readJson(huge, &why));
    EXPECT_EQ(why, JsonRefusal::TooLarge);
}

TEST(JsonReader, ObjectReaderRefusesOtherValues) {
    JsonRefusal why = JsonRefusal::None;
    EXPECT_EQ(plat::readJsonObject(R"({"b":1,"a":2})")->dump(), R"({"b":1,"a":2})");
    EXPECT_FALSE(plat::readJsonObject("[1]", &why));
    EXPECT_EQ(why, JsonRefusal::NotJson);
    EXPECT_FALSE(plat::readJsonObject(nestedObjects(100000), &why));
    EXPECT_EQ(why, JsonRefusal::TooDeep);
}

TEST(JsonReader, DepthOfABuiltValueIsCountedWithoutRecursion) {
    EXPECT_EQ(plat::jsonDepth(Json(3)), 0u);
    EXPECT_EQ(plat::jsonDepth(Json::parse(R"({"a":[1,{"b":[]}],"c":{}})")), 4u);
    EXPECT_EQ(plat::jsonDepth(nestedValue(10)), 10u);
    // Stops just past the limit however deep the value goes.
    EXPECT_EQ(plat::jsonDepth(nestedValue(100000), 64), 65u);
}

class JsonFilesTest : public tovan::test::TovanTest {
protected:
    void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
};

// Settings and user defaults come from files anyone with access to the folder may write.
// (The size limit is the reader's own, tested above.)
TEST_F(JsonFilesTest, DeepFilesReadAsBrokenFiles) {
    const std::string deep = "{\"restHost\":\"x\",\"k\":" + nestedArrays(200000) + "}";
    writeFile(plat::Settings::filePath(), deep);
    writeFile(tempDir / "home" / "Preferences" / "defaults.json", deep);
    plat::ProcessState::resetAll();
    EXPECT_FALSE(plat::files::readJsonObject(plat::Settings::filePath()));
    EXPECT_EQ(plat::Settings::string("restHost"), "embedded") << "the defaults stay in force";
    EXPECT_FALSE(plat::UserDefaults::standard().objectForKey("k").has_value());
}

}  // namespace
