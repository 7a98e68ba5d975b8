#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/crypto/GZOEncodeDecode.h"
#include "core/net/UtilsSession.h"
#include "platform/base/Device.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/Settings.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "service/routes/PictureRoutes.h"
#include "shell/AppDelegate.h"
#include "tests/core/net/PinnedService.h"
#include "ui/LazypicCacheIndex.h"
#include "ui/LazypicLoader.h"
#include "ui/LazypicView.h"

namespace tovan {
namespace {

namespace fs = std::filesystem;

class CountingDelegate : public LazypicView_delegateImage {
public:
    int calls = 0;
    void imageNotFound(const void*) override { ++calls; }
};

class LazypicTest : public test::PinnedServiceTest {
protected:
    void SetUp() override {
        PinnedServiceTest::SetUp();
        // The pictures are the logged-in person's to fetch.
        token = service().world().logInOnAnotherPhone("91234567", "1357").token;
        Utils::setDeviceTokenId(token);
        auto& center = plat::NotificationCenter::defaultCenter();
        center.addObserver(this, LazypicLoader::kLoadDidFinish, [this](const plat::Notification& n) { finished.push_back(n.userInfo); });
        center.addObserver(this, LazypicLoader::kLoadDidFail, [this](const plat::Notification& n) { failed.push_back(n.userInfo); });
    }
    void TearDown() override {
        // Every fetch of a test has ended before it returns: nothing is left to decode.
        plat::NotificationCenter::defaultCenter().removeObserver(this);
        PinnedServiceTest::TearDown();
    }

    std::string token;

    static std::shared_ptr<LazypicView> makeView() {
        return std::make_shared<LazypicView>(plat::ui::Rect{0, 0, 40, 40});
    }
    static fs::path cacheFolder() { return LazypicCacheIndex::imageCachePath(); }
    static bool queueEmpty() { return LazypicLoader::sharedLoader().connections.empty(); }
    static void waitForQueue() { ASSERT_TRUE(test::runMainUntil(queueEmpty)); }

    static void writeFile(const fs::path& path, size_t size, int ageSeconds) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << std::string(size, 'x');
        fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
    }
    static uint64_t folderBytes() {
        uint64_t total = 0;
        for (const auto& item : fs::directory_iterator(cacheFolder())) total += item.file_size();
        return total;
    }
    // A connection for direct use of the cache's write path.
    static std::shared_ptr<LazypicConnection> writer(const std::string& url) {
        return LazypicConnection::initWithURLWithP2bUserTargetSuccessFailure(url, 1, nullptr, nullptr, nullptr);
    }

