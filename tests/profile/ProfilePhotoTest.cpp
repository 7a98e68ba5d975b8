/*
 * Sends profile pictures through the profile screen and checks the picture the service received,
 * the reload that follows and the image the screen ends up showing. Picks are either handed
 * straight to the screen's picker callback or made through the action sheet and a presented
 * picker. The uploaded JPEG is decoded again, so size and cropping are checked on real pixels.
 * Refusals and missing access must leave the old photo in place.
 */
#include <gtest/gtest.h>

#include "core/crypto/GZOEncodeDecode.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/graphics/PixelBuffer.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/ImagePicker.h"
#include "tests/profile/ProfileScreenFixture.h"
#include "ui/LazypicView.h"

namespace tovan::test {
namespace {

using plat::PixelBuffer;

// Uploads and removals use the same path; a removal sends an empty image.
constexpr const char* kUpload = "profile/UpdateP2PProfilePhoto";

// A picture in three horizontal bands, red over green over blue, at scale 1.
std::shared_ptr<plat::Image> bands(int width, int height) {
    PixelBuffer pixels(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division gives 0, 1 or 2, since y stays below height. At height 480, rows 0
            // to 159 are red, 160 to 319 green and the rest blue; a picture one pixel high is all
            // red.
            const int band = y * 3 / height;
            pixels.set(x, y, {uint8_t(band == 0 ? 255 : 0), uint8_t(band == 1 ? 255 : 0), uint8_t(band == 2 ? 255 : 0), 255});
        }
    return plat::Image::withPixels(std::move(pixels));
}

class ProfilePhotoTest : public ProfileScreenTest {
protected:
    // The picture sent with the n-th upload, decoded.
    PixelBuffer uploaded(size_t n) {
        // A missing upload or one that cannot be decoded gives an empty buffer, so the size checks
        // report it.
        const auto sent = requestsAt(kUpload);
        if (sent.size() <= n) return {};
        const auto bytes = GZOEncodeDecode::decodeBase64WithString(member(sent[n], "profileImage"));
        return bytes ? plat::codec::decodeJpeg(*bytes).value_or(PixelBuffer{}) : PixelBuffer{};
    }
    // Calls the picker callback with a picker that was never presented. A null image plays the
    // part of a pick that could not be read.
    void pick(MyProfileViewController& screen, std::shared_ptr<plat::Image> image) {
        plat::ui::PickedMediaInfo info;
        info.originalImage = std::move(image);
        auto picker = std::make_shared<plat::ui::ImagePickerController>();
        screen.imagePickerControllerDidFinishPickingMediaWithInfo(*picker, info);
        step();
    }
    // No sheet gives an empty list, which fails the comparison instead of dereferencing null.
    std::vector<std::string> sheetButtons() {
        auto sheet = AppDelegate::sharedDelegate().sharedActionSheet();
        return sheet ? sheet->shownButtonTitles() : std::vector<std::string>{};
    }
    // JPEG is lossy, so colours come back slightly off. A tolerance below 60 per channel allows
    // for that and still keeps the bands apart, which differ by 255 in two channels.
    static bool near(PixelBuffer::Rgba pixel, uint8_t r, uint8_t g, uint8_t b) {
        return std::abs(pixel.r - r) < 60 && std::abs(pixel.g - g) < 60 && std::abs(pixel.b - b) < 60;
    }
};

// Pictures with a side of 120 points or less go as they are; larger ones are filled into a
// square and cut down to 60 points, drawn at the screen's scale of 2.
TEST_F(ProfilePhotoTest, PickedPicturesAreCutDownOnlyWhenBothSidesExceed120Points) {
    auto screen = openProfile();
    struct Case {
        int width, height;
        int sentWidth, sentHeight;
    };
    // 200x100 stays as it is because one side is within 120. 121x121 is the first square over the
    // limit and comes out at 60 points times scale 2, which is 120 pixels.
    const Case cases[] = {{120, 120, 120, 120}, {200, 100, 200, 100}, {1, 1, 1, 1}, {121, 121, 120, 120}, {300, 600, 120, 120}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        pick(*screen, bands(c.width, c.height));
        // Each case sends one picture, so the case index is also the upload index.
        const PixelBuffer sent = uploaded(i);
        EXPECT_EQ(sent.width(), c.sentWidth);
        EXPECT_EQ(sent.height(), c.sentHeight);
    }
    // The portrait picture fills the width: its top and bottom bands are mostly cut off.
    const PixelBuffer portrait = uploaded(4);
    // 300x600 shrinks by 0.4 to 120x240, and the middle 120 rows, 60 to 179, are kept. The band
    // edges at 80 and 160 move to rows 20 and 100, so row 2 is red, rows 30 and 90 are green and
    // row 117 is blue.
    EXPECT_TRUE(near(portrait.at(60, 2), 255, 0, 0));
    EXPECT_TRUE(near(portrait.at(60, 30), 0, 255, 0)) << "a quarter down is already the middle band";
    EXPECT_TRUE(near(portrait.at(60, 90), 0, 255, 0));
    EXPECT_TRUE(near(portrait.at(60, 117), 0, 0, 255));
}

// Choose a photo: it is sent, the profile reloads under the new photo id and the picture is
// fetched and shown; then it is removed again.
TEST_F(ProfilePhotoTest, ChosenPhotoIsShownAfterTheReloadAndCanBeRemoved) {
    auto screen = openProfile();
    EXPECT_EQ(screen->imgUser->accessibilityIdentifier, "user.png");
    screen->selectProfileImg();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"TAKE_PHOTO", "CHOOSE_PHOTO", "CANCEL_BUTTON_TEXT"}));
    ASSERT_TRUE(driver.answerAlert("CHOOSE_PHOTO"));
    step();
    auto picker = std::dynamic_pointer_cast<plat::ui::ImagePickerController>(navigation()->presentedViewController());
    ASSERT_TRUE(picker) << driver.screenText();
    EXPECT_EQ(picker->sourceType, plat::ui::ImagePickerControllerSourceType::PhotoLibrary);
    picker->simulatePickImage(bands(640, 480));
    // Waits for the last link of the chain: the upload, the reload and the fetch of the picture
    // all come before this identifier.
    waitFor([&] { return screen->imgUser->accessibilityIdentifier == "user22.png"; });
    ASSERT_EQ(requestsTo(kUpload), 1u);
    // One load from openProfile and one after the upload.
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 2u);
    auto profile = CustomerProfile::customerProfileShareInstance();
    EXPECT_EQ(profile->profilePhotoId, "9001");
    EXPECT_EQ(screen->imgUser->accessibilityIdentifier, "user22.png");
    ASSERT_TRUE(screen->imgUser->image);
    // Both sides of the 640x480 pick exceed 120, so it was sent 120 pixels wide, and the same
    // width comes back.
    EXPECT_EQ(screen->imgUser->image->pixelWidth(), 120) << "the uploaded picture itself, not a made-up one";
    EXPECT_FALSE(windowCovered());

    screen->selectProfileImg();
    EXPECT_EQ(sheetButtons(), (std::vector<std::string>{"REMOVE EXISTING_PHOTO", "TAKE_NEW_PHOTO", "CHOOSE_NEW_PHOTO",
                                                        "CANCEL_BUTTON_TEXT"}));
    ASSERT_TRUE(driver.answerAlert("REMOVE EXISTING_PHOTO"));
    step();
    step();
    ASSERT_EQ(requestsTo(kUpload), 2u);
    // The empty image is what makes this request a removal.
    EXPECT_EQ(member(requestsAt(kUpload)[1], "profileImage"), "");
    EXPECT_EQ(profile->profilePhotoId, "");
    EXPECT_EQ(screen->imgUser->accessibilityIdentifier, "user.png");
    EXPECT_EQ(screen->imgUser->imageName, "tovan_myprofile_default_image");
}

// Refusals end in an alert and leave the photo as it was; an unreadable pick sends nothing.
TEST_F(ProfilePhotoTest, RefusalsAndUnreadablePicturesLeaveThePhoto) {
    auto screen = openProfile();
    service().setRoute(kUpload, [](const service::Request&) { return service::Reply::json({{"errorCode", "1024"}}); });
    pick(*screen, bands(200, 200));
    EXPECT_EQ(requestsTo(kUpload), 1u);
    EXPECT_EQ(visibleAlerts().size(), 1u);
    EXPECT_EQ(screen->imgUser->accessibilityIdentifier, "user.png");
    // Still only the load from openProfile: a refused upload must not start a reload.
    EXPECT_EQ(requestsTo("profile/getProfileInfoV03"), 1u);
    EXPECT_FALSE(windowCovered());
    // Each alert is dismissed before the next step, because the checks below compare the full list
    // of visible alerts.
    driver.answerAlert("OK_BUTTON_TEXT");

    // A null pick sent as an empty image would be a removal, so nothing at all may go out.
    pick(*screen, nullptr);
    EXPECT_EQ(requestsTo(kUpload), 1u) << "a pick without a picture removes nothing";

    // No camera: its own alert; photo access denied: both choices end in the access alert.
    plat::ui::ImagePickerController::setCameraAvailable(false);
    screen->takePictureUsingCamera();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"SORRY_TEXT !|Camera functionality is not available"});
    driver.answerAlert("OK_BUTTON_TEXT");
    // The camera is back, so the next alert can come only from the denied access.
    plat::ui::ImagePickerController::setCameraAvailable(true);
    plat::ui::AssetsLibrary::setAuthorizationStatus(plat::ui::AssetsLibraryAuthorizationStatus::Denied);
    screen->takePictureUsingCamera();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"NOT_HAVE_ACCESS_TO_CAMERA|ENABLE_ACCESS_PRIVATE_SETTINGS_INFO_TEXT"});
    driver.answerAlert("OK_BUTTON_TEXT");
    screen->showImageFromPhotolibrary();
    EXPECT_EQ(visibleAlerts(), std::vector<std::string>{"NOT_HAVE_ACCESS_TO_PHOTOS|ENABLE_ACCESS_GALLERY_SETTINGS_INFO_TEXT"});
    driver.answerAlert("OK_BUTTON_TEXT");
    step();
    // After all the refusals no picker may have been presented.
    EXPECT_FALSE(navigation()->presentedViewController());
}

}  // namespace
}  // namespace tovan::test