    std::vector<plat::Json> finished;
    std::vector<plat::Json> failed;
};

plat::PixelBuffer::Rgba colourOf(const plat::Image& image) { return image.bitmap().at(0, 0); }

plat::PixelBuffer::Rgba servedColour(const std::string& id) {
    return plat::codec::decodePng(service::picturePngForId(id))->at(0, 0);
}

TEST_F(LazypicTest, FetchedOverPinnedHttpsCachedAndThenShownFromDiskAtOnce) {
    plat::Device::setPreferredLanguages({"nb-NO", "en-US"});
    auto view = makeView();
    int calls = 0;
    std::optional<std::string> delivered;
    view->getImagefromCacheWithP2bUserorNotWithLoaded("123/Userimage", 1, [&](LazypicView&, const auto& path) {
        ++calls;
        delivered = path;
    });
    ASSERT_TRUE(view->activityView);
    EXPECT_TRUE(view->activityView->isAnimating());
    EXPECT_EQ(view->imageURL(), "123/Userimage");

    ASSERT_TRUE(test::runMainUntil([&] { return calls > 0; }));
    const fs::path file = cacheFolder() / "123_Userimage.png";
    EXPECT_EQ(delivered, file.string());
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(view->image);
    EXPECT_EQ(colourOf(*view->image), servedColour("123"));
    EXPECT_FALSE(view->activityView);
    EXPECT_EQ(view->strImageString, file.string());
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(AppDelegate::sharedDelegate().isCertificatePinningSuccess.load());

    const auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].basePath, service::kP2PBasePath);
    EXPECT_EQ(log[0].path, "SplitBillGroup/fetchRequestedImage");
    EXPECT_EQ(plat::Json::parse(log[0].body), (plat::Json{{"tokenID", token}, {"photoId", "123"}}));
    EXPECT_EQ(log[0].header("Content-Type"), "application/json");
    EXPECT_EQ(log[0].header("Content-Length"), std::to_string(log[0].body.size()));
    EXPECT_EQ(log[0].header("Accept-Language"), "nb-NO, en-US");

    auto& index = LazypicCacheIndex::shared();
    ASSERT_EQ(index.arrCacheFile.size(), 1u);
    EXPECT_EQ(index.arrCacheFile[0]->strFilename, file.string());
    EXPECT_EQ(index.fileSize, fs::file_size(file));

    // A second view of the same picture: shown and called back before the call returns.
    auto again = makeView();
    bool called = false;
    again->getImagefromCacheWithP2bUserorNotWithLoaded("123/Userimage", 1, [&](LazypicView&, const auto&) { called = true; });
    EXPECT_TRUE(called);
    ASSERT_TRUE(again->image);
    EXPECT_FALSE(again->activityView);
    EXPECT_TRUE(queueEmpty());
    EXPECT_EQ(service().requestCount(), 1u);
}

TEST_F(LazypicTest, MerchantLogoComesFromTheMerchantService) {
    auto view = makeView();
    view->getImagefromCacheWithP2bUserorNot("77", 2);
    waitForQueue();
    ASSERT_TRUE(view->image);
    EXPECT_EQ(colourOf(*view->image), servedColour("77"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "77.png"));
    const auto log = service().requestLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].basePath, service::kP2BBasePath);
    EXPECT_EQ(log[0].path, "saleUnit/v1/image");
    EXPECT_EQ(plat::Json::parse(log[0].body), (plat::Json{{"tokenID", token}, {"logoId", "77"}}));
}

TEST_F(LazypicTest, RefusedPinFailsWithThePlatformErrorAndShowsTheDefaultPicture) {
    plat::Settings::set("pinnedModulus", "00");
    auto group = makeView();
    auto person = makeView();
    CountingDelegate delegate;
    person->imageDownLoadDelegate = &delegate;
    group->getImagefromCacheWithP2bUserorNot("5", 3);
    person->getImagefromCacheWithP2bUserorNot("6", 1);
    waitForQueue();
    EXPECT_EQ(group->imageName, "icngroupdefault");
    EXPECT_FALSE(group->activityView->isAnimating());
    EXPECT_EQ(delegate.calls, 1);
    EXPECT_EQ(person->imageName, "");
    ASSERT_EQ(failed.size(), 2u);
    EXPECT_EQ(failed[0]["error"]["code"], plat::net::UrlError::kUserCancelledAuthentication);
    EXPECT_TRUE(finished.empty());
    EXPECT_FALSE(fs::exists(cacheFolder() / "5.png"));
    EXPECT_EQ(service().requestCount(), 0u);
    EXPECT_FALSE(AppDelegate::sharedDelegate().isCertificatePinningSuccess.load());
}

TEST_F(LazypicTest, AnswersWithoutAPictureFailAsInvalidImageData) {
    const std::string garbage = GZOEncodeDecode::encodeByBase64(plat::toBytes(std::string(60, 'g')));
    const std::string png = GZOEncodeDecode::encodeByBase64(service::picturePngForId("1"));
    struct Case {
        const char* name;
        int type;
        std::string body;
    };
    const Case cases[] = {
        {"garbage bytes", 1, plat::Json{{"requestedImage", garbage}}.dump()},
        {"not JSON", 1, "<html>busy</html>"},
        {"29 characters", 1, plat::Json{{"requestedImage", png.substr(0, 29)}}.dump()},
        {"placeholder <null>", 1, plat::Json{{"requestedImage", "<null>"}}.dump()},
        {"placeholder Base64", 1, plat::Json{{"requestedImage", "Base64"}}.dump()},
        {"a line feed", 1, plat::Json{{"requestedImage", "\n"}}.dump()},
        {"not text", 1, plat::Json{{"requestedImage", 12345}}.dump()},
        {"logo of 30 characters", 2,
         plat::Json{{"responseInfo", {{"responseCode", "9000"}}}, {"result", {{"logo", png.substr(0, 30)}}}}.dump()},
        {"logo with another code", 2,
         plat::Json{{"responseInfo", {{"responseCode", "1001"}}}, {"result", {{"logo", png}}}}.dump()},
        {"result that is no dictionary", 2,
         plat::Json{{"responseInfo", {{"responseCode", 9000}}}, {"result", plat::Json::array({png})}}.dump()},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        service::Reply reply;
        reply.body = c.body;
        service().setCannedReply(c.type == 2 ? "saleUnit/v1/image" : "SplitBillGroup/fetchRequestedImage", reply);
        failed.clear();
        auto view = makeView();
        const std::string url = std::to_string(++n);
        view->getImagefromCacheWithP2bUserorNot(url, c.type == 2 ? 2 : 4);
        waitForQueue();
        ASSERT_EQ(failed.size(), 1u);
        EXPECT_EQ(failed[0]["URL"], url);
        EXPECT_EQ(failed[0]["error"], (plat::Json{{"domain", "LazypicLoader"}, {"code", 0}, {"description", "Invalid image data"}}));
        EXPECT_EQ(view->imageName, c.type == 2 ? "icnbusinessmain" : "home_default_image");
        EXPECT_FALSE(fs::exists(cacheFolder() / (url + ".png")));
    }
    EXPECT_TRUE(finished.empty());
}

TEST_F(LazypicTest, AFailureReachesOnlyTheViewsOfThatPicture) {
    service::Reply reply;
    reply.body = "{}";
    service().setCannedReply("saleUnit/v1/image", reply);
    auto failing = makeView();
    auto waiting = makeView();
    failing->getImagefromCacheWithP2bUserorNot("8", 2);
    waiting->getImagefromCacheWithP2bUserorNot("9", 1);
    ASSERT_TRUE(test::runMainUntil([&] { return !failed.empty(); }));
    EXPECT_EQ(failing->imageName, "icnbusinessmain");
    waitForQueue();
    ASSERT_TRUE(waiting->image);
    EXPECT_EQ(waiting->imageName, "contact photo") << "named for what it shows, not for its cache file";
    EXPECT_EQ(failed.size(), 1u);
}

TEST_F(LazypicTest, TwoViewsOfOnePictureAreServedByOneDelivery) {
    auto first = makeView();
    auto second = makeView();
    first->getImagefromCacheWithP2bUserorNot("42/Userimage", 1);
    second->getImagefromCacheWithP2bUserorNot("42/Userimage", 1);
    waitForQueue();
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(first->image);
    EXPECT_TRUE(second->image);
}

TEST_F(LazypicTest, NewRequestsGoAheadOfWaitingOnesAndAPassStartsTwoOfThem) {
    auto& loader = LazypicLoader::sharedLoader();
    auto& queue = loader.connections;
    for (const char* url : {"1", "2"}) {
        queue.push_back(writer(url));
        queue.back()->loading = true;  // as if running
    }
    loader.concurrentLoads = 0;  // queue without starting, to see the order
    std::vector<std::shared_ptr<LazypicView>> views;
    for (const char* url : {"3", "4", "5"}) {
        views.push_back(makeView());
        loader.loadImageWithURLWithP2bUserTargetAction(url, 1, views.back(), &LazypicView::setImageNameAction);
    }
    std::vector<std::string> order;
    for (const auto& c : queue) order.push_back(*c->URL);
    EXPECT_EQ(order, (std::vector<std::string>{"1", "2", "5", "4", "3"}));

    loader.concurrentLoads = 2;
    loader.updateQueue();  // the running two are not counted
    std::vector<bool> loading;
    for (const auto& c : queue) loading.push_back(c->loading);
    EXPECT_EQ(loading, (std::vector<bool>{true, true, true, true, false}));
    loader.cancelLoadingURL("1");
    loader.cancelLoadingURL("2");
    waitForQueue();
    EXPECT_EQ(service().requestCount(), 3u);
    EXPECT_EQ(finished.size(), 3u);
    for (const auto& view : views) EXPECT_TRUE(view->image);
}

TEST_F(LazypicTest, AViewTurnedIntoAFixedIconIgnoresTheLatePicture) {
    auto view = makeView();
    bool called = false;
    view->getImagefromCacheWithP2bUserorNotWithLoaded("31", 1, [&](LazypicView&, const auto&) { called = true; });
    auto icon = plat::Image::withPixels(plat::PixelBuffer(2, 2));
    view->imageTypeDownload = 6;
    view->image = icon;
    waitForQueue();
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(view->image, icon);
    EXPECT_FALSE(called);
    EXPECT_TRUE(view->strImageString.empty());
}

TEST_F(LazypicTest, ProfilePseudoURLDropsBlanksColonsAndDotsOfTheTimeStamp) {
    auto view = makeView();
    view->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded("7", 5, "2024-01-02 10:11:12.345", nullptr);
    EXPECT_EQ(view->imageURL(), "7/2024-01-02101112345/Userimage");
    auto empty = makeView();
    empty->getProfileImagefromCacheWithImageTypeWithTimeStampWithLoaded("8", 5, "", nullptr);
    EXPECT_EQ(empty->imageURL(), "8//Userimage");
    waitForQueue();
    EXPECT_TRUE(fs::exists(cacheFolder() / "7_2024-01-02101112345_Userimage.png"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "8__Userimage.png"));
    EXPECT_EQ(service().requestCount(), 2u);
}

TEST_F(LazypicTest, ARequestWithoutAnIdEndsAsAFailureWithoutSending) {
    auto view = makeView();
    view->getImagefromCacheWithP2bUserorNot("0/Userimage", 3);
    waitForQueue();
    EXPECT_EQ(view->imageName, "icngroupdefault");
    EXPECT_EQ(service().requestCount(), 0u);
}

TEST_F(LazypicTest, IndexIsRebuiltFromTheFolder) {
    auto& index = LazypicCacheIndex::shared();
    index.intilizeLruChache();
    EXPECT_TRUE(index.arrCacheFile.empty());
    EXPECT_EQ(index.fileSize, 0u);

    writeFile(cacheFolder() / "1.png", 100, 30);
    writeFile(cacheFolder() / "2_Userimage.png", 200, 20);
    writeFile(cacheFolder() / "3.png", 300, 10);
    writeFile(cacheFolder() / "notes.txt", 50, 5);
    index.intilizeLruChache();
    EXPECT_EQ(index.arrCacheFile.size(), 3u);
    EXPECT_EQ(index.fileSize, 650u);
}

TEST_F(LazypicTest, AWriteThatReachesTheBudgetEvictsTheOldestFirst) {
    const uint64_t budget = LazypicCacheIndex::kCacheBudget;
    const uint64_t png = service::picturePngForId("55").size();
    writeFile(cacheFolder() / "old.png", 2 * 1024 * 1024, 300);
    writeFile(cacheFolder() / "middle.png", 2 * 1024 * 1024, 200);
    writeFile(cacheFolder() / "young.png", budget - 4 * 1024 * 1024 - png, 100);
    auto& index = LazypicCacheIndex::shared();
    index.intilizeLruChache();
    ASSERT_EQ(index.fileSize, budget - png);

    auto view = makeView();
    view->getImagefromCacheWithP2bUserorNot("55", 1);
    waitForQueue();
    // The new picture brings the total to exactly the budget: the oldest file goes.
    EXPECT_FALSE(fs::exists(cacheFolder() / "old.png"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "middle.png"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "young.png"));
    EXPECT_TRUE(fs::exists(cacheFolder() / "55.png"));
    EXPECT_EQ(index.arrCacheFile.size(), 3u);
    EXPECT_EQ(index.fileSize, folderBytes());
    EXPECT_LT(index.fileSize, budget);
}

TEST_F(LazypicTest, APictureOfTheWholeBudgetIsWrittenOneByteMoreIsNot) {
    LazypicCacheIndex::shared().intilizeLruChache();
    writeFile(cacheFolder() / "older.png", 10, 60);
    LazypicCacheIndex::shared().intilizeLruChache();

    EXPECT_EQ(writer("big")->savePNGDataTocacheDirectory(plat::Bytes(LazypicCacheIndex::kCacheBudget + 1, 1)),
              std::nullopt);
    EXPECT_FALSE(fs::exists(cacheFolder() / "big.png"));
    EXPECT_EQ(LazypicCacheIndex::shared().fileSize, 10u);

    auto path = writer("whole")->savePNGDataTocacheDirectory(plat::Bytes(LazypicCacheIndex::kCacheBudget, 1));
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::file_size(*path), LazypicCacheIndex::kCacheBudget);
    EXPECT_FALSE(fs::exists(cacheFolder() / "older.png"));
    EXPECT_EQ(LazypicCacheIndex::shared().fileSize, LazypicCacheIndex::kCacheBudget);
}

TEST_F(LazypicTest, ARewrittenPictureIsCountedOnce) {
    auto& index = LazypicCacheIndex::shared();
    index.intilizeLruChache();
    ASSERT_TRUE(writer("9/Userimage")->savePNGDataTocacheDirectory(plat::Bytes(1000, 1)));
    ASSERT_TRUE(writer("9/Userimage")->savePNGDataTocacheDirectory(plat::Bytes(400, 2)));
    ASSERT_EQ(index.arrCacheFile.size(), 1u);
    EXPECT_EQ(index.arrCacheFile[0]->fileSizeofFile, 400u);
    EXPECT_EQ(index.fileSize, 400u);
    EXPECT_EQ(index.fileSize, folderBytes());
}

TEST_F(LazypicTest, ServerIdsCannotNameAFileOutsideTheCacheFolder) {
    LazypicCacheIndex::shared().intilizeLruChache();
    auto path = writer("7/../../../escape")->savePNGDataTocacheDirectory(plat::Bytes(10, 1));
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::path(*path), cacheFolder() / "7_.._.._.._escape.png");
    EXPECT_FALSE(fs::exists(cacheFolder().parent_path().parent_path() / "escape.png"));
    EXPECT_EQ(writer(std::string("7/a\0b", 5))->savePNGDataTocacheDirectory(plat::Bytes(10, 1)), std::nullopt);
    EXPECT_EQ(writer("7/" + std::string(300, 'a'))->savePNGDataTocacheDirectory(plat::Bytes(10, 1)), std::nullopt);

    // Over the network too: a picture fetched for such a pseudo-URL stays in the folder.
    auto view = makeView();
    view->getImagefromCacheWithP2bUserorNot("12/../../../../x", 1);
    waitForQueue();
    EXPECT_TRUE(fs::exists(cacheFolder() / "12_.._.._.._.._x.png"));
    for (const auto& item : fs::recursive_directory_iterator(tempDir)) {
        if (item.path().extension() == ".png") {
            EXPECT_EQ(item.path().parent_path(), cacheFolder());
        }
    }
}

}  // namespace
}  // namespace tovan
